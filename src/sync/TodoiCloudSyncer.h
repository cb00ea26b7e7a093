#pragma once

#include "TodoSyncFileAccess.h"
#include "TodoSyncerDelegate.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <optional>

class TodoSyncLocalSide;

// Keeps the database in step with a sync folder that a file-sync client shares between computers.
// The folder ("syncFolder" in the desktop settings, or QUILORA_CLOUD_DIR) holds the container file
// "QuiloraDatabase.qdb", a lock file beside it and an account marker file; the folder and the
// marker together are the identity, and a new identity starts from an empty record. A pass
// describes the local side on the main thread, merges with the container on a worker under the
// folder's lock, writes the container only when its bytes change, applies the local changes on
// the main thread as one undo step and saves the record ("iCloudSync.plist" in the data folder).
class TodoiCloudSyncer : public QObject
{
    Q_OBJECT
public:
    static inline const QString ContainerFileName = QStringLiteral("QuiloraDatabase.qdb");
    static inline const QString LockFileName = QStringLiteral(".QuiloraDatabase.qdb.lock");
    static inline const QString AccountMarkerFileName = QStringLiteral(".quilora-sync-account");
    static inline const QString StatusFileName = QStringLiteral("iCloudSync.plist");
    static inline const QString SyncFolderKey = QStringLiteral("syncFolder");
    static inline const QString AskedKey = QStringLiteral("askedAboutiCloud");
    static inline const QString TokenKey = QStringLiteral("iCloudToken");

    TodoiCloudSyncer(TodoSyncLocalSide &side, const QString &dataFolder, QObject *parent = nullptr);
    ~TodoiCloudSyncer() override;

    // The identity check: the folder and its marker; a changed identity resets the record; then
    // the container, the one-time question and a pass.
    void refreshToken();
    // One pass when the preference is on and the folder is there; a request while a pass runs
    // is logged and remembered, and runs when it ends.
    void startSyncing();
    // The preference changed: switched on without a folder, the folder dialog first.
    void toggleSyncing(bool on);
    void stopUsingiCloud() {}
    // What the minute's timer runs while a problem lasts: the folder looked for again, a pass.
    void retry();

    bool isSyncing() const { return m_syncing.load(); }
    QString syncFolder() const { return m_folder; }
    QString databasePath() const;
    QString iCloudSyncInfoPath() const;
    // The folder the settings name (QUILORA_CLOUD_DIR first); empty when none.
    static QString configuredSyncFolder();

    // Passes run and container writes so far (diagnosis and tests).
    int passCount() const { return m_passes; }
    int containerWrites() const { return m_writes; }

    // What keeps syncing from working, for the tray icon's tool tip; empty while it works or
    // while it is off. A problem never blocks anything: the pass is tried again when the folder
    // changes and every minute.
    QString statusNote() const { return m_statusNote; }
    static constexpr int RetryIntervalMs = 60 * 1000;

signals:
    // A pass has ended (whether or not it changed anything).
    void passFinished();
    void statusChanged(const QString &note);

private:
    struct PassOutcome
    {
        bool ok = false;
        bool containerMissing = false;
        bool written = false;
        bool unreadable = false;   // a file in the folder could not be read
        bool notWritable = false;  // the container could not be written
        QString detail;
        std::optional<TodoSyncFileAccess::Stamp> stamp;
        QList<TodoSyncLocalOperation> operations;
    };

    enum class Problem { None, FolderMissing, FolderNotWritable, FileUnreadable };
    // Logs a change of state once and shows it in the note; a problem arms the retry.
    void setProblem(Problem problem, const QString &detail = QString());
    void askAboutiCloud();
    void obtainContainer();
    void resetiCloudSyncInfo();
    bool saveiCloudSyncInfo();
    void armWatcher();
    void containerMayHaveChanged();
    bool folderIsThere();
    PassOutcome runPass(const QList<TodoSyncRepresentations::LocalObject> &local, const QString &folder);
    void finishPass(const PassOutcome &outcome);
    void endPass();

    TodoSyncLocalSide &m_side;
    QString m_dataFolder;
    QString m_folder;
    TodoSyncerDelegate m_delegate;
    QFileSystemWatcher m_watcher;
    QTimer m_changeTimer;
    QThreadPool m_worker;
    std::atomic<bool> m_syncing{false};
    bool m_rerun = false;
    bool m_refreshPending = false; // an identity check waits for the pass to end
    QTimer m_retryTimer;
    Problem m_problem = Problem::None;
    QString m_statusNote;
    bool m_announced = false; // "syncing through" logged for this folder
    bool m_backupTaken = false;
    std::optional<TodoSyncFileAccess::Stamp> m_ownStamp;
    int m_passes = 0;
    int m_writes = 0;
};
