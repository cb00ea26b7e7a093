#pragma once

// The program's own top-level windows (notes, the preferences, the panels) are plain widgets, which
// Qt presents to assistive technology as fillers: made known to it as windows instead, named by
// their titles. Dialogs and menus keep the roles Qt gives them.
namespace WindowAccessibility {

// Installs the interface maker with Qt's accessibility; once is enough, more calls do nothing.
void install();

} // namespace WindowAccessibility
