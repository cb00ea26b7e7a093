#include "TodoSyncRemoteDatabase.h"

#include "model/TodoCustomDictionary.h"
#include "model/TodoNumberedKeys.h"
#include "platform/Plist.h"

#include <QHash>

namespace {

const QString KeyGuid = QStringLiteral("guid");
const QString KeyListGuid = QStringLiteral("listGuid");
const QString KeyWindowCount = QStringLiteral("window_count");
const QString KeyTaskCount = QStringLiteral("task_count");
const QString KeyPreferences = QStringLiteral("preferences");
const QString WindowPrefix = QStringLiteral("window_");
const QString TaskPrefix = QStringLiteral("task_");
// Derived from the todos by the loader; a pass never carries them over from the changes.
const QString KeyTodoGuids = QStringLiteral("todoGUIDs");
const QString KeyTasks = QStringLiteral("tasks");

// The prefix must be followed by digits alone: "task_12" passes, while "task_", "task_1a" and
// "task_count" do not, which is why the counts are tested for separately.
bool isNumberedKey(const QString &key, const QString &prefix)
{
    if (!key.startsWith(prefix) || key.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < key.size(); ++i)
        if (!key.at(i).isDigit())
            return false;
    return true;
}

QString guidOf(const QVariantMap &d)
{
    const QVariant guid = d.value(KeyGuid);
    return guid.typeId() == QMetaType::QString ? guid.toString() : QString();
}

// A removal arrives as an invalid or plist null value, so {"a": null, "b": 2} takes "a" out and
// sets "b". Entries the changes don't name stay.
void applyTo(QVariantMap &d, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!it.value().isValid() || plist::isNull(it.value()))
            d.remove(it.key());
        else
            d.insert(it.key(), it.value());
    }
}

} // namespace

TodoSyncRemoteDatabase::TodoSyncRemoteDatabase(const QVariantMap &dictionary)
{
    const auto windows = numberedEntryKeys(dictionary, WindowPrefix,
                                           TodoCustomDictionary::intForKey(dictionary, KeyWindowCount, 0));
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        // Left out even when the loop below takes no list from them: kept in m_otherEntries, they
        // would come back through toDictionary as stale lists beside the renumbered ones.
        if (it.key() == KeyWindowCount || isNumberedKey(it.key(), WindowPrefix))
            continue;
        // Preferences that are not a dictionary stay among the other entries and are written back
        // as read, unless a pass sets `preferences`, which toDictionary inserts over them.
        if (it.key() == KeyPreferences && it.value().typeId() == QMetaType::QVariantMap)
            preferences = it.value().toMap();
        else
            m_otherEntries.insert(it.key(), it.value());
    }
    for (const auto &[number, key] : windows) {
        const QVariant value = dictionary.value(key);
        // A window that is no dictionary is dropped and the later ones move up: with a string in
        // "window_0" and a dictionary in "window_1", the latter becomes lists[0] and is written as
        // "window_0".
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap d = value.toMap();
        List list;
        for (auto it = d.cbegin(); it != d.cend(); ++it)
            if (it.key() != KeyTaskCount && !isNumberedKey(it.key(), TaskPrefix))
                list.settings.insert(it.key(), it.value());
        for (const auto &[taskNumber, taskKey] :
             numberedEntryKeys(d, TaskPrefix, TodoCustomDictionary::intForKey(d, KeyTaskCount, 0))) {
            const QVariant todo = d.value(taskKey);
            if (todo.typeId() == QMetaType::QVariantMap)
                list.todos.append(todo.toMap());
        }
        lists.append(list);
    }
}

QVariantMap TodoSyncRemoteDatabase::toDictionary() const
{
    QVariantMap d = m_otherEntries;
    if (preferences)
        d.insert(KeyPreferences, *preferences);
    d.insert(KeyWindowCount, qint64(lists.size()));
    for (qsizetype i = 0; i < lists.size(); ++i) {
        QVariantMap list = lists[i].settings;
        list.insert(KeyTaskCount, quint64(lists[i].todos.size()));
        for (qsizetype j = 0; j < lists[i].todos.size(); ++j)
            list.insert(TaskPrefix + QString::number(j), lists[i].todos[j]);
        d.insert(WindowPrefix + QString::number(i), list);
    }
    return d;
}

int TodoSyncRemoteDatabase::indexOfList(const QString &guid) const
{
    for (qsizetype i = 0; i < lists.size(); ++i)
        if (guidOf(lists[i].settings) == guid)
            return int(i);
    return -1;
}

std::pair<int, int> TodoSyncRemoteDatabase::indexOfTodo(const QString &guid) const
{
    for (qsizetype i = 0; i < lists.size(); ++i)
        for (qsizetype j = 0; j < lists[i].todos.size(); ++j)
            if (guidOf(lists[i].todos[j]) == guid)
                return {int(i), int(j)};
    return {-1, -1};
}

QStringList TodoSyncRemoteDatabase::todoGuidsOfList(int listIndex) const
{
    QStringList guids;
    // An index out of range gives no guids, so the -1 of indexOfList can be passed straight in.
    if (listIndex < 0 || listIndex >= lists.size())
        return guids;
    for (const QVariantMap &todo : lists[listIndex].todos) {
        const QString guid = guidOf(todo);
        if (!guid.isNull())
            guids.append(guid);
    }
    return guids;
}

void TodoSyncRemoteDatabase::addList(const QVariantMap &settings)
{
    List list;
    list.settings = settings;
    list.settings.remove(KeyTodoGuids);
    lists.append(list);
}

bool TodoSyncRemoteDatabase::addTodo(const QVariantMap &record, const QString &listGuid)
{
    const int index = indexOfList(listGuid);
    if (index < 0)
        return false;
    lists[index].todos.append(record);
    return true;
}

bool TodoSyncRemoteDatabase::updateList(const QString &guid, const QVariantMap &changes)
{
    const int index = indexOfList(guid);
    if (index < 0)
        return false;
    QVariantMap settingsChanges = changes;
    settingsChanges.remove(KeyTodoGuids);
    settingsChanges.remove(KeyTasks);
    applyTo(lists[index].settings, settingsChanges);
    return true;
}

bool TodoSyncRemoteDatabase::updateTodo(const QString &guid, const QVariantMap &changes)
{
    const auto [listIndex, todoIndex] = indexOfTodo(guid);
    if (listIndex < 0)
        return false;
    // Refers into the list, so it must not be used once takeAt below has removed the record; the
    // moving branch works on its own copy and returns.
    QVariantMap &todo = lists[listIndex].todos[todoIndex];
    const auto newList = changes.constFind(KeyListGuid);
    if (newList != changes.cend() && newList.value().typeId() == QMetaType::QString
        && newList.value().toString() != guidOf(lists[listIndex].settings)) {
        const int target = indexOfList(newList.value().toString());
        if (target < 0)
            return false;
        QVariantMap moved = lists[listIndex].todos.takeAt(todoIndex);
        applyTo(moved, changes);
        lists[target].todos.append(moved);
        return true;
    }
    applyTo(todo, changes);
    return true;
}

void TodoSyncRemoteDatabase::updatePreferences(const QVariantMap &changes)
{
    QVariantMap d = preferences.value_or(QVariantMap());
    applyTo(d, changes);
    preferences = d;
}

bool TodoSyncRemoteDatabase::removeList(const QString &guid)
{
    const int index = indexOfList(guid);
    if (index < 0)
        return false;
    lists.removeAt(index);
    return true;
}

bool TodoSyncRemoteDatabase::removeTodo(const QString &guid)
{
    const auto [listIndex, todoIndex] = indexOfTodo(guid);
    if (listIndex < 0)
        return false;
    // Only this record goes; those that name it as parent stay until they are removed themselves.
    lists[listIndex].todos.removeAt(todoIndex);
    return true;
}

void TodoSyncRemoteDatabase::reorderTodos(const QString &listGuid, const QStringList &order)
{
    const int index = indexOfList(listGuid);
    if (index < 0)
        return;
    QList<QVariantMap> &todos = lists[index].todos;
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < order.size(); ++i)
        rank.insert(order[i], i);
    std::stable_sort(todos.begin(), todos.end(), [&](const QVariantMap &a, const QVariantMap &b) {
        return rank.value(guidOf(a), order.size()) < rank.value(guidOf(b), order.size());
    });
}
