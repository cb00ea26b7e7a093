#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QuiloraData;
class QuiloraPatch;
class TodoData;
class TodoListData;
class TodoPreferences;

// What the sync driver needs of the application: the database and its windows, undo, saving and
// the two questions it may ask. The application implements it over its controllers; tests use a
// plain database.
class TodoSyncLocalSide
{
public:
    virtual ~TodoSyncLocalSide() = default;

    virtual std::shared_ptr<QuiloraData> database() const = 0;
    virtual TodoPreferences *preferences() const = 0;
    // Whether the database holds nothing a person made (no list, or the tutorial as it came).
    virtual bool isPristine() const = 0;
    // A list with its window from a list dictionary (which holds no todos).
    virtual std::shared_ptr<TodoListData> createList(const QVariantMap &dictionary) = 0;
    virtual void deleteList(TodoListData &list, bool undo) = 0;
    virtual void deleteTodo(const std::shared_ptr<TodoData> &todo, bool undo) = 0;
    // Whether a person is editing the todo's text now: a change from elsewhere waits until the
    // editing ends, and then meets what was typed as an edit made at the same time.
    virtual bool isBeingEdited(const TodoData &) const { return false; }
    // The list's todos changed outside its window: its window shows them again.
    virtual void reloadList(TodoListData &list) = 0;
    virtual void registerUndo(const std::shared_ptr<QuiloraPatch> &patch) = 0;
    // Everything registered between the two calls is one undo step.
    virtual void beginUndoGroup() = 0;
    virtual void endUndoGroup(const QString &actionName) = 0;
    // Every change of a pass is made: what looks at every todo (the reminder schedule) catches
    // up once, rather than after each list.
    virtual void changesApplied() {}
    // Writes the database file now without holding up the main thread, and then calls `done` on
    // the main thread with whether the file holds what the database held at the call.
    virtual void saveDatabase(std::function<void(bool written)> done) = 0;
    // Keeps a copy of the database as it is now (written in the background); false when none
    // can be made.
    virtual bool backupDatabase() = 0;

    // The one-time question whether to sync through the folder found; true for yes.
    virtual bool askToUseSyncFolder(const QString &folder) = 0;
    // The folder dialog, shown when sync is switched on without a folder or the folder is to be
    // changed (`current`: the one in use, empty for none); none when cancelled.
    virtual std::optional<QString> chooseSyncFolder(const QString &current) = 0;
};
