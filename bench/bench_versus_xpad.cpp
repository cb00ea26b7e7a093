// The program beside xpad (Debian's package `xpad`, a GTK sticky-note program), both holding the
// same texts: the generated lists of 1,000 todos as Quilora's database and as xpad pads of 1,000
// lines (one line per todo, in the list's order), the same notes shown and hidden, at the same
// places. Each round starts each program on a private X display of its own, one after the other
// (which one goes first alternates), and measures from outside, as a user would see it:
// - the first note as a person sees it: a note's window mapped, its picture showing its rows, and
//   the program answering then (a ping sent once the rows show is answered); the moments it was
//   mapped and showed its rows are printed beside it. A window mapped is not yet a note one can
//   read: counted at the map (and the ping after it), a start that maps an empty window early and
//   paints its rows later looked twice as fast as it is;
// - every shown note mapped;
// - the resident memory 3 s after launching.
// Three stores: 100 x 1,000 with 6 shown, 6 x 1,000 all shown, 1 x 1,000. The medians (and
// ranges) over the rounds are printed side by side with their ratios, and the targets the program
// holds itself to: with 100 lists its first note within 0.4 of xpad's and 1.5 times its own start
// with one list, and its memory within 0.7 of xpad's; with 6 lists all shown, its first note within
// 0.7 of xpad's.
//
// Nothing is installed here: without xpad, only the program's own figures are printed.
// "bench_versus_xpad [rounds]" (5 by default); "--program PATH" measures another build of the
// program, "--xpad PATH" another xpad; "--homes DIR" only writes both programs' homes into DIR.

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoListData.h"
#include "model/TodoPreferences.h"
#include "platform/Plist.h"

#include "GeneratedDatabase.h"
#include "ProgramBench.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Clock = programbench::SteadyClock;
using programbench::msSince;

constexpr double kMemoryAfterMs = 3000;
constexpr double kDeadlineMs = 120000;
constexpr int kScreenHeight = 800;

struct Store
{
    int lists;
    int visible;
};

struct Run
{
    double firstNoteMs = -1;
    double mappedMs = -1;
    double rowsMs = -1;
    double allShownMs = -1;
    double rssMb = -1;
};

// One store written for both programs: a home folder for each, copied afresh for every run (both
// write into their homes while they run).
struct Homes
{
    QString quilora;
    QString xpad;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The settings xpad writes on its first start, so that every run is an ordinary one.
QByteArray xpadDefaultStyle()
{
    return "decorations 0\nheight 300\nwidth 300\nconfirm_destroy 1\nedit_lock 0\nsticky_on_start 0\n"
           "tray_enabled 1\ntray_click_configuration 1\nback rgb(255,238,153)\nuse_back 1\n"
           "text rgb(0,0,0)\nuse_text 1\nfontname Sans 9\ntoolbar 1\nauto_hide_toolbar 1\nscrollbar 1\n"
           "buttons New, Delete, Separator, Cut, Copy, Paste, Separator, Undo, Redo, Separator, Find\n"
           "autostart_wait_systray 1\nautostart_delay 0\nautostart_new_pad 0\nautostart_display_pads 2\n"
           "hide_from_taskbar 0\nhide_from_task_switcher 0\nline_numbering 0\n";
}

// The lists as xpad pads: one line per todo in pre-order, each pad where the list's note is (xpad
// places windows y-down from the top of the screen) and shown or hidden as it is.
bool writeXpadPads(const QuiloraData &db, const QString &home)
{
    const QString folder = home + QStringLiteral("/config/xpad/");
    if (!writeFile(folder + QStringLiteral("default-style"), xpadDefaultStyle()))
        return false;
    int number = 0;
    for (const auto &list : db.lists()) {
        QStringList lines;
        for (const auto &todo : list->allTodos())
            lines.append(todo->textAsString());
        const QString name = QStringLiteral("%1").arg(number++, 6, 10, QLatin1Char('0'));
        const QRectF frame = list->lastUsedFrame();
        const QByteArray info = QStringLiteral("width %1\nheight %2\nx %3\ny %4\nfollow_font 1\nfollow_color 1\n"
                                               "sticky 0\nhidden %5\nback rgb(253,244,152)\ntext rgb(0,0,0)\n"
                                               "fontname Sans 9\ncontent content-%6\n")
                                    .arg(int(frame.width()))
                                    .arg(int(frame.height()))
                                    .arg(int(frame.x()))
                                    .arg(kScreenHeight - int(frame.y() + frame.height()))
                                    .arg(list->isVisible() ? 0 : 1)
                                    .arg(name)
                                    .toUtf8();
        if (!writeFile(folder + QStringLiteral("content-") + name, lines.join(u'\n').toUtf8())
            || !writeFile(folder + QStringLiteral("info-") + name, info))
            return false;
    }
    return true;
}

std::optional<Homes> writeStore(const QString &folder, const Store &store)
{
    TodoPreferences prefs; // travels in the database
    auto db = std::make_shared<QuiloraData>();
    generated::generate(*db, store.lists, store.visible);
    Homes homes{folder + QStringLiteral("/quilora"), folder + QStringLiteral("/xpad")};
    if (!writeFile(homes.quilora + QStringLiteral("/data/Quilora/QuiloraDatabase.qdb"),
                   plist::writeBinary(db->saveToDeferredDictionary()))
        || !writeXpadPads(*db, homes.xpad))
        return std::nullopt;
    // Today's backup is taken: the start measured is an ordinary one, not the first of the day.
    TodoPreferences::setSettingsFilePath(homes.quilora + QStringLiteral("/config/Quilora/Quilora.plist"));
    TodoPreferences::setDefaultsValue(QDateTime::currentDateTimeUtc(), QStringLiteral("LastBackupTime"));
    return homes;
}

bool copyFolder(const QString &from, const QString &to)
{
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    return cp.waitForFinished(60000) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
}

// One start of a program on a display of its own, in a fresh copy of its home.
std::optional<Run> runOnce(const QString &program, const QString &homeTemplate, int visible)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    if (!copyFolder(homeTemplate, home))
        return std::nullopt;
    programbench::PrivateDisplay xvfb;
    const QString display = xvfb.start();
    programbench::XWatcher x;
    if (display.isEmpty() || !x.connect(display))
        return std::nullopt;
    QProcessEnvironment env = userEnvironment(home);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(dir.filePath(QStringLiteral("log")));
    const auto launched = Clock::now();
    process.start(program, {});
    if (!process.waitForStarted())
        return std::nullopt;
    Run run;
    if (const auto first = x.waitForFirstNoteSeen(launched, kDeadlineMs)) {
        run.mappedMs = first->mappedMs;
        run.rowsMs = first->rowsMs;
        run.firstNoteMs = first->answeringMs;
    }
    while (int(x.mapped().size()) < visible && msSince(launched) < kDeadlineMs)
        x.handle(5);
    if (int(x.mapped().size()) >= visible)
        run.allShownMs = msSince(launched);
    while (msSince(launched) < kMemoryAfterMs)
        x.handle(int(std::max(1.0, kMemoryAfterMs - msSince(launched))));
    if (const long kb = programbench::statusFieldKb(process.processId(), "VmRSS:"); kb >= 0)
        run.rssMb = double(kb) / 1024;
    process.terminate();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    if (run.firstNoteMs < 0 || run.rssMb < 0) {
        QFile log(dir.filePath(QStringLiteral("log")));
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s: no first note or no memory figure; its log ends:\n%s\n", qPrintable(program),
                         log.readAll().right(1500).constData());
        return std::nullopt;
    }
    return run;
}

struct Figures
{
    std::vector<double> firstNote, mapped, rows, allShown, rss;
    void add(const Run &run)
    {
        firstNote.push_back(run.firstNoteMs);
        mapped.push_back(run.mappedMs);
        rows.push_back(run.rowsMs);
        allShown.push_back(run.allShownMs);
        rss.push_back(run.rssMb);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString spread(const std::vector<double> &values, const char *unit)
{
    if (values.empty())
        return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 %2 (%3-%4)")
        .arg(median(values), 0, 'f', 0)
        .arg(QLatin1String(unit))
        .arg(*low, 0, 'f', 0)
        .arg(*high, 0, 'f', 0);
}

void printTarget(const char *what, double ratio, double limit)
{
    std::printf("  target: %s %.2f (<= %.2f): %s\n", what, ratio, limit, ratio <= limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const auto option = [&arguments](const QString &name, const QString &fallback) {
        const qsizetype at = arguments.indexOf(name);
        if (at <= 0 || at + 1 >= arguments.size())
            return fallback;
        const QString value = arguments.at(at + 1);
        arguments.remove(at, 2);
        return value;
    };
    const QString program = option(QStringLiteral("--program"), QStringLiteral(QUILORA_BIN_DIR "/quilora"));
    const QString xpad = option(QStringLiteral("--xpad"), QStandardPaths::findExecutable(QStringLiteral("xpad")));
    // The homes of both programs are written there and kept (DIR/0 the 100 lists, 1 the 6, 2 the
    // one), for running either by hand; the benchmark ends once they are written.
    const QString keptHomes = option(QStringLiteral("--homes"), QString());
    const int rounds = arguments.size() > 1 ? qBound(1, arguments.at(1).toInt(), 50) : 5;
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_versus_xpad: %s is not built\n", qPrintable(program));
        return 1;
    }
    const bool withXpad = !xpad.isEmpty() && QFileInfo(xpad).isExecutable();
    if (!withXpad)
        std::printf("versus xpad: xpad is missing (Debian package xpad); the program's own figures only\n");

    const std::vector<Store> stores{{100, 6}, {6, 6}, {1, 1}};
    QTemporaryDir temporary;
    const QDir dir(keptHomes.isEmpty() ? temporary.path() : keptHomes);
    std::vector<Figures> ours(stores.size()), theirs(stores.size());
    for (size_t s = 0; s < stores.size(); ++s) {
        const Store &store = stores[s];
        const auto homes = writeStore(dir.filePath(QString::number(s)), store);
        if (!homes) {
            std::fprintf(stderr, "bench_versus_xpad: cannot write the store of %d lists\n", store.lists);
            return 1;
        }
        if (!keptHomes.isEmpty()) {
            std::printf("homes of %d lists written in %s\n", store.lists, qPrintable(QFileInfo(homes->quilora).path()));
            continue;
        }
        for (int round = 0; round < rounds; ++round) {
            // Which program goes first alternates, so neither always meets a warmer machine.
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursNow = (turn == 0) == (round % 2 == 0);
                if (!oursNow && !withXpad)
                    continue;
                const auto run = oursNow ? runOnce(program, homes->quilora, store.visible)
                                         : runOnce(xpad, homes->xpad, store.visible);
                if (!run) {
                    std::fprintf(stderr, "bench_versus_xpad: a run of %s failed\n",
                                 qPrintable(oursNow ? program : xpad));
                    return 1;
                }
                (oursNow ? ours : theirs)[s].add(*run);
            }
        }
    }

    if (!keptHomes.isEmpty())
        return 0;
    std::printf("versus xpad: %d rounds, medians (ranges); first note / every shown note / resident memory "
                "%.0f s after launch\n",
                rounds, kMemoryAfterMs / 1000);
    for (size_t s = 0; s < stores.size(); ++s) {
        const Store &store = stores[s];
        std::printf("%d x 1,000, %d shown\n", store.lists, store.visible);
        const auto print = [](const char *name, const Figures &figures) {
            std::printf("  %-8s %s / %s / %s\n", name, qPrintable(spread(figures.firstNote, "ms")),
                        qPrintable(spread(figures.allShown, "ms")), qPrintable(spread(figures.rss, "MB")));
            std::printf("           its first note mapped at %.0f ms, rows shown at %.0f ms\n", median(figures.mapped),
                        median(figures.rows));
        };
        print("Quilora:", ours[s]);
        if (!withXpad)
            continue;
        print("xpad:", theirs[s]);
        std::printf("  ratio Quilora / xpad: first note %.2f, every shown note %.2f, memory %.2f\n",
                    median(ours[s].firstNote) / median(theirs[s].firstNote),
                    median(ours[s].allShown) / median(theirs[s].allShown), median(ours[s].rss) / median(theirs[s].rss));
    }
    // The stores are in the order above: 100 lists, 6 lists, 1 list.
    if (withXpad) {
        printTarget("100 lists, first note / xpad's", median(ours[0].firstNote) / median(theirs[0].firstNote), 0.4);
        printTarget("100 lists, memory / xpad's", median(ours[0].rss) / median(theirs[0].rss), 0.7);
        printTarget("6 lists shown, first note / xpad's", median(ours[1].firstNote) / median(theirs[1].firstNote), 0.7);
    }
    printTarget("100 lists, first note / the program's own with 1 list",
                median(ours[0].firstNote) / median(ours[2].firstNote), 1.5);
    return 0;
}
