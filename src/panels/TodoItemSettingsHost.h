#pragma once

#include "model/TodoData.h"
#include "platform/RichText.h"

#include <memory>

class QTextDocument;
class QuiloraPatch;
class TodoListData;

// What the todo options panel needs of the application to apply its edits: the interface
// controller's completion rules, sorting, reminders and undo, and the conversion of a todo's rich
// text to and from the panel's comments editor. The application installs its implementation.
class TodoItemSettingsHost
{
public:
    virtual ~TodoItemSettingsHost() = default;

    // Flips the todo's completion with its text styling and reminder rules.
    virtual void changeCompletionForTodo(TodoData &todo) = 0;
    // The completion marks of the todos' ancestors, upward.
    virtual void updateAutoCompletedTodos(const TodoData::List &todos, bool alreadyParent) = 0;
    // Sorts the list and refreshes its window's rows.
    virtual void sortTodosInList(TodoListData &list) = 0;
    // Lays the list window's rows out again without sorting.
    virtual void layoutList(TodoListData &list) = 0;
    virtual void updateUpcomingEvents() = 0;
    // Creates the occurrences of a repeating todo whose time has come (see
    // TodoReminderScheduler::createDueOccurrences) and returns them.
    virtual TodoData::List createDueOccurrences(TodoData &todo) = 0;
    virtual void registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch) = 0;
    // Schedules the delayed save of the database.
    virtual void markTodoChanged(TodoData &todo) = 0;

    // The comments editor's text. By default plain text.
    virtual void setDocumentText(QTextDocument &document, const RichText &text);
    virtual RichText documentText(const QTextDocument &document);
};
