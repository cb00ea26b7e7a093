#pragma once

#include "sync/TodoSyncLocalSide.h"

#include <QPointer>

class TodoDataController;
class TodoUIController;
class UndoManager;

// The sync driver's view of the running application: the interface controller for lists, todos,
// windows and undo records, the data controller for the database and its saving, the undo manager
// for grouping, and alerts and the folder dialog for the user.
class TodoSyncApplicationSide : public TodoSyncLocalSide
{
public:
    TodoSyncApplicationSide(TodoUIController *ui, TodoDataController *data, UndoManager *undo);

    std::shared_ptr<QuiloraData> database() const override;
    TodoPreferences *preferences() const override;
    bool isPristine() const override;
    std::shared_ptr<TodoListData> createList(const QVariantMap &dictionary) override;
    void deleteList(TodoListData &list, bool undo) override;
    void deleteTodo(const std::shared_ptr<TodoData> &todo, bool undo) override;
    bool isBeingEdited(const TodoData &todo) const override;
    void reloadList(TodoListData &list) override;
    void registerUndo(const std::shared_ptr<QuiloraPatch> &patch) override;
    void beginUndoGroup() override;
    void endUndoGroup(const QString &actionName) override;
    void changesApplied() override;
    void saveDatabase(std::function<void(bool written)> done) override;
    bool backupDatabase() override;
    bool askToUseSyncFolder(const QString &folder) override;
    std::optional<QString> chooseSyncFolder(const QString &current) override;

    // The copy kept before the first pass that changes the database, beside the database file.
    static QString backupFileName() { return QStringLiteral("QuiloraDatabase_before_sync.qdb"); }

private:
    QPointer<TodoUIController> m_ui;
    QPointer<TodoDataController> m_data;
    UndoManager *m_undo;
    bool m_listsCreated = false; // since the last changesApplied()
};
