#pragma once

#include "model/TodoGUIObject.h"
#include "platform/RichText.h"

#include <QtGlobal>
#include <memory>

class QObject;
class TodoListData;

// What the interface controller needs of the window that shows one list. The window is a QObject
// (a widget) that implements this interface; the controller's registry owns it, everyone else
// reaches it through the registry or through weak links.
class TodoListWindow : public TodoGUIObject
{
public:
    static constexpr qsizetype NotFound = -1;

    ~TodoListWindow() override = default;

    // The object behind the interface, for weak links (QPointer) and signal connections.
    virtual QObject *object() = 0;

    // The list shown; none after the window was detached from it.
    virtual std::shared_ptr<TodoListData> data() const = 0;
    virtual void setData(const std::shared_ptr<TodoListData> &list) = 0;

    // Takes the window off the screen without touching the list's visible flag.
    virtual void closeWindow() = 0;
    virtual bool isActiveNote() const = 0;
    // Brings the window in front of the others and gives it the keyboard.
    virtual void makeKeyAndOrderFront() = 0;
    // Shows the list (setting its visible flag), brings the application and the window to the
    // front and, with unroll, unrolls a rolled-up list; marks the list changed when either changed.
    virtual void activateWindow(bool unroll) = 0;
    // Repaints the whole window.
    virtual void display() = 0;

    virtual qsizetype rowCount() const = 0;
    virtual void scrollToItem(qsizetype index) { Q_UNUSED(index); }
    // Records the window's screen and frame in its list.
    virtual void saveScreenAndFrame() {}
    virtual void setupShowOnAllWorkspaces() {}
    // Holds back layout while a batch of changes is applied.
    virtual void setDelayLayout(bool delay) { Q_UNUSED(delay); }

    // Row selection and editing. A row is the QObject of a TodoItemRow of this window.
    virtual bool hasRow(const QObject *row) const { Q_UNUSED(row); return false; }
    // Selects that row alone; none deselects every row.
    virtual void selectSingleItem(QObject *row) { Q_UNUSED(row); }
    virtual void setFirstKeyShiftSelectedIndex(qsizetype index) { Q_UNUSED(index); }
    // Ends a running text edit, committing its text.
    virtual void endEditing() {}

    // The list's shown todos as text for export, mail, print and copy, with the list's title on
    // top when asked; the export preferences decide numbering, completed todos and spacing.
    virtual RichText exportTasks(bool withTitle) const { Q_UNUSED(withTitle); return {}; }
};
