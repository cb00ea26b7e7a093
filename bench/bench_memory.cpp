// The model's memory on the generated database of 100 lists x 1,000 todos: the heap in use once
// the file is read into the model, once it was saved (the program saves soon after start), once
// every todo's last state is taken (what list-wide commands and undo keep), once every todo's
// text is read (what showing every todo costs), and once every todo changed after its last state
// (each then holds a block of stored fields of its own beside the one its last state keeps).

#include "model/QuiloraData.h"
#include "model/TodoData.h"
#include "model/TodoDataController.h"
#include "model/TodoListData.h"

#include "BenchSupport.h"
#include "GeneratedDatabase.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kLists = 100;

double heapInUseMb()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    bench::usePreferencesIn(dir);

    TodoDataController controller;
    controller.setDataFolder(dir.path());
    generated::generate(*controller.database(), kLists);
    if (!controller.saveDatabase()) {
        std::fprintf(stderr, "bench_memory: the database could not be written\n");
        return 1;
    }
    controller.clearDatabase();
    const double empty = heapInUseMb();

    controller.loadDatabase();
    const TodoData::List todos = controller.database()->todos();
    const double loaded = heapInUseMb() - empty;
    controller.saveDatabase();
    const double saved = heapInUseMb() - empty;
    for (const auto &todo : todos)
        todo->saveCurrentState();
    const double withStates = heapInUseMb() - empty;
    for (const auto &todo : todos)
        (void)todo->text();
    const double withTexts = heapInUseMb() - empty;
    for (const auto &todo : todos)
        todo->setIsCollapsed(!todo->isCollapsed());
    const double changed = heapInUseMb() - empty;

    const double perTodo = 1e6 / double(todos.size());
    std::printf("model memory: %lld todos in %d lists (heap in use, the todo array of this benchmark included)\n",
                qint64(todos.size()), kLists);
    std::printf("  after reading the file: %.1f MB (%.0f bytes a todo)\n", loaded, loaded * perTodo);
    std::printf("  after a save as well: %.1f MB (%.0f bytes a todo)\n", saved, saved * perTodo);
    std::printf("  with every todo's last state taken: %.1f MB (%.0f bytes a todo)\n", withStates, withStates * perTodo);
    std::printf("  with every todo's text read as well: %.1f MB (%.0f bytes a todo)\n", withTexts, withTexts * perTodo);
    std::printf("  with every todo changed after its last state as well: %.1f MB (%.0f bytes a todo)\n", changed,
                changed * perTodo);
    std::printf("  sizes: a todo %zu bytes, its block of stored fields %zu, the rare fields %zu\n", sizeof(TodoData),
                sizeof(TodoData::Stored), sizeof(TodoData::Rare));
    return 0;
}
