#pragma once

// A randomized sync checker: simulated computers, each with its own database, clock and view of
// the sync folder, edit offline and pass through a simulated sync client that delivers files late,
// partly, out of order or not at all, makes conflict copies and rolls files back. Computers are
// killed right after writing their file and start again, some without the record of their
// passes. Once everything is delivered, every
// computer must hold the same lists, every word any computer saved must be in its todo's text or
// comments (unless a later edit replaced it knowingly, or a deletion that knew it removed the
// todo), every todo's parent and list must exist, and no deleted todo may be back unless an edit
// the deletion did not know of keeps it. Computers may stay away for months, longer than
// deletions are remembered, and one may write its file in the older form that says nothing of
// what it saw.

#include "SyncTestSupport.h"

#include "model/TodoAttributedString.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <optional>

namespace synccheck {

using synctest::Computer;

enum class Action : int {
    AddTodo,
    AddSubTodo,
    Reword,
    Complete,
    DeleteTodo,
    DeleteList,
    AddList,
    Pass,
    Upload,
    Download,
    GoOffline,
    GoOnline,
    ConflictCopy,
    Rollback,
    Crash,
    ClockStep,
    Wait,
    LoseRecord,
    RewordBack,
    AwayForMonths,
    Move,
    Count
};

inline const char *actionName(Action a)
{
    static const char *names[] = {"AddTodo",  "AddSubTodo", "Reword",   "Complete",     "DeleteTodo", "DeleteList",
                                  "AddList",  "Pass",       "Upload",   "Download",     "GoOffline",  "GoOnline",
                                  "ConflictCopy", "Rollback", "Crash",  "ClockStep",    "Wait",       "LoseRecord",
                                  "RewordBack", "AwayForMonths", "Move"};
    return names[int(a)];
}

struct Step
{
    Action action = Action::Wait;
    quint32 seed = 0; // the step's own choices: which computer, which todo, ...
};

// A word written into a todo (made or reworded), with the words that computer's todo showed then.
struct Written
{
    QString word;
    QString todo;
    int computer = 0;
    QSet<QString> knew;
    int order = 0; // when it was written: only a later edit can have replaced it
    // Undone before any pass took it: the todo showed the words of the last pass again, which no
    // sync can tell from no edit at all.
    bool cancelled = false;
    // Made by a computer that, killed before its first record, came back as a newcomer: its values
    // count as held before, as those of any old copy brought to the folder, and may lose.
    bool unsure = false;
};

struct Outcome
{
    std::optional<QString> failure;
    QStringList log;
    int edits = 0;
    int computers = 0;
};

inline QSet<QString> wordsIn(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("\\bw\\d+\\b"));
    QSet<QString> words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words.insert(it.next().captured());
    return words;
}

inline QSet<QString> wordsOf(const TodoData &todo)
{
    return wordsIn(todo.textAsString()) + wordsIn(todo.comments().text());
}

// A file's name as the sync client made a conflict copy of it.
inline QString conflictName(const QString &name, int n)
{
    QString base = name;
    base.chop(SyncFolderDriver::FileSuffix.size());
    return base + QStringLiteral(".sync-conflict-20250602-0900%1-ABCDEFG").arg(n, 2, 10, QLatin1Char('0'))
           + SyncFolderDriver::FileSuffix;
}

class World
{
public:
    struct Node
    {
        std::unique_ptr<Computer> computer;
        QMap<QString, QByteArray> folder; // this computer's view of the sync folder
        qint64 skewMs = 0;
        bool online = true;
        bool olderForm = false; // its file says nothing of what it saw
    };

    explicit World(quint64 seed)
    {
        QRandomGenerator rng(quint32(seed) ^ 0x5eed);
        const int count = 2 + int(rng.bounded(3));
        static const char *ids[] = {"AAAAAAAA-0000-4000-8000-00000000000A", "BBBBBBBB-0000-4000-8000-00000000000B",
                                    "CCCCCCCC-0000-4000-8000-00000000000C", "DDDDDDDD-0000-4000-8000-00000000000D"};
        for (int i = 0; i < count; ++i) {
            Node node;
            node.computer = std::make_unique<Computer>(QString::fromLatin1(ids[i]));
            // Clocks off by up to an hour either way, some by nothing.
            node.skewMs = rng.bounded(3) == 0 ? 0 : qint64(rng.bounded(7200)) * 1000 - 3600 * 1000;
            m_nodes.push_back(std::move(node));
        }
        // Now and then one computer runs a version that writes the older form.
        if (rng.bounded(4) == 0)
            m_nodes[size_t(1 + rng.bounded(quint32(count - 1)))].olderForm = true;
    }

    int size() const { return int(m_nodes.size()); }
    Computer &computer(int i) { return *m_nodes[size_t(i)].computer; }

    Outcome run(const QList<Step> &steps, bool verbose = false)
    {
        Outcome outcome;
        m_log = verbose ? &outcome.log : nullptr;
        const QtMessageHandler previous = qInstallMessageHandler(&World::message);
        inconsistencies().clear();
        for (qsizetype i = 0; i < steps.size() && !outcome.failure; ++i) {
            apply(steps[i]);
            if (!inconsistencies().isEmpty())
                outcome.failure = QStringLiteral("step %1 %2 logged: %3").arg(i).arg(actionName(steps[i].action), inconsistencies().first());
        }
        if (!outcome.failure)
            outcome.failure = settleAndCheck();
        if (!outcome.failure && !inconsistencies().isEmpty())
            outcome.failure = QStringLiteral("settling logged: %1").arg(inconsistencies().first());
        qInstallMessageHandler(previous);
        outcome.edits = int(m_written.size());
        outcome.computers = size();
        return outcome;
    }

private:
    static QStringList &inconsistencies()
    {
        static QStringList list;
        return list;
    }
    static void message(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (text.contains(QLatin1String("Internal inconsistency")))
            inconsistencies().append(text);
    }

    void note(const QString &line)
    {
        if (m_log)
            m_log->append(line);
    }

    qint64 wallOf(const Node &node) const { return m_wallMs + node.skewMs; }

    // The todos of a computer in an order that does not depend on GUIDs: by text, then comments.
    static QList<std::shared_ptr<TodoData>> todosOf(const Computer &c)
    {
        QList<std::shared_ptr<TodoData>> todos;
        for (const auto &list : c.db->lists())
            for (const auto &todo : list->allTodos())
                todos.append(todo);
        std::stable_sort(todos.begin(), todos.end(), [](const auto &a, const auto &b) {
            return std::pair(a->textAsString(), a->comments().text()) < std::pair(b->textAsString(), b->comments().text());
        });
        return todos;
    }

    // A todo of the computer picked at random; none when it holds none.
    static std::shared_ptr<TodoData> randomTodoOf(const Computer &c, QRandomGenerator &rng)
    {
        const auto todos = todosOf(c);
        return todos.isEmpty() ? nullptr : todos[qsizetype(rng.bounded(quint32(todos.size())))];
    }

    static QList<std::shared_ptr<TodoListData>> listsOf(const Computer &c)
    {
        QList<std::shared_ptr<TodoListData>> lists = c.db->lists();
        std::stable_sort(lists.begin(), lists.end(), [](const auto &a, const auto &b) { return a->title() < b->title(); });
        return lists;
    }

    QString nextWord() { return QStringLiteral("w%1").arg(++m_words); }

    // Words typed into a todo: in its list's font, as the program writes them.
    static void setWords(TodoData &todo, const QString &word)
    {
        todo.setTextAsString(word);
        RichText text = todo.text();
        if (const auto list = todo.list(); list && TodoAttributedString::giveFontWhereMissing(text, list->currentFont()))
            todo.setText(text);
    }

    void wrote(int node, const TodoData &todo, const QString &word, const QSet<QString> &knew, bool rewording = false)
    {
        m_written.append({word, todo.guid(), node, knew, int(m_written.size()),
                          false, rewording && m_baselines.value(node).rejoining});
    }

    // What a deletion of the todo (and its subtree) knew of each todo it removed.
    void deleting(int node, const Computer &c, const TodoData &todo)
    {
        TodoData::List subtree{std::const_pointer_cast<TodoData>(todo.shared_from_this())};
        subtree.append(todo.allSubtodos());
        const Baseline &baseline = m_baselines[node];
        for (const auto &t : subtree) {
            m_deletionKnew[t->guid()] += wordsOf(*t);
            // Started again without a record that holds it, and not passed since: its own file
            // may hold it as sent, as it holds a todo received just before a kill that the
            // database never saved. Which of the two it is cannot be told, and it is kept.
            if (c.startedAgain && !c.state.objects.contains(Guid(t->guid())))
                m_editedUnworded.insert(t->guid());
            // The same for words the database shows that its record lacks (a kill before the
            // record): the next pass sees the todo gone and the words in its own file, and cannot
            // tell whether the database showed them or lost them in a failed save.
            if (c.startedAgain && baseline.recordLost && baseline.words.value(t->guid()) != textWords(*t))
                m_editedUnworded.insert(t->guid());
        }
    }

    static QSet<QString> textWords(const TodoData &todo) { return wordsIn(todo.textAsString()); }

    // A pass of the computer, its file as its version writes it. Edits the computer made since
    // its record was written and undid again are nothing a pass can see; once the record is
    // written, what the database shows is what the next pass compares with.
    SyncMerge::Result passOf(int i, Computer::Kill kill = Computer::Kill::None)
    {
        Node &node = m_nodes[size_t(i)];
        Baseline &baseline = m_baselines[i];
        for (const auto &todo : todosOf(*node.computer)) {
            const auto shown = baseline.words.constFind(todo->guid());
            if (shown == baseline.words.cend() || *shown != textWords(*todo))
                continue;
            for (qsizetype w = baseline.written; w < m_written.size(); ++w)
                if (m_written[w].computer == i && m_written[w].todo == todo->guid())
                    m_written[w].cancelled = true;
        }
        node.computer->nowMs = wallOf(node) - 1000;
        QHash<QString, QString> commentsBefore;
        for (const auto &todo : todosOf(*node.computer))
            commentsBefore.insert(todo->guid(), todo->comments().text());
        const QByteArray recordBefore = node.computer->record;
        const QByteArray fileBefore = node.folder.value(node.computer->fileName());
        SyncMerge::Result result = node.computer->pass(node.folder, {}, kill);
        // A note of rewordings at once that a pass adds to a todo deleted elsewhere before is a
        // change made without knowing of that deletion. The deleting computer may have shown the
        // very same note: its deletion, which keeps stamps and no words, cannot tell the two
        // apart, nor the note from a comment someone typed, and the todo is kept.
        for (const auto &todo : todosOf(*node.computer)) {
            const QString comments = todo->comments().text();
            if (m_deletionKnew.contains(todo->guid()) && comments != commentsBefore.value(todo->guid())
                && comments.contains(QLatin1String("Also written at the same time")))
                m_notedUnknowing.insert(todo->guid());
        }
        const bool recorded = node.computer->record != recordBefore || kill == Computer::Kill::None;
        if (recorded) {
            baseline.recordLost = false;
            baseline.words.clear();
            for (const auto &todo : todosOf(*node.computer))
                baseline.words.insert(todo->guid(), textWords(*todo));
        }
        // Sent or recorded: no longer an edit undone before a pass.
        if (recorded || node.folder.value(node.computer->fileName()) != fileBefore) {
            baseline.written = m_written.size();
            baseline.rejoining = false;
        }
        const QString name = node.computer->fileName();
        if (node.olderForm && node.folder.contains(name)) {
            QVariantMap root = plist::read(node.folder.value(name))->toMap();
            QVariantMap state = root.value(SyncFile::StateKey).toMap();
            state.remove(QStringLiteral("seen"));
            root.insert(SyncFile::StateKey, state);
            node.folder.insert(name, plist::writeBinary(root));
        }
        return result;
    }

    void pass(int i, Computer::Kill kill = Computer::Kill::None)
    {
        Computer &c = *m_nodes[size_t(i)].computer;
        passOf(i, kill);
        if (kill != Computer::Kill::None) {
            c.restart();
            // Killed before its first record and file: a newcomer again, whose values count as
            // held before it came, as those of any copy of a database brought to the folder.
            if (c.record.isEmpty() && !m_nodes[size_t(i)].folder.contains(c.fileName()))
                m_baselines[i].rejoining = true;
            m_baselines[i].recordLost = kill != Computer::Kill::AfterRecord;
            // A todo the killed pass brought that its record does not hold, and that no file holds
            // any more (deleted elsewhere): nothing tells it from one changed here since.
            for (const auto &todo : todosOf(c))
                if (!c.state.objects.contains(Guid(todo->guid())))
                    m_editedUnworded.insert(todo->guid());
            static const char *where[] = {"", "after saving its database", "after writing its record",
                                          "after writing its file, its database not saved"};
            note(QStringLiteral("computer %1 killed %2, started again").arg(i).arg(QLatin1String(where[int(kill)])));
        }
    }

    void upload(int i)
    {
        Node &node = m_nodes[size_t(i)];
        if (!node.online)
            return;
        const QString name = node.computer->fileName();
        const auto own = node.folder.constFind(name);
        if (own != node.folder.cend() && m_cloud.value(name) != *own) {
            m_cloud.insert(name, *own);
            m_history[name].append(*own);
        }
    }

    void download(int i, QRandomGenerator &rng, bool all)
    {
        Node &node = m_nodes[size_t(i)];
        if (!node.online)
            return;
        const QString own = node.computer->fileName();
        for (auto it = m_cloud.cbegin(); it != m_cloud.cend(); ++it)
            if (it.key() != own && (all || rng.bounded(3) != 0))
                node.folder.insert(it.key(), it.value());
    }

    void apply(const Step &step)
    {
        QRandomGenerator rng(step.seed);
        const int i = int(rng.bounded(quint32(size())));
        Node &node = m_nodes[size_t(i)];
        Computer &c = *node.computer;
        m_wallMs += 1000 + qint64(rng.bounded(5000));
        switch (step.action) {
        case Action::AddTodo:
        case Action::AddList: {
            auto lists = listsOf(c);
            std::shared_ptr<TodoListData> list;
            if (step.action == Action::AddList || lists.isEmpty()) {
                list = c.db->createNewTodoList();
                list->setTitle(QStringLiteral("L%1").arg(++m_lists));
            } else {
                list = lists[qsizetype(rng.bounded(quint32(lists.size())))];
            }
            const auto todo = list->addNewSubtodo(nullptr, nullptr);
            const QString word = nextWord();
            setWords(*todo, word);
            wrote(i, *todo, word, {});
            note(QStringLiteral("computer %1 adds %2 to %3").arg(i).arg(word, list->title()));
            break;
        }
        case Action::AddSubTodo: {
            const auto parent = randomTodoOf(c, rng);
            if (!parent)
                break;
            const auto list = parent->list();
            if (!list)
                break;
            const auto todo = list->addNewSubtodo(parent, nullptr);
            const QString word = nextWord();
            setWords(*todo, word);
            wrote(i, *todo, word, {});
            m_holders.insert(parent->guid());
            note(QStringLiteral("computer %1 adds %2 under %3").arg(i).arg(word, parent->textAsString()));
            break;
        }
        case Action::Reword: {
            const auto todo = randomTodoOf(c, rng);
            if (!todo)
                break;
            const QString word = nextWord();
            const QSet<QString> knew = wordsOf(*todo);
            note(QStringLiteral("computer %1 rewords %2 as %3").arg(i).arg(todo->textAsString(), word));
            setWords(*todo, word);
            wrote(i, *todo, word, knew, true);
            break;
        }
        case Action::RewordBack: {
            // Back to words the todo had before: a new edit all the same.
            const auto todo = randomTodoOf(c, rng);
            if (!todo)
                break;
            QStringList earlier;
            for (const Written &w : std::as_const(m_written))
                if (w.todo == todo->guid() && w.word != todo->textAsString())
                    earlier.append(w.word);
            if (earlier.isEmpty())
                break;
            const QString word = earlier[qsizetype(rng.bounded(quint32(earlier.size())))];
            const QSet<QString> knew = wordsOf(*todo);
            note(QStringLiteral("computer %1 rewords %2 back to %3").arg(i).arg(todo->textAsString(), word));
            setWords(*todo, word);
            wrote(i, *todo, word, knew, true);
            if (m_baselines.value(i).recordLost)
                m_written.last().unsure = true;
            m_editedUnworded.insert(todo->guid());
            break;
        }
        case Action::AwayForMonths:
            // Longer than deletions are remembered.
            node.online = false;
            m_wallMs += qint64(80 + rng.bounded(60)) * 24 * 3600 * 1000;
            note(QStringLiteral("computer %1 goes away for months").arg(i));
            break;
        case Action::Move: {
            // A todo with its sub-todos to the top of another list, or under another todo of any list.
            const auto todo = randomTodoOf(c, rng);
            if (!todo)
                break;
            const auto from = todo->list();
            if (!from)
                break;
            const auto subtree = todo->todoWithSubtodos();
            std::shared_ptr<TodoData> parent;
            std::shared_ptr<TodoListData> to;
            if (rng.bounded(2) == 0) {
                const auto lists = listsOf(c);
                to = lists[qsizetype(rng.bounded(quint32(lists.size())))];
            } else {
                parent = randomTodoOf(c, rng);
                if (subtree.contains(parent))
                    break;
                to = parent->list();
            }
            if (!to)
                break;
            for (const auto &t : subtree)
                m_editedUnworded.insert(t->guid());
            if (parent)
                m_holders.insert(parent->guid());
            note(QStringLiteral("computer %1 moves %2 %3 %4")
                     .arg(i)
                     .arg(todo->textAsString(), parent ? QStringLiteral("under") : QStringLiteral("to"),
                          parent ? parent->textAsString() : to->title()));
            if (to == from)
                from->changeParentOfTodos({todo}, parent, nullptr);
            else
                to->changeListForTodos({todo}, parent, nullptr);
            break;
        }
        case Action::Complete: {
            const auto todo = randomTodoOf(c, rng);
            if (!todo)
                break;
            m_editedUnworded.insert(todo->guid());
            todo->setIsCompleted(!todo->isCompleted());
            note(QStringLiteral("computer %1 completes %2").arg(i).arg(todo->textAsString()));
            break;
        }
        case Action::DeleteTodo: {
            const auto todo = randomTodoOf(c, rng);
            if (!todo)
                break;
            const auto list = todo->list();
            if (!list)
                break;
            note(QStringLiteral("computer %1 deletes %2").arg(i).arg(todo->textAsString()));
            deleting(i, c, *todo);
            list->deleteTodo(*todo);
            break;
        }
        case Action::DeleteList: {
            const auto lists = listsOf(c);
            if (lists.isEmpty())
                break;
            const auto list = lists[qsizetype(rng.bounded(quint32(lists.size())))];
            note(QStringLiteral("computer %1 deletes list %2").arg(i).arg(list->title()));
            for (const auto &todo : list->rootTodos())
                deleting(i, c, *todo);
            c.db->deleteTodoList(*list);
            break;
        }
        case Action::Pass:
            note(QStringLiteral("computer %1 passes").arg(i));
            pass(i);
            break;
        case Action::Upload:
            upload(i);
            break;
        case Action::Download:
            download(i, rng, false);
            note(QStringLiteral("computer %1 receives files").arg(i));
            break;
        case Action::GoOffline:
            node.online = false;
            note(QStringLiteral("computer %1 goes offline").arg(i));
            break;
        case Action::GoOnline:
            node.online = true;
            note(QStringLiteral("computer %1 comes online").arg(i));
            break;
        case Action::ConflictCopy: {
            // The client keeps an older version of a file as a conflict copy.
            const QStringList names = m_history.keys();
            if (names.isEmpty())
                break;
            const QString name = names[qsizetype(rng.bounded(quint32(names.size())))];
            const auto &versions = m_history[name];
            m_cloud.insert(conflictName(name, ++m_copies), versions[qsizetype(rng.bounded(quint32(versions.size())))]);
            note(QStringLiteral("conflict copy of %1").arg(name.mid(16, 1)));
            break;
        }
        case Action::Rollback: {
            // A file put back to an older version (restored, or another device's old copy won).
            const QStringList names = m_history.keys();
            if (names.isEmpty())
                break;
            const QString name = names[qsizetype(rng.bounded(quint32(names.size())))];
            const auto &versions = m_history[name];
            m_cloud.insert(name, versions[qsizetype(rng.bounded(quint32(versions.size())))]);
            note(QStringLiteral("rollback of %1").arg(name.mid(16, 1)));
            break;
        }
        case Action::Crash:
            pass(i, Computer::Kill(1 + rng.bounded(3)));
            break;
        case Action::ClockStep:
            node.skewMs += (rng.bounded(2) ? 1 : -1) * qint64(3600) * 1000;
            note(QStringLiteral("computer %1's clock steps by an hour").arg(i));
            break;
        case Action::Wait:
            m_wallMs += qint64(rng.bounded(3)) * 24 * 3600 * 1000;
            break;
        case Action::LoseRecord:
            // Killed after a pass before any record was written, or the record removed: the
            // state is rebuilt from this computer's file in the folder.
            passOf(i);
            c.record.clear();
            c.restart();
            m_baselines[i] = Baseline{{}, m_written.size(), false, true};
            note(QStringLiteral("computer %1 killed after writing its file, started again without its record").arg(i));
            break;
        case Action::Count:
            break;
        }
    }

    // Everything delivered, passes until nothing changes; then the invariants.
    std::optional<QString> settleAndCheck()
    {
        // Every computer online; edits no pass took yet are taken now, as the program does after
        // its next save.
        for (Node &node : m_nodes)
            node.online = true;
        QRandomGenerator rng(1);
        bool quiet = false;
        for (int round = 0; round < 12 && !quiet; ++round) {
            quiet = true;
            for (int i = 0; i < size(); ++i) {
                m_wallMs += 2000;
                Node &node = m_nodes[size_t(i)];
                const QMap<QString, QByteArray> before = node.folder;
                download(i, rng, true);
                const SyncMerge::Result result = passOf(i);
                if (qEnvironmentVariableIsSet("QUILORA_SYNC_DEBUG"))
                    fprintf(stderr, "settle %d: computer %d (local %d remote %d)\n%s\n", round, i, result.localChanges,
                            result.remoteChanges, qPrintable(dump(*node.computer)));
                const QMap<QString, QByteArray> cloud = m_cloud;
                upload(i);
                if (result.stateChanged || before != node.folder || cloud != m_cloud)
                    quiet = false;
            }
        }
        if (!quiet)
            return QStringLiteral("the computers did not settle in 12 rounds");

        const QString first = dump(computer(0));
        for (int i = 1; i < size(); ++i) {
            const QString other = dump(computer(i));
            if (other != first)
                return QStringLiteral("computers 0 and %1 differ:\n%2\n---\n%3").arg(i).arg(first, other);
        }
        for (int i = 0; i < size(); ++i)
            if (const auto problem = consistency(computer(i)))
                return QStringLiteral("computer %1: %2").arg(i).arg(*problem);

        // Words: in the todo's text or comments, or replaced by an edit that knew them, or gone
        // with a todo whose deletion knew them.
        const Computer &c = computer(0);
        QHash<QString, QList<const Written *>> byTodo;
        for (const Written &w : m_written)
            byTodo[w.todo].append(&w);
        for (auto it = byTodo.cbegin(); it != byTodo.cend(); ++it) {
            const auto todo = c.db->todoWithGuid(it.key());
            const QSet<QString> present = todo ? wordsOf(*todo) : QSet<QString>();
            for (const Written *w : *it) {
                if (w->cancelled || w->unsure)
                    continue;
                const bool replaced = std::any_of(it->cbegin(), it->cend(), [w](const Written *later) {
                    return !later->cancelled && later->order > w->order && later->knew.contains(w->word);
                });
                if (present.contains(w->word) || replaced)
                    continue;
                // Deleted by a computer that showed it: whatever brought the todo back after.
                if (m_deletionKnew.value(it.key()).contains(w->word))
                    continue;
                return QStringLiteral("%1 written on computer %2 is lost (todo %3)")
                    .arg(w->word)
                    .arg(w->computer)
                    .arg(todo ? QStringLiteral("shows \"%1\" with comments \"%2\"").arg(todo->textAsString(), todo->comments().text())
                              : QStringLiteral("gone"));
            }
        }

        // Deleted todos: back only for an edit the deletion did not know of (words it never
        // showed, a completion or a return to earlier words it cannot tell apart), or for a todo
        // added under it.
        for (auto it = m_deletionKnew.cbegin(); it != m_deletionKnew.cend(); ++it) {
            const auto todo = c.db->todoWithGuid(it.key());
            if (!todo || m_editedUnworded.contains(it.key()))
                continue;
            if (!(wordsOf(*todo) - *it).isEmpty())
                continue;
            if (m_holders.contains(it.key()) || m_notedUnknowing.contains(it.key()))
                continue;
            return QStringLiteral("%1, deleted, is back").arg(todo->textAsString());
        }
        return std::nullopt;
    }

    static std::optional<QString> consistency(const Computer &c)
    {
        QSet<QString> seen;
        for (const auto &list : c.db->lists()) {
            for (const auto &todo : list->allTodos()) {
                if (seen.contains(todo->guid()))
                    return QStringLiteral("todo %1 twice").arg(todo->textAsString());
                seen.insert(todo->guid());
                if (todo->list() != list)
                    return QStringLiteral("todo %1 in a list it does not name").arg(todo->textAsString());
                if (!todo->parentGuid().isEmpty()) {
                    const auto parent = c.db->todoWithGuid(todo->parentGuid());
                    if (!parent || parent->list() != list)
                        return QStringLiteral("todo %1 has no parent").arg(todo->textAsString());
                }
            }
        }
        return std::nullopt;
    }

    // The lists by GUID, each with its todos in order: what must be the same everywhere.
    static QString dump(const Computer &c)
    {
        QStringList lists;
        for (const auto &list : c.db->lists()) {
            QStringList lines{list->guid() + QLatin1Char(' ') + list->title()};
            for (const auto &todo : list->allTodos())
                lines.append(QStringLiteral("  %1 <%2> %3 [%4]%5")
                                 .arg(todo->guid().left(8), todo->parentGuid().left(8), todo->textAsString(),
                                      todo->comments().text(), todo->isCompleted() ? QStringLiteral(" done") : QString()));
            lists.append(lines.join(QLatin1Char('\n')));
        }
        lists.sort();
        return lists.join(QLatin1Char('\n'));
    }

    // What a computer's todos showed when its record was last written, and how many words had been
    // written by then.
    struct Baseline
    {
        QHash<QString, QSet<QString>> words;
        qsizetype written = 0;
        bool rejoining = false;
        // Started again without its record, or killed before the record of its last pass: words
        // it shows again that a file holds cannot be told from what it sent, until a pass records.
        bool recordLost = false;
    };

    std::vector<Node> m_nodes;
    QHash<int, Baseline> m_baselines;
    QMap<QString, QByteArray> m_cloud;
    QMap<QString, QList<QByteArray>> m_history;
    QList<Written> m_written;
    QHash<QString, QSet<QString>> m_deletionKnew;
    QSet<QString> m_editedUnworded; // todos edited in a way their words do not show, or that may come back
    QSet<QString> m_holders;        // todos a sub-todo was added under
    QSet<QString> m_notedUnknowing; // todos a pass noted rewordings at once in after a deletion elsewhere
    qint64 m_wallMs = QDateTime(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
    int m_words = 0;
    int m_lists = 0;
    int m_copies = 0;
    QStringList *m_log = nullptr;
};

// Steps of a seed: mostly edits, passes and deliveries, now and then trouble.
inline QList<Step> sequenceForSeed(quint64 seed)
{
    struct Weight
    {
        Action action;
        int weight;
    };
    static const Weight weights[] = {
        {Action::AddTodo, 8},    {Action::AddSubTodo, 5}, {Action::Reword, 10},      {Action::Complete, 3},
        {Action::DeleteTodo, 4}, {Action::DeleteList, 1}, {Action::AddList, 2},      {Action::Pass, 14},
        {Action::Upload, 10},    {Action::Download, 10},  {Action::GoOffline, 3},    {Action::GoOnline, 4},
        {Action::ConflictCopy, 1}, {Action::Rollback, 1}, {Action::Crash, 1},        {Action::ClockStep, 1},
        {Action::Wait, 1},       {Action::LoseRecord, 1}, {Action::RewordBack, 3},  {Action::AwayForMonths, 1},
        {Action::Move, 4},
    };
    int total = 0;
    for (const Weight &w : weights)
        total += w.weight;
    QRandomGenerator rng(quint32(seed) * 2654435761u + quint32(seed >> 32));
    const int count = 20 + int(rng.bounded(60));
    QList<Step> steps;
    for (int n = 0; n < count; ++n) {
        int pick = int(rng.bounded(quint32(total)));
        Action action = Action::Wait;
        for (const Weight &w : weights) {
            if (pick < w.weight) {
                action = w.action;
                break;
            }
            pick -= w.weight;
        }
        steps.append({action, rng.generate()});
    }
    return steps;
}

inline Outcome runSequence(quint64 seed, const QList<Step> &steps, bool verbose = false)
{
    World world(seed);
    return world.run(steps, verbose);
}

// The C++ form of a sequence, to keep it as a named case.
inline QString sequenceAsCode(const QList<Step> &steps)
{
    QStringList parts;
    for (const Step &step : steps)
        parts.append(QStringLiteral("{A::%1, %2u}").arg(QString::fromLatin1(actionName(step.action))).arg(step.seed));
    return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
}

} // namespace synccheck
