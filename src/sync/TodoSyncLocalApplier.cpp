/*
 * Carries out the operations of a sync pass on the open database, testing each one just before it
 * is applied so that an object changed or edited since it was seen is left alone. The calls go
 * begin, then applySome until it returns true, then finish. Creations and changes run in the
 * slices, with their undo patches held back; finish opens the undo group, hands over those patches
 * and runs the deletions and orders inside it. Lists touched on the way are gathered by GUID and
 * reloaded at the end. The result names the operations skipped and those waiting for an edit.
 */
#include "TodoSyncLocalApplier.h"

#include "SyncState.h"
#include "TodoSyncLocalSide.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoAttributedString.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include <QElapsedTimer>
#include <algorithm>
#include <limits>
#include <utility>

using Op = TodoSyncLocalOperation;
using Kind = SyncFields::Kind;

namespace {

const QString KeyListGuid = QStringLiteral("listGuid");
const QString KeyParentGuid = QStringLiteral("parentGuid");
const QString KeyText = QStringLiteral("text");
const QString KeyCompleted = QStringLiteral("completed");
// Title of the undo group and of the patches built here.
const QString ActionName = QStringLiteral("Sync");

// Changes as the model's readers take them: a removed key is an invalid value.
QVariantMap modelChanges(QVariantMap changes)
{
    // A removed key stays in the map with an invalid value, so contains still finds it and a
    // change that only removes a field does not count as empty.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (plist::isNull(it.value()))
            it.value() = QVariant();
    return changes;
}

// A text that came from another computer wears the look of this todo's completion: completing a
// todo there and rewording it here give a completed todo with the new words, struck through.
void restyleForCompletion(TodoData &todo, const TodoPreferences *prefs)
{
    // Without preferences both styles count as switched on. A text whose strike-through already
    // matches the completion is left as it is, its colour included.
    const bool strikes = !prefs || prefs->markCompletedTaskStrikeout();
    RichText text = todo.text();
    if (!strikes || text.isEmpty() || TodoAttributedString::isStrikeThrough(text) == todo.isCompleted())
        return;
    if (todo.isCompleted()) {
        TodoAttributedString::addStrikeThrough(text);
        if (!prefs || prefs->makeCompletedTaskGray())
            TodoAttributedString::changeTextColor(text, QColor(128, 128, 128));
    } else {
        TodoAttributedString::removeStrikeThrough(text);
        TodoAttributedString::changeTextColor(text, todo.defaultTextColor());
    }
    todo.setText(text);
}

} // namespace

// Whether the operation still rests on what the pass saw. A creation needs its GUID to be free
// still; changes and deletions compare the present state with the one recorded in the operation. A
// false answer makes applyNext skip the operation.
bool TodoSyncLocalApplier::seenUnchanged(const Op &op) const
{
    const auto db = m_side.database();
    if (!db)
        return false;
    switch (op.kind) {
    case Op::CreateList:
        return !db->todoListWithGuid(op.guid);
    case Op::CreateTodo:
        return !db->todoWithGuid(op.guid);
    // An order has nothing recorded to compare with; applyOne itself refuses it when the list is
    // gone.
    case Op::ReorderList:
        return true;
    case Op::UpdatePreferences: {
        const TodoPreferences *prefs = m_side.preferences();
        return prefs && SyncState::digestOf(SyncFields::syncedFields(Kind::Preferences, prefs->saveToDictionary()))
                            == op.seenDigest;
    }
    case Op::UpdateList:
    case Op::DeleteList: {
        const auto list = db->todoListWithGuid(op.guid);
        if (!list || SyncState::digestOf(SyncFields::syncedFields(Kind::List, list->saveTodictionaryWithoutTodos()))
                         != op.seenDigest)
            return false;
        if (op.kind == Op::UpdateList)
            return true;
        const TodoData::List todos = list->allTodos();
        if (size_t(todos.size()) != op.seenTodos.size())
            return false;
        for (size_t i = 0; i < op.seenTodos.size(); ++i)
            if (todos[qsizetype(i)]->sharedStored().data() != op.seenTodos[i].data())
                return false;
        return true;
    }
    case Op::UpdateTodo:
    case Op::DeleteTodo: {
        const auto todo = db->todoWithGuid(op.guid);
        if (!todo || !todo->list())
            return false;
        const TodoData::StoredPtr now = todo->sharedStored();
        // The same stored block means the same content, so no digest is needed.
        if (now.data() == op.seenTodo.data())
            return true;
        // Carried to another list with a parent this pass moved: the same todo as it was seen.
        if (op.kind != Op::DeleteTodo || !op.seenTodo || now->listGuid == op.seenTodo->listGuid
            || !m_listsTouched.contains(todo->list()->guid()))
            return false;
        // The copy gets its old list back before the digests are compared, so the list is the one
        // difference forgiven. Anything else the digest covers still stops the deletion.
        TodoData::Stored moved = *now;
        moved.listGuid = op.seenTodo->listGuid;
        return SyncState::todoDigest(moved) == SyncState::todoDigest(*op.seenTodo);
    }
    }
    return false;
}

// Relies on applyNext having found the database open, and uses it without a test of its own.
bool TodoSyncLocalApplier::holdsTodoBeingEdited(const Op &op) const
{
    const auto db = m_side.database();
    const auto editedAmong = [this](const TodoData::List &todos) {
        return std::any_of(todos.cbegin(), todos.cend(), [this](const auto &todo) { return m_side.isBeingEdited(*todo); });
    };
    switch (op.kind) {
    case Op::UpdateTodo: {
        const auto todo = db->todoWithGuid(op.guid);
        return todo && m_side.isBeingEdited(*todo);
    }
    // The keys typed go on into the row they went to: it never vanishes under them.
    case Op::DeleteTodo: {
        const auto todo = db->todoWithGuid(op.guid);
        return todo && editedAmong(todo->todoWithSubtodos());
    }
    case Op::DeleteList: {
        const auto list = db->todoListWithGuid(op.guid);
        return list && editedAmong(list->allTodos());
    }
    // Creations, orders and changes to a list or to the preferences do not wait for an edit.
    default:
        return false;
    }
}

TodoSyncLocalApplier::Result TodoSyncLocalApplier::apply(const QList<Op> &operations)
{
    begin(operations);
    // With the largest possible budget a single call normally gets through the whole sliced part.
    while (!applySome(std::numeric_limits<qint64>::max())) {
    }
    return finish();
}

void TodoSyncLocalApplier::begin(const QList<Op> &operations)
{
    m_operations = operations;
    m_next = 0;
    m_listsTouched.clear();
    m_undo.clear();
    m_result = Result();
    // Kept only to be compared with the database open at each later step; work goes through the
    // pointer that m_side returns then.
    m_database = m_side.database().get();
    // Without a database the list is emptied, and finish then returns an empty result without
    // opening an undo group.
    if (!m_database)
        m_operations.clear();
    // Deletions and orders come last: carried out within the undo step itself, with the records
    // they register of their own.
    m_slicedEnd = m_operations.size();
    // (A pass's operations come as creations, changes, deletions, orders.)
    while (m_slicedEnd > 0
           && (m_operations[m_slicedEnd - 1].kind == Op::DeleteList || m_operations[m_slicedEnd - 1].kind == Op::DeleteTodo
               || m_operations[m_slicedEnd - 1].kind == Op::ReorderList))
        --m_slicedEnd;
}

// Returns true once the sliced part is done. The clock is read after an operation, so each call
// with work left gets at least one done: with a budget of 0 and three creations, the first two
// calls return false and the third true. One slow operation can overrun the budget.
bool TodoSyncLocalApplier::applySome(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_slicedEnd) {
        applyNext();
        if (clock.nsecsElapsed() >= budgetNs)
            break;
    }
    return m_next >= m_slicedEnd;
}

void TodoSyncLocalApplier::applyNext()
{
    // Moves on before anything is tested, so an operation is tried once, whatever becomes of it.
    const Op &op = m_operations[m_next++];
    const auto db = m_side.database();
    // Another database opened meanwhile: what was decided for the one before is left for the
    // next pass.
    if (!db || db.get() != m_database) {
        m_result.skipped.insert(op.guid);
        return;
    }
    // Gone already, with a list or a parent deleted before it: nothing is left to do.
    const bool gone = (op.kind == Op::DeleteTodo && !db->todoWithGuid(op.guid))
                      || (op.kind == Op::DeleteList && !db->todoListWithGuid(op.guid));
    // Counts as done, so the GUID is not reported as skipped.
    if (gone)
        return;
    // Asked before seenUnchanged, so that an object being edited is reported as waiting even when
    // its content has changed as well. Its GUID goes into both sets.
    if (holdsTodoBeingEdited(op)) {
        m_result.skipped.insert(op.guid);
        m_result.waiting.insert(op.guid);
    } else if (!seenUnchanged(op) || !applyOne(op)) {
        m_result.skipped.insert(op.guid);
    }
}

TodoSyncLocalApplier::Result TodoSyncLocalApplier::finish()
{
    if (m_operations.isEmpty())
        return std::exchange(m_result, Result());
    m_side.beginUndoGroup();
    m_registering = true;
    // The held patches go in first, in the order they were made, ahead of those the deletions and
    // orders add below.
    for (const auto &patch : m_undo)
        m_side.registerUndo(patch);
    m_undo.clear();
    // Also carries out whatever the slices left over, should finish be called before applySome
    // returned true.
    while (m_next < m_operations.size())
        applyNext();
    m_registering = false;
    m_side.endUndoGroup(ActionName);
    // The lists are looked up again by GUID, since one may have been deleted in the meantime. If
    // another database is open by now, nothing is reloaded.
    if (const auto db = m_side.database(); db && db.get() == m_database) {
        for (const QString &guid : std::as_const(m_listsTouched))
            if (const auto list = db->todoListWithGuid(guid))
                m_side.reloadList(*list);
    }
    m_side.changesApplied();
    m_operations.clear();
    return std::exchange(m_result, Result());
}

// The undo group is open only during finish, so a patch made in a slice is held until then.
void TodoSyncLocalApplier::registerUndo(const std::shared_ptr<QuiloraPatch> &patch)
{
    if (m_registering)
        m_side.registerUndo(patch);
    else
        m_undo.push_back(patch);
}

// Changes the model for one operation that has passed the tests in applyNext. False means that its
// target is missing or could not be made, and the operation is reported as skipped. A change
// applied only in part is logged and still counts as done.
bool TodoSyncLocalApplier::applyOne(const Op &op)
{
    const auto db = m_side.database();
    switch (op.kind) {
    case Op::CreateList: {
        const auto list = m_side.createList(op.data);
        if (!list)
            return false;
        const auto patch = QuiloraPatch::patchForTodoListAddition(*list);
        patch->setOperation(QuiloraPatch::ListAddition);
        patch->setTitle(ActionName);
        registerUndo(patch);
        return true;
    }
    case Op::CreateTodo: {
        const auto list = db->todoListWithGuid(op.data.value(KeyListGuid).toString());
        if (!list || db->objectWithGUID(op.guid).list)
            return false;
        // The list's order before the first todo made in it, for undo.
        if (!m_listsTouched.contains(list->guid()))
            list->saveCurrentState();
        const auto todo = db->createTodo(op.guid);
        todo->loadFromDictionary(op.data);
        todo->setList(list);
        // A todo made by an earlier version names no font; here it takes its list's.
        if (RichText text = todo->text(); TodoAttributedString::giveFontWhereMissing(text, list->currentFont()))
            todo->setText(text);
        todo->setParent({});
        // Placed under its parent by the list's new order, which follows the creations.
        list->mutableRootTodos().append(todo);
        const auto patch = QuiloraPatch::patchForTodoAddition(*todo);
        patch->setOperation(QuiloraPatch::TodoAddition);
        patch->setTitle(ActionName);
        registerUndo(patch);
        todo->saveCurrentState();
        m_listsTouched.insert(list->guid());
        return true;
    }
    case Op::UpdateList: {
        const auto list = db->todoListWithGuid(op.guid);
        if (!list)
            return false;
        const QVariantMap changes = modelChanges(op.data);
        if (!changes.isEmpty() && !list->implementChanges(changes))
            qWarning("Sync warning: a change from another computer could not be applied in full");
        m_listsTouched.insert(list->guid());
        return true;
    }
    case Op::UpdateTodo: {
        const auto todo = db->todoWithGuid(op.guid);
        const auto list = todo ? todo->list() : nullptr;
        if (!list)
            return false;
        // State and patch are taken before the first change, because undo needs the old values.
        todo->saveCurrentState();
        const auto patch = QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoChanges);
        QVariantMap changes = modelChanges(op.data);
        // Taken out of the changes, because a move goes through changeListForTodos;
        // implementChanges below gets the other fields alone.
        const QVariant newList = changes.take(KeyListGuid);
        if (newList.typeId() == QMetaType::QString && newList.toString() != list->guid()) {
            const auto target = db->todoListWithGuid(newList.toString());
            if (!target)
                return false;
            patch->modifiedLists().insert(list->guid(), list->saveToDictionaryForPatch());
            patch->modifiedLists().insert(target->guid(), target->saveToDictionaryForPatch());
            patch->setOperation(QuiloraPatch::TodoMoving);
            target->changeListForTodos({todo}, nullptr, nullptr);
            m_listsTouched.insert(target->guid());
        }
        patch->setTitle(ActionName);
        registerUndo(patch);
        if (!changes.isEmpty() && !todo->implementChanges(changes))
            qWarning("Sync warning: a change from another computer could not be applied in full");
        // Runs after implementChanges, so that it sees the new text and the new completion
        // together.
        if (changes.contains(KeyText) || changes.contains(KeyCompleted))
            restyleForCompletion(*todo, m_side.preferences());
        m_listsTouched.insert(list->guid());
        if (const auto now = todo->list())
            m_listsTouched.insert(now->guid());
        return true;
    }
    case Op::UpdatePreferences: {
        TodoPreferences *prefs = m_side.preferences();
        if (!prefs)
            return false;
        // The changes are laid over the full saved dictionary, so fields they do not name keep
        // their values: a=1, b=2 with b removed and c set to 3 loads a=1, c=3.
        QVariantMap d = prefs->saveToDictionary();
        for (auto it = op.data.cbegin(); it != op.data.cend(); ++it) {
            if (!it.value().isValid() || plist::isNull(it.value()))
                d.remove(it.key());
            else
                d.insert(it.key(), it.value());
        }
        prefs->loadFromDictionary(d);
        return true;
    }
    case Op::DeleteList: {
        const auto list = db->todoListWithGuid(op.guid);
        if (!list)
            return false;
        // Nothing is left to reload for this list.
        m_listsTouched.remove(op.guid);
        m_side.deleteList(*list, true);
        return true;
    }
    case Op::DeleteTodo: {
        const auto todo = db->todoWithGuid(op.guid);
        // Fetched before the deletion, because the list is still needed afterwards to be marked as
        // touched.
        const auto list = todo ? todo->list() : nullptr;
        if (!list)
            return false;
        m_side.deleteTodo(todo, true);
        m_listsTouched.insert(list->guid());
        return true;
    }
    case Op::ReorderList: {
        const auto list = db->todoListWithGuid(op.guid);
        if (!list)
            return false;
        // Only a real change of order gets an undo patch: A, B, C becoming A, C, B registers one.
        // The patch is built from the old order, before the list changes.
        if (list->allTodosGUIDs() != op.order) {
            const auto patch = QuiloraPatch::patchForTodosReordering(list->allTodos());
            patch->setOperation(QuiloraPatch::TodoReordering);
            patch->setTitle(ActionName);
            registerUndo(patch);
            list->changeTodoOrderTo(op.order);
        } else if (m_listsTouched.contains(list->guid())) {
            // Todos made here stand at the top of their list until the tree is built again.
            list->changeTodoOrderTo(op.order);
        }
        m_listsTouched.insert(list->guid());
        return true;
    }
    }
    return false;
}
