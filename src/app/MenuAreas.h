#pragma once

#include "MenuArea.h"

class QWidgetAction;

// The application menu: preferences and quitting.
class AppMenuActions : public MenuArea
{
public:
    explicit AppMenuActions(const Binder &binder);

protected:
    void fill(QMenu *menu) override;
};

// New lists, backups, import, export, mail and print.
class FileMenuActions : public MenuArea
{
public:
    explicit FileMenuActions(const Binder &binder);
    // Its entries are the recent backups, rebuilt before it opens.
    QMenu *openRecentMenu() const { return m_openRecent; }

protected:
    void fill(QMenu *menu) override;

private:
    QMenu *m_openRecent = nullptr;
};

// Undo, redo, and the list's todos through the clipboard.
class EditMenuActions : public MenuArea
{
public:
    explicit EditMenuActions(const Binder &binder);

protected:
    void fill(QMenu *menu) override;
};

// The font panel and the text styles.
class FormatMenuActions : public MenuArea
{
public:
    explicit FormatMenuActions(const Binder &binder);

protected:
    void fill(QMenu *menu) override;
};

// Todos: adding (also from the tray), removing, marking, moving and colouring them.
class TodoMenuActions : public MenuArea
{
public:
    explicit TodoMenuActions(const Binder &binder);
    QWidgetAction *textColorGrid() const { return m_textColorGrid; }

protected:
    void fill(QMenu *menu) override;

private:
    QWidgetAction *m_textColorGrid = nullptr;
};

// The current list: its name, settings, order, window kind, background and text colour.
class ListMenuActions : public MenuArea
{
public:
    explicit ListMenuActions(const Binder &binder);
    QWidgetAction *textColorGrid() const { return m_textColorGrid; }
    // The swatches, custom colour and image items of a background colour menu.
    void addBackgroundItems(QMenu *menu, int imageTag) const;

protected:
    void fill(QMenu *menu) override;

private:
    QWidgetAction *m_textColorGrid = nullptr;
};

// Showing, hiding, deleting and choosing list windows.
class WindowMenuActions : public MenuArea
{
public:
    explicit WindowMenuActions(const Binder &binder);

protected:
    void fill(QMenu *menu) override;
};

// The help document and the web pages.
class HelpMenuActions : public MenuArea
{
public:
    explicit HelpMenuActions(const Binder &binder);

protected:
    void fill(QMenu *menu) override;
};

// Every area of the main menu, in the main menu's order.
class MenuAreas
{
public:
    explicit MenuAreas(const MenuArea::Binder &binder);
    // Each command calls the delegate's method of its name.
    static MenuArea::Binder delegateBinder(QuiloraAppDelegate *delegate);

    QList<MenuArea *> all();

    AppMenuActions app;
    FileMenuActions file;
    EditMenuActions edit;
    FormatMenuActions format;
    TodoMenuActions todo;
    ListMenuActions list;
    WindowMenuActions window;
    HelpMenuActions help;
};
