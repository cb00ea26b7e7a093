#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The container file's whole-database dictionary, unpacked for a pass: its lists in order, each
// with its settings and its todo records in order, the preferences and every other entry as read.
// Written back, lists and todos are numbered from 0 without gaps and their counts always match,
// so every list or todo the pass adds is read by every reader.
class TodoSyncRemoteDatabase
{
public:
    struct List
    {
        QVariantMap settings; // the list dictionary without its "task_" entries and count
        QList<QVariantMap> todos;
    };

    TodoSyncRemoteDatabase() = default;
    explicit TodoSyncRemoteDatabase(const QVariantMap &dictionary);
    QVariantMap toDictionary() const;

    QList<List> lists;
    std::optional<QVariantMap> preferences;

    int indexOfList(const QString &guid) const;
    // (list index, todo index), or (-1, -1).
    std::pair<int, int> indexOfTodo(const QString &guid) const;
    QStringList todoGuidsOfList(int listIndex) const;

    void addList(const QVariantMap &settings);
    // At the end of its list's todos; false when its list is not here.
    bool addTodo(const QVariantMap &record, const QString &listGuid);
    // A null value removes the entry. A changed "listGuid" moves the todo to the end of that list;
    // false when the object or the new list is not here.
    bool updateList(const QString &guid, const QVariantMap &changes);
    bool updateTodo(const QString &guid, const QVariantMap &changes);
    void updatePreferences(const QVariantMap &changes);
    bool removeList(const QString &guid);
    bool removeTodo(const QString &guid);
    // The todos named are put in that order; the others follow in their present order.
    void reorderTodos(const QString &listGuid, const QStringList &order);

private:
    QVariantMap m_otherEntries;
};
