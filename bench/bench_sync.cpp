// Sync passes on the generated database of N lists x 1,000 todos (100 unless given), computers
// in one process sharing one sync folder: the first pass of the computer that has the lists, the
// first pass of an empty computer, that of a computer holding one small list of its own (in a
// copy of the folder as the empty one found it), a pass with nothing changed (time and memory
// above what the program held before it), one changed todo reaching the other computer's
// database, and the longest stretch the main thread was kept from its events during each pass.

#include "model/DatabaseSnapshot.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"
#include "sync/TodoSyncLocalSide.h"
#include "sync/SyncFolderDriver.h"

#include "BenchSupport.h"
#include "GeneratedDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kPassTimeoutMs = 30 * 60 * 1000;

// One computer without windows: its database, preferences and sync driver.
class Computer : public TodoSyncLocalSide
{
public:
    std::shared_ptr<QuiloraData> db = std::make_shared<QuiloraData>();
    TodoPreferences prefs;

    std::shared_ptr<QuiloraData> database() const override { return db; }
    TodoPreferences *preferences() const override { return const_cast<TodoPreferences *>(&prefs); }
    bool isPristine() const override { return db->lists().isEmpty(); }
    std::shared_ptr<TodoListData> createList(const QVariantMap &dictionary) override
    {
        const auto list = db->createTodoList(dictionary.value(QStringLiteral("guid")).toString());
        list->loadFromDictionary(dictionary);
        return list;
    }
    void deleteList(TodoListData &list, bool) override { db->deleteTodoList(list); }
    void deleteTodo(const std::shared_ptr<TodoData> &todo, bool) override
    {
        if (const auto list = todo->list())
            list->deleteTodo(*todo);
    }
    void reloadList(TodoListData &) override {}
    void registerUndo(const std::shared_ptr<QuiloraPatch> &) override {}
    void beginUndoGroup() override {}
    void endUndoGroup(const QString &) override {}
    // The database file as the program writes it: a snapshot taken here, its bytes made and
    // written on another thread, the answer back on this one.
    void saveDatabase(std::function<void(bool)> done) override
    {
        const auto snapshot = DatabaseSnapshot::take(*db);
        QThreadPool::globalInstance()->start([snapshot, done, path = databasePath] {
            QSaveFile file(path);
            const bool written = file.open(QIODevice::WriteOnly) && plist::writeBinary(snapshot->dictionary(), &file)
                                 && file.commit();
            QMetaObject::invokeMethod(qApp, [snapshot, done, written] {
                snapshot->handBackRtf();
                if (done)
                    done(written);
            }, Qt::QueuedConnection);
        });
    }
    QString databasePath;
    bool backupDatabase() override { return true; }
    bool askToUseSyncFolder(const QString &) override { return true; }
    std::optional<QString> chooseSyncFolder(const QString &current) override
    {
        Q_UNUSED(current);
        return std::nullopt;
    }
};

// The longest time between two turns of the main thread's event loop while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed() - m_last);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

// The peak resident size from now on starts at the present size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the event loop until the condition holds; false when it did not within the time limit.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > kPassTimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct PassFigures
{
    double ms = 0;
    qint64 stallMs = 0;
    double peakAboveMb = 0;
    bool ended = false;
};

PassFigures timedPass(SyncFolderDriver &driver, const std::function<void()> &start)
{
    static StallMeter meter;
    PassFigures figures;
    int ended = 0;
    const auto connection = QObject::connect(&driver, &SyncFolderDriver::passFinished, [&] { ++ended; });
    const long before = statusKb("VmRSS:");
    resetPeak();
    meter.start();
    QElapsedTimer timer;
    timer.start();
    start();
    figures.ended = waitFor([&] { return ended > 0; });
    QObject::disconnect(connection);
    figures.ms = double(timer.nsecsElapsed()) / 1e6;
    figures.stallMs = meter.stop();
    figures.peakAboveMb = double(statusKb("VmHWM:") - before) / 1024.0;
    return figures;
}

void print(const char *what, const PassFigures &f)
{
    std::printf("%-44s %9.0f ms   main thread held up to %5lld ms   peak %+7.1f MB%s\n", what, f.ms,
                qlonglong(f.stallMs), f.peakAboveMb, f.ended ? "" : "   (did not end)");
    std::fflush(stdout);
}

// A folder holding what another holds now (a computer joining it later finds the same files).
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// One list of a few todos, made on this computer alone.
void addSmallList(QuiloraData &db)
{
    auto list = db.createTodoList(generated::guid(0x0A1E0000u, 1));
    list->setTitle(QStringLiteral("Own list"));
    for (int i = 0; i < 5; ++i) {
        auto todo = db.createTodo(generated::guid(0x0A1E1000u, quint64(i)));
        todo->setTextAsString(QStringLiteral("Own todo %1").arg(i));
        todo->setList(list);
        list->mutableRootTodos().append(todo);
    }
}

bool hasText(const QuiloraData &db, const QString &guid, const QString &text)
{
    const auto todo = db.todoWithGuid(guid);
    return todo && todo->textAsString() == text;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int lists = arguments.size() >= 2 ? qBound(1, arguments.at(1).toInt(), 1000) : 100;
    QTemporaryDir dir;
    bench::usePreferencesIn(dir);
    const QString folder = dir.filePath(QStringLiteral("sync"));
    QDir().mkpath(folder);
    QDir().mkpath(dir.filePath(QStringLiteral("a")));
    QDir().mkpath(dir.filePath(QStringLiteral("b")));
    TodoPreferences::setDefaultsValue(folder, SyncFolderDriver::SyncFolderKey);
    TodoPreferences::setDefaultsBool(true, SyncFolderDriver::AskedKey);

    std::printf("bench_sync: %d lists x %d todos, two computers, one sync folder\n", lists, generated::kTodosPerList);
    Computer a;
    a.databasePath = dir.filePath(QStringLiteral("a/QuiloraDatabase.qdb"));
    generated::generate(*a.db, lists);
    a.prefs.setShouldSyncWithFolder(true);
    SyncFolderDriver driverA(a, dir.filePath(QStringLiteral("a")));
    print("first pass, the computer with the lists", timedPass(driverA, [&] { driverA.refreshToken(); }));
    const QString laterFolder = dir.filePath(QStringLiteral("sync-later"));
    copyFolder(folder, laterFolder);

    Computer b;
    b.databasePath = dir.filePath(QStringLiteral("b/QuiloraDatabase.qdb"));
    b.prefs.setShouldSyncWithFolder(true);
    SyncFolderDriver driverB(b, dir.filePath(QStringLiteral("b")));
    const PassFigures joined = timedPass(driverB, [&] { driverB.refreshToken(); });
    print("first pass, an empty computer", joined);
    std::printf("    the empty computer now holds %lld todos\n", qlonglong(b.db->todos().size()));

    {
        QDir().mkpath(dir.filePath(QStringLiteral("c")));
        TodoPreferences::setDefaultsValue(laterFolder, SyncFolderDriver::SyncFolderKey);
        Computer c;
        c.databasePath = dir.filePath(QStringLiteral("c/QuiloraDatabase.qdb"));
        addSmallList(*c.db);
        c.prefs.setShouldSyncWithFolder(true);
        SyncFolderDriver driverC(c, dir.filePath(QStringLiteral("c")));
        const PassFigures own = timedPass(driverC, [&] { driverC.refreshToken(); });
        print("first pass, a computer with a small list", own);
        std::printf("    it now holds %lld todos; its join took %.2fx the empty computer's\n",
                    qlonglong(c.db->todos().size()), joined.ms > 0 ? own.ms / joined.ms : 0.0);
        TodoPreferences::setDefaultsValue(folder, SyncFolderDriver::SyncFolderKey);
    }

    print("pass with nothing changed", timedPass(driverA, [&] { driverA.startSyncing(); }));
    print("pass with nothing changed, again", timedPass(driverA, [&] { driverA.startSyncing(); }));

    // One todo changed on the second computer reaches the first one's database.
    const auto changed = b.db->todos().value(b.db->todos().size() / 2);
    if (!changed) {
        std::printf("    no todo arrived: the figures below are left out\n");
        return 1;
    }
    const QString guid = changed->guid();
    const QString text = QStringLiteral("changed on the second computer");
    changed->setTextAsString(text);
    QElapsedTimer travel;
    travel.start();
    print("pass with one changed todo (sender)", timedPass(driverB, [&] { driverB.startSyncing(); }));
    const PassFigures received = timedPass(driverA, [&] { driverA.startSyncing(); });
    print("pass with one changed todo (receiver)", received);
    const bool arrived = waitFor([&] { return hasText(*a.db, guid, text); });
    std::printf("%-44s %9.0f ms%s\n", "one changed todo, sender's pass to receiver's model",
                double(travel.nsecsElapsed()) / 1e6, arrived ? "" : "   (did not arrive)");
    std::printf("peak resident size of the process: %ld MB\n", bench::peakRssMb());
    return 0;
}
