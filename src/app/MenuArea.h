#pragma once

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QuiloraAppDelegate;
class QWidgetAction;

// How a menu item looks: its tag (kept as the action's data), whether it can be ticked, and its
// shortcuts (application-wide).
struct MenuItemOptions {
    int tag = 0;
    bool checkable = false;
    QList<QKeySequence> keys;
};

// The commands of one area of the main menu (File, Edit, ...) and that area's menu. Every item
// made for a command here, in the main menu or in a context, tray or settings menu, runs the same
// handler with itself as the sender, and carries the command's name (which the validation reads).
//
// What a command does is given by a binder: for the running program each command calls the
// application delegate's method of the same name; a test may bind them to anything else.
// Main thread only.
class MenuArea
{
public:
    using Handler = std::function<void(QAction *sender)>;
    using Method = void (QuiloraAppDelegate::*)(QAction *);
    using Binder = std::function<Handler(const char *command, Method method)>;

    using ItemOptions = MenuItemOptions;
    static ItemOptions tagged(int tag, bool checkable = false);
    static ItemOptions keyed(const QKeySequence &key, int tag = 0, bool checkable = false);

    virtual ~MenuArea();
    MenuArea(const MenuArea &) = delete;
    MenuArea &operator=(const MenuArea &) = delete;

    // The area's menu in the main menu, titled and filled; made once by addMenuTo.
    QMenu *addMenuTo(QMenu *mainMenu);
    QMenu *menu() const { return m_menu; }

    bool hasCommand(const char *command) const;
    QList<QByteArray> commands() const { return m_order; }

    // An item of the menu that runs the command; an unknown command logs a warning and makes a
    // disabled item that does nothing.
    QAction *addItem(QMenu *menu, const char *command, const char *title, const ItemOptions &options = {}) const;
    // An item whose view (a colour grid) is put in later; the view triggers the item.
    QWidgetAction *addViewItem(QMenu *menu, const char *command, const char *title, int tag = 0) const;
    // Makes an existing item (a run-time entry) run the command.
    void connectItem(QAction *item, const char *command) const;

    // The name of the command an item runs, empty for separators and submenus.
    static QString commandOf(const QAction *item);
    // A menu text looked up in the localized strings, the English text as key.
    static QString localized(const char *english);
    static QAction *addSeparator(QMenu *menu, int tag = 0);
    // Shows a separator only between two shown items, one separator for each run: a menu whose
    // entries come and go (the tray's, sent over D-Bus as they are) shows no empty runs.
    static void hideRedundantSeparators(QMenu *menu);
    static QMenu *addSubmenu(QMenu *parent, const char *title, int tag = 0);

protected:
    MenuArea(const char *title, Binder binder);
    void define(const char *command, Method method);
    // Fills the area's menu of the main menu.
    virtual void fill(QMenu *menu) = 0;

private:
    const char *m_title;
    Binder m_binder;
    QHash<QByteArray, Handler> m_handlers;
    QList<QByteArray> m_order;
    QMenu *m_menu = nullptr;
};

// Defines a command named as the delegate's method it calls.
#define QUILORA_MENU_COMMAND(method) define(#method, &QuiloraAppDelegate::method)
