// The replay of undo records: every replay registers the record of the opposite step before it
// puts the recorded states back, so undo and redo alternate forever.

#include "UndoReplay.h"

#include "TodoUIController.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoCustomDictionary.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "platform/Plist.h"

#include <QSet>

namespace TCD = TodoCustomDictionary;

namespace {

const QString GuidKey = QStringLiteral("guid");
const QString ListGuidKey = QStringLiteral("listGuid");
const QString ParentGuidKey = QStringLiteral("parentGuid");

QStringList recordedOrder(const QVariantMap &listState)
{
    return QuiloraPatch::orderOfListState(listState);
}

// The list takes the recorded order, which rebuilds its tree; its window shows it.
void takeOrder(TodoListData &list, const QStringList &guids)
{
    // The order changes first, so the reload below already reads the rebuilt tree.
    list.changeTodoOrderTo(guids);
    if (TodoGUIObject *window = list.gui())
        window->reloadTodoData();
}

void restoreTodo(TodoData &todo, const QVariantMap &state)
{
    todo.loadFromDictionary(state);
    if (TodoGUIObject *row = todo.gui())
        row->setupFromData();
}

// The first entry of a map, if any.
std::optional<std::pair<QString, QVariantMap>> firstEntry(const QVariantMap &map)
{
    if (map.isEmpty())
        return std::nullopt;
    return std::make_pair(map.firstKey(), map.first().toMap());
}

// The title carries over unchanged, so a step keeps its name however often it is undone and
// redone.
void inverseTakesTitle(QuiloraPatch &inverse, const QuiloraPatch &record, qint32 operation)
{
    inverse.setOperation(operation);
    inverse.setTitle(record.title());
}

} // namespace

// ---- Replay

UndoReplay::UndoReplay(TodoUIController &controller)
    : m_controller(controller)
{
}

void UndoReplay::replay(const QuiloraPatch &record)
{
    if (!m_controller.database())
        return;
    // Codes are grouped by the work needed to put things back, so the undo of a deletion shares a
    // branch with the redo of an addition. Handlers that serve several codes read the operation
    // again to choose the opposite one.
    switch (record.operation()) {
    case QuiloraPatch::TodoTextChange: replayTodoTextChange(record); break;
    case QuiloraPatch::TodoDeletion:
    case QuiloraPatch::TodoAdditionUndone:
    case QuiloraPatch::TodoCloningUndone: replayRecreateDeletedTodos(record); break;
    case QuiloraPatch::TodoDeletionUndone:
    case QuiloraPatch::TodoAddition:
    case QuiloraPatch::TodoCloning: replayDeleteAddedTodos(record); break;
    case QuiloraPatch::TodoReordering: replayReorder(record); break;
    case QuiloraPatch::TodoMoving: replayMoveBetweenLists(record); break;
    case QuiloraPatch::TodoPriorityChange:
    case QuiloraPatch::TodoColorChange:
    case QuiloraPatch::TodoChanges:
    case QuiloraPatch::TodoCompletion: replayTodoStates(record); break;
    case QuiloraPatch::ListClosing: replayListVisibility(record); break;
    case QuiloraPatch::ListDeletion:
    case QuiloraPatch::ListAdditionUndone: replayRecreateDeletedList(record); break;
    case QuiloraPatch::ListDeletionUndone:
    case QuiloraPatch::ListAddition: replayDeleteAddedList(record); break;
    case QuiloraPatch::ListFloatingChange:
    case QuiloraPatch::ListOpacityChange:
    case QuiloraPatch::ListHideCompletedChange:
    case QuiloraPatch::ListShowRepeatingChange: replayListSwitch(record); break;
    case QuiloraPatch::ListBackgroundChange:
    case QuiloraPatch::ListTextColorChange:
    case QuiloraPatch::ListFontChange: replayListAppearance(record); break;
    default: break; // 0 and unknown codes: nothing to put back
    }
}

void UndoReplay::replayTodoTextChange(const QuiloraPatch &record)
{
    const auto entry = firstEntry(record.modifiedTodos());
    if (!entry)
        return;
    const auto todo = m_controller.database()->todoWithGuid(entry->first);
    if (!todo) {
        qWarning("Warning: cannot find todo with guid %s for undo.", qUtf8Printable(entry->first));
        return;
    }
    // The inverse has to hold the text as it is now, so it is built and registered before the load
    // further down replaces it.
    todo->saveCurrentState();
    const auto inverse = QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoTextChange);
    inverse->setTitle(record.title());
    m_controller.registerUndoWithPatch(inverse);

    todo->loadFromDictionary(entry->second);
    if (QObject *row = todo->guiObject()) {
        // The row takes its text before the window is laid out, so the layout works with the
        // restored text.
        if (TodoGUIObject *view = todo->gui())
            view->setupTodoText();
        if (TodoGUIObject *window = todo->list() ? todo->list()->gui() : nullptr)
            window->layoutItems();
        m_controller.setCurrentTodoItem(row);
    }
    m_controller.markTodoChanged(*todo);
}

void UndoReplay::recreateDeletedTodos(const QuiloraPatch &record, QuiloraPatch &inverse)
{
    const auto db = m_controller.database();
    QSet<Guid> made;
    for (auto it = record.deletedTodos().cbegin(); it != record.deletedTodos().cend(); ++it) {
        const QVariantMap state = it.value().toMap();
        // The map key serves as the GUID when the state does not carry one itself.
        const QString guid = TCD::stringForKey(state, GuidKey, it.key());
        const auto list = db->todoListWithGuid(TCD::stringForKey(state, ListGuidKey, QString()));
        if (list && !db->todoWithGuid(guid)) {
            const auto todo = db->createTodo(guid);
            todo->loadFromDictionary(state);
            todo->setList(list);
            made.insert(todo->compactGuid());
        }
        inverse.addedTodos().insert(guid, plist::null());
    }
    // Occurrences in other lists find their repeating todo again.
    db->linkRepeatingParentsNamed(made);
}

QList<std::shared_ptr<TodoListData>> UndoReplay::deleteAddedTodos(const QuiloraPatch &record, QuiloraPatch &inverse)
{
    const auto db = m_controller.database();
    QList<std::shared_ptr<TodoListData>> lists;
    TodoData::List deleted;
    for (auto it = record.addedTodos().cbegin(); it != record.addedTodos().cend(); ++it) {
        const auto todo = db->todoWithGuid(it.key());
        if (!todo)
            continue;
        inverse.deletedTodos().insert(it.key(), todo->saveToDictionary());
        if (const auto list = todo->list(); list && !lists.contains(list)) {
            if (!inverse.modifiedLists().contains(list->guid()))
                inverse.modifiedLists().insert(list->guid(), list->saveToDictionaryForPatch());
            lists.append(list);
        }
        deleted.append(todo);
    }
    m_controller.clearCurrentTodoIfAmong(deleted);
    // Out of the registry; the lists' new orders take them out of the trees.
    for (const auto &todo : std::as_const(deleted))
        db->deleteTodo(*todo);
    return lists;
}

void UndoReplay::replayRecreateDeletedTodos(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    const auto inverse = QuiloraPatch::patch();
    recreateDeletedTodos(record, *inverse);
    for (auto it = record.modifiedTodos().cbegin(); it != record.modifiedTodos().cend(); ++it) {
        if (const auto todo = db->todoWithGuid(it.key())) {
            // Saved right before restoreTodo overwrites it; afterwards the state the opposite step
            // needs would be lost.
            inverse->modifiedTodos().insert(it.key(), todo->saveToDictionary());
            restoreTodo(*todo, it.value().toMap());
        }
    }
    // The recorded orders also hang the re-created todos back into their trees.
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it) {
        const QVariantMap state = it.value().toMap();
        if (const auto list = db->todoListWithGuid(TCD::stringForKey(state, GuidKey, it.key()))) {
            // Again the present state goes into the inverse before takeOrder replaces the order.
            inverse->modifiedLists().insert(list->guid(), list->saveToDictionaryForPatch());
            takeOrder(*list, recordedOrder(state));
        }
    }
    const qint32 opposite = record.operation() == QuiloraPatch::TodoDeletion ? QuiloraPatch::TodoDeletionUndone
        : record.operation() == QuiloraPatch::TodoAdditionUndone           ? QuiloraPatch::TodoAddition
                                                                           : QuiloraPatch::TodoCloning;
    inverseTakesTitle(*inverse, record, opposite);
    m_controller.registerUndoWithPatch(inverse);
    m_controller.saveLater();
}

void UndoReplay::replayDeleteAddedTodos(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    const auto inverse = QuiloraPatch::patch();
    const QList<std::shared_ptr<TodoListData>> lists = deleteAddedTodos(record, *inverse);
    for (auto it = record.modifiedTodos().cbegin(); it != record.modifiedTodos().cend(); ++it) {
        if (const auto todo = db->todoWithGuid(it.key())) {
            inverse->modifiedTodos().insert(it.key(), todo->saveToDictionary());
            restoreTodo(*todo, it.value().toMap());
        }
    }
    for (const auto &list : lists) {
        // A list without an entry yields an invalid variant, which selects the second branch
        // below.
        const QVariant recorded = record.modifiedLists().value(list->guid());
        if (recorded.isValid()) {
            takeOrder(*list, recordedOrder(recorded.toMap()));
        } else {
            // Without a recorded order the list keeps its own, but the deleted todos must leave
            // its tree: a todo in a tree and out of the registry would come back with the next load.
            takeOrder(*list, list->allTodosGUIDs());
        }
    }
    const qint32 opposite = record.operation() == QuiloraPatch::TodoDeletionUndone ? QuiloraPatch::TodoDeletion
        : record.operation() == QuiloraPatch::TodoAddition                       ? QuiloraPatch::TodoAdditionUndone
                                                                                 : QuiloraPatch::TodoCloningUndone;
    inverseTakesTitle(*inverse, record, opposite);
    m_controller.registerUndoWithPatch(inverse);
    m_controller.saveLater();
}

void UndoReplay::replayReorder(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    TodoData::List collected;
    QList<QVariantMap> states;
    for (auto it = record.modifiedTodos().cbegin(); it != record.modifiedTodos().cend(); ++it)
        if (const auto todo = db->todoWithGuid(it.key())) {
            collected.append(todo);
            states.append(it.value().toMap());
        }
    const auto inverse = QuiloraPatch::patchForTodosReordering(collected);
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it) {
        const auto list = db->todoListWithGuid(it.key());
        if (list && !inverse->modifiedLists().contains(list->guid()))
            inverse->modifiedLists().insert(list->guid(), list->saveToDictionaryForPatch());
    }

    QList<std::shared_ptr<TodoListData>> noted;
    for (const auto &todo : std::as_const(collected))
        if (const auto list = todo->list(); list && !noted.contains(list))
            noted.append(list);
    // Parents have to be back before the orders are taken, because taking an order rebuilds the
    // tree from them.
    for (qsizetype i = 0; i < collected.size(); ++i)
        restoreTodo(*collected[i], states[i]);
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it) {
        if (const auto list = db->todoListWithGuid(it.key())) {
            noted.removeAll(list);
            takeOrder(*list, recordedOrder(it.value().toMap()));
        }
    }
    // The record did not change these lists' orders, but the todos' parents given back must
    // show in their trees: each is rebuilt in its present order (a snapshot taken since, or
    // none, for a list undo re-created, would give the wrong one).
    for (const auto &list : std::as_const(noted))
        takeOrder(*list, list->allTodosGUIDs());

    inverse->setTitle(record.title());
    m_controller.registerUndoWithPatch(inverse);
    m_controller.saveLater();
}

void UndoReplay::replayMoveBetweenLists(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    const auto inverse = QuiloraPatch::patch();
    inverseTakesTitle(*inverse, record, QuiloraPatch::TodoMoving);
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it)
        if (const auto list = db->todoListWithGuid(it.key()))
            inverse->modifiedLists().insert(it.key(), list->saveToDictionaryForPatch());
    for (auto it = record.modifiedTodos().cbegin(); it != record.modifiedTodos().cend(); ++it) {
        const auto todo = db->todoWithGuid(it.key());
        if (!todo)
            continue;
        inverse->modifiedTodos().insert(it.key(), todo->saveToDictionary());
        const QVariantMap state = it.value().toMap();
        const auto list = db->todoListWithGuid(TCD::stringForKey(state, ListGuidKey, QString()));
        if (list && list != todo->list()) {
            // Back to its old list under its old parent; the orders below rebuild both trees.
            todo->setList(list);
            todo->setParentGuid(TCD::stringForKey(state, ParentGuidKey, QString()));
        } else {
            restoreTodo(*todo, state);
        }
    }
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it)
        if (const auto list = db->todoListWithGuid(it.key()))
            takeOrder(*list, recordedOrder(it.value().toMap()));
    m_controller.registerUndoWithPatch(inverse);
    m_controller.saveLater();
}

void UndoReplay::replayTodoStates(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    const auto inverse = QuiloraPatch::patch();
    // These changes are their own opposites: a completion is undone and redone by records with the
    // same operation code, each holding the other side's states.
    inverseTakesTitle(*inverse, record, record.operation());
    // A step that also made todos (occurrences of a todo made repeating) takes them away, and
    // its opposite brings them back.
    QList<std::shared_ptr<TodoListData>> noted = deleteAddedTodos(record, *inverse);
    const QList<std::shared_ptr<TodoListData>> lostTodos = noted;
    recreateDeletedTodos(record, *inverse);
    TodoData::List collected;
    QList<QVariantMap> states;
    for (auto it = record.modifiedTodos().cbegin(); it != record.modifiedTodos().cend(); ++it) {
        const auto todo = db->todoWithGuid(it.key());
        if (!todo)
            continue;
        collected.append(todo);
        states.append(it.value().toMap());
        inverse->modifiedTodos().insert(it.key(), todo->saveToDictionary());
        if (const auto list = todo->list(); list && !noted.contains(list))
            noted.append(list);
    }
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it) {
        const auto list = db->todoListWithGuid(it.key());
        if (!list)
            continue;
        if (!inverse->modifiedLists().contains(it.key()))
            inverse->modifiedLists().insert(it.key(), list->saveToDictionaryForPatch());
        if (!noted.contains(list))
            noted.append(list);
    }
    for (qsizetype i = 0; i < collected.size(); ++i)
        collected[i]->loadFromDictionary(states[i]);
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it)
        if (const auto list = db->todoListWithGuid(it.key()))
            takeOrder(*list, recordedOrder(it.value().toMap()));
    for (const auto &list : lostTodos)
        if (!record.modifiedLists().contains(list->guid()))
            takeOrder(*list, list->allTodosGUIDs());
    // Rows are refreshed after the trees are rebuilt, which is why the loop above loads the states
    // directly instead of calling restoreTodo.
    for (const auto &todo : std::as_const(collected))
        if (TodoGUIObject *row = todo->gui())
            row->setupFromData();
    for (const auto &list : std::as_const(noted))
        if (TodoGUIObject *window = list->gui())
            window->layoutItems();
    m_controller.registerUndoWithPatch(inverse);
    m_controller.saveLater();
}

void UndoReplay::replayListVisibility(const QuiloraPatch &record)
{
    const auto entry = firstEntry(record.modifiedLists());
    const auto list = entry ? m_controller.database()->todoListWithGuid(entry->first) : nullptr;
    if (!list)
        return;
    list->saveCurrentState();
    const auto inverse = QuiloraPatch::patchForTodoListModification(*list, QuiloraPatch::ListClosing);
    inverse->setTitle(record.title());
    m_controller.registerUndoWithPatch(inverse);

    // A state without this key counts as visible, so the list is shown rather than left hidden.
    const bool visible = TCD::boolForKey(entry->second, QStringLiteral("visible"), true);
    list->setIsVisible(visible);
    if (TodoListWindow *window = m_controller.windowOfList(list.get())) {
        // The items are laid out before the window is shown, so it appears already arranged. With
        // no window, just the flag changes.
        if (visible) {
            window->layoutItems();
            window->show();
        } else {
            window->hide();
        }
    }
    m_controller.markListChanged(*list);
}

void UndoReplay::replayRecreateDeletedList(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    const auto entry = firstEntry(record.deletedLists());
    // When the record is empty or a list with this GUID exists already, nothing is made and no
    // opposite step is registered.
    if (entry && !db->todoListWithGuid(entry->first)) {
        const auto list = db->createTodoList(entry->first);
        list->loadFromPatchDictionary(entry->second);
        // Back at its place among the lists, and the default list again when it was.
        if (const QVariant index = entry->second.value(QuiloraPatch::listIndexKey()); index.isValid())
            db->moveList(*list, index.toLongLong());
        if (TCD::boolForKey(entry->second, QuiloraPatch::defaultListKey(), false))
            db->setDefaultList(list);
        QSet<Guid> made;
        for (auto it = record.deletedTodos().cbegin(); it != record.deletedTodos().cend(); ++it) {
            // A GUID taken meanwhile keeps its todo; a second one would push it out of the registry.
            if (db->todoWithGuid(it.key()))
                continue;
            const auto todo = db->createTodo(it.key());
            todo->setList(list);
            todo->loadFromDictionary(it.value().toMap());
            made.insert(todo->compactGuid());
        }
        // Occurrences in other lists find their repeating todo again.
        db->linkRepeatingParentsNamed(made);
        list->changeTodoOrderTo(recordedOrder(entry->second));
        TodoListWindow *window = m_controller.createListWindow(list);
        // A new window sorts its list; this one must come back exactly as it was.
        if (window)
            takeOrder(*list, recordedOrder(entry->second));
        // A list that was hidden when it was deleted gets its window back but stays hidden.
        if (window && list->isVisible())
            window->show();

        // Built last, from the finished list. The operation it comes with is then replaced by the
        // one that matches the record.
        const auto inverse = QuiloraPatch::patchForTodoListAddition(*list);
        inverseTakesTitle(*inverse, record,
                          record.operation() == QuiloraPatch::ListDeletion ? QuiloraPatch::ListDeletionUndone
                                                                            : QuiloraPatch::ListAddition);
        m_controller.registerUndoWithPatch(inverse);
    }
    m_controller.saveLater();
}

void UndoReplay::replayDeleteAddedList(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    // One list per record is handled: the first key, or none when the record is empty, in which
    // case no opposite step is registered.
    const QString guid = record.addedLists().isEmpty() ? QString() : record.addedLists().firstKey();
    if (const auto list = guid.isEmpty() ? nullptr : db->todoListWithGuid(guid)) {
        // The deletion record takes the list's contents, so it must be built while the list still
        // has them.
        const auto inverse = QuiloraPatch::patchForTodoListDeletion(*list);
        m_controller.deleteList(*list, false);
        inverseTakesTitle(*inverse, record,
                          record.operation() == QuiloraPatch::ListAddition ? QuiloraPatch::ListAdditionUndone
                                                                            : QuiloraPatch::ListDeletion);
        m_controller.registerUndoWithPatch(inverse);
    }
    m_controller.saveLater();
}

void UndoReplay::replayListSwitch(const QuiloraPatch &record)
{
    const auto entry = firstEntry(record.modifiedLists());
    const auto list = entry ? m_controller.database()->todoListWithGuid(entry->first) : nullptr;
    if (!list)
        return;
    // Registered before the switch changes, with the present values, so the opposite step can set
    // them back.
    const auto inverse = QuiloraPatch::patchForTodoListParamsModification(*list);
    inverseTakesTitle(*inverse, record, record.operation());
    m_controller.registerUndoWithPatch(inverse);

    TodoListWindow *window = m_controller.windowOfList(list.get());
    const QVariantMap &state = entry->second;
    // The state may hold several settings, but just the one named by the operation is put back.
    // Undoing an opacity change reads "translucent" and leaves a floating setting changed since
    // then alone.
    switch (record.operation()) {
    case QuiloraPatch::ListFloatingChange:
        list->setIsFloating(TCD::boolForKey(state, QStringLiteral("floating"), false));
        if (window)
            window->setupFloating();
        break;
    case QuiloraPatch::ListOpacityChange:
        list->setIsTranslucent(TCD::boolForKey(state, QStringLiteral("translucent"), false));
        if (window)
            window->setupOpacity();
        break;
    case QuiloraPatch::ListHideCompletedChange:
        list->setHideCompleted(TCD::boolForKey(state, QStringLiteral("hideCompleted"), false));
        if (window)
            window->reloadTodoData();
        break;
    case QuiloraPatch::ListShowRepeatingChange:
        list->setShowRepeating(TCD::boolForKey(state, QStringLiteral("showRepeating"), false));
        if (window)
            window->reloadTodoData();
        break;
    default:
        break;
    }
    m_controller.markListChanged(*list);
}

void UndoReplay::replayListAppearance(const QuiloraPatch &record)
{
    const auto db = m_controller.database();
    // The record's lists that still exist. A record of todos alone (a font given to every list)
    // names none; one whose lists are all gone changes nothing.
    QList<std::pair<std::shared_ptr<TodoListData>, QVariantMap>> lists;
    for (auto it = record.modifiedLists().cbegin(); it != record.modifiedLists().cend(); ++it)
        if (const auto list = db->todoListWithGuid(it.key()))
            lists.append({list, it.value().toMap()});
    if (lists.isEmpty() && !record.modifiedLists().isEmpty())
        return;
    const auto inverse = QuiloraPatch::patch();
    inverseTakesTitle(*inverse, record, record.operation());
    for (const auto &[list, state] : std::as_const(lists))
        inverse->modifiedLists().insert(list->guid(), list->saveToDictionaryForPatch());
    QList<std::shared_ptr<TodoListData>> touched;
    for (auto it = record.modifiedTodos().cbegin(); it != record.modifiedTodos().cend(); ++it) {
        if (const auto todo = db->todoWithGuid(it.key())) {
            inverse->modifiedTodos().insert(it.key(), todo->saveToDictionary());
            restoreTodo(*todo, it.value().toMap());
            if (const auto list = todo->list(); list && !touched.contains(list))
                touched.append(list);
        }
    }
    m_controller.registerUndoWithPatch(inverse);

    // A state without the colour key gives -1, which is converted like a recorded number.
    const auto colour = [](const QVariantMap &state, const QString &key) {
        return ColorInt(qint64(TCD::intForKey(state, key, -1)));
    };
    for (const auto &[list, state] : std::as_const(lists)) {
        TodoListWindow *window = m_controller.windowOfList(list.get());
        switch (record.operation()) {
        case QuiloraPatch::ListBackgroundChange:
            list->setBackgroundColor(colour(state, QStringLiteral("backgroundColor")));
            if (window)
                window->setupBackgroundColor();
            break;
        case QuiloraPatch::ListTextColorChange:
            list->setFontColor(colour(state, QStringLiteral("fontColor")));
            if (window)
                window->setupFontColor();
            break;
        case QuiloraPatch::ListFontChange:
            // The todos have their own texts back, each run with its font: applying the list's
            // font again (or the default font, for none) would overwrite what undo restored.
            list->restoreCustomFont(TCD::fontForKey(state, QStringLiteral("customFont"), std::nullopt));
            if (window)
                window->layoutItems();
            break;
        default:
            break;
        }
        m_controller.markListChanged(*list);
        // This list is laid out or recoloured and marked already, so the loop below must not
        // handle it twice.
        touched.removeAll(list);
    }
    for (const auto &list : std::as_const(touched)) {
        if (TodoGUIObject *window = list->gui())
            window->layoutItems();
        m_controller.markListChanged(*list);
    }
}
