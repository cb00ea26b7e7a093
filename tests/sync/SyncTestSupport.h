#pragma once

#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"
#include "sync/SyncFile.h"
#include "sync/SyncLocalSnapshot.h"
#include "sync/SyncMerge.h"
#include "sync/TodoSyncLocalApplier.h"
#include "sync/TodoSyncLocalSide.h"
#include "sync/SyncFolderDriver.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace synctest {

// One computer's database without windows, its preferences and what it asks and saves.
class Machine : public TodoSyncLocalSide
{
public:
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    TodoPreferences prefs;
    bool pristine = false;
    int undoGroups = 0;
    int patches = 0;
    int backups = 0;
    int saves = 0;
    bool saveSucceeds = true;
    bool answerQuestion = true;
    std::optional<QString> chosenFolder;
    QStringList dialogStartedAt; // the folder each folder dialog was given
    QByteArray savedDatabase; // the database file as the last save left it

    std::shared_ptr<QuiloraData> database() const override { return db; }
    TodoPreferences *preferences() const override { return const_cast<TodoPreferences *>(&prefs); }
    bool isPristine() const override { return pristine; }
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
    QSet<QString> editing; // GUIDs of todos whose text is being edited
    bool isBeingEdited(const TodoData &todo) const override { return editing.contains(todo.guid()); }
    void reloadList(TodoListData &) override {}
    void registerUndo(const std::shared_ptr<QuiloraPatch> &) override { ++patches; }
    void beginUndoGroup() override {}
    void endUndoGroup(const QString &) override { ++undoGroups; }
    void saveDatabase(std::function<void(bool)> done) override
    {
        ++saves;
        if (saveSucceeds) {
            QVariantMap d = db->saveToDictionary();
            d.insert(QStringLiteral("preferences"), prefs.saveToDictionary());
            savedDatabase = plist::writeBinary(d);
        }
        if (done)
            done(saveSucceeds);
    }
    bool backupDatabase() override { ++backups; return true; }
    bool askToUseSyncFolder(const QString &) override { return answerQuestion; }
    std::optional<QString> chooseSyncFolder(const QString &current) override
    {
        dialogStartedAt.append(current);
        return chosenFolder;
    }

    std::shared_ptr<TodoListData> addList(const QString &title, const QStringList &todos)
    {
        const auto list = db->createNewTodoList();
        list->setTitle(title);
        list->setLastUsedFrame(QRectF(120, 80, 250, 400));
        std::shared_ptr<TodoData> last;
        for (const QString &text : todos) {
            last = list->addNewSubtodo(nullptr, last);
            last->setTextAsString(text);
        }
        return list;
    }
    std::shared_ptr<TodoData> todo(const QString &text) const
    {
        for (const auto &todo : db->todos())
            if (todo->textAsString() == text)
                return todo;
        return nullptr;
    }
    // "List/text" of every todo, list by list in pre-order.
    QStringList texts() const
    {
        QStringList result;
        for (const auto &list : db->lists())
            for (const auto &todo : list->allTodos())
                result.append(list->title() + QLatin1Char('/') + todo->textAsString());
        return result;
    }
    // The same, sorted: the order of lists differs between computers.
    QStringList sortedTexts() const
    {
        QStringList result = texts();
        result.sort();
        return result;
    }
};

// A computer whose passes go through a sync folder held in memory (file name -> bytes), the way
// the driver runs them: its database, its state and clock, its id, and its wall clock.
class Computer : public Machine
{
public:
    explicit Computer(const QString &computerId, qint64 startMs = QDateTime(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch())
        : id(computerId)
        , nowMs(startMs)
    {
    }
    QString id;
    qint64 nowMs;
    SyncState state;
    SyncClock clock;
    QByteArray record; // the record beside the database, as the last pass left it
    bool startedAgain = false;
    // What the person does while the next pass merges, before its decisions are carried out.
    std::function<void()> beforeApply;
    // Run after each operation of a pass is carried out, as a person's edit between two slices
    // of it; none: the pass is carried out at once.
    std::function<void()> betweenSlices;

    QString fileName() const { return SyncFolderDriver::FilePrefix + id + SyncFolderDriver::FileSuffix; }

    // Where the program is killed in a pass: after the database is saved, before the record;
    // after the record, before this computer's file; or, the save having failed, after the file.
    enum class Kill { None, AfterSave, AfterRecord, UnsavedAfterFile };

    // One pass: every other file of the folder is read, the merge applied here, the database
    // saved, then the record written (only when the save worked), then this computer's file.
    SyncMerge::Result pass(QMap<QString, QByteArray> &folder, const QStringList &skip = {}, Kill kill = Kill::None)
    {
        nowMs += 1000;
        const SyncLocalSnapshot local = SyncLocalSnapshot::take(*db, &prefs, pristine);
        std::vector<std::unique_ptr<SyncFile::Reader>> readers;
        QList<SyncFile::Reader *> peers;
        // The first pass after a start reads this computer's own file as well, as the driver does
        // when it is not the record (written before a kill left the record behind).
        const bool readOwn = startedAgain && folder.value(fileName()) != record;
        const bool started = std::exchange(startedAgain, false);
        for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
            if ((it.key() == fileName() && !readOwn) || skip.contains(it.key()))
                continue;
            auto reader = std::make_unique<SyncFile::Reader>();
            if (!reader->open(it.value()))
                continue;
            peers.append(reader.get());
            readers.push_back(std::move(reader));
        }
        SyncMerge::Input input;
        input.local = &local;
        input.peers = peers;
        input.computer = id;
        input.nowMs = nowMs;
        input.started = started;
        input.fetchRecorded = [this](const QSet<Guid> &wanted, const SyncFile::Reader::Take &take) {
            SyncFile::Reader reader;
            if (reader.open(record))
                reader.visit([&](const SyncFile::Reader::Entry &e) { return wanted.contains(e.guid); }, take);
        };
        SyncMerge::Result result = SyncMerge::run(state, clock, input);
        if (beforeApply)
            std::exchange(beforeApply, nullptr)();
        TodoSyncLocalApplier applier(*this);
        TodoSyncLocalApplier::Result applied;
        if (betweenSlices) {
            applier.begin(result.operations);
            while (!applier.applySome(0))
                betweenSlices();
            applied = applier.finish();
        } else {
            applied = applier.apply(result.operations);
        }
        for (const QString &guid : applied.skipped)
            result.undo(state, guid);
        // Written only when something changed, or when the file is not there or (first in a run)
        // not the record, as the driver does: a kill between the record and the file left the
        // file behind what was decided.
        if (!result.stateChanged && folder.contains(fileName()) && !readOwn)
            return result;
        SyncFile::Reader recorded;
        if (recorded.open(record))
            SyncFile::fillMissingTodos(state, recorded);
        state.refreshOrders();
        const QByteArray bytes = SyncFile::encode(state, id, nowMs);
        bool saved = false;
        if (kill != Kill::UnsavedAfterFile)
            saveDatabase([&saved](bool ok) { saved = ok; });
        if (kill == Kill::AfterSave)
            return result;
        if (saved)
            record = bytes;
        if (kill != Kill::AfterRecord)
            folder.insert(fileName(), bytes);
        return result;
    }

    // The program starts again: the database as last saved, the state from the record.
    void restart()
    {
        db = std::make_shared<QuiloraData>();
        const auto value = plist::read(savedDatabase);
        if (value) {
            // Reading a database sets the process's preferences: those are another computer's here.
            TodoPreferences *process = TodoPreferences::prefs();
            const QVariantMap kept = process ? process->saveToDictionary() : QVariantMap();
            db->loadFromDictionary(value->toMap());
            if (process)
                process->loadFromDictionary(kept);
            prefs.loadFromDictionary(value->toMap().value(QStringLiteral("preferences")).toMap());
        }
        state = SyncState();
        clock = SyncClock();
        startedAgain = true;
        SyncFile::Reader reader;
        if (reader.open(record))
            SyncFile::loadState(reader, state, clock);
    }
};

} // namespace synctest
