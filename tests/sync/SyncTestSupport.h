#pragma once

#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "sync/TodoSyncLocalApplier.h"
#include "sync/TodoSyncLocalSide.h"
#include "sync/TodoSyncRepresentations.h"
#include "sync/TodoSyncerDelegate.h"

#include <QStringList>
#include <memory>

namespace synctest {

// One computer: a database without windows, its preferences and its sync engine with its record.
class Machine : public TodoSyncLocalSide
{
public:
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    TodoPreferences prefs;
    TodoSyncerDelegate delegate;
    int undoGroups = 0;
    int patches = 0;
    int backups = 0;
    int saves = 0;
    bool answerQuestion = true;
    std::optional<QString> chosenFolder;

    std::shared_ptr<QuiloraData> database() const override { return db; }
    TodoPreferences *preferences() const override { return const_cast<TodoPreferences *>(&prefs); }
    std::shared_ptr<TodoListData> createList(const QVariantMap &dictionary) override
    {
        const auto list = db->createTodoList(dictionary.value(QStringLiteral("guid")).toString());
        list->loadFromDictionary(dictionary);
        return list;
    }
    void deleteList(TodoListData &list, bool undo) override
    {
        if (undo)
            ++patches;
        db->deleteTodoList(list);
    }
    void deleteTodo(const std::shared_ptr<TodoData> &todo, bool undo) override
    {
        if (undo)
            ++patches;
        if (const auto list = todo->list())
            list->deleteTodo(*todo);
    }
    void reloadList(TodoListData &) override {}
    void registerUndo(const std::shared_ptr<QuiloraPatch> &) override { ++patches; }
    void beginUndoGroup() override {}
    void endUndoGroup(const QString &) override { ++undoGroups; }
    void saveLater() override { ++saves; }
    bool backupDatabase() override { ++backups; return true; }
    bool askToUseSyncFolder(const QString &) override { return answerQuestion; }
    std::optional<QString> chooseSyncFolder() override { return chosenFolder; }

    // One pass against the container's dictionary, which it replaces.
    TodoSyncLocalApplier::Result sync(QVariantMap &container)
    {
        delegate.syncWithLoadedDB(TodoSyncRepresentations::localObjects(*db, &prefs), container);
        container = delegate.currentlySyncedRemoteDB();
        TodoSyncLocalApplier applier(*this);
        return applier.applyAndRecord(delegate.localOperations(), delegate.syncer());
    }

    std::shared_ptr<TodoListData> addList(const QString &title, const QStringList &todos)
    {
        const auto list = db->createNewTodoList();
        list->setTitle(title);
        std::shared_ptr<TodoData> last;
        for (const QString &text : todos) {
            last = list->addNewSubtodo(nullptr, last);
            last->setTextAsString(text);
        }
        return list;
    }
    QStringList texts() const
    {
        QStringList result;
        for (const auto &list : db->lists())
            for (const auto &todo : list->allTodos())
                result.append(list->title() + QLatin1Char('/') + todo->textAsString());
        return result;
    }
};

} // namespace synctest
