#pragma once

#include <QList>
#include <QString>
#include <memory>

class TodoListData;

// The count of open todos that the tray icon and the taskbar entry show.
namespace TodoBadge {

struct Settings {
    bool showBadge = true;
    bool urgentOnly = false;
    bool fromClosedLists = false;
};

// Open (not completed), non-repeating todos at any depth of the shown lists (of every list with
// fromClosedLists), urgent ones only with urgentOnly; 0 when the badge is off.
int count(const QList<std::shared_ptr<TodoListData>> &lists, const Settings &settings);
// The taskbar badge's label: the count, or none below 1.
QString label(int count);
// The tray icon's text: the count, "99" above 99, none below 1.
QString trayIconText(int count);

} // namespace TodoBadge
