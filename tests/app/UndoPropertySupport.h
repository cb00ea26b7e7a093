// Random sequences of user commands on a small generated database, each step recorded by the
// digest of the database after it; then every step undone and redone, checking the digests and
// the database's own consistency at each step. Shared by the property test and its long run.
#pragma once

#include "CommandTestSupport.h"

#include "app/TodoCommands.h"
#include "app/TodoPanelsHost.h"
#include "app/TodoPreferencesWindowHost.h"
#include "app/TodoReminderScheduler.h"
#include "model/TodoAttributedString.h"
#include "panels/TodoItemSettingsState.h"
#include "platform/Rtf.h"
#include "platform/Scheduler.h"

#include <QMimeData>
#include <QSet>
#include <QUrl>
#include <functional>
#include <optional>

namespace undoproperty {

// A small generator of its own (splitmix64): the same seed gives the same numbers everywhere.
class Random
{
public:
    // The seed is the whole state, so two generators built from the same seed give the same
    // choices as long as the calls are made in the same order.
    explicit Random(quint64 seed)
        : m_state(seed)
    {
    }
    quint64 next()
    {
        // The state only moves on by a fixed step, wrapping at 64 bits as unsigned arithmetic
        // does; the shifts and multiplications below work on the copy in z, so the mixing never
        // feeds back into the state.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For an n of zero or less it answers 0 without drawing, so the next choice
    // then gets the number this one would have used.
    int below(qsizetype n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Compares a draw of 0 to 99 with the percentage: 30 is true for 0 to 29, 0 is never true and
    // 100 always is.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    T pick(const QList<T> &items)
    {
        // An empty list gives a default value, which is null for pointers, and draws no number.
        // Callers that pick from lists that may be empty have to test the result.
        return items.isEmpty() ? T() : items.at(below(items.size()));
    }

private:
    quint64 m_state;
};

// One step of a sequence: a command by name and the seed of its choices. The choices are made
// when the step runs, from the database as it is then, so a step keeps its meaning when steps
// before it are dropped.
struct Step {
    // Matched by text against Command::name when the step runs; a name the table lacks is reported
    // as a failure of the step.
    QString command;
    quint64 seed = 0;
};

// Describes the first problem that stopped a run. The step is an index into the steps passed to
// World::run, and stays -1 when the problem belongs to no single step, such as undo steps left
// over at the end.
struct Failure {
    qsizetype step = -1; // the step of the command, or the step being undone or redone
    QString phase;       // "command", "undo" or "redo"
    QString message;
};

// An unset failure means that the commands, the undos and the redos all went through. The counter
// includes commands that found nothing to act on and the one whose check failed, but not a step
// with an unknown name.
struct Outcome {
    std::optional<Failure> failure;
    QStringList log; // what each step did
    qsizetype commands = 0;
};

// Declared ahead because the function type in Command names World, while World::run in turn takes
// a list of Command.
class World;

// The text that run returns goes to the log only. Whether the database changed is judged by digest
// and undo count, so a command that returns an empty text is still checked like the others.
struct Command {
    const char *name;
    // Carries the command out and says what it did; empty when there was nothing to act on.
    std::function<QString(World &, Random &)> run;
};

// The table that sequenceForSeed draws from by index: adding, removing or moving an entry changes
// the commands that a sequence seed stands for. Steps written out by name are not affected by the
// order.
const QList<Command> &commands();

// The shell with list windows that show rows (CommandTest), run outside a test of its own so a
// sequence can be run again and again while it is shrunk.
class World : public commandtest::CommandTest
{
public:
    // No test runner drives this object, so the constructor does the set-up itself. A virtual call
    // made here reaches the SetUp of World, which also builds the two hosts.
    World() { SetUp(); }
    ~World() override
    {
        // The hosts were built with raw pointers to the controller and the delegate, so they go
        // before TearDown takes down the fixture that holds those.
        prefsHost.reset();
        panelsHost.reset();
        TearDown();
    }

    void SetUp() override
    {
        // Has to come first: the hosts below are given the controller and the delegate that the
        // base fixture provides.
        CommandTest::SetUp();
        panelsHost = std::make_unique<TodoPanelsHost>(ui.get());
        prefsHost = std::make_unique<TodoPreferencesWindowHost>(delegate.get());
    }

    // ---- Access for the commands
    using CommandTest::db;
    using CommandTest::prefs;
    using CommandTest::undo;
    // This and the accessors below hand out references into the fixture, which are good only while
    // this World lives.
    TodoUIController &controller() { return *ui; }
    QuiloraAppDelegate &appDelegate() { return *delegate; }
    TodoPanelsHost &panels() { return *panelsHost; }
    TodoPreferencesWindowHost &preferencesHost() { return *prefsHost; }
    QDateTime now() const { return clock.now(); }
    QByteArray databaseDigest() const { return digest(); }

    QList<TodoListWindow *> windows() const { return ui->listWindows(); }
    commandtest::RowsListWindow *rowsOf(TodoListWindow *window) const
    {
        // Gives null for a null window and for one that is not a RowsListWindow.
        return dynamic_cast<commandtest::RowsListWindow *>(window);
    }
    // Null when there are no windows.
    TodoListWindow *someWindow(Random &r) const { return r.pick(windows()); }
    TodoListWindow *windowOfList(const TodoListData &list) const { return windowOf(list); }
    // The rows a window shows, in display order.
    static TodoData::List rows(TodoListWindow *window)
    {
        // A null window, or one without a list, counts as showing no rows, so callers need no test
        // of their own.
        const auto list = window ? window->data() : nullptr;
        return list ? list->visibleTodos() : TodoData::List();
    }
    // A few rows of the window, in display order (as a selection is); none when it shows none.
    static TodoData::List someRows(TodoListWindow *window, Random &r, int most = 3)
    {
        const TodoData::List all = rows(window);
        if (all.isEmpty())
            return {};
        // With five rows and a most of 3 this asks for 1 to 3 rows; with two rows, for 1 or 2. It
        // never exceeds the number of rows, which is what lets the loop below end.
        const int wanted = 1 + r.below(qMin<qsizetype>(most, all.size()));
        QSet<int> chosen;
        // Repeated draws of the same row are swallowed by the set, so the loop goes on until
        // enough different rows are chosen. How many numbers it takes from the generator therefore
        // varies.
        while (chosen.size() < wanted)
            chosen.insert(r.below(all.size()));
        // Walks the rows again rather than the set, because a QSet has no useful order and the
        // result must follow the display order.
        TodoData::List result;
        for (qsizetype i = 0; i < all.size(); ++i)
            if (chosen.contains(int(i)))
                result.append(all.at(i));
        return result;
    }
    // A window that shows at least one row, and one of its rows.
    std::pair<TodoListWindow *, std::shared_ptr<TodoData>> someRow(Random &r) const
    {
        // Windows without rows are left out first, so a command fails to find a row only when no
        // window shows one. In that case both halves of the pair are null.
        QList<TodoListWindow *> showing;
        for (TodoListWindow *w : windows())
            if (!rows(w).isEmpty())
                showing.append(w);
        TodoListWindow *window = r.pick(showing);
        return {window, window ? r.pick(rows(window)) : nullptr};
    }

    static QString name(const std::shared_ptr<TodoData> &todo)
    {
        return todo ? QStringLiteral("'%1'").arg(todo->textAsString().left(24)) : QStringLiteral("-");
    }
    static QString names(const TodoData::List &todos)
    {
        QStringList parts;
        for (const auto &todo : todos)
            parts.append(name(todo));
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    static QString name(TodoListWindow *window)
    {
        const auto list = window ? window->data() : nullptr;
        return list ? QStringLiteral("list '%1'").arg(list->title()) : QStringLiteral("no list");
    }

    // ---- Generated content
    static RichText someText(Random &r, const QString &lead)
    {
        static const QStringList words{QStringLiteral("buy"),    QStringLiteral("call"),   QStringLiteral("milk"),
                                       QStringLiteral("report"), QStringLiteral("plants"), QStringLiteral("tickets"),
                                       QStringLiteral("café"),   QStringLiteral("Zoë"),    QStringLiteral("review")};
        static const QStringList families{QString(), QStringLiteral("Helvetica"), QStringLiteral("Courier"),
                                          QStringLiteral("Times")};
        RichText text;
        const int runs = 1 + r.below(3);
        for (int i = 0; i < runs; ++i) {
            RichTextFormat f;
            f.bold = r.chance(30);
            f.italic = r.chance(20);
            f.underline = r.chance(15);
            if (r.chance(20))
                f.foreground = QColor::fromRgb(r.pick(QList<QRgb>{0xCC2424, 0x2455CC, 0x229922}));
            if (r.chance(10))
                f.link = QStringLiteral("https://example.org/%1").arg(r.below(100));
            f.fontFamily = r.pick(families);
            f.fontSize = r.pick(QList<double>{0, 12, 13, 16});
            QString part = i == 0 ? lead : QString();
            // The word count is drawn once, in the loop's initialiser. Drawn in the condition, it
            // would change at each pass.
            for (int w = 0, n = 1 + r.below(3); w < n; ++w)
                part += QLatin1Char(' ') + r.pick(words);
            text.append(part, f);
        }
        return text;
    }

    // A few lists of nested todos with every kind of content the program keeps: rich text,
    // completed and urgent todos, own colours, due dates, reminders in the future, comments,
    // collapsed parents, repeating todos (some with occurrences made at once), hidden lists,
    // filters and custom fonts; the ordering preferences are drawn too.
    void generate(quint64 seed)
    {
        // One generator feeds all the choices below, in order. Adding, removing or moving a draw
        // shifts the later ones, and a seed noted from an earlier failure then stands for a
        // different database.
        Random r(seed);
        ui->clearListWindows();
        TodoPreferences *p = prefs();
        p->setMoveCompletedTaskDown(r.chance(50));
        p->setMoveUrgentTaskUp(r.chance(50));
        p->setMoveRepeatingTaskDown(r.chance(50));
        p->setSortByDueDate(r.chance(30));
        p->setMakeCompletedTaskGray(r.chance(70));
        p->setMarkCompletedTaskStrikeout(r.chance(70));

        const int listCount = 2 + r.below(3);
        int number = 0;
        for (int l = 0; l < listCount; ++l) {
            const auto list = addList(QStringLiteral("List %1").arg(l));
            list->setBackgroundColor(r.pick(QList<ColorInt>{0xFDF498, 0x262626, 0xC7E6F9, 0xF9C7D9}));
            list->setFontColor(r.chance(80) ? ColorInt(0x2B2B2B) : ColorInt(0xFFFFFF));
            list->setHideCompleted(r.chance(20));
            list->setShowRepeating(r.chance(40));
            list->setIsFloating(r.chance(20));
            list->setIsTranslucent(r.chance(20));
            if (r.chance(30))
                list->setCustomFont(QFont(QStringLiteral("Courier"), 14));
            TodoData::List added;
            for (int t = 0, count = 2 + r.below(9); t < count; ++t) {
                std::shared_ptr<TodoData> parent;
                if (r.chance(45)) {
                    const auto candidate = r.pick(added);
                    if (candidate && candidate->todoLevel() < 2 && !candidate->isRepeating())
                        parent = candidate;
                }
                const QString lead = QStringLiteral("T%1").arg(number++);
                const auto todo = add(list, lead, parent);
                todo->setText(someText(r, lead));
                // Made some days ago, as most todos are: a repetition starting now then has its
                // first occurrence due at once.
                const QDateTime created = clock.now().addDays(-r.below(30));
                // Zero to 29 days before the clock's time. The same moment is stored as the last
                // occurrence made, so that the schedule counts from the creation.
                todo->setCreationDate(created);
                todo->setRepeatLastOccurenceCreated(created);
                todo->setIsUrgent(r.chance(15));
                if (r.chance(15))
                    todo->setFontColor(0x0B24FB);
                if (r.chance(30)) {
                    todo->setHasDueDate(true);
                    todo->setDueDate(clock.now().addDays(1 + r.below(20)));
                }
                if (r.chance(20)) {
                    todo->setIsReminderEnabled(true);
                    // At least two hours ahead and at most 201, so no reminder is already due
                    // while the database is being built.
                    todo->setReminderTime(clock.now().addSecs(3600 * (2 + r.below(200))));
                }
                if (r.chance(15))
                    todo->setComments(RichText(QStringLiteral("note %1").arg(r.below(1000))));
                if (parent && r.chance(20))
                    parent->setIsCollapsed(true);
                added.append(todo);
            }
            for (const auto &todo : std::as_const(added)) {
                if (!todo->subtodos().isEmpty() || todo->parent() || !r.chance(25))
                    continue;
                todo->setIsRepeating(true);
                todo->setRepeatRule(TodoRepeatRule(r.pick(QStringList{QStringLiteral("d1"), QStringLiteral("d7"),
                                                                      QStringLiteral("m1"), QStringLiteral("y1")})));
                // In the past: occurrences are made when the schedule first runs.
                todo->setRepeatingStartDate(clock.now().addDays(r.below(6) - 3));
                todo->setRepeatForever(r.chance(60));
                todo->setRepeatingEndDate(clock.now().addDays(40));
                todo->setRepeatingCount(1 + r.below(5));
                todo->setIsReminderEnabled(false);
            }
            // Completed leaves; a parent is completed exactly when all its sub-todos are.
            for (const auto &todo : std::as_const(added))
                if (todo->subtodos().isEmpty() && !todo->isRepeating() && r.chance(25))
                    ui->changeCompletionForTodo(*todo);
            // Runs after the leaves have been completed, since the state of the parents is derived
            // from theirs.
            ui->todoCommands().updateAutoCompletedTodos(added, false);
            // The draw stands before the test for the first list, so it is made for each list and
            // the numbers that follow do not depend on it. The first list is always visible, which
            // leaves at least one window to show.
            list->setIsVisible(r.chance(85) || l == 0);
        }
        db()->setDefaultList(r.pick(db()->lists()));
        // Hidden lists get a window too, though it is not shown: the consistency check expects one
        // window for each list.
        for (const auto &list : db()->lists()) {
            db()->autoSortTodosInList(*list);
            TodoListWindow *window = ui->createListWindow(list);
            if (list->isVisible())
                window->show();
        }
        // Sets the schedule going and lets what is already due run now, so that occurrences made
        // at once belong to the starting database and not to the first command.
        ui->updateUpcomingEvents();
        runDueCalls();
        // Building the database is not to be undone. Clearing the history last also removes what
        // the due calls recorded, so run starts with nothing to undo or redo.
        undo()->removeAllActions();
    }

    // What the event loop does between two user actions: the undo group of the turn closes,
    // then the calls that are due run (the reminder schedule, occurrences of repeating todos),
    // each in a turn of its own. Returns the digest after each of those turns.
    void closeTurn() { undo()->closeTurnGroup(); }
    // Answers whether a turn was run: false when nothing is scheduled or the earliest call lies
    // after the clock's present time. The clock is not moved here. Closing the group after the
    // calls keeps their changes apart from those of the next turn.
    bool runOneDueTurn()
    {
        const auto due = Scheduler::instance().nextDueMs();
        if (!due || *due > Clock::current().monotonicMs())
            return false;
        Scheduler::instance().runDue();
        closeTurn();
        return true;
    }
    void runDueCalls()
    {
        // The limit of 20 turns ends the loop even if each call schedules another that is due at
        // once.
        for (int turn = 0; turn < 20 && runOneDueTurn(); ++turn) {
        }
    }

    // ---- The database's own consistency: one line per problem.
    QStringList consistencyProblems() const
    {
        // Problems are collected rather than stopping at the first, since one broken link often
        // shows up in several checks and the combination helps to find the cause. An empty result
        // means that no check found anything.
        QStringList problems;
        const auto database = db();
        QSet<QString> listGuids;
        QSet<QString> todoGuids;
        QSet<const TodoData *> inTrees;
        for (const auto &list : database->lists()) {
            const QString title = list->title();
            if (listGuids.contains(list->guid()))
                problems << QStringLiteral("list GUID %1 twice").arg(list->guid());
            listGuids.insert(list->guid());
            // Compares the objects and not just the GUIDs, so a stale object left in the registry
            // under the right GUID is found as well.
            if (database->todoListWithGuid(list->guid()) != list)
                problems << QStringLiteral("list '%1' is not registered under its GUID").arg(title);
            TodoListWindow *window = windowOf(*list);
            if (!window)
                problems << QStringLiteral("list '%1' has no window").arg(title);
            else if (list->guiObject() != window->object())
                problems << QStringLiteral("list '%1' does not link to its window").arg(title);
            for (const auto &todo : list->allTodos()) {
                const QString what = name(todo);
                if (inTrees.contains(todo.get()))
                    problems << QStringLiteral("%1 is twice in the trees").arg(what);
                inTrees.insert(todo.get());
                if (todoGuids.contains(todo->guid()))
                    problems << QStringLiteral("GUID %1 of %2 is held twice").arg(todo->guid(), what);
                todoGuids.insert(todo->guid());
                if (database->todoWithGuid(todo->guid()) != todo)
                    problems << QStringLiteral("%1 is not registered under its GUID").arg(what);
                if (todo->list() != list)
                    problems << QStringLiteral("%1 does not link to its list '%2'").arg(what, title);
                for (const auto &sub : todo->subtodos()) {
                    // The link and the stored GUID of the parent are kept separately, so both have
                    // to agree with the tree.
                    if (sub->parent() != todo || sub->parentGuid() != todo->guid())
                        problems << QStringLiteral("%1 under %2 names another parent").arg(name(sub), what);
                }
                if (!todo->parent() && !todo->parentGuid().isEmpty())
                    problems << QStringLiteral("%1 at the top level names the parent GUID %2 (an orphan)")
                                    .arg(what, todo->parentGuid());
                if (todo->isRepeating() && !todo->subtodos().isEmpty())
                    problems << QStringLiteral("repeating %1 has sub-todos").arg(what);
                const QString repeatingGuid = todo->repeatingParentGuid();
                const auto repeatingParent = repeatingGuid.isEmpty() ? nullptr : database->todoWithGuid(repeatingGuid);
                if (repeatingParent == todo)
                    problems << QStringLiteral("%1 is its own repeating parent").arg(what);
                if (repeatingParent && todo->repeatingParent() != repeatingParent)
                    problems << QStringLiteral("%1 does not link to its repeating parent %2")
                                    .arg(what, name(repeatingParent));
            }
        }
        for (auto it = database->todosHash().cbegin(); it != database->todosHash().cend(); ++it) {
            if (!inTrees.contains(it.value().get()))
                problems << QStringLiteral("%1 is registered but in no list").arg(name(it.value()));
            if (it.value()->compactGuid() != it.key())
                problems << QStringLiteral("%1 is registered under another GUID").arg(name(it.value()));
        }
        // Each list was looked up above, so what this adds is mainly entries of lists that are no
        // longer in the database.
        if (database->listsHash().size() != database->lists().size())
            problems << QStringLiteral("%1 lists registered, %2 in the database")
                            .arg(database->listsHash().size())
                            .arg(database->lists().size());
        // A database without lists is allowed to have any default list, as there is none to
        // choose.
        if (!database->lists().isEmpty() && !database->lists().contains(database->defaultList()))
            problems << QStringLiteral("the default list is not a list of the database");
        // Each list was already checked for a window; comparing the counts also finds windows left
        // over from removed lists.
        if (ui->listWindowCount() != database->lists().size())
            problems << QStringLiteral("%1 windows for %2 lists").arg(ui->listWindowCount()).arg(database->lists().size());
        return problems;
    }

    // Where two database dictionaries differ, lists and todos matched by GUID: the first few
    // differences, values cut short.
    static QString briefDifferences(const QVariantMap &expected, const QVariantMap &actual)
    {
        QStringList lines;
        // Text over 70 characters is cut to 67 and three dots, so a shown value is never longer
        // than 70. Line breaks become spaces to keep one difference on one line.
        const auto shown = [](const QVariant &v) {
            if (!v.isValid())
                return QStringLiteral("(none)");
            QString text = v.typeId() == QMetaType::QVariantList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return text.size() > 70 ? text.left(67) + QStringLiteral("...") : text;
        };
        // Compares by digest, the measure run uses itself, so that a difference listed here is one
        // that the digest sees. The values are wrapped in a map because the digest is taken of a
        // map. A key that one side lacks gives an invalid value, which equals only another invalid
        // one.
        const auto same = [](const QVariant &a, const QVariant &b) {
            if (!a.isValid() || !b.isValid())
                return a.isValid() == b.isValid();
            return propertyListDigest(QVariantMap{{QStringLiteral("v"), a}})
                == propertyListDigest(QVariantMap{{QStringLiteral("v"), b}});
        };
        const auto compareMaps = [&](const QVariantMap &a, const QVariantMap &b, const QString &path,
                                     const std::function<bool(const QString &)> &skip) {
            // The keys of both sides together, so that an entry found in only one map is reported
            // too, with "(none)" on the other side.
            QStringList keys = a.keys() + b.keys();
            keys.removeDuplicates();
            for (const QString &key : std::as_const(keys))
                if (!skip(key) && !same(a.value(key), b.value(key)))
                    lines.append(QStringLiteral("%1/%2: %3 <> %4").arg(path, key, shown(a.value(key)), shown(b.value(key))));
        };
        const auto isNumbered = [](const QString &key, const char *prefix) {
            return key.startsWith(QLatin1String(prefix));
        };
        // Entries under numbered keys, by their GUID, in number order.
        const auto byGuid = [](const QVariantMap &map, const char *prefix) {
            // Sorted by the number and not by the key's text, in which "window_10" would come
            // before "window_2". For that key the prefix of seven characters is cut off and 10
            // remains.
            QList<std::pair<int, QVariantMap>> numbered;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (it.key().startsWith(QLatin1String(prefix)))
                    numbered.append({it.key().mid(int(qstrlen(prefix))).toInt(), it.value().toMap()});
            std::sort(numbered.begin(), numbered.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
            QStringList order;
            QHash<QString, QVariantMap> entries;
            for (const auto &[n, entry] : numbered) {
                const QString guid = entry.value(QStringLiteral("guid")).toString();
                order.append(guid);
                entries.insert(guid, entry);
            }
            return std::make_pair(order, entries);
        };
        const auto label = [](const QVariantMap &todo) {
            return QStringLiteral("'%1'").arg(plainTextOfRecord(todo).left(20));
        };
        // The numbered entries are left out here and matched by GUID below. Compared under their
        // keys, one list inserted at the front would make each list after it look different.
        compareMaps(expected, actual, QString(), [&](const QString &key) { return isNumbered(key, "window_"); });
        const auto [listsA, listEntriesA] = byGuid(expected, "window_");
        const auto [listsB, listEntriesB] = byGuid(actual, "window_");
        // The orders also differ when a list was added or removed, so this line may appear
        // together with one about a missing or additional list.
        if (listsA != listsB)
            lines.append(QStringLiteral("list order: %1 <> %2").arg(listsA.join(QLatin1Char(',')), listsB.join(QLatin1Char(','))));
        for (const QString &guid : listsA) {
            const QVariantMap a = listEntriesA.value(guid);
            const QString path = QStringLiteral("list '%1'").arg(a.value(QStringLiteral("title")).toString());
            if (!listEntriesB.contains(guid)) {
                lines.append(path + QStringLiteral(" is missing"));
                continue;
            }
            const QVariantMap b = listEntriesB.value(guid);
            compareMaps(a, b, path, [&](const QString &key) { return isNumbered(key, "task_"); });
            const auto [todosA, todoEntriesA] = byGuid(a, "task_");
            const auto [todosB, todoEntriesB] = byGuid(b, "task_");
            if (todosA != todosB) {
                QStringList namesA, namesB;
                for (const QString &t : todosA)
                    namesA.append(label(todoEntriesA.value(t)));
                for (const QString &t : todosB)
                    namesB.append(todoEntriesB.contains(t) ? label(todoEntriesB.value(t)) : t.left(8));
                lines.append(QStringLiteral("%1 todo order: %2 <> %3").arg(path, namesA.join(QLatin1Char(',')), namesB.join(QLatin1Char(','))));
            }
            for (const QString &t : todosA) {
                if (!todoEntriesB.contains(t)) {
                    lines.append(QStringLiteral("%1: %2 is missing").arg(path, label(todoEntriesA.value(t))));
                    continue;
                }
                compareMaps(todoEntriesA.value(t), todoEntriesB.value(t), path + QLatin1Char(' ') + label(todoEntriesA.value(t)),
                            [](const QString &) { return false; });
            }
            for (const QString &t : todosB)
                if (!todoEntriesA.contains(t))
                    lines.append(QStringLiteral("%1: %2 is there too").arg(path, label(todoEntriesB.value(t))));
        }
        for (const QString &guid : listsB)
            if (!listEntriesA.contains(guid))
                lines.append(QStringLiteral("list '%1' is there too").arg(listEntriesB.value(guid).value(QStringLiteral("title")).toString()));
        if (lines.size() > 14) {
            lines.resize(14);
            lines.append(QStringLiteral("..."));
        }
        // Both maps are empty when run was called without explain, as it then keeps no
        // dictionaries; the message asks for a second run with it.
        if (expected.isEmpty() && actual.isEmpty())
            return QStringLiteral("  (run again to see where)");
        return QStringLiteral("  expected <> found\n  ") + lines.join(QLatin1String("\n  "));
    }
    static QString plainTextOfRecord(const QVariantMap &todo)
    {
        // Text that cannot be read gives an empty label instead of stopping the report.
        const auto text = rtf::read(todo.value(QStringLiteral("text")).toByteArray());
        return text ? text->text() : QString();
    }

    // Runs the steps on the database of the seed; stops at the first failure. The steps name
    // commands of the table. With `explain`, a failure says where the databases differ (which
    // keeps a dictionary of every state: slower).
    Outcome run(quint64 databaseSeed, const QList<Step> &steps, const QList<Command> &table = commands(),
                bool explain = false);

    // Both hosts exist from SetUp until the destructor, which releases them ahead of the fixture.
    std::unique_ptr<TodoPanelsHost> panelsHost;
    std::unique_ptr<TodoPreferencesWindowHost> prefsHost;

private:
    // GoogleTest declares this as pure virtual, so the class could not be instantiated without it.
    // It stays empty because run does the work.
    void TestBody() override {}
};

// The digests of one undo step: before and after it, with the dictionaries for messages.
struct RecordedStep {
    // Several records can carry the same index: a command's own undo step and those of the due
    // calls that ran after it.
    qsizetype step = -1;
    QByteArray before;
    QByteArray after;
    QVariantMap beforeDictionary;
    QVariantMap afterDictionary;
};

// Works in three passes: the commands run and fill the history, then the history is undone from
// its end, then redone from its start. After each turn, undo or redo the digest and the
// consistency are checked, and the first problem ends the run. Since the undo pass must end at the
// starting database, the redo pass can begin there.
inline Outcome World::run(quint64 databaseSeed, const QList<Step> &steps, const QList<Command> &table, bool explain)
{
    Outcome outcome;
    generate(databaseSeed);
    QList<RecordedStep> history;
    QByteArray current = digest();
    // Gives an empty map unless explain is set, which saves the cost of a full copy at each turn;
    // the digests alone decide whether a run passes.
    const auto dictionary = [&] { return explain ? db()->saveToDictionary() : QVariantMap(); };
    QVariantMap currentDictionary = dictionary();
    // The base for counting: turnEnded compares the undo count after a turn with this one and then
    // moves it on.
    qsizetype count = undo()->undoCount();

    const auto fail = [&outcome](qsizetype step, const char *phase, const QString &message) {
        outcome.failure = Failure{step, QString::fromLatin1(phase), message};
    };
    const auto consistent = [&](qsizetype step, const char *phase) {
        const QStringList problems = consistencyProblems();
        if (!problems.isEmpty())
            fail(step, phase, QStringLiteral("inconsistent database:\n  ") + problems.join(QLatin1String("\n  ")));
        return problems.isEmpty();
    };
    // After a turn of the event loop: one new undo step records the change; none leaves the
    // database as it was.
    const auto turnEnded = [&](qsizetype step) {
        // Suppose the count was 4. With 5 now, the turn made one step, which is recorded with the
        // state before and after it. With 4, the digest must not have changed. Any other number
        // fails, as a turn may add one step at most.
        const qsizetype now = undo()->undoCount();
        const QByteArray after = digest();
        const QVariantMap afterDictionary = dictionary();
        if (now == count + 1) {
            history.append({step, current, after, currentDictionary, afterDictionary});
        } else if (now == count) {
            if (after != current)
                fail(step, "command", QStringLiteral("the database changed without an undo step:\n")
                                          + briefDifferences(currentDictionary, afterDictionary));
        } else {
            fail(step, "command", QStringLiteral("%1 undo steps for one turn").arg(now - count));
        }
        // A new step must discard what could be redone, and a turn without one has nothing to redo
        // either, as nothing has been undone at this point unless a command did so.
        if (undo()->canRedo())
            fail(step, "command", QStringLiteral("a new step left something to redo"));
        // Only now may the state move on: the record and the message above needed the one from
        // before the turn.
        current = after;
        currentDictionary = afterDictionary;
        count = now;
        return !outcome.failure;
    };

    for (qsizetype i = 0; i < steps.size() && !outcome.failure; ++i) {
        const Step &step = steps.at(i);
        // Looked up by name for each step, so a kept sequence goes on working when the table is
        // reordered.
        const auto command = std::find_if(table.cbegin(), table.cend(),
                                          [&](const Command &c) { return step.command == QLatin1String(c.name); });
        if (command == table.cend()) {
            fail(i, "command", QStringLiteral("no command named %1").arg(step.command));
            break;
        }
        // A generator for each step, from its own seed. What one command draws cannot shift the
        // choices of the next, which is what allows steps to be dropped while a failing sequence
        // is shrunk.
        Random r(step.seed);
        const QString did = command->run(*this, r);
        outcome.log.append(QStringLiteral("%1. %2 (seed %3): %4")
                               .arg(i)
                               .arg(step.command)
                               .arg(step.seed)
                               .arg(did.isEmpty() ? QStringLiteral("nothing to act on") : did));
        ++outcome.commands;
        // Closed before the undo count is read, so that the command's changes count as one
        // finished step.
        closeTurn();
        // The digest is checked first; if that fails, the consistency check is skipped and its
        // message does not replace the first one.
        if (!turnEnded(i) || !consistent(i, "command"))
            break;
        // Each due turn is checked like the command itself and recorded under its index. The break
        // leaves only this inner loop; the outer one ends through its own test of the failure.
        for (int turn = 0; turn < 20 && runOneDueTurn(); ++turn)
            if (!turnEnded(i) || !consistent(i, "command"))
                break;
    }
    if (outcome.failure)
        return outcome;

    // Undo every step: each gives back the database of before it.
    for (qsizetype k = history.size() - 1; k >= 0; --k) {
        // The last record comes first, as undo takes back the newest step.
        const RecordedStep &recorded = history.at(k);
        undo()->undo();
        // Due calls run before the comparison, so what they do in response to the undo must leave
        // the database in the recorded state as well.
        runDueCalls();
        if (digest() != recorded.before) {
            fail(recorded.step, "undo", QStringLiteral("undo did not give back the database of before:\n")
                                            + briefDifferences(recorded.beforeDictionary, dictionary()));
            return outcome;
        }
        if (!consistent(recorded.step, "undo"))
            return outcome;
        // With five records and k at 3, two steps have been undone and two must be there to redo.
        // Another number means that a step was lost, or that one was added on the way.
        if (undo()->redoCount() != history.size() - k) {
            fail(recorded.step, "undo", QStringLiteral("%1 steps to redo after %2 undone")
                                            .arg(undo()->redoCount())
                                            .arg(history.size() - k));
            return outcome;
        }
    }
    // The history holds one record for each step that was counted, so the undo stack must now be
    // empty. The failure has no command to point to, hence the -1.
    if (undo()->canUndo()) {
        fail(-1, "undo", QStringLiteral("steps left to undo that no command recorded"));
        return outcome;
    }
    // Redo every step: each gives back the database of after it.
    for (qsizetype k = 0; k < history.size(); ++k) {
        // Goes forward through the same records and compares with the state after each step, where
        // the undo pass used the one before it.
        const RecordedStep &recorded = history.at(k);
        undo()->redo();
        runDueCalls();
        if (digest() != recorded.after) {
            fail(recorded.step, "redo", QStringLiteral("redo did not give back the database of after:\n")
                                            + briefDifferences(recorded.afterDictionary, dictionary()));
            return outcome;
        }
        if (!consistent(recorded.step, "redo"))
            return outcome;
    }
    // The counterpart of the test after the undo pass: with all records redone, nothing may remain
    // to redo.
    if (undo()->canRedo())
        fail(-1, "redo", QStringLiteral("steps left to redo after every step was redone"));
    return outcome;
}

// A sequence of 1 to 40 steps from a seed.
inline QList<Step> sequenceForSeed(quint64 seed)
{
    // The constant keeps this stream apart from the one generate uses: if a caller passes the same
    // number as both seeds, the steps do not draw the same numbers as the database.
    Random r(seed ^ 0x5EED5EED5EEDull);
    QList<Step> steps;
    // The length, 1 to 40, is drawn once. Within the braces C++ evaluates from left to right, so
    // the command is always drawn before its seed; without that order the same seed could give
    // different sequences.
    for (int i = 0, n = 1 + r.below(40); i < n; ++i)
        steps.append({QString::fromLatin1(commands().at(r.below(commands().size())).name), r.next()});
    return steps;
}

// Builds a new World for each call, so nothing of an earlier run can affect the result and a
// repeated run starts from the same point.
inline Outcome runSequence(quint64 databaseSeed, const QList<Step> &steps, bool explain = false)
{
    World world;
    return world.run(databaseSeed, steps, commands(), explain);
}

// The C++ form of a sequence, for keeping it as a regression case.
inline QString sequenceAsCode(const QList<Step> &steps)
{
    // Two steps come out as {{"first", 5ull}, {"second", 7ull}}, which can initialise a QList of
    // Step. The suffix makes the literals wide enough for seeds that use all 64 bits.
    QStringList parts;
    for (const Step &step : steps)
        parts.append(QStringLiteral("{\"%1\", %2ull}").arg(step.command).arg(step.seed));
    return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
}

} // namespace undoproperty
