#include "QuiloraPatch.h"

#include "QuiloraData.h"
#include "TodoCustomDictionary.h"
#include "TodoHelpers.h"
#include "TodoListData.h"
#include "TodoOrder.h"
#include "platform/Plist.h"

#include <QSet>
#include <algorithm>

namespace {

const QString kModifiedTodos = QStringLiteral("modifiedTodos");
const QString kDeletedTodos = QStringLiteral("deletedTodos");
const QString kAddedTodos = QStringLiteral("addedTodos");
const QString kModifiedLists = QStringLiteral("modifiedLists");
const QString kDeletedLists = QStringLiteral("deletedLists");
const QString kAddedLists = QStringLiteral("addedLists");
const QString kOperation = QStringLiteral("operation");
const QString kTitle = QStringLiteral("title");

// The lists and todos a multi-object change touches: each todo's list once (after the ones given
// first), and each todo followed by its descendants, once each, in the order met.
struct Collected {
    QList<std::shared_ptr<TodoListData>> lists;
    TodoData::List todos;
};

Collected collect(const TodoData::List &todos, const std::shared_ptr<TodoListData> &firstList = nullptr)
{
    Collected result;
    QSet<const TodoListData *> seenLists;
    QSet<const TodoData *> seenTodos;
    if (firstList) {
        result.lists.append(firstList);
        seenLists.insert(firstList.get());
    }
    for (const auto &todo : todos) {
        if (!todo)
            continue;
        if (const auto list = todo->list(); list && !seenLists.contains(list.get())) {
            seenLists.insert(list.get());
            result.lists.append(list);
        }
        if (seenTodos.contains(todo.get()))
            continue;
        for (const auto &t : todo->todoWithSubtodos()) {
            if (!seenTodos.contains(t.get())) {
                seenTodos.insert(t.get());
                result.todos.append(t);
            }
        }
    }
    return result;
}

// The state is taken at the call, and an entry already under the same GUID is replaced. Calling
// this after the change would therefore overwrite the state needed for undo.
void putTodos(QVariantMap &map, const TodoData::List &todos)
{
    for (const auto &todo : todos)
        if (todo)
            map.insert(todo->guid(), todo->saveToDictionary());
}

void putLists(QVariantMap &map, const QList<std::shared_ptr<TodoListData>> &lists)
{
    for (const auto &list : lists)
        if (list)
            map.insert(list->guid(), list->saveToDictionaryForPatch());
}

// An object without a last state counts as unchanged, since there is nothing to put back.
// Dereferencing lastState after a true result relies on this.
bool changedSince(const std::optional<QVariantMap> &lastState, const QVariantMap &now)
{
    return lastState && !digestsEqual(propertyListDigest(*lastState), propertyListDigest(now));
}

} // namespace

std::shared_ptr<QuiloraPatch> QuiloraPatch::patch()
{
    return std::make_shared<QuiloraPatch>();
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodoAddition(const TodoData &todo)
{
    auto p = patch();
    p->m_operation = TodoAddition;
    p->m_addedTodos.insert(todo.guid(), plist::null());
    // Without a snapshot there is no order to go back to; replay then leaves the list's order as
    // it finds it once the todo is gone.
    if (const auto list = todo.list(); list && list->lastState())
        p->m_modifiedLists.insert(list->guid(), *list->lastState());
    return p;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodosReordering(const TodoList &todos)
{
    auto p = patch();
    p->m_operation = TodoReordering;
    QSet<const TodoListData *> seen;
    for (const auto &todo : todos) {
        if (!todo)
            continue;
        if (const auto list = todo->list(); list && !seen.contains(list.get())) {
            seen.insert(list.get());
            p->m_modifiedLists.insert(list->guid(), list->saveToDictionaryForPatch());
        }
        p->m_modifiedTodos.insert(todo->guid(), todo->saveToDictionary());
    }
    return p;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForMovingTodos(const TodoList &todos, const TodoListData &target)
{
    auto p = patch();
    p->m_operation = TodoMoving;
    // shared_from_this() needs the target to be owned by a shared_ptr already; otherwise it
    // throws. The cast only fits the non-const pointers that Collected holds, as the list is
    // merely read here.
    auto targetList = std::const_pointer_cast<TodoListData>(target.shared_from_this());
    const Collected c = collect(todos, targetList);
    putLists(p->m_modifiedLists, c.lists);
    putTodos(p->m_modifiedTodos, c.todos);
    return p;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodoDeletion(const std::shared_ptr<TodoData> &todo)
{
    return patchForTodosDeletion(TodoList{todo});
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodosDeletion(const TodoList &todos)
{
    auto p = patch();
    p->m_operation = TodoDeletion;
    const Collected c = collect(todos);
    putTodos(p->m_deletedTodos, c.todos);
    putLists(p->m_modifiedLists, c.lists);
    return p;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodoModification(const TodoData &todo, qint32 operation)
{
    auto p = patch();
    p->m_operation = operation;
    // Without a last state the record keeps its operation but no entry, so isEmpty() is true and
    // there is nothing to restore.
    if (todo.hasLastState())
        p->m_modifiedTodos.insert(todo.guid(), *todo.lastState());
    return p;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodoListModification(const TodoListData &list, qint32 operation)
{
    auto p = patch();
    p->m_operation = operation;
    if (list.lastState())
        p->m_modifiedLists.insert(list.guid(), *list.lastState());
    return p;
}

// Needs no last state, unlike patchForTodoListModification(), but must be called before the
// settings change because it saves the current ones.
std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodoListParamsModification(const TodoListData &list)
{
    auto p = patch();
    p->m_modifiedLists.insert(list.guid(), list.saveTodictionaryWithoutTodos());
    return p;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchByDetectingModifications(const TodoListData &list,
                                                                         const std::optional<TodoList> &todos)
{
    auto p = patch();
    // The current form serves only for the comparison; what goes into the record is the older
    // state, the one undo has to bring back.
    if (changedSince(list.lastState(), list.saveToDictionaryForPatch()))
        p->m_modifiedLists.insert(list.guid(), *list.lastState());
    for (const auto &todo : todos ? *todos : list.allTodos()) {
        if (!todo || !todo->hasLastState())
            continue;
        // Made from the fields kept, the last record is made once.
        if (const std::optional<QVariantMap> last = todo->lastState(); changedSince(last, todo->saveToDictionary()))
            p->m_modifiedTodos.insert(todo->guid(), *last);
    }
    p->m_operation = OperationNone;
    return p;
}

const QString &QuiloraPatch::listIndexKey()
{
    static const QString key = QStringLiteral("databaseIndex");
    return key;
}

const QString &QuiloraPatch::defaultListKey()
{
    static const QString key = QStringLiteral("defaultList");
    return key;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodoListDeletion(const TodoListData &list)
{
    auto p = patch();
    p->m_operation = ListDeletion;
    putTodos(p->m_deletedTodos, list.allTodos());
    // A working copy of the list's state, so the two position keys can be added without touching
    // the list. A list without a database gets neither key.
    QVariantMap state = list.saveToDictionaryForPatch();
    if (const auto db = list.database()) {
        const auto &lists = db->lists();
        // Matches by address, not by GUID. The index counts from zero, so the third list gets 2; a
        // list that is not among them gets no index but still gets the default flag.
        const auto it = std::find_if(lists.cbegin(), lists.cend(), [&list](const auto &l) { return l.get() == &list; });
        if (it != lists.cend())
            state.insert(listIndexKey(), qint64(it - lists.cbegin()));
        state.insert(defaultListKey(), db->defaultList().get() == &list);
    }
    p->m_deletedLists.insert(list.guid(), state);
    return p;
}

std::shared_ptr<QuiloraPatch> QuiloraPatch::patchForTodoListAddition(const TodoListData &list)
{
    auto p = patch();
    p->m_operation = ListAddition;
    for (const auto &todo : list.allTodos())
        p->m_addedTodos.insert(todo->guid(), plist::null());
    p->m_addedLists.insert(list.guid(), plist::null());
    return p;
}

bool QuiloraPatch::isEmpty() const
{
    return m_deletedLists.isEmpty() && m_modifiedLists.isEmpty() && m_addedLists.isEmpty()
        && m_deletedTodos.isEmpty() && m_modifiedTodos.isEmpty() && m_addedTodos.isEmpty();
}

void QuiloraPatch::clear()
{
    m_deletedLists.clear();
    m_modifiedLists.clear();
    m_addedLists.clear();
    m_deletedTodos.clear();
    m_modifiedTodos.clear();
    m_addedTodos.clear();
}

namespace {

const QString kTasks = QStringLiteral("tasks");

// The list states of a map with their orders as arrays of GUIDs.
QVariantMap withOrdersExpanded(const QVariantMap &lists)
{
    // Changing this copy detaches it from the record's own map, which keeps its compact orders.
    QVariantMap result = lists;
    for (auto it = result.begin(); it != result.end(); ++it) {
        QVariantMap state = it.value().toMap();
        const QVariant order = state.value(kTasks);
        // Also passes over entries that are not maps: toMap() gives an empty map for them, so no
        // order is found.
        if (order.metaType() != QMetaType::fromType<TodoOrder>())
            continue;
        state.insert(kTasks, QVariant(order.value<TodoOrder>().guids()));
        it.value() = state;
    }
    return result;
}

// Walks nested maps and lists recursively. A map with one entry holding the string "abcd" counts
// 64 + 2 * 4 = 72 bytes; the key's own text is not added.
qsizetype bytesOf(const QVariant &value)
{
    constexpr qsizetype kEntry = 64; // a map node or list cell with its value
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        qsizetype bytes = 0;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            bytes += kEntry + bytesOf(it.value());
        return bytes;
    }
    case QMetaType::QVariantList: {
        qsizetype bytes = 0;
        for (const QVariant &item : value.toList())
            bytes += kEntry + bytesOf(item);
        return bytes;
    }
    case QMetaType::QString: return 2 * value.toString().size();
    case QMetaType::QByteArray: return value.toByteArray().size();
    default:
        if (value.metaType() == QMetaType::fromType<TodoOrder>())
            return value.value<TodoOrder>().approximateBytes();
        return 0;
    }
}

} // namespace

void QuiloraPatch::compact(const QuiloraData *database)
{
    // Relies on the numeric order of the codes, 1 to 13. A list operation given a code in that
    // range would lose its list's other settings below. The operation must be set before this
    // call: with OperationNone the states stay whole.
    const bool ordersOnly = m_operation >= TodoTextChange && m_operation <= TodoCompletion;
    // Added lists are left out, as their entries hold the null marker and carry no order.
    for (QVariantMap *lists : {&m_modifiedLists, &m_deletedLists}) {
        const bool modified = lists == &m_modifiedLists;
        for (auto it = lists->begin(); it != lists->end(); ++it) {
            if (it.value().typeId() != QMetaType::QVariantMap)
                continue;
            QVariantMap state = it.value().toMap();
            QVariant order = state.value(kTasks);
            if (order.typeId() == QMetaType::QVariantList || order.typeId() == QMetaType::QStringList) {
                // With no database, or when it no longer has the list, the order is built without
                // pieces to share.
                const auto list = database ? database->todoListWithGuid(it.key()) : nullptr;
                order = QVariant::fromValue(TodoOrder::fromGuids(order.toStringList(),
                                                                 list ? &list->undoOrderPieces() : nullptr));
            }
            // Deleted lists keep their full state, because undo must rebuild the list from it. A
            // modified state without an order becomes an empty map, but its entry stays, so
            // isEmpty() does not change.
            if (modified && ordersOnly) {
                state = QVariantMap();
                if (order.isValid())
                    state.insert(kTasks, order);
            } else if (order.isValid()) {
                state.insert(kTasks, order);
            }
            // toMap() returned a copy, so the result has to be put back.
            it.value() = state;
        }
    }
}

// A missing order, or one of another type, gives an empty list. Array items that are not strings
// are dropped: "a", 5, "b" gives "a", "b".
QStringList QuiloraPatch::orderOfListState(const QVariantMap &state)
{
    const QVariant order = state.value(kTasks);
    if (order.metaType() == QMetaType::fromType<TodoOrder>())
        return order.value<TodoOrder>().guids();
    QStringList guids;
    if (order.typeId() == QMetaType::QVariantList || order.typeId() == QMetaType::QStringList)
        for (const QVariant &guid : order.toList())
            if (guid.typeId() == QMetaType::QString)
                guids.append(guid.toString());
    return guids;
}

qsizetype QuiloraPatch::approximateBytes() const
{
    qsizetype bytes = qsizetype(sizeof(QuiloraPatch)) + 2 * m_title.size();
    for (const QVariantMap *map : {&m_deletedLists, &m_modifiedLists, &m_addedLists, &m_deletedTodos, &m_modifiedTodos,
                                   &m_addedTodos})
        bytes += bytesOf(*map);
    return bytes;
}

// Only the modified and deleted lists are expanded, since those are the two maps compact()
// rewrites.
QVariantMap QuiloraPatch::saveToDictionary() const
{
    return {
        {kModifiedTodos, m_modifiedTodos}, {kDeletedTodos, m_deletedTodos}, {kAddedTodos, m_addedTodos},
        {kModifiedLists, withOrdersExpanded(m_modifiedLists)}, {kDeletedLists, withOrdersExpanded(m_deletedLists)},
        {kAddedLists, m_addedLists}, {kOperation, qint64(m_operation)}, {kTitle, m_title},
    };
}

// Clearing first means a key absent from the dictionary leaves its map empty rather than holding
// old entries. Orders arrive as arrays, so compact() has to run again to shrink them. The result
// is true whatever the dictionary held.
bool QuiloraPatch::loadFromDictionary(const QVariantMap &dictionary)
{
    clear();
    const auto read = [&](const QString &key, QVariantMap &map) {
        if (const auto entries = TodoCustomDictionary::dictionaryForKey(dictionary, key))
            map.insert(*entries);
    };
    read(kModifiedTodos, m_modifiedTodos);
    read(kDeletedTodos, m_deletedTodos);
    read(kAddedTodos, m_addedTodos);
    read(kModifiedLists, m_modifiedLists);
    read(kDeletedLists, m_deletedLists);
    read(kAddedLists, m_addedLists);
    m_operation = TodoCustomDictionary::intForKey(dictionary, kOperation, OperationNone);
    m_title = TodoCustomDictionary::stringForKey(dictionary, kTitle, QString());
    return true;
}

void QuiloraPatch::addModifiedTodos(const TodoList &todos) { putTodos(m_modifiedTodos, todos); }
void QuiloraPatch::addDeletedTodos(const TodoList &todos) { putTodos(m_deletedTodos, todos); }

void QuiloraPatch::addAddedTodos(const TodoList &todos)
{
    for (const auto &todo : todos)
        if (todo)
            m_addedTodos.insert(todo->guid(), plist::null());
}

void QuiloraPatch::addModifiedLists(const QList<std::shared_ptr<TodoListData>> &lists) { putLists(m_modifiedLists, lists); }
void QuiloraPatch::addDeletedLists(const QList<std::shared_ptr<TodoListData>> &lists) { putLists(m_deletedLists, lists); }

void QuiloraPatch::addAddedLists(const QList<std::shared_ptr<TodoListData>> &lists)
{
    for (const auto &list : lists)
        if (list)
            m_addedLists.insert(list->guid(), plist::null());
}
