/*
 * Passes alternate between the main thread and a worker. startSyncing claims m_syncing and
 * snapshots the local objects, runPass merges them with the container on the worker, finishPass
 * applies the resulting operations on the main thread and queues the write of the record, and
 * endPass releases the flag and starts whatever was requested meanwhile. m_delegate is used from
 * both threads without a lock: holding m_syncing is what keeps them apart, so code that touches
 * the record must hold the flag or, like refreshToken, first see that no pass runs. File events
 * and the retry timer lead into the same two entries, refreshToken and startSyncing.
 */
#include "TodoiCloudSyncer.h"

#include "TodoSyncLocalApplier.h"
#include "TodoSyncLocalSide.h"
#include "model/QuiloraData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace FA = TodoSyncFileAccess;

namespace {

// A burst of file events (a sync client writing, renaming, touching) gives one look.
constexpr int ChangeSettleMs = 300;

// An account name is a line of text: anything larger is not one of ours.
constexpr qint64 MarkerSizeLimit = 4096;

// Gives the account name kept in the folder, creating one when the file is missing or blank. An
// empty result means the marker could not be read or could not be written.
QString markerOf(const QString &folder)
{
    const QString path = QDir(folder).filePath(TodoiCloudSyncer::AccountMarkerFileName);
    QByteArray bytes;
    switch (FA::readFile(path, bytes, nullptr, nullptr, MarkerSizeLimit)) {
    case FA::ReadResult::Read:
        // A file holding nothing but whitespace counts as having no name and is overwritten below.
        if (!bytes.trimmed().isEmpty())
            return QString::fromUtf8(bytes.trimmed());
        break;
    case FA::ReadResult::Unreadable:
        // Never replaced: it may be another computer's, and a file that is not ours stays as it is.
        return QString();
    case FA::ReadResult::Missing:
        break;
    }
    // The first computer to use the folder names its account; the others find the name.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The newline is trimmed off again on the next read, so the name returned now equals the one
    // found later.
    if (!FA::writeFileAtomically(path, name.toUtf8() + '\n'))
        return QString();
    return name;
}

} // namespace

TodoiCloudSyncer::TodoiCloudSyncer(TodoSyncLocalSide &side, const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_side(side)
    , m_dataFolder(dataFolder)
{
    // With one thread the jobs run in the order they were queued, so a pass and a write of the
    // record cannot overlap.
    m_worker.setMaxThreadCount(1);
    // Each event restarts the timer, so the look comes after the last one: events at 0, 100 and
    // 250 ms give a single check at 550 ms.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(ChangeSettleMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &TodoiCloudSyncer::containerMayHaveChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_changeTimer.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_changeTimer.start(); });
    // This one repeats and is not started here: setProblem starts and stops it.
    m_retryTimer.setInterval(RetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &TodoiCloudSyncer::retry);
}

void TodoiCloudSyncer::retry()
{
    // Only refreshToken sets m_folder, and an empty watch list means the folder was away when the
    // watcher was last armed. Both need the full identity check; for other problems a plain pass
    // is enough.
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir() || m_watcher.directories().isEmpty()) {
        refreshToken();
        return;
    }
    startSyncing();
}

TodoiCloudSyncer::~TodoiCloudSyncer()
{
    // The worker's job uses m_delegate and other members, so they must outlive it. Results it has
    // queued for this object are dropped by Qt on destruction.
    m_worker.waitForDone();
}

QString TodoiCloudSyncer::configuredSyncFolder()
{
    const QString overridden = qEnvironmentVariable("QUILORA_CLOUD_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return TodoPreferences::getDefaultsValueForKey(SyncFolderKey).toString();
}

QString TodoiCloudSyncer::databasePath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(ContainerFileName);
}

QString TodoiCloudSyncer::iCloudSyncInfoPath() const
{
    return QDir(m_dataFolder).filePath(StatusFileName);
}

// Not a plain query: it also records or clears the missing-folder problem. Other problems are left
// standing until a pass succeeds, and an unset folder gives false without counting as a problem.
bool TodoiCloudSyncer::folderIsThere()
{
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir()) {
        if (m_problem == Problem::FolderMissing)
            setProblem(Problem::None);
        return true;
    }
    if (!m_folder.isEmpty())
        setProblem(Problem::FolderMissing, m_folder);
    return false;
}

void TodoiCloudSyncer::setProblem(Problem problem, const QString &detail)
{
    const Problem before = m_problem;
    m_problem = problem;
    QString note;
    switch (problem) {
    case Problem::None:
        break;
    case Problem::FolderMissing:
        note = tr("Sync folder missing: %1").arg(detail);
        break;
    case Problem::FolderNotWritable:
        note = tr("Sync folder cannot be written: %1").arg(detail);
        break;
    case Problem::FileUnreadable:
        note = tr("A file in the sync folder cannot be read and is left untouched: %1").arg(detail);
        break;
    }
    // A timer already running is left alone, so repeated failures do not push the next try back.
    if (problem == Problem::None)
        m_retryTimer.stop();
    else if (!m_retryTimer.isActive())
        m_retryTimer.start();
    // The same failure coming back every minute gives the same note, and so is logged and
    // signalled once.
    if (note == m_statusNote)
        return;
    m_statusNote = note;
    if (problem != Problem::None)
        qWarning("Syncing paused (%s); the lists stay on this computer and syncing is tried again every minute",
                 qUtf8Printable(note));
    else if (before != Problem::None)
        qInfo("Syncing through the sync folder %s again", qUtf8Printable(m_folder));
    emit statusChanged(m_statusNote);
}

void TodoiCloudSyncer::refreshToken()
{
    // The record belongs to the running pass until it ends.
    if (m_syncing.load()) {
        m_refreshPending = true;
        return;
    }
    const QString folder = configuredSyncFolder();
    const QString stored = TodoPreferences::getDefaultsValueForKey(TokenKey).toString();
    m_folder = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
    if (m_folder.isEmpty()) {
        // No folder set: not signed in, which is no news for the log.
        TodoPreferences::setDefaultsValue(QVariant(), TokenKey);
        setProblem(Problem::None);
        return;
    }
    // The stored token and the record stay as they are, so a folder that comes back unchanged goes
    // on from where it was.
    if (!folderIsThere())
        return;
    const QString marker = markerOf(m_folder);
    // The canonical path resolves symbolic links, so reaching the same folder through a link keeps
    // the identity. The same marker in a folder at another path makes a different one.
    const QString token = QFileInfo(m_folder).canonicalFilePath() + QLatin1Char('\n') + marker;
    // An empty stored token means no earlier folder is known, so there is no change of identity to
    // act on.
    if (!stored.isEmpty() && stored != token) {
        resetiCloudSyncInfo();
        qInfo("iCloudUserDidChange called");
    }
    TodoPreferences::setDefaultsValue(token, TokenKey);
    // The order matters: the answer to the question sets the preference that startSyncing checks.
    obtainContainer();
    askAboutiCloud();
    startSyncing();
}

void TodoiCloudSyncer::askAboutiCloud()
{
    if (TodoPreferences::getDefaultsBoolForKey(AskedKey, false))
        return;
    const bool yes = m_side.askToUseSyncFolder(m_folder);
    // Stored for a no as well, so the question is not put again.
    TodoPreferences::setDefaultsBool(true, AskedKey);
    if (TodoPreferences *prefs = m_side.preferences())
        prefs->setShouldSyncWithICloud(yes);
}

void TodoiCloudSyncer::obtainContainer()
{
    armWatcher();
}

void TodoiCloudSyncer::armWatcher()
{
    // Qt prints a warning when removePaths is given an empty list.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    // This leaves no directory watched, which retry and toggleSyncing take as the sign that
    // refreshToken is needed.
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        return;
    // The directory watch reports files that appear or are replaced; the file watch reports a
    // container rewritten in place.
    m_watcher.addPath(m_folder);
    if (QFileInfo::exists(databasePath()))
        m_watcher.addPath(databasePath());
}

void TodoiCloudSyncer::containerMayHaveChanged()
{
    if (!folderIsThere()) {
        armWatcher();
        return;
    }
    // A replaced file is no longer watched: watch the new one.
    if (QFileInfo::exists(databasePath()) && !m_watcher.files().contains(databasePath()))
        m_watcher.addPath(databasePath());
    // A pass is needed when the stamps differ or when just one exists, as when the container has
    // appeared or vanished since the last pass.
    const auto stamp = FA::stampOf(databasePath());
    if (stamp && m_ownStamp && *stamp == *m_ownStamp)
        return; // our own write, or nothing new
    if (!stamp && !m_ownStamp)
        return;
    // Until finishPass runs, m_ownStamp is the previous pass's, so our own write cannot be told
    // from another's. One more pass settles it.
    if (m_syncing.load()) {
        m_rerun = true;
        return;
    }
    startSyncing();
}

void TodoiCloudSyncer::toggleSyncing(bool on)
{
    // A pass already running is not cancelled. The folder, its token and the watches are kept.
    if (!on) {
        stopUsingiCloud();
        if (m_announced)
            qInfo("Syncing stopped");
        m_announced = false;
        setProblem(Problem::None);
        return;
    }
    if (configuredSyncFolder().isEmpty()) {
        const auto chosen = m_side.chooseSyncFolder();
        // Without a folder the preference goes back to off, so it does not show syncing as on.
        if (!chosen) {
            if (TodoPreferences *prefs = m_side.preferences())
                prefs->setShouldSyncWithICloud(false);
            return;
        }
        TodoPreferences::setDefaultsValue(*chosen, SyncFolderKey);
        // Choosing a folder by hand answers the one-time question too; otherwise refreshToken
        // would ask it right away.
        TodoPreferences::setDefaultsBool(true, AskedKey);
    }
    if (m_folder != QFileInfo(configuredSyncFolder()).absoluteFilePath() || m_watcher.directories().isEmpty())
        refreshToken();
    else
        startSyncing();
}

// Called before refreshToken stores the new token. If the program ends in between, the tokens
// still differ at the next check and the reset is done again.
void TodoiCloudSyncer::resetiCloudSyncInfo()
{
    m_delegate.syncer().reset();
    saveiCloudSyncInfo();
}

bool TodoiCloudSyncer::saveiCloudSyncInfo()
{
    QString error;
    if (!FA::writeFileAtomically(iCloudSyncInfoPath(), m_delegate.syncer().saveStatus(), &error)) {
        qWarning("Warning! Failed to write notes iCloud sync status to file %s!", qUtf8Printable(iCloudSyncInfoPath()));
        return false;
    }
    return true;
}

void TodoiCloudSyncer::startSyncing()
{
    // A request while a pass runs is remembered, and runs when it ends.
    if (m_syncing.exchange(true)) {
        m_rerun = true;
        return;
    }
    const TodoPreferences *prefs = m_side.preferences();
    const auto db = m_side.database();
    // folderIsThere comes last because it reports a problem: a missing folder is no news while
    // syncing is off. This exit has to release the flag, or no later pass could start.
    if (!prefs || !prefs->shouldSyncWithICloud() || m_folder.isEmpty() || !db || !folderIsThere()) {
        m_syncing = false;
        return;
    }
    if (!m_announced) {
        m_announced = true;
        qInfo("Syncing through the sync folder %s", qUtf8Printable(m_folder));
    }
    // The snapshot taken below covers requests made up to now, so they need no pass of their own.
    m_rerun = false;
    ++m_passes;
    // The local side is described here, on the main thread; the worker sees plain values only.
    auto local = TodoSyncRepresentations::localObjects(*db, prefs);
    QPointer<TodoiCloudSyncer> self(this);
    // The worker gets its own copy of the folder path, and the outcome returns through the event
    // loop to the main thread.
    m_worker.start([this, self, local = std::move(local), folder = m_folder] {
        const PassOutcome outcome = runPass(local, folder);
        QMetaObject::invokeMethod(this, [self, outcome] {
            if (self)
                self->finishPass(outcome);
        }, Qt::QueuedConnection);
    });
}

// Runs on the worker. An outcome without ok makes finishPass skip both the local changes and the
// saving of the record.
TodoiCloudSyncer::PassOutcome TodoiCloudSyncer::runPass(const QList<TodoSyncRepresentations::LocalObject> &local,
                                                        const QString &folder)
{
    PassOutcome outcome;
    const QString container = QDir(folder).filePath(ContainerFileName);
    if (!QFileInfo(folder).isDir())
        return outcome;
    FA::Lock lock(QDir(folder).filePath(LockFileName));
    // A lock that is not obtained sets no problem flag and no stamp, so an existing container
    // looks new to the next check.
    if (!lock.isLocked())
        return outcome;

    // The stamp kept is that of the version this pass read or wrote, never one taken later: a
    // file another writer put there meanwhile must look new to the next check.
    QByteArray bytes;
    QVariantMap loaded;
    std::optional<FA::Stamp> seen;
    QString reason;
    switch (FA::readFile(container, bytes, &seen, &reason)) {
    case FA::ReadResult::Missing:
        outcome.containerMissing = true;
        break;
    case FA::ReadResult::Unreadable:
        // Another computer's data may still be recovered from it: never overwritten.
        outcome.stamp = seen ? seen : FA::stampOf(container);
        outcome.unreadable = true;
        outcome.detail = QStringLiteral("%1 (%2)").arg(container, reason);
        return outcome;
    case FA::ReadResult::Read: {
        QString error;
        const auto value = plist::read(bytes, &error);
        if (!value || value->typeId() != QMetaType::QVariantMap) {
            // Another computer's data may still be recovered from it: never overwrite it.
            outcome.stamp = seen;
            outcome.unreadable = true;
            outcome.detail = QStringLiteral("%1 (%2)").arg(container, error);
            return outcome;
        }
        loaded = value->toMap();
        break;
    }
    }

    // Without the container nothing may count as deleted on its side: the record is not used.
    QByteArray status;
    // The record is loaded from its file in each pass, and reset clears whatever an earlier pass
    // left in memory.
    if (outcome.containerMissing || FA::readFile(iCloudSyncInfoPath(), status) != FA::ReadResult::Read
        || !m_delegate.syncer().loadStatus(status))
        m_delegate.syncer().reset();

    m_delegate.syncWithLoadedDB(local, loaded);
    // The merge leaves two results in the delegate: the complete new container contents, and the
    // operations the local side still has to carry out.
    const QByteArray written = plist::writeBinary(m_delegate.currentlySyncedRemoteDB());
    outcome.stamp = seen;
    // Skipping an identical write avoids a file event on the other computers, which would
    // otherwise answer each other's writes without end.
    if (outcome.containerMissing || written != bytes) {
        QString error;
        if (!FA::writeFileAtomically(container, written, &error, &outcome.stamp)) {
            outcome.stamp = FA::stampOf(container);
            outcome.notWritable = true;
            outcome.detail = QStringLiteral("%1 (%2)").arg(folder, error);
            return outcome;
        }
        outcome.written = true;
    }
    // Handed over only once the container is up to date: a failed write has already returned and
    // changes nothing locally.
    outcome.operations = m_delegate.localOperations();
    outcome.ok = true;
    return outcome;
}

void TodoiCloudSyncer::finishPass(const PassOutcome &outcome)
{
    m_ownStamp = outcome.stamp;
    if (outcome.written)
        ++m_writes;
    // Needed after the first pass creates the container, and after a write that replaced the
    // watched file.
    if (QFileInfo::exists(databasePath()) && !m_watcher.files().contains(databasePath()))
        m_watcher.addPath(databasePath());
    if (!outcome.ok) {
        // Checked first, because a vanished folder can also be what made the read or write fail.
        if (!QFileInfo(m_folder).isDir())
            folderIsThere();
        else if (outcome.notWritable)
            setProblem(Problem::FolderNotWritable, outcome.detail);
        else if (outcome.unreadable)
            setProblem(Problem::FileUnreadable, outcome.detail);
        endPass();
        return;
    }
    setProblem(Problem::None);
    HVSyncer &syncer = m_delegate.syncer();
    if (!outcome.operations.isEmpty()) {
        // One backup, made before the first synced change, serves for the life of this object. A
        // failed one is tried again by the next pass that has operations.
        if (!m_backupTaken)
            m_backupTaken = m_side.backupDatabase();
        if (!m_backupTaken) {
            qWarning("Warning! No backup of the database could be made; the synced changes are not applied");
            // The record saved below must not claim changes that were never applied, so the pair
            // of each operation is put back.
            for (const auto &op : outcome.operations)
                syncer.restoreRecordedPair(op.guid);
        } else {
            TodoSyncLocalApplier applier(m_side);
            const auto result = applier.applyAndRecord(outcome.operations, syncer);
            // The local data no longer matched the snapshot, so another pass starts from a fresh
            // one.
            if (result.changedMeanwhile)
                m_rerun = true;
        }
    }
    // The record is turned into bytes here, so the worker does not touch the syncer. m_syncing
    // stays set until the file is written, because the next pass reads it.
    const QByteArray status = syncer.saveStatus();
    const QString path = iCloudSyncInfoPath();
    QPointer<TodoiCloudSyncer> self(this);
    m_worker.start([this, self, status, path] {
        if (!FA::writeFileAtomically(path, status))
            qWarning("Warning! Failed to write notes iCloud sync status to file %s!", qUtf8Printable(path));
        QMetaObject::invokeMethod(this, [self] {
            if (self)
                self->endPass();
        }, Qt::QueuedConnection);
    });
}

void TodoiCloudSyncer::endPass()
{
    // Released first, since refreshToken and startSyncing would only postpone themselves again
    // while it is set.
    m_syncing = false;
    emit passFinished();
    // The identity check goes first and itself ends in a pass when the folder is there, so a
    // remembered rerun is dropped.
    if (m_refreshPending) {
        m_refreshPending = false;
        m_rerun = false;
        refreshToken();
    } else if (m_rerun) {
        m_rerun = false;
        startSyncing();
    }
}
