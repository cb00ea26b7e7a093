/*
 * Passes requests from the option panels on to the interface controller and the command objects it
 * hands out. Calls about a list arrive with its data object, which windowOf turns into the window
 * showing it; where no window shows the list, or the controller is gone, they do nothing. Rich
 * text conversion and the colour samples work without a controller.
 */
#include "TodoPanelsHost.h"

#include "ListCommands.h"
#include "TodoCommands.h"
#include "TodoReminderScheduler.h"
#include "TodoUIController.h"
#include "listwindow/TodoTextDocument.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"

#include <QTextDocument>

TodoPanelsHost::TodoPanelsHost(TodoUIController *controller)
    : m_controller(controller)
{
}

// Matches by the address of the data object, so an equal copy of a list finds no window. A
// non-null result also proves that the controller exists, which is why callers use m_controller
// inside their window check without testing it again.
TodoListWindow *TodoPanelsHost::windowOf(const TodoListData &list) const
{
    if (!m_controller)
        return nullptr;
    for (TodoListWindow *window : m_controller->listWindows())
        if (window->data().get() == &list)
            return window;
    return nullptr;
}

void TodoPanelsHost::changeCompletionForTodo(TodoData &todo)
{
    if (m_controller)
        m_controller->changeCompletionForTodo(todo);
}

void TodoPanelsHost::updateAutoCompletedTodos(const TodoData::List &todos, bool alreadyParent)
{
    if (m_controller)
        m_controller->todoCommands().updateAutoCompletedTodos(todos, alreadyParent);
}

void TodoPanelsHost::sortTodosInList(TodoListData &list)
{
    if (TodoListWindow *window = windowOf(list)) {
        // Sort first and reload second, so that the window reads the list in its new order.
        m_controller->sortTodosInListWindow(window);
        window->reloadTodoData();
    }
}

void TodoPanelsHost::layoutList(TodoListData &list)
{
    if (TodoListWindow *window = windowOf(list))
        window->layoutItems();
}

void TodoPanelsHost::updateUpcomingEvents()
{
    if (m_controller)
        m_controller->updateUpcomingEvents();
}

TodoData::List TodoPanelsHost::createDueOccurrences(TodoData &todo)
{
    // Two things can be absent here, the controller or its scheduler. Either way the caller gets
    // an empty list, which looks the same as having no occurrence due.
    TodoReminderScheduler *scheduler = m_controller ? m_controller->reminderScheduler() : nullptr;
    return scheduler ? scheduler->createDueOccurrences(todo) : TodoData::List();
}

void TodoPanelsHost::registerUndoWithPatch(const std::shared_ptr<QuiloraPatch> &patch)
{
    if (m_controller)
        m_controller->registerUndoWithPatch(patch);
}

void TodoPanelsHost::markTodoChanged(TodoData &todo)
{
    // Guards both calls below: the change mark and the badge update happen together or not at all.
    if (!m_controller)
        return;
    m_controller->markTodoChanged(todo);
    // An applied completion, urgency or repetition changes what the badge counts.
    m_controller->setupBadgeNumber();
}

void TodoPanelsHost::setDocumentText(QTextDocument &document, const RichText &text)
{
    TodoTextDocument::setRichText(document, text);
}

RichText TodoPanelsHost::documentText(const QTextDocument &document)
{
    return TodoTextDocument::richText(document);
}

void TodoPanelsHost::changeBackgroundColor(TodoListData &list, ColorInt color)
{
    if (TodoListWindow *window = windowOf(list))
        m_controller->listCommands().userChangeTodoListBackgroundColor(window, color);
}

void TodoPanelsHost::changeTextColor(TodoListData &list, ColorInt color)
{
    if (TodoListWindow *window = windowOf(list))
        m_controller->listCommands().userChangeTodoListTextColor(window, color);
}

void TodoPanelsHost::changeFont(TodoListData &list, const std::optional<QFont> &font)
{
    // The optional is handed on as it is, so an empty one reaches the controller too; note that
    // the font comes before the window here, unlike in the colour commands.
    if (TodoListWindow *window = windowOf(list))
        m_controller->userChangeFont(font, window);
}

void TodoPanelsHost::switchHideCompleted(TodoListData &list)
{
    if (TodoListWindow *window = windowOf(list))
        m_controller->listCommands().switchHideCompletedForList(window);
}

void TodoPanelsHost::switchShowRepeating(TodoListData &list)
{
    if (TodoListWindow *window = windowOf(list))
        m_controller->listCommands().switchShowRepeatingForList(window);
}

void TodoPanelsHost::switchFloating(TodoListData &list)
{
    if (TodoListWindow *window = windowOf(list))
        m_controller->listCommands().switchFloatingForList(window);
}

void TodoPanelsHost::switchTranslucent(TodoListData &list)
{
    if (TodoListWindow *window = windowOf(list))
        m_controller->listCommands().switchTranslucentForList(window);
}

QList<ColorInt> TodoPanelsHost::backgroundColorSamples() const
{
    // Every background colour the program has; "Other..." gives any other.
    return TodoUIController::allBackgroundColors();
}

QList<ColorInt> TodoPanelsHost::textColorSamples() const
{
    QList<ColorInt> colors;
    const TodoPreferences *prefs = TodoPreferences::prefs();
    // The preferences object may not exist, in which case the built-in colours stand in, so the
    // panel still gets its samples.
    const QList<QColor> textColors = prefs ? prefs->textColors() : TodoPreferences::defaultTextColors();
    // Panels work with ColorInt values, so each QColor is converted; the order of the preferences
    // is kept.
    for (const QColor &color : textColors)
        colors.append(intRepresentation(color));
    return colors;
}
