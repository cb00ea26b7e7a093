#pragma once

#include "TodoData.h"
#include "platform/Plist.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TodoListData;

// The in-memory database: the lists in order, the registries of lists and todos by GUID and the
// default list. It creates every list and todo. Always held in a std::shared_ptr (lists and
// todos link back to it weakly).
class QuiloraData : public std::enable_shared_from_this<QuiloraData>
{
public:
    using TodoList = TodoData::List;

    QuiloraData() = default;
    QuiloraData(const QuiloraData &) = delete;
    QuiloraData &operator=(const QuiloraData &) = delete;

    // ---- Todos
    // Makes a todo with the given GUID, linked to this database and registered; registering a
    // second todo under a GUID replaces the first in the registry. List and parent are not set.
    std::shared_ptr<TodoData> createTodo(const QString &guid);
    std::shared_ptr<TodoData> createNewTodo(); // with a new GUID
    // The same as createTodo with the stored fields of a record read (TodoData::fromRecord), unless
    // a todo is registered under the GUID already: then none.
    std::shared_ptr<TodoData> createTodoUnlessRegistered(const Guid &guid, const plist::ReadRecord &record);
    std::shared_ptr<TodoData> todoWithGuid(const QString &guid) const;
    std::shared_ptr<TodoData> todoWithGuid(const Guid &guid) const;
    // Forgets the todo's registry entry (only when that entry is this todo); the tree is untouched.
    void deleteTodo(const TodoData &todo);
    // The registries themselves, for checks that they agree with the trees.
    const QHash<Guid, std::shared_ptr<TodoData>> &todosHash() const { return m_todosHash; }
    const QHash<QString, std::shared_ptr<TodoListData>> &listsHash() const { return m_listsHash; }

    // ---- Lists
    std::shared_ptr<TodoListData> createTodoList(const QString &guid); // made, linked, added
    std::shared_ptr<TodoListData> createNewTodoList();
    // Registers the list, appends it to the lists and makes it the default when there is none.
    void addToDatabase(const std::shared_ptr<TodoListData> &list);
    std::shared_ptr<TodoListData> todoListWithGuid(const QString &guid) const;
    // Unregisters the list and all its todos and removes it from the lists; the first remaining
    // list becomes the default when the default is gone. The list's own tree is not changed.
    void deleteTodoList(TodoListData &list);

    // Todos of every list that name one of these GUIDs as their repeating parent link to the todo
    // registered under it (one made again under its GUID, by undo, in another list say).
    void linkRepeatingParentsNamed(const QSet<Guid> &guids);
    // Puts a list of the database at the index among the lists (clamped to them).
    void moveList(const TodoListData &list, qsizetype index);

    // Deletes every list, as deleteTodoList does each: todos in no list stay registered.
    void deleteAllQuilora();

    const QList<std::shared_ptr<TodoListData>> &lists() const { return m_lists; }
    std::shared_ptr<TodoListData> defaultList() const { return m_defaultList.lock(); }
    void setDefaultList(const std::shared_ptr<TodoListData> &list) { m_defaultList = list; }

    // All todos of all lists: list by list in database order, each in pre-order.
    TodoList todos() const;

    // The registered object of a GUID: the list when there is one, else the todo, else neither.
    struct Object {
        std::shared_ptr<TodoListData> list;
        std::shared_ptr<TodoData> todo;
    };
    Object objectWithGUID(const QString &guid) const;

    // ---- Duplication and repetition
    // The model's part of duplicating a list: a copy of the list and all its todos under new
    // GUIDs, titled by newTitleForDuplicatedListTitle, its frame moved 22 points right and down
    // (y-up), added to the database, its todos reopened. The interface controller first has the
    // list's window record its frame, and afterwards creates, shows and reloads the copy's window,
    // updates the badge and events, marks the copy changed and registers the undo record.
    std::shared_ptr<TodoListData> duplicateList(TodoListData &list);
    // Gives every todo of a copied list a new GUID, with every parent, repeating-parent and
    // remembered-neighbour GUID within the list remapped, and relinks and reopens them.
    void setupTodosForDuplicatedList(TodoListData &copy);
    // "X" -> "X (copy)", "X (copy)" -> "X (copy 2)", "X (copy n)" -> "X (copy n+1)".
    static QString newTitleForDuplicatedListTitle(const QString &title);
    // The occurrence of a repeating todo due at the date, placed first among its siblings; the
    // one already there when it was made before (here, or on another computer and received),
    // and then *made is false; none when the repeating todo belongs to no list. Both todos keep
    // the zone the occurrence's day is read in (an invalid zone: the repeating todo's own).
    std::shared_ptr<TodoData> createRepeatingCopy(TodoData &repeating, const QDateTime &date,
                                                  const QTimeZone &zone = QTimeZone(), bool *made = nullptr);
    // The GUID of a repeating todo's occurrence on a day (in the repeating todo's zone): the same
    // on every computer and wherever the computer is, so that occurrences made on two computers
    // at once, or before and after a journey, are one todo.
    static QString occurrenceGuid(const QString &repeatingGuid, QDate day);
    // The GUID earlier versions gave the occurrence due at an instant, still looked for.
    static QString occurrenceGuidOfInstant(const QString &repeatingGuid, const QDateTime &date);

    // ---- Sorting (the ordering preferences), nesting depth and visibility
    void autoSortTodosInList(TodoListData &list);
    void autoSortTodosWithSubtodos(TodoList &siblings);
    void autoSortTodos(TodoList &siblings);
    // criterion 1: open before completed, urgent first, then text; 2: text only; other: none.
    static void sortTodosManually(TodoList &siblings, int criterion);
    static void sortTodosManuallyWithSubtodos(TodoList &siblings, int criterion);
    void sortTodosAutomaticallyInList(TodoListData &list); // criterion 1, then the automatic order
    void sortTodosByTitleInList(TodoListData &list);       // criterion 2, then the automatic order
    // Flattens every subtree below the preference maximumTodoLevel (top level is 0) under its
    // ancestor at the deepest allowed level, in pre-order. Returns the todos whose parent changed,
    // in the order met.
    TodoList limitParentsInListIfNeeded(TodoListData &list);
    static TodoList limitParentsInList(TodoListData &list, int maximumLevel);
    // The visibility rule: the list's filters (completed hidden, repeating shown), the search,
    // collapsed parents.
    static bool isTodoVisible(const TodoData &todo);
    // The same rule for a todo whose parent is visible (or which has none): no walk upwards.
    static bool isTodoVisibleUnderVisibleParent(const TodoData &todo);

    // ---- The whole-database dictionary (the content of the database file)
    // "Quilora_version", "window_count", "defaultWindow", the "window_%d" entries and
    // "preferences" (when a preferences object exists).
    QVariantMap saveToDictionary() const;
    // The same for writing part by part (plist::writeBinary): each list's record is made only
    // when the writer reaches it and released once written, so the whole dictionary is never
    // held. A list whose record cannot be made fails the writing instead of being left out.
    plist::DeferredDictionary saveToDeferredDictionary() const;
    // The entries of that dictionary other than the lists, and the key of the list at an index.
    QVariantMap saveEntriesWithoutLists() const;
    static QString listEntryKey(qsizetype index);
    // The "window_%d" entries alone, numbered in list order. A list whose form cannot be made is
    // logged and left out; the following lists keep their own numbers.
    QVariantMap allListsDictionary() const;
    // Replaces the whole database: every list is deleted, the preferences read the "preferences"
    // entry, and the "window_%d" entries that are present are read in number order. A record
    // that reuses a GUID already loaded gets a new one (logged), so nothing in the file is lost.
    // References by that GUID (default list, parents, repeating parents) resolve to its first
    // holder, except that a parent reference resolves to the first todo of the same list that
    // carried the GUID when the first holder lies in another list. Always returns true.
    bool loadFromDictionary(const QVariantMap &dictionary);
    // The same from a file read part by part: each list's record is read when its turn comes and
    // released once loaded. False when a part cannot be read (the reader says why); what was
    // loaded until then stays, for the caller to clear.
    bool loadFromDeferredReader(plist::DeferredReader &reader);

    // ---- Reading a file in steps (the start: the notes on screen first)
    // Which lists have their todos read at once: asked for each list once every list is there with
    // its settings and the default list is known.
    using ReadAtOnce = std::function<bool(const QuiloraData &, const TodoListData &)>;
    // What is told once the last list left to read has been read: the reader, whose damage
    // counts for the whole file. It may come in the middle of any call that needed those todos.
    using AllRead = std::function<void(const plist::DeferredReader &)>;
    // As loadFromDeferredReader, except that the todos of the lists `readAtOnce` does not choose are
    // left in the file: every list is there with its settings, and a list's todos are read,
    // depth-limited and sorted as the start does, the first time anyone asks for them (its tree,
    // its records, or any todo by GUID: the registry never misses one). When lists are left, the
    // database takes the reader (the open file) and tells `allRead` once the last was read;
    // otherwise the reader stays with the caller and nobody is told.
    bool loadInSteps(std::unique_ptr<plist::DeferredReader> &reader, const ReadAtOnce &readAtOnce,
                     const AllRead &allRead);
    bool hasListsToRead() const { return !m_listsToRead.empty(); }
    // Reads the todos of the list when they are still to be read.
    void readTodosOf(const TodoListData &list) const;
    // Reads the next list still to be read, in database order; false when none was left.
    bool readNextList() const;
    void readAllLists() const;

    // The list whose todos readNextList() reads, none when none is left.
    std::shared_ptr<TodoListData> nextListToRead() const;

    // ---- Packed lists
    // Keeps the todos of a hidden list nobody needs now as their records, compressed, with what the
    // reminder schedule and the badge read of them (TodoListData::packed()): a fraction of their
    // memory. They are read back as a list still in the file is, the first time anyone asks for
    // them (its tree, its records, any of them by GUID), and the database file is written from
    // the records as they are. False, with nothing changed, for a list that has a window, is still
    // to be read, holds undo states, or holds the repeating todo of a todo in another list.
    bool packList(TodoListData &list);
    // The todos the reminder schedule goes through for a list: all of them, or a packed list's
    // copies of those that repeat or have a reminder.
    static TodoList scheduledTodos(const TodoListData &list);

private:
    void load(plist::DeferredReader &reader, const ReadAtOnce *readAtOnce = nullptr);
    void unpackList(TodoListData &list) const;
    // Reads back the packed list holding a todo of the GUID; the todo, none when no list holds it.
    std::shared_ptr<TodoData> todoOfPackedList(const Guid &guid) const;
    void readListAt(size_t index);

    struct ListToRead
    {
        std::weak_ptr<TodoListData> list;
        plist::DictionaryWithRecords entry;
    };
    // Reading the file is no change of the database's content, so the readers above are const.
    mutable std::vector<ListToRead> m_listsToRead;
    mutable std::unique_ptr<plist::DeferredReader> m_reader; // the open file, while lists are left
    mutable AllRead m_allRead;
    mutable bool m_readingList = false; // no reading of others in the middle of one

    QHash<Guid, std::shared_ptr<TodoData>> m_todosHash;
    QHash<QString, std::shared_ptr<TodoListData>> m_listsHash;
    QList<std::shared_ptr<TodoListData>> m_lists;
    std::weak_ptr<TodoListData> m_defaultList;
};
