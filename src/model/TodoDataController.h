#pragma once

#include "QuiloraData.h"
#include "TodoData.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatabaseSnapshot;
class QuiloraData;
class SerialWorker;
class RichText;
class TodoListData;
class TodoPreferences;

// The single data controller: owns the database and the preferences object and is the only code
// that reads and writes the database file "QuiloraDatabase.qdb" in the application data folder.
// It writes the file at once or 5 seconds after the last change, reads it at start (with the
// tutorial list on a first start), replaces the database from a backup, and keeps daily backups
// "QuiloraDatabase_yyyy_MM_dd.qdb" beside it, the 10 newest.
//
// Data safety: every write is atomic and private to the user (0600); a file that cannot be read at
// start is never overwritten (it is moved aside before the first save); a failed save is reported,
// never taken for success; a database that cannot be written at quit goes to a recovery file
// elsewhere, offered at the next start; lists replaced by a backup are kept in a file of their own.
class TodoDataController : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDelayedSaveMs = 5000;
    // However the changes go on, none waits longer than this to be written.
    static constexpr qint64 kLongestSaveWaitMs = 30000;
    static constexpr qint64 kBackupCheckIntervalMs = 3600 * 1000;
    static constexpr qint64 kBackupIntervalMs = 86400 * 1000;
    static constexpr int kBackupsKept = 10;

    // The application creates the one controller and hands it to those that use it. Creating it
    // creates the database and the process-wide preferences object.
    explicit TodoDataController(QObject *parent = nullptr);
    ~TodoDataController() override;

    std::shared_ptr<QuiloraData> database() const { return m_database; }
    TodoPreferences *preferences() const { return m_preferences; }

    // ---- Files
    // The folder of the database and its backups: the application data folder unless set.
    QString dataFolder() const;
    void setDataFolder(const QString &folder); // empty restores the standard folder
    QString databasePath() const;
    static QString databaseFileName(); // "QuiloraDatabase"
    // The copies of the lists that opened files replaced, beside the database file: one for each
    // open, named by its local time ("QuiloraDatabase_before_open_2026_01_15_09_30_00.qdb", with
    // "_2" and on when that name is taken); the newest kBackupsKept are kept.
    static QString beforeOpenFileName(const QDateTime &when);
    static bool isBeforeOpenFileName(const QString &fileName);
    // The copy the last replacement kept; empty when it kept none.
    QString keptListsPath() const { return m_keptListsPath; }
    // The resource read as the tutorial on a first start (":/tutorial.rtf" unless set).
    QString tutorialPath() const { return m_tutorialPath; }
    void setTutorialPath(const QString &path) { m_tutorialPath = path; }

    // ---- Saving
    // All lists deleted, the preferences back to their defaults.
    void clearDatabase();
    QVariantMap saveDatabaseToDictionary() const;
    // Writes the database now to the path (empty: the database file). False when the file could
    // not be written; the failure is logged, and the first failure of the database file since its
    // last good save is also shown in an alert. The model is never changed. The reason of a failure
    // goes to *error when given.
    bool saveDatabase(const QString &path = QString(), QString *error = nullptr);
    // The save at quit when nobody is asked (a signal, the end of the session): writes the
    // database file now, cancelling the delayed save; when that fails, writes the database to a
    // recovery file instead (see recoveryFolders()). Logs what happened; never shows an alert.
    struct QuitSave {
        bool written = false;   // the database file holds the lists
        QString error;          // why it does not
        QString recoveryPath;   // where they went instead; empty when nowhere
        QString recoveryError;  // why nowhere
    };
    QuitSave saveForQuit();
    // The save at quit that the user asked for: as saveForQuit(); when the database file cannot be
    // written, an alert says so and where the lists went, and asks whether to quit anyway. True
    // when the application may quit.
    bool saveSynchronously();
    // (Re)arms the save 5 seconds from now; a burst of changes gives one write after the last, and
    // a stream of changes one at least every 30 seconds (kLongestSaveWaitMs) after the first change
    // not yet written. That save copies the database on the main thread and encodes and writes it
    // on another, so the lists never wait for the disk; a newer save supersedes an older one still
    // running, and every save made here on the main thread (at quit too) first waits for those.
    void saveDatabaseDelayed();
    // Writes the database file now on the background thread, as the delayed save does (which it
    // replaces), then calls `done` on the main thread with whether the file holds everything the
    // database held at this call. No delayedSaveEnded() follows it.
    using SaveDone = std::function<void(bool written)>;
    void saveDatabaseInBackground(SaveDone done);
    // Writes a copy of the database as it is now to another file, on the background thread; a
    // failure is logged.
    void saveDatabaseCopyInBackground(const QString &path);
    // Blocks until the saves and backups running in the background are written and reported.
    void waitForSaves();
    bool isDelayedSavePending() const;
    void markListChanged(TodoListData &list);
    void markTodoChanged(TodoData &todo);

    // ---- Loading
    // Replaces the database with the file's content (empty path: the database file). With no
    // database file, the tutorial becomes the only list and the file is written at once. A database
    // file that cannot be read shows an alert and leaves the database empty; the file stays on disk.
    void loadDatabase(const QString &path = QString());
    // The same for the database file at start, with the todos of the lists `readAtOnce` does not
    // choose read later (QuiloraData::loadInSteps): the lists on screen come first. The file's
    // damage is judged, and the day's backup made, once the last list was read.
    void loadDatabaseInSteps(const QuiloraData::ReadAtOnce &readAtOnce);
    // Replaces the database with a backup's content (see replaceDatabase()). False, with an alert
    // saying why, when the file cannot be read or the current lists cannot be kept; the current
    // database is then untouched. The database file is not written here.
    bool loadDatabaseBackup(const QString &path);
    // Whether the database holds nothing a person made: no list, or only the tutorial list just as
    // a first start makes it.
    bool isPristine() const;
    // The plain texts of the tutorial list's todos, in order.
    QStringList tutorialTexts() const;
    // The whole-database dictionary of a database or backup file; none, with the reason, when it
    // is missing, cannot be read, is larger than the limit, is not a property list or has no
    // dictionary at its root. No alert.
    static std::optional<QVariantMap> readDatabaseFile(const QString &path, QString *error);
    // Replaces the database with a dictionary read from a file. The lists it replaces are kept
    // first in a new before-open copy, keptListsPath() (before the database is loaded at start,
    // the database file's bytes are); when they cannot be kept, nothing is replaced and the result is false with the
    // reason. The day's backup, when due, is written from the replaced lists, never from the new
    // ones; the backup check is then armed again.
    bool replaceDatabase(const QVariantMap &dictionary, QString *error);
    // Whether the database file could not be read at start and still waits to be moved aside.
    bool hasUnreadableDatabaseFile() const { return m_unreadableDatabaseFile; }
    // Where the first save moves that file.
    QString unreadableFileAsidePath() const { return m_unreadableAsidePath; }

    // ---- Recovery
    // Where the database goes when it cannot be written at quit, in this order: the user's state
    // folder ($XDG_STATE_HOME/Quilora, ~/.local/state/Quilora), the runtime folder
    // ($XDG_RUNTIME_DIR/quilora), /tmp/quilora-<uid>; each made 0700 and the user's alone.
    QStringList recoveryFolders() const;
    void setRecoveryFolders(const QStringList &folders); // tests; empty restores the standard ones
    // "QuiloraDatabase_recovery_<key of the data folder>.qdb".
    QString recoveryFileName() const;
    // A recovery file left for this data folder (a regular file of this user's), the first in
    // the folders' order; none when there is none.
    std::optional<QString> recoveryFile() const;
    // Writes the database to a recovery file in the first folder that takes it (0600), removing
    // older recovery files of this data folder elsewhere. Its path; none, with the reasons, when
    // no folder took it.
    std::optional<QString> writeRecoveryFile(QString *error);

    // ---- Backups
    // Writes today's backup when the last one ("LastBackupTime") is more than 86400 seconds old,
    // then checks again an hour later.
    void saveBackupIfNeeded();
    // Deletes all but the 10 newest backups. Only names of the exact backup form are touched.
    void deleteOldBackupsIfNeeded();
    // "QuiloraDatabase_yyyy_MM_dd.qdb" for the day, in one fixed form whatever the user's locale.
    static QString backupFileNameForDate(const QDate &date);
    // Whether the bare file name is of that exact form with a real date.
    static bool isBackupFileName(const QString &fileName);
    // Local midnight of the date in a backup's name, or the distant past when it is not one.
    static QDateTime fileDateForPath(const QString &fileName);

    // ---- Removal of completed todos
    // A completed todo goes once it has been completed for longer than the preference
    // removeCompletedTasksDelay (minutes). With nothing due sooner, the check repeats after the
    // delay; with a delay of 0 and nothing to remove, after this interval.
    static constexpr qint64 kRemovalRecheckMs = 60 * 1000;
    // Every todo of every list: list by list in database order, each in pre-order.
    TodoData::List allTodos() const;
    // Removes the expired completed todos and arms the next check at the next expiry; with the
    // removal preference off, only cancels a pending check.
    void checkTodosToRemove();
    // Runs the check after the delay, replacing a pending one.
    void requestRemovalCheck(qint64 delayMs = 0);
    bool isRemovalCheckPending() const;

    // ---- Deleting
    // Deletes the todos with their subtrees, marks their lists changed, reloads each window that
    // showed a row of them (once) and recomputes the badge; no undo. A todo inside another of the
    // set, or already deleted, is not touched again.
    void deleteTodos(const TodoData::List &todos);
    void deleteTodoList(TodoListData &list);

    // ---- Import
    // A new list from an RTF file (extension "rtf", any case) or a text file, one todo per line or
    // per paragraph, titled with the file's name, placed and coloured like a new list; none when
    // the file gives no text (the reason goes to *reason). Neither a window nor a save: the caller
    // does that.
    std::shared_ptr<TodoListData> importListFromFile(const QString &path, QString *reason = nullptr);
    // Appends one top-level todo per line or paragraph of the text to the list, stripped of
    // colours and in the default font; returns them in order.
    TodoData::List importTasks(const RichText &text, TodoListData &list);

    // ---- Text for import and export
    // Keeps only font, underline, link and strike-through.
    static void removeExtraFormatting(RichText &text);
    // Family and size become the default font's; bold and italic stay.
    void changeFontToDefault(RichText &text) const;
    // The todos' texts joined by plain line feeds: with subtasks, each topmost todo followed by its
    // descendants; only visible, without the todos their lists do not show.
    static RichText exportTasks(const TodoData::List &todos, bool withSubtasks, bool onlyVisible);

signals:
    // The delayed save has run (whether or not the write succeeded): the badge is recomputed.
    void delayedSaveEnded();
    // The database was replaced by a backup's content.
    void databaseReplaced();
    // A daily backup, or the copy of lists a backup replaced, was written, or an old backup
    // deleted: the recent backups follow.
    void backupWritten(const QString &path);
    void backupRemoved(const QString &path);

private:
    bool writeDatabaseFile(const QString &path, QString *error);
    // A save on the worker; `delayed`: the one the delay armed, which ends with delayedSaveEnded().
    void postBackgroundSave(bool delayed, SaveDone done);
    // The changes so far are being written: the bound on their wait is dropped.
    void forgetUnsavedChanges();
    // Calls the callbacks waiting for the newest save with its result.
    void reportWaitingSaves(bool written);
    void supersedeBackgroundSaves();
    // Logs and shows a failure as saveDatabase() describes; returns `written`.
    bool reportSaveResult(const QString &target, bool written, const QString &error, QString *errorOut = nullptr);
    bool moveUnreadableFileAside(QString *error);
    void setUnreadableDatabaseFile(bool unreadable);
    // The alert after a database file loaded without its damaged parts.
    void reportLeftOut(qsizetype count, const QStringList &damage);
    bool keepReplacedLists(QString *error);
    QString newBeforeOpenPath() const;
    void deleteOldBeforeOpenCopies();
    void dropRecoveryFileWrittenHere();
    bool isDatabasePath(const QString &path) const;
    void reportSaveFailure(const QString &error);
    void loadTutorial();
    void load(const QString &path, const QuiloraData::ReadAtOnce *readAtOnce);
    static QString tutorialTitle();

    std::shared_ptr<QuiloraData> m_database;
    TodoPreferences *m_preferences = nullptr;
    QString m_dataFolder;
    QString m_tutorialPath = QStringLiteral(":/tutorial.rtf");
    bool m_unreadableDatabaseFile = false;
    QString m_unreadableAsidePath;
    QString m_keptListsPath;
    bool m_databaseLoaded = false; // the lists in memory are the user's (read from a file)
    std::optional<qint64> m_firstUnsavedChangeMs; // monotonic time of the oldest change not saved
    QString m_recoveryFileWrittenHere;
    QStringList m_recoveryFolders;
    bool m_saveFailureShown = false;
    bool m_removalCheckAfterReading = false; // asked for while lists were still in the file
    quint64 m_databaseGeneration = 0; // counts the clearings of the database
    bool m_backupWriting = false; // the day's backup is on the worker: not posted twice
    QList<std::shared_ptr<DatabaseSnapshot>> m_backgroundSaves; // posted, not yet reported
    // Those waiting for the newest save posted; an older save's pass to it when it is superseded.
    std::shared_ptr<std::vector<SaveDone>> m_waitingSaves;
    std::unique_ptr<SerialWorker> m_worker; // last: gone (its jobs done) before the rest
};
