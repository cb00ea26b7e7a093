#include "TodoDataController.h"

#include "DatabaseSnapshot.h"
#include "QuiloraData.h"
#include "TodoDates.h"
#include "TodoDefaultAppearance.h"
#include "TodoGUIObject.h"
#include "TodoHelpers.h"
#include "TodoImportText.h"
#include "TodoListData.h"
#include "TodoModelDelegate.h"
#include "TodoPreferences.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/FileContents.h"
#include "platform/FolderKey.h"
#include "platform/KeptAside.h"
#include "platform/LargeMemory.h"
#include "platform/Plist.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"
#include "platform/RichText.h"
#include "platform/Rtf.h"
#include "platform/Scheduler.h"
#include "platform/SerialWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDelayedSaveKey = QStringLiteral("saveDatabaseDelayEnded");
const QString kSaveBoundKey = QStringLiteral("saveDatabaseBoundReached");
const QString kBackupCheckKey = QStringLiteral("performSaveBackupIfNeeded");
const QString kLastBackupTimeKey = QStringLiteral("LastBackupTime");
const QString kRemovalCheckKey = QStringLiteral("checkTodosToRemove");

QString localized(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

void logLine(const QString &line)
{
    qWarning("%s", qUtf8Printable(line));
}

// A database file opened for reading list by list; false (with the reason) when the file is
// missing, cannot be read, is not a property list or has no dictionary at its root.
bool openDatabaseFile(const QString &path, plist::DeferredReader &reader, QString *error)
{
    const auto bytes = readFileContents(path, error);
    return bytes && reader.open(*bytes, error);
}

// A database written list by list into a temporary file beside the target that then replaces
// it, so a failed or interrupted write leaves the previous file whole; neither the records of the
// whole database nor its bytes are held at once. `beforeReplacing` runs once the new content is
// complete; when it fails, nothing is replaced. Any thread.
bool writeSnapshotAtomically(const QString &path, const DatabaseSnapshot &snapshot, QString *error,
                             const std::function<bool(QString *)> &beforeReplacing = {})
{
    const auto target = savefile::targetOf(path, error);
    if (!target)
        return false;
    QSaveFile file(*target);
    // The user's alone from the first byte, whatever the umask, and so whatever file it replaces.
    if (!file.open(QIODevice::WriteOnly) || !privatefiles::restrict(file)) {
        *error = file.errorString();
        return false;
    }
    if (!plist::writeBinary(snapshot.dictionary(), &file)) {
        *error = snapshot.isCancelled()                  ? QStringLiteral("superseded by a newer save")
            : file.error() != QFileDevice::NoError ? file.errorString()
                                                   : QStringLiteral("the database could not be serialised");
        file.cancelWriting();
        return false;
    }
    if (beforeReplacing && !beforeReplacing(error)) {
        file.cancelWriting();
        return false;
    }
    return savefile::commit(file, error);
}

// The same into a folder that is made first (private) when missing.
bool writeSnapshotFile(const QString &path, const DatabaseSnapshot &snapshot, QString *error,
                       const std::function<bool(QString *)> &beforeReplacing = {})
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !privatefiles::makeFolder(folder, error))
        return false;
    return writeSnapshotAtomically(path, snapshot, error, beforeReplacing);
}

// Bytes written atomically to a private file.
bool writeBytesAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto target = savefile::targetOf(path, error);
    if (!target)
        return false;
    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly) || !privatefiles::restrict(file) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        return false;
    }
    return savefile::commit(file, error);
}

// A regular file of this user's in a folder of this user's: anything else in a shared place such
// as /tmp may have been put there by someone else.
bool isOwnRegularFile(const QString &path)
{
    struct stat folder {}, file {};
    return ::lstat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0
        && S_ISDIR(folder.st_mode) && folder.st_uid == ::getuid()
        && ::lstat(QFile::encodeName(path).constData(), &file) == 0 && S_ISREG(file.st_mode)
        && file.st_uid == ::getuid();
}

// The informative text of an alert about a file, with the reason it gives.
QString withReason(const QString &text, const QString &path, const QString &reason)
{
    if (reason.isEmpty())
        return text;
    return QStringLiteral("%1\n\n%2").arg(text, localized("%1: %2").arg(QDir::toNativeSeparators(path), reason));
}

struct WriteResult
{
    bool written = false;
    QString error;
};

const QRegularExpression &backupNamePattern()
{
    // ASCII digits only: \d would also take digits of other scripts.
    static const QRegularExpression pattern(QStringLiteral("^%1_([0-9]{4})_([0-9]{2})_([0-9]{2})\\.qdb$")
                                                .arg(QRegularExpression::escape(TodoDataController::databaseFileName())));
    return pattern;
}

std::optional<QDate> dateOfBackupName(const QString &fileName)
{
    const QRegularExpressionMatch match = backupNamePattern().match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Removes all but the newest `kept` of the folder's files that `matches` names, `newer` ordering
// them; `removed` hears of each file removed, and `warning` (the name for %1) is logged for one
// that stays.
void pruneFolder(const QDir &folder, qsizetype kept, bool (*matches)(const QString &),
                 const std::function<bool(const QString &, const QString &)> &newer, const QString &warning,
                 const std::function<void(const QString &)> &removed)
{
    QStringList names;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
        if (matches(name))
            names.append(name);
    if (names.size() <= kept)
        return;
    std::sort(names.begin(), names.end(), newer);
    for (qsizetype i = kept; i < names.size(); ++i) {
        const QString path = folder.filePath(names.at(i));
        if (QFile::remove(path))
            removed(path);
        else
            logLine(warning.arg(names.at(i)));
    }
}

} // namespace

TodoDataController::TodoDataController(QObject *parent)
    : QObject(parent)
    , m_database(std::make_shared<QuiloraData>())
    , m_preferences(new TodoPreferences(this))
    , m_worker(std::make_unique<SerialWorker>())
{
}

TodoDataController::~TodoDataController()
{
    // What is still being written is the user's latest: it is finished (unreported).
    m_worker.reset();
}

// ---- Files

QString TodoDataController::dataFolder() const
{
    return m_dataFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : m_dataFolder;
}

void TodoDataController::setDataFolder(const QString &folder)
{
    m_dataFolder = folder;
}

QString TodoDataController::databasePath() const
{
    return QDir(dataFolder()).filePath(databaseFileName() + QStringLiteral(".qdb"));
}

QString TodoDataController::databaseFileName()
{
    return QStringLiteral("QuiloraDatabase");
}

bool TodoDataController::isDatabasePath(const QString &path) const
{
    return QFileInfo(path).absoluteFilePath() == QFileInfo(databasePath()).absoluteFilePath();
}

// ---- Saving

void TodoDataController::clearDatabase()
{
    m_database->deleteAllQuilora();
    ++m_databaseGeneration;
    m_preferences->loadDefaults();
}

QVariantMap TodoDataController::saveDatabaseToDictionary() const
{
    return m_database->saveToDictionary();
}

void TodoDataController::setUnreadableDatabaseFile(bool unreadable)
{
    m_unreadableDatabaseFile = unreadable;
    // Named now, so that the person can be told where the file will be.
    m_unreadableAsidePath = unreadable ? keptaside::pathFor(databasePath(), Clock::current().now()) : QString();
}

bool TodoDataController::moveUnreadableFileAside(QString *error)
{
    const QString path = databasePath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) { // gone meanwhile: nothing left to protect
        setUnreadableDatabaseFile(false);
        return true;
    }
    QString aside = m_unreadableAsidePath;
    if (aside.isEmpty() || QFileInfo(aside).exists() || QFileInfo(aside).isSymLink())
        aside = keptaside::pathFor(path, Clock::current().now());
    if (info.isSymLink()) {
        // The link is the user's way of keeping the file elsewhere and stays; what is kept is
        // the file it leads to, whose place the save takes.
        const auto target = savefile::targetOf(path, error);
        if (!target)
            return false;
        if (!QFileInfo::exists(*target)) {
            setUnreadableDatabaseFile(false);
            return true;
        }
        if (!keptaside::copy(*target, aside, error))
            return false;
    } else if (!keptaside::move(path, aside, error)) {
        return false;
    }
    logLine(QStringLiteral("Warning! The unreadable database file was kept as %1").arg(aside));
    setUnreadableDatabaseFile(false);
    return true;
}

bool TodoDataController::writeDatabaseFile(const QString &path, QString *error)
{
    // Written here, nothing older may land after it.
    if (isDatabasePath(path))
        supersedeBackgroundSaves();
    if (isDatabasePath(path))
        forgetUnsavedChanges();
    const auto snapshot = DatabaseSnapshot::take(*m_database);
    // The unreadable file is moved aside only once the new content is complete: a database that
    // cannot be written must not cost it its name.
    const bool written = writeSnapshotFile(path, *snapshot, error, [this, &path](QString *reason) {
        return !(m_unreadableDatabaseFile && isDatabasePath(path)) || moveUnreadableFileAside(reason);
    });
    snapshot->handBackRtf();
    // What waited for the background saves superseded is in this file now, or not.
    if (isDatabasePath(path))
        reportWaitingSaves(written);
    return written;
}

void TodoDataController::supersedeBackgroundSaves()
{
    for (const auto &snapshot : std::as_const(m_backgroundSaves))
        snapshot->cancel();
    m_worker->waitForIdle();
}

void TodoDataController::waitForSaves()
{
    m_worker->waitForIdle();
}

void TodoDataController::reportSaveFailure(const QString &error)
{
    logLine(QStringLiteral("Error saving database : %1").arg(error));
}

bool TodoDataController::reportSaveResult(const QString &target, bool written, const QString &error,
                                          QString *errorOut)
{
    if (written) {
        if (isDatabasePath(target)) {
            m_saveFailureShown = false;
            dropRecoveryFileWrittenHere();
        }
        return true;
    }
    reportSaveFailure(error);
    if (errorOut)
        *errorOut = error;
    // Once per run of failures: the retry at every change must not bury the user in alerts.
    if (isDatabasePath(target) && !m_saveFailureShown) {
        m_saveFailureShown = true;
        alert::Request request;
        request.style = alert::Style::Warning;
        request.message = localized("Cannot save the database");
        request.informativeText =
            localized("Your to-dos could not be written to %1 (%2). They are kept in memory, and saving is tried again "
               "at the next change.")
                .arg(QDir::toNativeSeparators(target), error);
        request.buttons = {localized("Ok")};
        alert::run(request);
    }
    return false;
}

bool TodoDataController::saveDatabase(const QString &path, QString *errorOut)
{
    const QString target = path.isEmpty() ? databasePath() : path;
    QString error;
    const bool written = writeDatabaseFile(target, &error);
    return reportSaveResult(target, written, error, errorOut);
}

void TodoDataController::saveDatabaseInBackground(SaveDone done)
{
    Scheduler::instance().cancel(this, kDelayedSaveKey);
    postBackgroundSave(false, std::move(done));
}

void TodoDataController::forgetUnsavedChanges()
{
    m_firstUnsavedChangeMs.reset();
    Scheduler::instance().cancel(this, kSaveBoundKey);
}

void TodoDataController::postBackgroundSave(bool delayed, SaveDone done)
{
    forgetUnsavedChanges();
    // Lists still in the file are read first: damage found in them keeps the file aside. Hidden
    // ones nobody asked for are packed again at once, as the start packs them.
    while (const auto next = m_database->nextListToRead()) {
        if (!m_database->readNextList())
            break;
        if (!next->isVisible() && next != m_database->defaultList())
            m_database->packList(*next);
    }
    m_database->readAllLists();
    // Moving the unreadable file aside is left to the main thread: it is rare.
    if (m_unreadableDatabaseFile) {
        const bool written = saveDatabase();
        if (done)
            done(written);
        if (delayed)
            emit delayedSaveEnded();
        return;
    }
    // An older save still running is of no use any more; what waits for it waits for this one.
    for (const auto &older : std::as_const(m_backgroundSaves))
        older->cancel();
    auto waiting = std::make_shared<std::vector<SaveDone>>();
    if (m_waitingSaves)
        std::move(m_waitingSaves->begin(), m_waitingSaves->end(), std::back_inserter(*waiting));
    if (m_waitingSaves)
        m_waitingSaves->clear();
    if (done)
        waiting->push_back(std::move(done));
    m_waitingSaves = waiting;
    const auto snapshot = DatabaseSnapshot::take(*m_database);
    m_backgroundSaves.append(snapshot);
    const auto result = std::make_shared<WriteResult>();
    const QString path = databasePath();
    m_worker->post(
        [snapshot, result, path] {
            result->written = writeSnapshotFile(path, *snapshot, &result->error);
            // The writing's tables (and the records of packed lists read back for it) are let go,
            // and the memory they took goes back to the system, not kept for the next save.
            largememory::returnFreeMemory();
        },
                   [this, snapshot, result, path, waiting, delayed] {
                       m_backgroundSaves.removeOne(snapshot);
                       if (snapshot->isCancelled())
                           return; // a newer save reports
                       snapshot->handBackRtf();
                       reportSaveResult(path, result->written, result->error);
                       if (m_waitingSaves == waiting)
                           m_waitingSaves.reset();
                       for (const SaveDone &report : std::exchange(*waiting, {}))
                           report(result->written);
                       if (delayed)
                           emit delayedSaveEnded();
                   });
}

void TodoDataController::saveDatabaseCopyInBackground(const QString &path)
{
    const auto snapshot = DatabaseSnapshot::take(*m_database);
    const auto result = std::make_shared<WriteResult>();
    m_worker->post([snapshot, result, path] { result->written = writeSnapshotFile(path, *snapshot, &result->error); },
                   [snapshot, result, path] {
                       snapshot->handBackRtf();
                       if (!result->written)
                           logLine(QStringLiteral("Error saving database copy %1 : %2").arg(path, result->error));
                   });
}

void TodoDataController::reportWaitingSaves(bool written)
{
    const auto waiting = std::exchange(m_waitingSaves, nullptr);
    if (!waiting)
        return;
    for (const SaveDone &report : std::exchange(*waiting, {}))
        report(written);
}

TodoDataController::QuitSave TodoDataController::saveForQuit()
{
    Scheduler::instance().cancel(this, kDelayedSaveKey);
    QuitSave save;
    save.written = writeDatabaseFile(databasePath(), &save.error);
    if (save.written) {
        m_saveFailureShown = false;
        dropRecoveryFileWrittenHere();
        return save;
    }
    reportSaveFailure(save.error);
    if (const auto path = writeRecoveryFile(&save.recoveryError)) {
        save.recoveryPath = *path;
        logLine(QStringLiteral("Warning! The lists were written to the recovery file %1 instead; Quilora offers it at "
                               "its next start")
                    .arg(*path));
    } else {
        logLine(QStringLiteral("Error: the lists could not be written to a recovery file either (%1); changes since "
                               "the last save are lost")
                    .arg(save.recoveryError));
    }
    return save;
}

bool TodoDataController::saveSynchronously()
{
    const QuitSave save = saveForQuit();
    if (save.written)
        return true;
    alert::Request request;
    request.style = alert::Style::Critical;
    request.message = localized("Cannot save the database");
    const QString database = QDir::toNativeSeparators(databasePath());
    request.informativeText = save.recoveryPath.isEmpty()
        ? localized("Your to-dos could not be written to %1 (%2). Changes since the last successful save will be "
                    "lost if you quit now.")
              .arg(database, save.error)
        : localized("Your to-dos could not be written to %1 (%2). They were written to %3 instead, which Quilora "
                    "offers to open at its next start.")
              .arg(database, save.error, QDir::toNativeSeparators(save.recoveryPath));
    // The first button, the one taken without a choice, keeps the application and its data.
    request.buttons = {localized("Don't Quit"), localized("Quit Anyway")};
    if (alert::run(request).code != alert::SecondButton)
        return false;
    // What came while the question was open (a todo handed over, say) is not to be lost either.
    saveForQuit();
    return true;
}

void TodoDataController::saveDatabaseDelayed()
{
    // Each change puts the save off, but never further than the bound from the oldest change
    // not yet written: a stream of changes must not keep everything off the disk. A save that
    // reached the bound does not wait for an open alert or menu either.
    const qint64 now = Clock::current().monotonicMs();
    if (!m_firstUnsavedChangeMs)
        m_firstUnsavedChangeMs = now;
    const qint64 left = *m_firstUnsavedChangeMs + kLongestSaveWaitMs - now;
    const qint64 delay = std::clamp<qint64>(left, 0, kDelayedSaveMs);
    Scheduler::instance().schedule(this, kDelayedSaveKey, delay, [this] { postBackgroundSave(true, {}); },
                                   delay < kDelayedSaveMs ? Scheduler::Mode::DefaultAndModal
                                                          : Scheduler::Mode::Default);
    // The bound holds without further changes too: a menu or alert opened after the last change
    // and left open would hold the save above as long as it stays.
    if (!Scheduler::instance().isPending(this, kSaveBoundKey))
        Scheduler::instance().schedule(
            this, kSaveBoundKey, qMax<qint64>(left, 0),
            [this] {
                Scheduler::instance().cancel(this, kDelayedSaveKey);
                postBackgroundSave(true, {});
            },
            Scheduler::Mode::DefaultAndModal);
}

bool TodoDataController::isDelayedSavePending() const
{
    return Scheduler::instance().isPending(this, kDelayedSaveKey);
}

void TodoDataController::markListChanged(TodoListData &list)
{
    Q_UNUSED(list)
    saveDatabaseDelayed();
}

void TodoDataController::markTodoChanged(TodoData &todo)
{
    Q_UNUSED(todo)
    saveDatabaseDelayed();
}

// ---- Loading

QString TodoDataController::tutorialTitle()
{
    return localized("Quilora 2 Tutorial");
}

QStringList TodoDataController::tutorialTexts() const
{
    QString error;
    const auto bytes = readFileContents(m_tutorialPath, &error);
    const auto text = bytes ? rtf::read(*bytes) : std::nullopt;
    QStringList texts;
    if (!text)
        return texts;
    for (const auto &piece : TodoImportText::piecesOf(text->text()))
        texts.append(text->text().mid(piece.start, piece.length));
    return texts;
}

bool TodoDataController::isPristine() const
{
    const auto &lists = m_database->lists();
    if (lists.isEmpty())
        return true;
    if (lists.size() != 1 || lists.first()->title() != tutorialTitle())
        return false;
    const QStringList texts = tutorialTexts();
    const TodoData::List todos = lists.first()->allTodos();
    if (texts.isEmpty() || todos.size() != texts.size())
        return false;
    for (qsizetype i = 0; i < todos.size(); ++i) {
        const TodoData &todo = *todos[i];
        if (todo.parent() || todo.isCompleted() || todo.textAsString() != texts[i])
            return false;
    }
    return true;
}

void TodoDataController::loadTutorial()
{
    if (const auto list = importListFromFile(m_tutorialPath)) {
        list->setTitle(tutorialTitle());
        list->setLastUsedFrame(QRectF(50, 50, 250, 500));
        return;
    }
    logLine(QStringLiteral("Fatal error : cannot read tutorial.rtf. Path: %1").arg(m_tutorialPath));
    // Without the tutorial the first window is an empty list rather than none at all.
    const auto list = m_database->createNewTodoList();
    list->setTitle(localized("To-do List #%1").arg(1));
    list->setLastUsedFrame(QRectF(50, 50, 250, 500));
}

void TodoDataController::loadDatabase(const QString &path)
{
    load(path, nullptr);
}

void TodoDataController::loadDatabaseInSteps(const QuiloraData::ReadAtOnce &readAtOnce)
{
    load(QString(), &readAtOnce);
}

void TodoDataController::load(const QString &path, const QuiloraData::ReadAtOnce *readAtOnce)
{
    // Saves of the database being replaced land first.
    waitForSaves();
    clearDatabase();
    const bool databaseFile = path.isEmpty();
    const QString source = databaseFile ? databasePath() : path;
    m_databaseLoaded = true;
    if (databaseFile) {
        setUnreadableDatabaseFile(false);
        const QFileInfo info(source);
        if (!info.exists() && !info.isSymLink()) {
            loadTutorial();
            saveDatabase();
            return;
        }
    }
    QString error;
    auto reader = std::make_unique<plist::DeferredReader>();
    // A damaged record costs only itself: the rest of the lists and todos are the user's.
    reader->setTolerant(true);
    if (openDatabaseFile(source, *reader, &error)) {
        // Judged once the whole file was read, which a start in steps leaves for later.
        const QPointer<TodoDataController> self(this);
        const auto judge = [self, source, databaseFile](const plist::DeferredReader &read, bool later) {
            if (!self)
                return;
            logLine(QStringLiteral("Warning! The database file %1 is damaged; %2 damaged values were left out: %3")
                        .arg(source)
                        .arg(read.damageCount())
                        .arg(read.damage().join(QStringLiteral("; "))));
            // What was left out may still be repairable from the file: it is kept aside as well.
            if (databaseFile) {
                self->setUnreadableDatabaseFile(true);
                const qsizetype count = read.damageCount();
                const QStringList damage = read.damage();
                // Found while reading the last lists, maybe in the middle of a command: told after it.
                if (later)
                    QMetaObject::invokeMethod(self, [self, count, damage] {
                        if (self)
                            self->reportLeftOut(count, damage);
                    }, Qt::QueuedConnection);
                else
                    self->reportLeftOut(count, damage);
            }
        };
        bool read = false;
        if (readAtOnce) {
            read = m_database->loadInSteps(reader, *readAtOnce, [self, judge](const plist::DeferredReader &whole) {
                if (!whole.failed() && whole.damageCount() == 0) {
                    // Not in the middle of whatever needed the last lists: a backup takes a snapshot.
                    // Lists replaced meanwhile (a backup opened) are not the ones this was about.
                    if (self)
                        QMetaObject::invokeMethod(
                            self,
                            [self, generation = self->m_databaseGeneration] {
                                if (self && self->m_databaseGeneration == generation)
                                    self->saveBackupIfNeeded();
                            },
                            Qt::QueuedConnection);
                } else {
                    judge(whole, true);
                }
                if (self && std::exchange(self->m_removalCheckAfterReading, false))
                    self->requestRemovalCheck(0);
            });
            if (!reader)
                return; // lists are left to read
        } else {
            read = m_database->loadFromDeferredReader(*reader);
        }
        if (read && reader->damageCount() == 0) {
            saveBackupIfNeeded();
            return;
        }
        if (!m_database->lists().isEmpty()) {
            judge(*reader, false);
            return;
        }
        // Nothing of it could be read: as when the file cannot be read at all.
        error = reader->error();
        clearDatabase();
    }
    logLine(QStringLiteral("Fatal error : cannot read database contents. Database path: %1").arg(source));
    if (databaseFile) {
        // Left where it is until the first save moves it aside; it may be repairable.
        setUnreadableDatabaseFile(true);
        showInformationalAlert(localized("Fatal error"),
                               withReason(localized("Cannot read database contents. Please exit application and try to "
                                                    "repair file permissions, or load from backup."),
                                          source, error));
    }
}

void TodoDataController::reportLeftOut(qsizetype count, const QStringList &damage)
{
    constexpr qsizetype kNamed = 3;
    QStringList named = damage.mid(0, kNamed);
    if (damage.size() > kNamed)
        named.append(localized("and %1 more").arg(damage.size() - kNamed));
    alert::Request request;
    request.style = alert::Style::Warning;
    request.message = localized("Some of your to-dos could not be read");
    const QString parts = count == 1 ? localized("1 damaged part") : localized("%1 damaged parts").arg(count);
    request.informativeText =
        localized("The database file is damaged: %1 left out (%2). The lists shown are what could be read. The "
                  "original file is kept as %3 when Quilora next saves.")
            .arg(parts, named.join(QStringLiteral("; ")), QDir::toNativeSeparators(m_unreadableAsidePath));
    request.buttons = {localized("Ok")};
    alert::run(request);
}

bool TodoDataController::loadDatabaseBackup(const QString &path)
{
    QString error;
    const auto dictionary = readDatabaseFile(path, &error);
    if (!dictionary || !replaceDatabase(*dictionary, &error)) {
        logLine(QStringLiteral("Error loading backup %1 : %2").arg(path, error));
        alert::Request request;
        request.style = alert::Style::Warning;
        request.message = localized("Failed to load data!");
        request.informativeText =
            withReason(localized("Cannot load tasks data from designated file. Please choose another one."), path, error);
        request.buttons = {localized("Ok")};
        alert::run(request);
        return false;
    }
    return true;
}

std::optional<QVariantMap> TodoDataController::readDatabaseFile(const QString &path, QString *error)
{
    const auto bytes = readFileContents(path, error);
    if (!bytes)
        return std::nullopt;
    const auto root = plist::read(*bytes, error);
    if (!root)
        return std::nullopt;
    if (root->metaType().id() != QMetaType::QVariantMap) {
        *error = localized("the root of the property list is not a dictionary");
        return std::nullopt;
    }
    return root->toMap();
}

QString TodoDataController::beforeOpenFileName(const QDateTime &when)
{
    return QStringLiteral("%1_before_open_%2.qdb")
        .arg(databaseFileName(), QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyy_MM_dd_HH_mm_ss")));
}

bool TodoDataController::isBeforeOpenFileName(const QString &fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^%1_before_open_[0-9]{4}(_[0-9]{2}){5}(_[0-9]+)?\\.qdb$")
            .arg(QRegularExpression::escape(databaseFileName())));
    return pattern.match(fileName).hasMatch();
}

QString TodoDataController::newBeforeOpenPath() const
{
    // Two opens within a second each keep their own copy.
    const QDir folder(dataFolder());
    const QString name = beforeOpenFileName(Clock::current().now());
    QString path = folder.filePath(name);
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder.filePath(QString(name).insert(name.size() - 4, QStringLiteral("_%1").arg(n)));
    return path;
}

void TodoDataController::deleteOldBeforeOpenCopies()
{
    // Newest first: by the time in the name, then by the number after it.
    const auto order = [](const QString &name) {
        const qsizetype stamp = name.indexOf(QLatin1String("_before_open_")) + 13;
        const QString rest = name.mid(stamp + 19); // ".qdb" or "_<n>.qdb"
        return std::pair{name.mid(stamp, 19), rest.startsWith(u'_') ? rest.mid(1).chopped(4).toInt() : 1};
    };
    pruneFolder(QDir(dataFolder()), kBackupsKept, isBeforeOpenFileName,
                [&](const QString &a, const QString &b) { return order(a) > order(b); },
                QStringLiteral("Warning! Cannot remove an old copy of replaced lists: %1"),
                [this](const QString &path) { emit backupRemoved(path); });
}

bool TodoDataController::keepReplacedLists(QString *error)
{
    m_keptListsPath.clear();
    const QString path = newBeforeOpenPath();
    if (m_databaseLoaded) {
        const auto snapshot = DatabaseSnapshot::take(*m_database);
        const bool written = writeSnapshotFile(path, *snapshot, error);
        snapshot->handBackRtf();
        if (!written) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), *error);
            return false;
        }
    } else {
        // A file handed over at start replaces the database file before it was read: its bytes
        // are what is replaced.
        const QString database = databasePath();
        if (!QFileInfo::exists(database))
            return true;
        QString readError;
        const auto bytes = readFileContents(database, &readError);
        if (!bytes) {
            // Not copied, and so not written over either: the first save moves it aside.
            logLine(QStringLiteral("Warning! The database file %1 cannot be copied (%2); it is kept aside at the first "
                                   "save")
                        .arg(database, readError));
            setUnreadableDatabaseFile(true);
            return true;
        }
        if (!writeBytesAtomically(path, *bytes, error)) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), *error);
            return false;
        }
    }
    m_keptListsPath = path;
    logLine(QStringLiteral("The lists replaced by an opened file were kept as %1").arg(path));
    emit backupWritten(path);
    deleteOldBeforeOpenCopies();
    return true;
}

bool TodoDataController::replaceDatabase(const QVariantMap &dictionary, QString *error)
{
    // Saves of the database being replaced land first.
    waitForSaves();
    QString keepError;
    if (!keepReplacedLists(&keepError)) {
        *error = localized("the current lists could not be kept (%1), so they were not replaced").arg(keepError);
        return false;
    }
    // The day's backup, when due, holds the lists being replaced; the opened ones wait for the
    // next check.
    if (m_databaseLoaded)
        saveBackupIfNeeded();
    clearDatabase();
    m_database->loadFromDictionary(dictionary);
    m_databaseLoaded = true;
    Scheduler::instance().schedule(this, kBackupCheckKey, kBackupCheckIntervalMs, [this] { saveBackupIfNeeded(); });
    emit databaseReplaced();
    return true;
}

// ---- Recovery

void TodoDataController::setRecoveryFolders(const QStringList &folders)
{
    m_recoveryFolders = folders;
}

QStringList TodoDataController::recoveryFolders() const
{
    if (!m_recoveryFolders.isEmpty())
        return m_recoveryFolders;
    // Tests never reach the user's own folders.
    if (QStandardPaths::isTestModeEnabled())
        return {QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("recovery"))};
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    QStringList folders = {QDir(state).filePath(QStringLiteral("Quilora"))};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        folders.append(QDir(runtime).filePath(QStringLiteral("quilora")));
    folders.append(QDir(QDir::tempPath()).filePath(QStringLiteral("quilora-%1").arg(::getuid())));
    return folders;
}

QString TodoDataController::recoveryFileName() const
{
    // Keyed by the data folder: the runtime and temporary folders serve every data folder of the
    // user.
    return QStringLiteral("%1_recovery_%2.qdb").arg(databaseFileName(), folderKey(dataFolder()));
}

namespace {

// Folders "<folder>-XXXXXX" of this user's beside a shared place's folder: made in its stead when
// another user took its name.
QStringList ownStandIns(const QString &folder)
{
    const QFileInfo info(folder);
    QStringList standIns;
    const QDir parent = info.dir();
    for (const QString &name : parent.entryList({info.fileName() + QStringLiteral("-??????")},
                                                QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        struct stat status {};
        const QString path = parent.filePath(name);
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
            && status.st_uid == ::getuid() && (status.st_mode & 077) == 0)
            standIns.append(path);
    }
    return standIns;
}

// A folder of this user's alone in a shared place, made with a name no one could have taken; the
// one made before, when there is one, so that quits that cannot save leave no trail of folders.
std::optional<QString> makeStandIn(const QString &folder, QString *error)
{
    if (const QStringList made = ownStandIns(folder); !made.isEmpty())
        return made.first();
    QByteArray name = QFile::encodeName(folder) + "-XXXXXX";
    if (!::mkdtemp(name.data())) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    return QFile::decodeName(name);
}

// Stand-ins left holding nothing (their recovery file served or replaced) go.
void removeEmptyStandIns(const QStringList &folders)
{
    for (qsizetype i = 1; i < folders.size(); ++i)
        for (const QString &standIn : ownStandIns(folders.at(i)))
            QDir().rmdir(standIn); // only when empty
}

// Where a recovery file of the name may lie: in each folder, and beside the shared places'
// folders in their stand-ins.
QStringList recoveryPathsIn(const QStringList &folders, const QString &fileName)
{
    QStringList paths;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        paths.append(QDir(folders.at(i)).filePath(fileName));
        if (i > 0)
            for (const QString &standIn : ownStandIns(folders.at(i)))
                paths.append(QDir(standIn).filePath(fileName));
    }
    return paths;
}

} // namespace

std::optional<QString> TodoDataController::recoveryFile() const
{
    for (const QString &path : recoveryPathsIn(recoveryFolders(), recoveryFileName()))
        if (isOwnRegularFile(path))
            return path;
    return std::nullopt;
}

void TodoDataController::dropRecoveryFileWrittenHere()
{
    // The database file now holds newer lists than the recovery file this run wrote (at the end
    // of a session that then went on, say): offered at the next start, it would bring back old
    // ones.
    if (m_recoveryFileWrittenHere.isEmpty())
        return;
    if (isOwnRegularFile(m_recoveryFileWrittenHere))
        QFile::remove(m_recoveryFileWrittenHere);
    removeEmptyStandIns(recoveryFolders());
    m_recoveryFileWrittenHere.clear();
}

std::optional<QString> TodoDataController::writeRecoveryFile(QString *error)
{
    const QStringList folders = recoveryFolders();
    QStringList reasons;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString &folder = folders.at(i);
        QString reason;
        // The first lies in the user's home; the others are shared places and must be theirs.
        QString place = folder;
        bool ready = i == 0 ? privatefiles::makeFolder(folder, &reason) : privatefiles::makeOwnFolder(folder, &reason);
        if (!ready && i > 0) {
            // Taken by someone else, who must not be able to keep the lists from being saved.
            logLine(QStringLiteral("Warning! %1; a folder of a name of its own is made beside it").arg(reason));
            QString standInError;
            const auto standIn = makeStandIn(folder, &standInError);
            if (standIn) {
                place = *standIn;
                ready = true;
            } else {
                reason += QStringLiteral(" (%1)").arg(standInError);
            }
        }
        const QString path = QDir(place).filePath(recoveryFileName());
        const auto snapshot = DatabaseSnapshot::take(*m_database);
        const bool written = ready && writeSnapshotAtomically(path, *snapshot, &reason);
        snapshot->handBackRtf();
        if (written) {
            m_recoveryFileWrittenHere = path;
            // An older one elsewhere would be offered in its place.
            for (const QString &older : recoveryPathsIn(recoveryFolders(), recoveryFileName()))
                if (older != path && isOwnRegularFile(older))
                    QFile::remove(older);
            removeEmptyStandIns(recoveryFolders());
            return path;
        }
        reasons.append(QStringLiteral("%1: %2").arg(folder, reason));
    }
    if (error)
        *error = reasons.join(QStringLiteral("; "));
    return std::nullopt;
}

// ---- Backups

QString TodoDataController::backupFileNameForDate(const QDate &date)
{
    // QLocale::c() formats in the Gregorian calendar with ASCII digits, whatever the user's
    // locale and calendar: the names must sort and parse the same everywhere.
    return QStringLiteral("%1_%2.qdb").arg(databaseFileName(), QLocale::c().toString(date, QStringLiteral("yyyy_MM_dd")));
}

bool TodoDataController::isBackupFileName(const QString &fileName)
{
    return dateOfBackupName(fileName).has_value();
}

QDateTime TodoDataController::fileDateForPath(const QString &fileName)
{
    const auto date = dateOfBackupName(QFileInfo(fileName).fileName());
    return date ? date->startOfDay() : plist::distantPast();
}

void TodoDataController::saveBackupIfNeeded()
{
    const QVariant stored = TodoPreferences::getDefaultsValueForKey(kLastBackupTimeKey);
    const QDateTime last = stored.metaType().id() == QMetaType::QDateTime && stored.toDateTime().isValid()
        ? stored.toDateTime()
        : plist::distantPast();
    const QDateTime now = Clock::current().now();
    if (!m_backupWriting && now.toMSecsSinceEpoch() - last.toMSecsSinceEpoch() > kBackupIntervalMs) {
        m_backupWriting = true;
        const QString path = QDir(dataFolder()).filePath(backupFileNameForDate(now.toLocalTime().date()));
        // Written on the worker like the delayed save: a day's first start does not wait for it.
        const auto snapshot = DatabaseSnapshot::take(*m_database);
        const auto result = std::make_shared<WriteResult>();
        m_worker->post([snapshot, result, path] { result->written = writeSnapshotAtomically(path, *snapshot, &result->error); },
                       [this, snapshot, result, path, now] {
                           m_backupWriting = false;
                           snapshot->handBackRtf();
                           if (!result->written) {
                               logLine(QStringLiteral("Error saving backup to file %1 : %2").arg(path, result->error));
                               return;
                           }
                           TodoPreferences::setDefaultsValue(now, kLastBackupTimeKey);
                           emit backupWritten(path);
                           deleteOldBackupsIfNeeded();
                       });
    }
    Scheduler::instance().schedule(this, kBackupCheckKey, kBackupCheckIntervalMs, [this] { saveBackupIfNeeded(); });
}

void TodoDataController::deleteOldBackupsIfNeeded()
{
    // Newest first; names differ exactly when their dates do.
    pruneFolder(QDir(dataFolder()), kBackupsKept, isBackupFileName,
                [](const QString &a, const QString &b) { return fileDateForPath(a) > fileDateForPath(b); },
                QStringLiteral("Warning! Cannot remove old backup: %1"),
                [this](const QString &path) { emit backupRemoved(path); });
}

// ---- Removal of completed todos

TodoData::List TodoDataController::allTodos() const
{
    return m_database->todos();
}

void TodoDataController::requestRemovalCheck(qint64 delayMs)
{
    Scheduler::instance().schedule(this, kRemovalCheckKey, delayMs, [this] { checkTodosToRemove(); });
}

bool TodoDataController::isRemovalCheckPending() const
{
    return Scheduler::instance().isPending(this, kRemovalCheckKey);
}

void TodoDataController::checkTodosToRemove()
{
    Scheduler::instance().cancel(this, kRemovalCheckKey);
    if (!m_preferences->removeCompletedTasks())
        return;
    // At start, lists still in the file: the check comes once they are read.
    if (m_database->hasListsToRead()) {
        m_removalCheckAfterReading = true;
        return;
    }
    // Bounded and in 64 bits whatever the preferences record held: a negative or overflowing
    // delay would otherwise put every completed todo past its time at once.
    const qint64 delayMs = std::clamp<qint64>(m_preferences->removeCompletedTasksDelay(), 0,
                                              TodoPreferences::kMaximumRemoveCompletedTasksDelay)
        * 60 * 1000;
    const qint64 nowMs = Clock::current().now().toMSecsSinceEpoch();
    const qint64 thresholdMs = nowMs - delayMs;
    qint64 earliestMs = nowMs;
    TodoData::List expired;
    for (const auto &todo : allTodos()) {
        if (!todo->isCompleted())
            continue;
        const QDateTime completed = todo->completionDate();
        // A completion date that is not set never expires.
        if (isDateInDistantFuture(completed))
            continue;
        const qint64 completedMs = completed.toMSecsSinceEpoch();
        if (completedMs <= thresholdMs)
            expired.append(todo);
        else
            earliestMs = std::min(earliestMs, completedMs);
    }
    if (!expired.isEmpty())
        deleteTodos(expired);
    const qint64 waitMs = earliestMs + delayMs - nowMs;
    // With a delay of 0 nothing waits, and an immediate re-run would spin; completing a todo runs
    // the check anyway.
    requestRemovalCheck(waitMs > 0 ? waitMs : kRemovalRecheckMs);
}

// ---- Deleting

void TodoDataController::deleteTodos(const TodoData::List &todos)
{
    TodoModelDelegate &shell = TodoModelDelegate::current();
    TodoData::List present;
    for (const auto &todo : todos)
        if (todo)
            present.append(todo);
    QList<QPointer<QObject>> windows;
    for (const auto &todo : present) {
        QObject *row = todo->guiObject();
        if (!row)
            continue;
        if (const auto list = todo->list(); list && list->guiObject()) {
            QPointer<QObject> window(list->guiObject());
            if (!windows.contains(window))
                windows.append(window);
        }
        if (shell.currentTodoItem() == row)
            shell.setCurrentTodoItem(nullptr);
    }
    // A todo inside another of the set goes with that one's subtree and is not deleted again.
    for (const auto &todo : TodoListData::rootTodosFromArray(present)) {
        const auto list = todo->list();
        if (!list) // already deleted, or its list is gone
            continue;
        list->deleteTodo(*todo);
        markListChanged(*list);
    }
    for (const QPointer<QObject> &window : windows)
        if (auto *view = dynamic_cast<TodoGUIObject *>(window.data()))
            view->reloadTodoData();
    shell.setupBadgeNumber();
}

void TodoDataController::deleteTodoList(TodoListData &list)
{
    m_database->deleteTodoList(list);
}

// ---- Import

std::shared_ptr<TodoListData> TodoDataController::importListFromFile(const QString &path, QString *reason)
{
    RichText text;
    QString error;
    QString warning;
    const auto bytes = readFileContents(path, &error);
    const auto fail = [&](const QString &why) -> std::shared_ptr<TodoListData> {
        if (reason)
            *reason = why;
        return nullptr;
    };
    // "NOTES.RTF" is RTF too: read as text it would give todos full of control words.
    if (QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0) {
        if (!bytes)
            logLine(QStringLiteral("Cannot load data for importing from file %1 : %2").arg(path, error));
        const auto read = !bytes || bytes->isEmpty() ? std::nullopt : rtf::read(*bytes, &error, &warning);
        if (!read) {
            logLine(QStringLiteral("Cannot load RTF from file %1").arg(path));
            return fail(bytes && bytes->isEmpty() ? localized("the file is empty") : error);
        }
        text = *read;
        if (!warning.isEmpty())
            logLine(QStringLiteral("Warning! %1: %2").arg(path, warning));
    } else {
        if (!bytes) {
            logLine(QStringLiteral("Error loading file: %1").arg(error));
            return fail(error);
        }
        bool invalid = false;
        text = RichText(TodoImportText::decodeTextFile(*bytes, &invalid));
        if (invalid)
            logLine(QStringLiteral("Warning! %1 is not valid UTF-8 text; unreadable bytes were replaced").arg(path));
    }
    if (text.isEmpty())
        return fail(warning.isEmpty() ? localized("the file holds no text") : warning);
    const TodoModelDelegate &shell = TodoModelDelegate::current();
    const auto list = m_database->createNewTodoList();
    list->setTitle(QFileInfo(path).fileName());
    list->setLastUsedFrame(shell.frameForNewList());
    list->setLastUsedScreen(shell.mainScreenIdentifier());
    const ColorInt background = TodoDefaultAppearance::colorForNewList(m_preferences);
    list->setBackgroundColor(background);
    list->setFontColor(TodoDefaultAppearance::textColorForBackground(background));
    importTasks(text, *list);
    return list;
}

TodoData::List TodoDataController::importTasks(const RichText &text, TodoListData &list)
{
    TodoData::List added;
    for (const auto &piece : TodoImportText::piecesOf(text.text())) {
        RichText part = text.mid(piece.start, piece.length);
        removeExtraFormatting(part);
        changeFontToDefault(part);
        const auto last = list.rootTodos().isEmpty() ? nullptr : list.rootTodos().last();
        const auto todo = list.addNewSubtodo(nullptr, last);
        todo->setText(part);
        added.append(todo);
    }
    return added;
}

// ---- Text for import and export

void TodoDataController::removeExtraFormatting(RichText &text)
{
    TodoImportText::removeExtraFormatting(text);
}

void TodoDataController::changeFontToDefault(RichText &text) const
{
    TodoImportText::changeFontKeepingTraits(text, TodoDefaultAppearance::defaultFont(m_preferences));
}

RichText TodoDataController::exportTasks(const TodoData::List &todos, bool withSubtasks, bool onlyVisible)
{
    const TodoData::List order = withSubtasks ? TodoListData::todosWithSubtodos(todos) : todos;
    RichText joined;
    bool first = true;
    for (const auto &todo : order) {
        if (!todo || (onlyVisible && !QuiloraData::isTodoVisible(*todo)))
            continue;
        if (!first)
            joined.append(QStringLiteral("\n"));
        joined.append(todo->text());
        first = false;
    }
    return joined;
}
