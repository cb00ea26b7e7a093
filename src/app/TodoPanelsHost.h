#pragma once

#include "panels/TodoItemSettingsHost.h"
#include "panels/TodoListSettingsHost.h"

#include <QPointer>

class TodoListWindow;
class TodoUIController;

// The option panels' way into the interface controller: completion, sorting, reminders, undo
// steps and the list commands, for the todo or list the panel shows.
class TodoPanelsHost : public TodoItemSettingsHost, public TodoListSettingsHost
{
public:
    explicit TodoPanelsHost(TodoUIController *controller);

    // ---- TodoItemSettingsHost
    void changeCompletionForTodo(TodoData &todo) override;
    void updateAutoCompletedTodos(const TodoData::List &todos, bool alreadyParent) override;
    void sortTodosInList(TodoListData &list) override;
    void layoutList(TodoListData &list) override;
    void updateUpcomingEvents() override;
    // Returns an empty list when there is no controller or no reminder scheduler.
    TodoData::List createDueOccurrences(TodoData &todo) override;
    void registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch) override;
    void markTodoChanged(TodoData &todo) override;
    void setDocumentText(QTextDocument &document, const RichText &text) override;
    RichText documentText(const QTextDocument &document) override;

    // ---- TodoListSettingsHost
    void changeBackgroundColor(TodoListData &list, ColorInt color) override;
    void changeTextColor(TodoListData &list, ColorInt color) override;
    void changeFont(TodoListData &list, const std::optional<QFont> &font) override;
    void switchHideCompleted(TodoListData &list) override;
    void switchShowRepeating(TodoListData &list) override;
    void switchFloating(TodoListData &list) override;
    void switchTranslucent(TodoListData &list) override;
    QList<ColorInt> backgroundColorSamples() const override;
    QList<ColorInt> textColorSamples() const override;

private:
    // Null when no open window shows this very list object; callers must check before use.
    TodoListWindow *windowOf(const TodoListData &list) const;

    // Not owned. QPointer turns null when the controller is destroyed, so a panel that outlives it
    // gets calls without effect instead of a dangling pointer.
    QPointer<TodoUIController> m_controller;
};
