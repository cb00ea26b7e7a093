#include "SyncFolderDriver.h"

#include "TodoSyncLocalApplier.h"
#include "TodoSyncLocalSide.h"
#include "model/QuiloraData.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"
#include "platform/KeptAside.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <utility>

namespace FA = TodoSyncFileAccess;

namespace {

// A burst of file events (a sync client writing, renaming, touching) gives one look.
constexpr int ChangeSettleMs = 300;
// What a pass changes here is carried out in slices of about this much work each.
constexpr qint64 ApplySliceNs = 4 * 1000 * 1000;
// An account name or a computer id is a line of text: anything larger is not one of ours.
constexpr qint64 SmallFileLimit = 4096;

QString markerOf(const QString &folder)
{
    const QString path = QDir(folder).filePath(SyncFolderDriver::AccountMarkerFileName);
    QByteArray bytes;
    switch (FA::readFile(path, bytes, nullptr, nullptr, SmallFileLimit)) {
    case FA::ReadResult::Read:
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
    if (!FA::writeFileAtomically(path, name.toUtf8() + '\n'))
        return QString();
    return name;
}

bool isConflictMark(QStringView rest)
{
    return rest.contains(QLatin1String("sync-conflict"), Qt::CaseInsensitive)
           || rest.contains(QLatin1String("conflicted copy"), Qt::CaseInsensitive)
           || rest.contains(QLatin1String("_conflict-"), Qt::CaseInsensitive)
           || rest.contains(QLatin1String("(conflict"), Qt::CaseInsensitive);
}

// The names in conflict copies of the marker: two computers that started on an empty folder at
// once each named the account, and the sync client kept both. Either name is the account's.
QStringList markerCopiesOf(const QString &folder)
{
    const QString marker = SyncFolderDriver::AccountMarkerFileName;
    QStringList names;
    const QDir dir(folder);
    // ".quilora-sync-account.sync-conflict-..." or, the whole name taken as the extension,
    // ".sync-conflict-....quilora-sync-account".
    for (const QString &name : dir.entryList({QLatin1Char('*') + marker + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        if (name == marker || !isConflictMark(QString(name).remove(marker)))
            continue;
        QByteArray bytes;
        if (FA::readFile(dir.filePath(name), bytes, nullptr, nullptr, SmallFileLimit) == FA::ReadResult::Read
            && !bytes.trimmed().isEmpty())
            names.append(QString::fromUtf8(bytes.trimmed()));
    }
    return names;
}

bool isComputerId(QStringView text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

} // namespace

// What a pass found and did, handed from the worker to the main thread and back.
struct SyncFolderDriver::PassOutcome
{
    QString folder;
    bool ran = false; // the merge ran
    Problem problem = Problem::None;
    QString detail;
    SyncMerge::Result merge;
    QHash<QString, FA::Stamp> read;      // files merged: the versions read
    QStringList vanished;                // files merged before that are gone
    QHash<QString, FA::Stamp> ownCopies; // conflict copies of this computer's file merged
    bool writeOwn = false;               // this computer's file is behind the state
    bool skipped = false;                // the database did not take every decision
    bool waiting = false;                // some waited for the person (a todo being edited)
    bool databaseSaved = false;
    bool ownWritten = false;
    std::optional<FA::Stamp> ownStamp;
    bool recordWritten = false;
    QByteArray bytes; // the state as this computer's file and the record
    qint64 nowMs = 0;
    // A version of this computer's file written after its last write of it: another computer
    // has this one's id (a copy of its data folder). This one takes the new id and merges it.
    QString twinFile;
    QString newComputer;
    std::optional<qint64> ownWrittenMs; // when the file found to hold the record was written
};

SyncFolderDriver::SyncFolderDriver(TodoSyncLocalSide &side, const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_side(side)
    , m_dataFolder(dataFolder)
{
    m_worker.setMaxThreadCount(1);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(ChangeSettleMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &SyncFolderDriver::folderMayHaveChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_changeTimer.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_changeTimer.start(); });
    m_retryTimer.setInterval(RetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &SyncFolderDriver::retry);
    m_computer = loadComputerId();
}

SyncFolderDriver::~SyncFolderDriver()
{
    m_worker.waitForDone();
}

QString SyncFolderDriver::loadComputerId()
{
    const QString path = QDir(m_dataFolder).filePath(ComputerIdFileName);
    QByteArray bytes;
    if (FA::readFile(path, bytes, nullptr, nullptr, SmallFileLimit) == FA::ReadResult::Read) {
        const QString id = QString::fromUtf8(bytes.trimmed()).toUpper();
        if (isComputerId(id))
            return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!FA::writeOwnFileAtomically(path, id.toUtf8() + '\n'))
        qWarning("Warning! The computer id of sync could not be kept in %s", qUtf8Printable(path));
    return id;
}

void SyncFolderDriver::takeComputerId(const QString &id, const QString &twinFile)
{
    qWarning("Sync: %s was written by another computer with this computer's id (a copy of this data folder, it "
             "seems); this computer takes the id %s, and what that one wrote is merged here",
             qUtf8Printable(twinFile), qUtf8Printable(id));
    const QString path = QDir(m_dataFolder).filePath(ComputerIdFileName);
    if (!FA::writeOwnFileAtomically(path, id.toUtf8() + '\n'))
        qWarning("Warning! The computer id of sync could not be kept in %s", qUtf8Printable(path));
    m_computer = id;
    m_ownWritten.reset();
    m_ownWrittenMs.reset();
    m_ownChecked = false;
}

bool SyncFolderDriver::isTwinsWrite(const SyncFile::Reader &file) const
{
    return m_ownWrittenMs && file.hasState() && file.computer() == m_computer && file.writtenMs() > *m_ownWrittenMs;
}

bool SyncFolderDriver::setAside(const QString &path, qint64 nowMs) const
{
    const QString aside = keptaside::pathFor(QDir(m_dataFolder).filePath(QFileInfo(path).fileName()),
                                             QDateTime::fromMSecsSinceEpoch(nowMs));
    QString error;
    if (!keptaside::move(path, aside, &error)) {
        qWarning("Sync: %s", qUtf8Printable(error));
        return false;
    }
    qInfo("Sync: %s, a copy of this computer's file that cannot be read, was moved to %s",
          qUtf8Printable(path), qUtf8Printable(aside));
    return true;
}

QString SyncFolderDriver::configuredSyncFolder()
{
    const QString overridden = qEnvironmentVariable("QUILORA_CLOUD_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return TodoPreferences::getDefaultsValueForKey(SyncFolderKey).toString();
}

bool SyncFolderDriver::syncFolderIsFixed()
{
    return !qEnvironmentVariableIsEmpty("QUILORA_CLOUD_DIR");
}

QString SyncFolderDriver::ownFilePath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(FilePrefix + m_computer + FileSuffix);
}

QString SyncFolderDriver::syncStatusPath() const
{
    return QDir(m_dataFolder).filePath(StatusFileName);
}

std::optional<SyncFolderDriver::FolderFile> SyncFolderDriver::folderFileOf(const QString &fileName)
{
    if (!fileName.startsWith(FilePrefix.chopped(1)) || !fileName.endsWith(FileSuffix))
        return std::nullopt;
    const QStringView stem = QStringView(fileName).chopped(FileSuffix.size());
    const QString shared = ContainerFileName.chopped(FileSuffix.size());
    if (stem == shared)
        return FolderFile{};
    if (!stem.startsWith(FilePrefix)) {
        // "QuiloraDatabase (conflicted copy ...)": a copy of the older shared file.
        if (isConflictMark(stem.mid(shared.size())))
            return FolderFile{QString(), true};
        return std::nullopt;
    }
    const QStringView rest = stem.mid(FilePrefix.size());
    if (rest.size() >= 36 && isComputerId(rest.left(36))) {
        const QStringView mark = rest.mid(36);
        if (mark.isEmpty())
            return FolderFile{rest.left(36).toString().toUpper(), false};
        if (isConflictMark(mark))
            return FolderFile{rest.left(36).toString().toUpper(), true};
        return std::nullopt;
    }
    // "QuiloraDatabase.sync-conflict-...": a copy of the older shared file.
    if (isConflictMark(rest))
        return FolderFile{QString(), true};
    return std::nullopt;
}

bool SyncFolderDriver::folderIsThere()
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

void SyncFolderDriver::setProblem(Problem problem, const QString &detail)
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
    if (problem == Problem::None)
        m_retryTimer.stop();
    else if (!m_retryTimer.isActive())
        m_retryTimer.start();
    if (note == m_statusNote)
        return;
    m_statusNote = note;
    if (problem == Problem::FileUnreadable)
        qWarning("%s; syncing goes on with the other files", qUtf8Printable(note));
    else if (problem != Problem::None)
        qWarning("Syncing paused (%s); the lists stay on this computer and syncing is tried again every minute",
                 qUtf8Printable(note));
    else if (before != Problem::None)
        qInfo("Syncing through the sync folder %s again", qUtf8Printable(m_folder));
    emit statusChanged(m_statusNote);
}

void SyncFolderDriver::retry()
{
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir() || m_watcher.directories().isEmpty()) {
        refreshToken();
        return;
    }
    startSyncing();
}

void SyncFolderDriver::refreshToken()
{
    // The state belongs to the running pass until it ends.
    if (m_syncing.load()) {
        m_refreshPending = true;
        return;
    }
    const QString folder = configuredSyncFolder();
    const QString stored = TodoPreferences::getDefaultsValueForKey(TokenKey).toString();
    const QString before = m_folder;
    m_folder = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
    if (m_folder != before) {
        // Another folder: its files are all new, and this computer's file is to be written there.
        m_seen.clear();
        m_ownWritten.reset();
        m_ownChecked = false;
        m_announced = false;
    }
    if (m_folder.isEmpty()) {
        // No folder set: not signed in, which is no news for the log.
        TodoPreferences::setDefaultsValue(QVariant(), TokenKey);
        setProblem(Problem::None);
        return;
    }
    if (!folderIsThere()) {
        armWatcher();
        return;
    }
    const QString marker = markerOf(m_folder);
    const QString place = QFileInfo(m_folder).canonicalFilePath() + QLatin1Char('\n');
    const QString token = place + marker;
    const bool sameAccount = stored.isEmpty() || stored == token
                             || (stored.startsWith(place) && markerCopiesOf(m_folder).contains(stored.mid(place.size())));
    if (!sameAccount) {
        // Another account: the state of what this computer knows stays; nothing is inferred from
        // what the new folder lacks, so it deletes nothing.
        qInfo("The sync folder belongs to another account now: its lists are merged with these, and nothing is deleted for what it lacks");
        m_seen.clear();
        m_ownWritten.reset();
        m_ownChecked = false;
    }
    TodoPreferences::setDefaultsValue(token, TokenKey);
    armWatcher();
    askAboutSyncFolder();
    startSyncing();
}

void SyncFolderDriver::askAboutSyncFolder()
{
    if (TodoPreferences::getDefaultsBoolForKey(AskedKey, false))
        return;
    const bool yes = m_side.askToUseSyncFolder(m_folder);
    TodoPreferences::setDefaultsBool(true, AskedKey);
    if (TodoPreferences *prefs = m_side.preferences())
        prefs->setShouldSyncWithFolder(yes);
}

void SyncFolderDriver::armWatcher()
{
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        return;
    m_watcher.addPath(m_folder);
    // Clients that write into a file in place change no directory entry.
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        if (folderFileOf(name))
            m_watcher.addPath(dir.filePath(name));
}

void SyncFolderDriver::folderMayHaveChanged()
{
    if (m_syncing.load()) {
        m_checkAfterPass = true;
        return;
    }
    if (!folderIsThere()) {
        armWatcher();
        return;
    }
    const QDir dir(m_folder);
    bool changed = false;
    QSet<QString> present;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const auto file = folderFileOf(name);
        if (!file)
            continue;
        const QString path = dir.filePath(name);
        const auto stamp = FA::stampOf(path);
        if (file->computer == m_computer && !file->conflictCopy) {
            // This computer's own write, or another's hand on its file.
            if (!stamp || !m_ownWritten || *stamp != *m_ownWritten)
                changed = true;
            continue;
        }
        present.insert(path);
        const auto seen = m_seen.constFind(path);
        if (!stamp || seen == m_seen.cend() || *seen != *stamp)
            changed = true;
        if (!m_watcher.files().contains(path) && QFileInfo(path).isFile())
            m_watcher.addPath(path);
    }
    if (!changed) {
        for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it)
            if (!present.contains(it.key()))
                changed = true; // gone: forgotten with the next pass
    }
    if (changed)
        startSyncing();
}

void SyncFolderDriver::toggleSyncing(bool on)
{
    if (!on) {
        stopUsingSyncFolder();
        if (m_announced)
            qInfo("Syncing stopped");
        m_announced = false;
        setProblem(Problem::None);
        return;
    }
    if (configuredSyncFolder().isEmpty()) {
        const auto chosen = m_side.chooseSyncFolder(QString());
        if (!chosen) {
            if (TodoPreferences *prefs = m_side.preferences())
                prefs->setShouldSyncWithFolder(false);
            return;
        }
        TodoPreferences::setDefaultsValue(*chosen, SyncFolderKey);
        TodoPreferences::setDefaultsBool(true, AskedKey);
    }
    if (m_folder != QFileInfo(configuredSyncFolder()).absoluteFilePath() || m_watcher.directories().isEmpty())
        refreshToken();
    else
        startSyncing();
}

bool SyncFolderDriver::changeSyncFolder()
{
    const auto chosen = m_side.chooseSyncFolder(configuredSyncFolder());
    if (!chosen)
        return false;
    TodoPreferences::setDefaultsValue(*chosen, SyncFolderKey);
    // Chosen by hand: the one-time question about a folder found is answered.
    TodoPreferences::setDefaultsBool(true, AskedKey);
    refreshToken();
    return true;
}

void SyncFolderDriver::databaseReplaced()
{
    if (m_syncing.load()) {
        // Taken up when the running pass ends: the state is the pass's until then.
        m_replacePending = true;
        return;
    }
    m_replacePending = false;
    m_state = SyncState();
    m_recordLoaded = true;
    m_recordWanted = true;
    m_seen.clear();
}

void SyncFolderDriver::startSyncing()
{
    // A request while a pass runs is remembered, and runs when it ends.
    if (m_syncing.exchange(true)) {
        m_rerun = true;
        return;
    }
    const TodoPreferences *prefs = m_side.preferences();
    const auto db = m_side.database();
    if (!prefs || !prefs->shouldSyncWithFolder() || m_folder.isEmpty() || !db || !folderIsThere()) {
        m_syncing = false;
        return;
    }
    if (!m_announced) {
        m_announced = true;
        qInfo("Syncing through the sync folder %s", qUtf8Printable(m_folder));
    }
    m_rerun = false;
    ++m_passes;
    // The local side is taken here, on the main thread; the worker sees plain values only.
    auto local = std::make_shared<SyncLocalSnapshot>(SyncLocalSnapshot::take(*db, prefs, m_side.isPristine()));
    const qint64 now = Clock::current().now().toMSecsSinceEpoch();
    QPointer<SyncFolderDriver> self(this);
    m_worker.start([this, self, local, folder = m_folder, first = !m_ownChecked, now] {
        const auto outcome = runMerge(*local, folder, first, now);
        QMetaObject::invokeMethod(this, [self, outcome] {
            if (self)
                self->applyOutcome(outcome);
        }, Qt::QueuedConnection);
    });
}

void SyncFolderDriver::loadRecord()
{
    m_recordLoaded = true;
    m_state = SyncState();
    QByteArray bytes;
    QString error;
    const FA::ReadResult read = FA::readFile(syncStatusPath(), bytes, nullptr, &error);
    if (read == FA::ReadResult::Missing)
        return;
    SyncFile::Reader reader;
    if (read != FA::ReadResult::Read || !reader.open(bytes, &error) || !SyncFile::loadState(reader, m_state, m_clock)) {
        qInfo("Sync: no record of an earlier pass (%s); this computer's lists join the folder's, and nothing is "
              "deleted for what either side lacks",
              qUtf8Printable(read == FA::ReadResult::Read ? QStringLiteral("another form") : error));
        return;
    }
    SyncFile::loadState(reader, m_state, m_clock);
}

std::shared_ptr<SyncFolderDriver::PassOutcome> SyncFolderDriver::runMerge(const SyncLocalSnapshot &local,
                                                                            const QString &folder, bool firstPass,
                                                                            qint64 nowMs)
{
    auto outcome = std::make_shared<PassOutcome>();
    outcome->folder = folder;
    outcome->nowMs = nowMs;
    if (!QFileInfo(folder).isDir()) {
        outcome->problem = Problem::FolderMissing;
        outcome->detail = folder;
        return outcome;
    }
    if (!m_recordLoaded)
        loadRecord();

    // The other computers' files that changed since they were merged, and every conflict copy.
    const QDir dir(folder);
    const QString ownName = FilePrefix + m_computer + FileSuffix;
    std::vector<std::unique_ptr<SyncFile::Reader>> readers;
    QList<SyncFile::Reader *> peers;
    QStringList unreadable;
    QSet<QString> present;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const auto file = folderFileOf(name);
        if (!file || name == ownName)
            continue;
        const QString path = dir.filePath(name);
        present.insert(path);
        const auto stamp = FA::stampOf(path);
        const auto seen = m_seen.constFind(path);
        if (stamp && seen != m_seen.cend() && *seen == *stamp)
            continue;
        QByteArray bytes;
        std::optional<FA::Stamp> version;
        QString error;
        if (FA::readFile(path, bytes, &version, &error) != FA::ReadResult::Read) {
            unreadable.append(QStringLiteral("%1 (%2)").arg(path, error));
            continue;
        }
        auto reader = std::make_unique<SyncFile::Reader>();
        if (!reader->open(bytes, &error)) {
            // A copy of its own file that this computer cannot read would stay for good: no one
            // else takes it away.
            if (file->computer == m_computer && file->conflictCopy && setAside(path, nowMs))
                continue;
            unreadable.append(QStringLiteral("%1 (%2)").arg(path, error));
            continue;
        }
        if (file->computer == m_computer && file->conflictCopy && isTwinsWrite(*reader))
            outcome->twinFile = path;
        if (reader->damaged() > 0)
            qWarning("Sync: %s is damaged; %d damaged parts were passed over", qUtf8Printable(path), reader->damaged());
        peers.append(reader.get());
        readers.push_back(std::move(reader));
        if (version) {
            outcome->read.insert(path, *version);
            if (file->computer == m_computer && file->conflictCopy)
                outcome->ownCopies.insert(path, *version);
        }
    }
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it)
        if (!present.contains(it.key()))
            outcome->vanished.append(it.key());
    if (!unreadable.isEmpty()) {
        outcome->problem = Problem::FileUnreadable;
        outcome->detail = unreadable.join(QStringLiteral("; "));
    }

    // This computer's file: missing, changed by another hand, or (first in a run) not the record.
    const QString ownPath = dir.filePath(ownName);
    const auto ownStamp = FA::stampOf(ownPath);
    bool ownStale = m_ownBehind || !ownStamp || (m_ownWritten && *ownStamp != *m_ownWritten);
    if (ownStamp && m_ownWritten && *ownStamp != *m_ownWritten) {
        // Another hand on it: a version of this computer's put back, or one it never wrote.
        QByteArray bytes;
        std::optional<FA::Stamp> version;
        auto own = std::make_unique<SyncFile::Reader>();
        if (FA::readFile(ownPath, bytes, &version) == FA::ReadResult::Read && own->open(bytes) && isTwinsWrite(*own)) {
            outcome->twinFile = ownPath;
            // The other computer's file from now on.
            if (version)
                outcome->read.insert(ownPath, *version);
            peers.append(own.get());
            readers.push_back(std::move(own));
        }
    }
    if (!ownStale && firstPass && !m_ownWritten) {
        QByteArray bytes;
        auto own = std::make_unique<SyncFile::Reader>();
        const bool readable = FA::readFile(ownPath, bytes) == FA::ReadResult::Read && own->open(bytes)
                              && own->hasState() && own->computer() == m_computer;
        ownStale = !readable || m_state.isEmpty();
        if (!ownStale) {
            QByteArray recordBytes;
            SyncFile::Reader record;
            ownStale = FA::readFile(syncStatusPath(), recordBytes) != FA::ReadResult::Read
                       || !record.open(recordBytes) || record.writtenMs() != own->writtenMs();
        }
        if (readable)
            outcome->ownWrittenMs = own->writtenMs();
        // Written after the record (the database could not be saved, or an earlier version wrote
        // the two the other way round and was killed between them): what it holds was sent
        // already, with its stamps, and is merged as sent rather than counted as new here.
        if (readable && ownStale) {
            peers.append(own.get());
            readers.push_back(std::move(own));
        }
    }

    if (!outcome->twinFile.isEmpty()) {
        outcome->newComputer = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        ownStale = true;
    }

    SyncMerge::Input input;
    input.local = &local;
    input.peers = peers;
    input.computer = outcome->newComputer.isEmpty() ? m_computer : outcome->newComputer;
    input.nowMs = nowMs;
    input.started = firstPass;
    input.fetchRecorded = [this](const QSet<Guid> &wanted, const SyncFile::Reader::Take &take) {
        QByteArray bytes;
        SyncFile::Reader record;
        if (FA::readFile(syncStatusPath(), bytes) != FA::ReadResult::Read || !record.open(bytes))
            return;
        record.visit([&](const SyncFile::Reader::Entry &entry) { return wanted.contains(entry.guid); }, take);
    };
    outcome->merge = SyncMerge::run(m_state, m_clock, input);
    outcome->ran = true;
    outcome->writeOwn = ownStale || outcome->merge.stateChanged;
    return outcome;
}

void SyncFolderDriver::applyOutcome(const std::shared_ptr<PassOutcome> &outcome)
{
    if (!outcome->ran) {
        if (outcome->problem == Problem::FolderMissing)
            folderIsThere();
        else
            setProblem(outcome->problem, outcome->detail);
        endPass();
        return;
    }
    if (!outcome->newComputer.isEmpty())
        takeComputerId(outcome->newComputer, outcome->twinFile);
    const SyncMerge::Result &merge = outcome->merge;
    if (!merge.operations.isEmpty()) {
        if (!m_backupTaken)
            m_backupTaken = m_side.backupDatabase();
        if (!m_backupTaken) {
            qWarning("Warning! No copy of the database could be kept; what the other computers changed is not applied");
            for (const TodoSyncLocalOperation &op : merge.operations)
                merge.undo(m_state, op.guid);
            outcome->skipped = true;
        } else {
            m_applier = std::make_unique<TodoSyncLocalApplier>(m_side);
            m_applier->begin(merge.operations);
            applySlice(outcome);
            return;
        }
    }
    afterApplying(outcome);
}

void SyncFolderDriver::applySlice(const std::shared_ptr<PassOutcome> &outcome)
{
    // A slice per turn of the event loop: the notes answer between them.
    if (!m_applier->applySome(ApplySliceNs)) {
        QTimer::singleShot(0, this, [this, outcome] { applySlice(outcome); });
        return;
    }
    const auto applied = m_applier->finish();
    m_applier.reset();
    for (const QString &guid : applied.skipped)
        outcome->merge.undo(m_state, guid);
    outcome->skipped = !applied.skipped.isEmpty();
    // Only what waits for the person is tried again soon; anything else the database would not
    // take is tried with the next change, not again and again meanwhile.
    outcome->waiting = !applied.waiting.isEmpty();
    // The save's snapshot goes through every todo: a turn of its own, not added to the last slice's.
    QTimer::singleShot(0, this, [this, outcome] { afterApplying(outcome); });
}

void SyncFolderDriver::afterApplying(const std::shared_ptr<PassOutcome> &outcome)
{
    const SyncMerge::Result &merge = outcome->merge;
    for (const QString &note : merge.notes)
        qInfo("Sync: two computers changed a text at once: %s", qUtf8Printable(note));
    if (merge.remoteChanges > 0)
        qInfo("Sync: %d changes from other computers, %d from this one", merge.remoteChanges, merge.localChanges);
    if (outcome->skipped) {
        // What was left out is settled from the files again by the next pass.
        m_seen.clear();
        outcome->read.clear();
        outcome->ownCopies.clear();
    }

    const bool write = outcome->writeOwn || merge.stateChanged || m_recordWanted || !outcome->ownCopies.isEmpty();
    if (!write) {
        finishPass(outcome);
        return;
    }
    // The database is saved first, then the record (which may only describe what the database file
    // holds), then this computer's file: a kill anywhere between them never leaves a file in the
    // folder newer than the record beside a database that holds it, which a restart could not tell
    // from one whose save failed.
    QPointer<SyncFolderDriver> self(this);
    m_side.saveDatabase([this, self, outcome](bool saved) {
        if (!self)
            return;
        outcome->databaseSaved = saved;
        m_worker.start([this, self, outcome] {
            writeOwnFile(*outcome);
            QMetaObject::invokeMethod(this, [self, outcome] {
                if (self)
                    self->finishPass(outcome);
            }, Qt::QueuedConnection);
        });
    });
}

void SyncFolderDriver::writeOwnFile(PassOutcome &outcome)
{
    // Todos whose fields are still only in the record (left alone by every pass so far).
    if (std::any_of(m_state.objects.cbegin(), m_state.objects.cend(),
                    [](const SyncObject &o) { return o.kind == SyncFields::Kind::Todo && !o.todo; })) {
        QByteArray bytes;
        SyncFile::Reader record;
        if (FA::readFile(syncStatusPath(), bytes) == FA::ReadResult::Read && record.open(bytes))
            SyncFile::fillMissingTodos(m_state, record);
    }
    m_state.refreshOrders();
    outcome.bytes = SyncFile::encode(m_state, m_computer, outcome.nowMs);
    if (outcome.bytes.isEmpty()) {
        qWarning("Warning! The sync record lacks todos of its own; this computer's file is not written");
        return;
    }
    writeRecord(outcome);
    QString error;
    const QString ownPath = QDir(outcome.folder).filePath(FilePrefix + m_computer + FileSuffix);
    if (FA::writeFileAtomically(ownPath, outcome.bytes, &error, &outcome.ownStamp)) {
        outcome.ownWritten = true;
        // Their content is in the file now.
        for (auto it = outcome.ownCopies.cbegin(); it != outcome.ownCopies.cend(); ++it)
            if (FA::stampOf(it.key()) == *it)
                QFile::remove(it.key());
    } else {
        outcome.problem = Problem::FolderNotWritable;
        outcome.detail = QStringLiteral("%1 (%2)").arg(outcome.folder, error);
    }
}

void SyncFolderDriver::writeRecord(PassOutcome &outcome)
{
    if (!outcome.databaseSaved || outcome.bytes.isEmpty())
        return;
    QString error;
    if (FA::writeOwnFileAtomically(syncStatusPath(), outcome.bytes, &error))
        outcome.recordWritten = true;
    else
        qWarning("Warning! Failed to write the sync record to file %s! %s",
                 qUtf8Printable(syncStatusPath()), qUtf8Printable(error));
}

void SyncFolderDriver::finishPass(const std::shared_ptr<PassOutcome> &outcome)
{
    // The latest it ever said: a version put back is never later, however the wall clock went.
    for (const auto ms : {outcome->ownWritten ? std::optional<qint64>(outcome->nowMs) : std::nullopt, outcome->ownWrittenMs})
        if (ms && (!m_ownWrittenMs || *ms > *m_ownWrittenMs))
            m_ownWrittenMs = ms;
    if (outcome->ownWritten) {
        m_ownWritten = outcome->ownStamp;
        m_ownChecked = true;
        m_ownBehind = false;
        ++m_writes;
    } else if (outcome->writeOwn || outcome->merge.stateChanged) {
        m_ownBehind = true;
    } else if (!outcome->writeOwn && !outcome->merge.stateChanged) {
        m_ownChecked = true;
        if (!m_ownWritten)
            m_ownWritten = FA::stampOf(ownFilePath());
    }
    if (outcome->recordWritten)
        m_recordWanted = false;
    else if (outcome->merge.stateChanged)
        m_recordWanted = true;
    for (auto it = outcome->read.cbegin(); it != outcome->read.cend(); ++it)
        m_seen.insert(it.key(), *it);
    for (const QString &gone : outcome->vanished)
        m_seen.remove(gone);
    for (auto it = outcome->ownCopies.cbegin(); it != outcome->ownCopies.cend(); ++it)
        m_seen.remove(it.key());
    if (outcome->folder == m_folder)
        setProblem(outcome->problem, outcome->detail);
    armWatcher();
    // What waits for the person is tried again shortly: once the editing ends, it is merged.
    if (outcome->waiting)
        QTimer::singleShot(WaitRetryMs, this, &SyncFolderDriver::startSyncing);
    // A join's operations and records fill hundreds of megabytes, and letting them go would hold
    // up the notes for as long as a slice of work may take many times over: the worker does it.
    m_worker.start([merge = std::move(outcome->merge), bytes = std::move(outcome->bytes)]() mutable {
        merge = SyncMerge::Result();
        bytes.clear();
    });
    endPass();
}

void SyncFolderDriver::endPass()
{
    m_syncing = false;
    emit passFinished();
    if (m_replacePending) {
        databaseReplaced();
        m_rerun = true;
    }
    const bool check = std::exchange(m_checkAfterPass, false);
    if (m_refreshPending) {
        m_refreshPending = false;
        m_rerun = false;
        refreshToken();
    } else if (m_rerun) {
        m_rerun = false;
        startSyncing();
    }
    // A pass now reads every file anyway.
    if (check && !m_syncing.load())
        folderMayHaveChanged();
}
