#pragma once

class QToolBar;

// Controls of the panels that Qt would present as something they are not: the shortcut recorders
// (fillers to Qt) are push buttons named by their label and described by their shortcut; the
// buttons of a tool bar that switches a window's pages are page tabs (check boxes to Qt) in a
// page tab list.
namespace PanelAccessibility {

// Installs the interface maker with Qt's accessibility; once is enough, more calls do nothing.
void install();

// The bar's checkable buttons switch the window's pages: presented as its tabs.
void presentAsTabs(QToolBar *bar);

} // namespace PanelAccessibility
