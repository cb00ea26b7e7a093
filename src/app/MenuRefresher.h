#pragma once

class QAction;
class QMenu;

// What the menus ask just before one of them opens: refreshMenu brings one of the refreshed
// menus (Window, Format, To-do, List, Open Recent, status, taskbar, todo context, list context and
// list settings) up to date; then, in every menu that enables its items automatically,
// refreshAction decides each command item's enabled state (it may also tick the item).
class MenuRefresher
{
public:
    virtual ~MenuRefresher() = default;
    virtual void refreshMenu(QMenu *menu) = 0;
    virtual bool refreshAction(QAction *item) = 0;
};
