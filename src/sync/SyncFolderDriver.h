#pragma once

#include "SyncMerge.h"
#include "SyncState.h"
#include "TodoSyncFileAccess.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class TodoSyncLocalApplier;
class TodoSyncLocalSide;

// Keeps the database in step with a sync folder that a file-sync client shares between computers
// ("syncFolder" in the desktop settings, or QUILORA_CLOUD_DIR). Sync clients carry no locks
// between computers and keep a losing version as a conflict copy, so every computer writes only
// its own file, "QuiloraDatabase.<computer id>.qdb", and reads all the others', conflict copies
// included; the merge of those files is the other side of a pass (SyncMerge). The folder and its
// account marker file are the identity.
//
// A pass takes the local side on the main thread, merges on a worker, applies what changed here
// as one undo step, has the database saved, and only then writes this computer's file and the
// record of the pass ("iCloudSync.plist" beside the database): the record never describes what
// the database file does not hold. A pass with nothing changed anywhere writes nothing.
class SyncFolderDriver : public QObject
{
    Q_OBJECT
public:
    static inline const QString FilePrefix = QStringLiteral("QuiloraDatabase.");
    static inline const QString FileSuffix = QStringLiteral(".qdb");
    // The one file all computers wrote before each had its own: read, never written.
    static inline const QString ContainerFileName = QStringLiteral("QuiloraDatabase.qdb");
    static inline const QString AccountMarkerFileName = QStringLiteral(".quilora-sync-account");
    static inline const QString StatusFileName = QStringLiteral("iCloudSync.plist");
    static inline const QString ComputerIdFileName = QStringLiteral("SyncComputerID");
    static inline const QString SyncFolderKey = QStringLiteral("syncFolder");
    static inline const QString AskedKey = QStringLiteral("askedAboutiCloud");
    static inline const QString TokenKey = QStringLiteral("iCloudToken");
    static constexpr int RetryIntervalMs = 60 * 1000;
    static constexpr int WaitRetryMs = 5 * 1000;

    SyncFolderDriver(TodoSyncLocalSide &side, const QString &dataFolder, QObject *parent = nullptr);
    ~SyncFolderDriver() override;

    // The identity check: the folder and its marker; then the one-time question and a pass.
    void refreshToken();
    // One pass when the preference is on and the folder is there; a request while a pass runs
    // runs when it ends.
    void startSyncing();
    // The preference changed: switched on without a folder, the folder dialog first.
    void toggleSyncing(bool on);
    void stopUsingSyncFolder() {}
    // The folder dialog, starting at the folder in use; a folder chosen is used from now on
    // (its lists merged with these, nothing deleted for what it lacks). False when cancelled.
    bool changeSyncFolder();
    // What the minute's timer runs while a problem lasts: the folder looked for again, a pass.
    void retry();
    // The database was replaced as a whole (a backup opened): what it holds is merged with the
    // folder's as a computer joining does, so nothing is deleted anywhere for what it lacks.
    void databaseReplaced();

    bool isSyncing() const { return m_syncing.load(); }
    QString syncFolder() const { return m_folder; }
    QString computerId() const { return m_computer; }
    // This computer's file in the folder.
    QString ownFilePath() const;
    QString syncStatusPath() const;
    // The folder the settings name (QUILORA_CLOUD_DIR first); empty when none.
    static QString configuredSyncFolder();
    // QUILORA_CLOUD_DIR names the folder: the settings' choice is not used.
    static bool syncFolderIsFixed();

    // What a file of the folder is: another computer's file or a conflict copy of one (of this
    // computer's own, too), or the older shared file; nothing for files that are not the program's.
    struct FolderFile
    {
        QString computer; // empty for the older shared file and its copies
        bool conflictCopy = false;
    };
    static std::optional<FolderFile> folderFileOf(const QString &fileName);

    // Passes run and this computer's file written so far (diagnosis and tests).
    int passCount() const { return m_passes; }
    int folderWrites() const { return m_writes; }

    // What keeps syncing from working, for the tray icon's tool tip; empty while it works or
    // while it is off. A problem never blocks anything: the pass is tried again when the folder
    // changes and every minute.
    QString statusNote() const { return m_statusNote; }

signals:
    // A pass has ended (whether or not it changed anything).
    void passFinished();
    void statusChanged(const QString &note);

private:
    enum class Problem { None, FolderMissing, FolderNotWritable, FileUnreadable };
    struct PassOutcome;

    void setProblem(Problem problem, const QString &detail = QString());
    void askAboutSyncFolder();
    bool folderIsThere();
    void armWatcher();
    void folderMayHaveChanged();
    QString loadComputerId();
    // Another computer writes this computer's file: this one takes a new id.
    void takeComputerId(const QString &id, const QString &twinFile);
    // A version of this computer's file written after its last write of it.
    bool isTwinsWrite(const SyncFile::Reader &file) const;
    // Moves an unreadable copy of this computer's file out of the folder into the data folder.
    bool setAside(const QString &path, qint64 nowMs) const;
    // Worker: the merge of the folder's files with the local side.
    std::shared_ptr<PassOutcome> runMerge(const SyncLocalSnapshot &local, const QString &folder, bool firstPass,
                                          qint64 nowMs);
    // Worker: this computer's file; the record, once the database is saved as well.
    void writeOwnFile(PassOutcome &outcome);
    void writeRecord(PassOutcome &outcome);
    void applyOutcome(const std::shared_ptr<PassOutcome> &outcome);
    void applySlice(const std::shared_ptr<PassOutcome> &outcome);
    void afterApplying(const std::shared_ptr<PassOutcome> &outcome);
    void finishPass(const std::shared_ptr<PassOutcome> &outcome);
    void endPass();
    void loadRecord();

    TodoSyncLocalSide &m_side;
    QString m_dataFolder;
    QString m_folder;
    QString m_computer;
    // The merged state and its clock: the worker's during a pass, the main thread's in between.
    SyncState m_state;
    SyncClock m_clock;
    bool m_recordLoaded = false;
    bool m_recordWanted = false; // the record on disk is behind the state
    // The folder's files as last merged (another writer's change gives them another stamp) and
    // this computer's file as last written.
    QHash<QString, TodoSyncFileAccess::Stamp> m_seen;
    std::optional<TodoSyncFileAccess::Stamp> m_ownWritten;
    std::optional<qint64> m_ownWrittenMs; // the time it says it was written
    bool m_ownChecked = false; // this run checked that the file holds the record's state
    bool m_ownBehind = false;  // a write of it failed: the state is ahead
    bool m_replacePending = false; // the database was replaced during a pass
    QFileSystemWatcher m_watcher;
    QTimer m_changeTimer;
    QTimer m_retryTimer;
    QThreadPool m_worker;
    std::unique_ptr<TodoSyncLocalApplier> m_applier; // while a pass's changes are being made
    std::atomic<bool> m_syncing{false};
    bool m_rerun = false;
    // The folder changed while a pass ran: looked at once the pass has recorded its own write,
    // which it would otherwise take for another computer's change and run again for.
    bool m_checkAfterPass = false;
    bool m_refreshPending = false; // an identity check waits for the pass to end
    bool m_backupTaken = false;
    bool m_announced = false;      // "syncing through" logged for this folder
    Problem m_problem = Problem::None;
    QString m_statusNote;
    int m_passes = 0;
    int m_writes = 0;
};
