// Memory over a long session: the program (its interface controller, list windows on the
// offscreen platform, the undo manager) with a database of 2,000 todos in two lists, then 1,000
// hand-overs (`quilora --add-task`), then 1,000 edits of todo texts, each its own undo step. The
// heap in use and the resident memory are printed after each phase, with what one step cost.

#include "app/QuiloraAppDelegate.h"
#include "app/TodoUIController.h"
#include "model/QuiloraData.h"
#include "model/QuiloraPatch.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"
#include "platform/HotKeyService.h"
#include "platform/UndoManager.h"
#include "platform/WakeMonitor.h"

#include "BenchSupport.h"
#include "GeneratedDatabase.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kLists = 2; // of 1,000 todos each
constexpr int kSteps = 1000;

// Refuses every registration and reports itself unavailable, so the run takes no global shortcuts
// from the desktop it runs on.
class NoHotKeys : public HotKeyService
{
public:
    bool registerHotKey(const QString &, const Shortcut &, std::function<void()>) override { return false; }
    void unregisterHotKey(const QString &) override {}
    void unregisterAll() override {}
    bool isAvailable() const override { return false; }
};

double heapInUseMiB()
{
    // Hands free heap pages back to the system. The count of bytes in use does not need this, but
    // the resident size read afterwards would otherwise include memory already freed.
    malloc_trim(0);
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages, so it is multiplied by the page size: 25,600 pages
    // of 4,096 bytes give 100 MiB.
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct Figures {
    double heap = 0;
    double resident = 0;
};

Figures measure()
{
    // Events still queued from the phase are handled first, so their work and memory count towards
    // it.
    QCoreApplication::processEvents();
    // Braced initialisers are evaluated left to right, so the heap is trimmed before the resident
    // size is read. Keep this order.
    return {heapInUseMiB(), residentMiB()};
}

// Growth is taken against the figures passed as before: 2 MiB more heap over 1,000 steps prints as
// 2.0 KiB a step. Zero steps prints zero costs instead of dividing by zero.
void print(const char *phase, const Figures &now, const Figures &before, int steps, double ms)
{
    std::printf("  %-32s heap %7.1f MiB (%+7.1f, %6.1f KiB a step), resident %7.1f MiB (%+7.1f), %.2f ms a step\n",
                phase, now.heap, now.heap - before.heap, steps ? (now.heap - before.heap) * 1024.0 / steps : 0.0,
                now.resident, now.resident - before.resident, steps ? ms / steps : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::usePreferencesIn(dir);

    TodoDataController data;
    data.setDataFolder(dir.filePath(QStringLiteral("data")));
    data.setTutorialPath(dir.filePath(QStringLiteral("no-tutorial.rtf")));
    generated::generate(*data.database(), kLists, 1);
    data.database()->setDefaultList(data.database()->lists().first());
    // Saving has to come before clearing, or the generated lists would be gone before they reached
    // the file.
    if (!data.saveDatabase()) {
        std::fprintf(stderr, "bench_undo_memory: the database could not be written\n");
        return 1;
    }
    data.clearDatabase();

    NoHotKeys hotKeys;
    // Names a bus connection that was never opened, so no system signals arrive during the run.
    WakeMonitor wake{QDBusConnection(QStringLiteral("none"))};
    TodoUIController ui;
    // Declared after the objects it is given pointers to, so it is destroyed before them.
    QuiloraAppDelegate delegate;
    delegate.setDataController(&data);
    delegate.setUIController(&ui);
    delegate.setHotKeyService(&hotKeys);
    delegate.setWakeMonitor(&wake);
    if (!delegate.makeDataFolder())
        return 1;
    delegate.startUp();
    UndoManager *undo = delegate.undoManager();
    const qsizetype todos = data.database()->todos().size();
    const Figures started = measure();

    std::printf("undo memory: %lld todos in %d lists, %d steps a phase\n", static_cast<long long>(todos), kLists,
                kSteps);
    print("started", started, started, 0, 0);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSteps; ++i) {
        delegate.addTaskFromString(QStringLiteral("Handed over %1").arg(i));
        // The loop itself does not return to the event loop between steps, so each undo group is
        // closed by hand to keep the steps separate.
        undo->closeTurnGroup();
    }
    // Read before measuring, so event handling and heap trimming are not charged to the steps.
    const double handOverMs = double(timer.nsecsElapsed()) / 1e6;
    const Figures handedOver = measure();
    print("after 1,000 hand-overs", handedOver, started, kSteps, handOverMs);

    // Edits as the text editor records them: one text change a step, on todos all over the lists.
    const TodoData::List all = data.database()->todos();
    timer.restart();
    for (int i = 0; i < kSteps; ++i) {
        const auto &todo = all.at((qsizetype(i) * 7919) % all.size());
        todo->saveCurrentState();
        RichText text = todo->text();
        text.append(QStringLiteral(" edited %1").arg(i));
        todo->setText(text);
        ui.markTodoChanged(*todo);
        const auto patch = QuiloraPatch::patchForTodoModification(*todo, QuiloraPatch::TodoTextChange);
        patch->setTitle(QStringLiteral("To-do Text Change"));
        ui.registerUndoWithPatch(patch);
        undo->closeTurnGroup();
    }
    const double editMs = double(timer.nsecsElapsed()) / 1e6;
    const Figures edited = measure();
    // Compared with the figures after the hand-overs, so the growth shown belongs to the edits
    // alone.
    print("after 1,000 edits as well", edited, handedOver, kSteps, editMs);
    std::printf("  undo steps kept: %lld, counted at %.1f MiB (bounds: %d steps, %.0f MiB)\n",
                static_cast<long long>(undo->undoCount()), double(undo->undoCost()) / (1024.0 * 1024.0),
                undo->levelsOfUndo(), double(undo->costLimit()) / (1024.0 * 1024.0));
    return 0;
}
