/*
 * Carries out the sync driver's requests on the running application by passing them to the
 * interface controller, the data controller and the undo manager. The two controllers are held by
 * pointers that turn null when their objects are destroyed, so they are tested before use, and a
 * request without its controller does nothing or returns an empty result. createList() leaves a
 * mark that changesApplied() reads and clears, so a pass that made lists has the reminders planned
 * once, after its changes.
 */
#include "TodoSyncApplicationSide.h"

#include "TodoCommands.h"
#include "TodoReminderScheduler.h"
#include "TodoUIController.h"
#include "listwindow/TodoItemTextView.h"
#include "listwindow/TodoItemView.h"
#include "listwindow/TodoWindow.h"
#include "model/QuiloraPatch.h"
#include "model/TodoDataController.h"
#include "model/TodoGUIObject.h"
#include "model/TodoListData.h"
#include "platform/Alert.h"
#include "platform/FileDialogs.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// In milliseconds. At 60 frames a second a frame lasts about 16.7 ms, so one slice takes roughly
// half of it.
constexpr int ScheduleSliceMs = 8;

QString tr(const char *text)
{
    return QCoreApplication::translate("TodoSyncApplicationSide", text);
}

} // namespace

TodoSyncApplicationSide::TodoSyncApplicationSide(TodoUIController *ui, TodoDataController *data, UndoManager *undo)
    : m_ui(ui)
    , m_data(data)
    , m_undo(undo)
{
}

std::shared_ptr<QuiloraData> TodoSyncApplicationSide::database() const
{
    return m_data ? m_data->database() : nullptr;
}

TodoPreferences *TodoSyncApplicationSide::preferences() const
{
    return m_data ? m_data->preferences() : nullptr;
}

bool TodoSyncApplicationSide::isPristine() const
{
    if (!m_data || !m_data->isPristine())
        return false;
    // A tutorial being typed into is the person's, though its words are not in it yet.
    if (m_ui)
        for (TodoListWindow *window : m_ui->madeListWindows()) {
            // The cast gives null for a list window of another kind, which then counts as having
            // no editor.
            const auto *todoWindow = dynamic_cast<const TodoWindow *>(window);
            const TodoItemTextView *editor = todoWindow ? todoWindow->textEditor() : nullptr;
            if (editor && editor->isEditing())
                return false;
        }
    return true;
}

std::shared_ptr<TodoListData> TodoSyncApplicationSide::createList(const QVariantMap &dictionary)
{
    m_listsCreated = true;
    return m_ui ? m_ui->newListFromDictionary(dictionary) : nullptr;
}

void TodoSyncApplicationSide::deleteList(TodoListData &list, bool undo)
{
    if (m_ui)
        m_ui->deleteList(list, undo);
}

void TodoSyncApplicationSide::deleteTodo(const std::shared_ptr<TodoData> &todo, bool undo)
{
    if (m_ui)
        m_ui->todoCommands().deleteTodo(todo, undo);
}

bool TodoSyncApplicationSide::isBeingEdited(const TodoData &todo) const
{
    if (!m_ui)
        return false;
    for (TodoListWindow *window : m_ui->madeListWindows()) {
        const auto *todoWindow = dynamic_cast<const TodoWindow *>(window);
        const TodoItemTextView *editor = todoWindow ? todoWindow->textEditor() : nullptr;
        if (editor && editor->isEditing() && editor->row() && editor->row()->data().get() == &todo)
            return true;
    }
    return false;
}

void TodoSyncApplicationSide::reloadList(TodoListData &list)
{
    if (m_ui)
        m_ui->sortTodosInListWindow(list);
    if (TodoGUIObject *window = list.gui())
        window->reloadTodoData();
    if (m_data)
        m_data->markListChanged(list);
    if (m_ui)
        m_ui->setupBadgeNumber();
}

void TodoSyncApplicationSide::registerUndo(const std::shared_ptr<QuiloraPatch> &patch)
{
    if (m_ui)
        m_ui->registerUndoWithPatch(patch);
}

void TodoSyncApplicationSide::beginUndoGroup()
{
    if (m_undo)
        m_undo->beginUndoGrouping();
}

void TodoSyncApplicationSide::endUndoGroup(const QString &actionName)
{
    if (!m_undo)
        return;
    // The name is set while the group is still open. Each call must follow a beginUndoGroup().
    m_undo->setActionName(actionName);
    m_undo->endUndoGrouping();
}

// The exchange stands first in the condition, so the mark is cleared even when there is no
// controller or scheduler to plan with.
void TodoSyncApplicationSide::changesApplied()
{
    // The schedule of a large database is planned a slice per turn, so the notes keep answering.
    if (std::exchange(m_listsCreated, false) && m_ui && m_ui->reminderScheduler())
        m_ui->reminderScheduler()->updateUpcomingEventsInSlices(ScheduleSliceMs);
}

// Without a data controller the callback is told false at once, so a driver waiting for the answer
// is not left hanging.
void TodoSyncApplicationSide::saveDatabase(std::function<void(bool written)> done)
{
    if (m_data)
        m_data->saveDatabaseInBackground(std::move(done));
    else if (done)
        done(false);
}

bool TodoSyncApplicationSide::backupDatabase()
{
    if (!m_data)
        return false;
    // The copy is written in the background, so the true returned below says only that it was
    // asked for.
    m_data->saveDatabaseCopyInBackground(QDir(m_data->dataFolder()).filePath(backupFileName()));
    return true;
}

bool TodoSyncApplicationSide::askToUseSyncFolder(const QString &folder)
{
    alert::Request request;
    request.style = alert::Style::Informational;
    request.message = tr("Use a sync folder?");
    request.informativeText = tr("The sync folder %1 was found. Would you like to keep your Quilora lists in "
                                 "step with your other computers through it (you can change this later in "
                                 "Preferences)?").arg(folder);
    request.buttons = {tr("Yes"), tr("No")};
    // Any result but the first button counts as a no.
    return alert::run(request).code == alert::FirstButton;
}

std::optional<QString> TodoSyncApplicationSide::chooseSyncFolder(const QString &current)
{
    // A folder in use opens the dialog where it is, so a change starts from there.
    const QString from = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    return filedialog::chooseFolder(tr("Choose the Sync Folder"), from);
}
