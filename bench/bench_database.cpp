// Times the database file on a generated database of 100 lists x 1,000 todos (three levels deep,
// formatted texts with links, due dates, reminders, repeat rules): writing the model to the file,
// reading the file into the model, the change digest of one todo, peak memory, and Python's
// plistlib loading and dumping the same file for comparison.

#include "model/DatabaseSnapshot.h"
#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoHelpers.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Clock.h"
#include "platform/FileContents.h"
#include "platform/Plist.h"
#include "platform/RichText.h"

#include "BenchSupport.h"
#include "GeneratedDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kLists = 100;
constexpr int kRuns = 5;

// Processor time and page faults of the process so far: other work on a shared machine disturbs
// them less than the clock.
struct Usage
{
    double cpuMs = 0;
    double systemMs = 0;
    long faults = 0;
};

Usage usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(u.ru_utime) + ms(u.ru_stime), ms(u.ru_stime), u.ru_minflt + u.ru_majflt};
}

QString ratio(double ours, double theirs)
{
    return theirs > 0 ? QStringLiteral("%1x plistlib").arg(ours / theirs, 0, 'f', 2) : QStringLiteral("n/a");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    bench::usePreferencesIn(dir);

    TodoDataController controller;
    controller.setDataFolder(dir.path());
    // "--only save|load [runs] [lists] [copy]" repeats one path alone and prints little else, for a
    // profiler; the database file is then copied to `copy` when given, to compare the bytes of two
    // builds.
    const QStringList arguments = app.arguments();
    const bool only = arguments.size() >= 3 && arguments.at(1) == QLatin1String("--only");
    const int runs = only && arguments.size() >= 4 ? qMax(1, arguments.at(3).toInt()) : kRuns;
    const int lists = only && arguments.size() >= 5 ? qBound(1, arguments.at(4).toInt(), kLists) : kLists;
    generated::generate(*controller.database(), lists);
    qsizetype todoCount = 0;
    for (const auto &list : controller.database()->lists())
        todoCount += list->allTodos().size();
    std::printf("database: %lld lists, %lld todos (three levels), peak RSS %ld MB after generating\n",
                qint64(controller.database()->lists().size()), qint64(todoCount), bench::peakRssMb());

    if (only) {
        const bool load = arguments.at(2) == QLatin1String("load");
        if (load)
            controller.saveDatabase();
        std::vector<double> cpu;
        const double ms = bench::medianMs(
            runs,
            [&] {
                const Usage before = usage();
                load ? controller.loadDatabase() : void(controller.saveDatabase());
                const Usage after = usage();
                cpu.push_back(after.cpuMs - before.cpuMs);
                std::printf("  run: %.0f ms of processor time (%.0f ms in the system), %ld page faults\n", cpu.back(),
                            after.systemMs - before.systemMs, after.faults - before.faults);
            },
            [&] {
                if (load)
                    controller.clearDatabase(); // into an empty model, as at start
            });
        std::sort(cpu.begin(), cpu.end());
        std::printf("  %s: %.0f ms, %.0f ms of processor time (medians of %d), peak RSS %ld MB\n",
                    load ? "read file into model" : "write model to file", ms, cpu[cpu.size() / 2], runs, bench::peakRssMb());
        if (arguments.size() >= 6) {
            QFile::remove(arguments.at(5));
            if (!QFile::copy(controller.databasePath(), arguments.at(5)))
                std::fprintf(stderr, "bench_database: could not copy the database file\n");
        }
        return 0;
    }

    // The two paths the program runs, end to end. The first save makes every text's RTF; later
    // ones reuse it for the texts that did not change.
    bool saved = true;
    std::vector<double> saveTimes;
    std::vector<double> saveCpu;
    const double saveMs = bench::medianMs(kRuns, [&] {
        const Usage before = usage();
        QElapsedTimer timer;
        timer.start();
        saved = saved && controller.saveDatabase();
        saveTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        saveCpu.push_back(usage().cpuMs - before.cpuMs);
    });
    if (!saved) {
        std::fprintf(stderr, "bench_database: the database could not be written\n");
        return 1;
    }
    const QString path = controller.databasePath();
    const qint64 fileSize = QFileInfo(path).size();
    // The program's start reads into an empty model; a reload (revert, sync) also frees the old one.
    std::vector<double> loadCpu;
    const double loadMs = bench::medianMs(
        kRuns,
        [&] {
            const Usage before = usage();
            controller.loadDatabase();
            loadCpu.push_back(usage().cpuMs - before.cpuMs);
        },
        [&] { controller.clearDatabase(); });
    const double reloadMs = bench::medianMs(kRuns, [&] { controller.loadDatabase(); });
    qsizetype loadedTodos = 0;
    for (const auto &list : controller.database()->lists())
        loadedTodos += list->allTodos().size();
    if (loadedTodos != todoCount || controller.database()->lists().size() != kLists) {
        std::fprintf(stderr, "bench_database: read back %lld todos\n", qint64(loadedTodos));
        return 1;
    }
    const long peakAfterPaths = bench::peakRssMb();

    // The first save after a load takes its snapshot on the main thread: the stored fields the
    // load gave the todos, then (unchanged) those the first snapshot left.
    std::vector<double> firstSnapshot;
    std::vector<double> laterSnapshot;
    for (int i = 0; i < kRuns; ++i) {
        controller.loadDatabase();
        for (std::vector<double> *times : {&firstSnapshot, &laterSnapshot}) {
            QElapsedTimer timer;
            timer.start();
            const auto snapshot = DatabaseSnapshot::take(*controller.database());
            times->push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }

    // The change digest of one todo: what every snapshot comparison computes twice.
    const auto todo = controller.database()->lists().at(42)->allTodos().at(421);
    const double digestUs = bench::medianMs(kRuns, [&] {
        for (int i = 0; i < 1000; ++i)
            propertyListDigest(todo->saveToDictionary());
    }); // ms per 1,000 = us per digest

    // Where the time goes: each step alone, with the previous result released outside the timing.
    const auto step = [](const std::function<void()> &prepare, const std::function<void()> &work) {
        return bench::medianMs(kRuns, work, prepare);
    };
    QuiloraData &db = *controller.database();
    // What a delayed save takes on the main thread when no todo changed.
    const double snapshotMs = step([] {}, [&] { DatabaseSnapshot::take(db); });
    QByteArray encoded;
    const double encodeMs = step([&] { encoded = {}; }, [&] { encoded = plist::writeBinary(db.saveToDeferredDictionary()); });
    const QString copyPath = dir.filePath(QStringLiteral("copy.qdb"));
    const double writeFileMs = step([] {}, [&] {
        QSaveFile file(copyPath);
        if (file.open(QIODevice::WriteOnly) && file.write(encoded) == encoded.size())
            file.commit();
    });
    std::optional<QByteArray> fileBytes;
    QString error;
    const double readFileMs = step([&] { fileBytes.reset(); }, [&] { fileBytes = readFileContents(path, &error); });
    std::optional<plist::DeferredReader> reader;
    const double openMs = step([&] { reader.reset(); }, [&] { reader.emplace(); reader->open(*fileBytes); });
    const double listsMs = step([&] { controller.clearDatabase(); reader.emplace(); reader->open(*fileBytes); },
                                [&] { db.loadFromDeferredReader(*reader); });
    const double clearMs = step([&] { reader.emplace(); reader->open(*fileBytes); db.loadFromDeferredReader(*reader); },
                                [&] { controller.clearDatabase(); });

    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("  file: %.2f MB (%lld bytes, %.0f bytes a todo)\n", double(fileSize) / 1e6, fileSize,
                double(fileSize) / double(todoCount));
    std::printf("  write model to file: %.0f ms (%.0f ms of processor time); the first save %.0f ms\n", saveMs,
                median(saveCpu), saveTimes.front());
    std::printf("    making and encoding the records %.0f ms; writing the %.0f MB to a file %.0f ms (the program writes "
                "while encoding)\n", encodeMs, double(encoded.size()) / 1e6, writeFileMs);
    std::printf("    snapshot of the unchanged model (on the main thread) %.1f ms\n", snapshotMs);
    std::printf("  read file into model: %.0f ms (%.0f ms of processor time); over a loaded model %.0f ms\n", loadMs,
                median(loadCpu), reloadMs);
    std::printf("    reading the file %.0f ms, opening it (root, references) %.0f ms, reading and loading the lists "
                "%.0f ms, clearing the old model %.0f ms\n", readFileMs, openMs, listsMs, clearMs);
    std::printf("  the first save's snapshot after a load: %.1f ms on the main thread (a later one %.1f ms)\n",
                median(firstSnapshot), median(laterSnapshot));
    std::printf("  change digest of one todo: %.1f us\n", digestUs);
    std::printf("  peak RSS: %ld MB after the write and read paths\n", peakAfterPaths);

    // The same file through Python's plistlib, timed inside Python so its start-up does not count.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib, sys, time\n"
                                 "data = open(sys.argv[1], 'rb').read()\n"
                                 "t = time.perf_counter(); v = plistlib.loads(data); r = time.perf_counter() - t\n"
                                 "t = time.perf_counter(); plistlib.dumps(v, fmt=plistlib.FMT_BINARY); "
                                 "w = time.perf_counter() - t\n"
                                 "print('%.3f %.3f' % (r * 1000, w * 1000))\n"),
                  path});
    const bool ran = python.waitForFinished(600000) && python.exitCode() == 0;
    const QStringList figures = ran ? QString::fromLatin1(python.readAllStandardOutput()).split(
                                          QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                    : QStringList();
    if (figures.size() == 2) {
        const double pyRead = figures[0].toDouble();
        const double pyWrite = figures[1].toDouble();
        std::printf("  plistlib: load %.0f ms, dump %.0f ms\n", pyRead, pyWrite);
        std::printf("  ours vs plistlib: read file into model %s, write model to file %s\n",
                    qPrintable(ratio(loadMs, pyRead)), qPrintable(ratio(saveMs, pyWrite)));
    } else {
        std::printf("  plistlib: not available (%s)\n", qPrintable(python.errorString()));
    }
    return 0;
}
