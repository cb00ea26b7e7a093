#pragma once

#include "ColorInt.h"
#include "TodoData.h"
#include "TodoOrder.h"
#include "platform/Plist.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QuiloraData;
class TodoGUIObject;

// One list of todos, shown in a window of its own: title, GUID, colours, font, background image,
// window state (visible, floating, translucent, rolled up, frame, frame per screen), two display
// filters and the ordered top-level todos, each owning its sub-todos.
//
// Four dictionary forms: the database form (with the todo records), the undo-snapshot form (todo
// order by GUID), the form without todos and the sync form. Readers never fail.
// Lists are made by the database and always live in a std::shared_ptr.
class TodoListData : public std::enable_shared_from_this<TodoListData>
{
public:
    using TodoList = TodoData::List;

    TodoListData(); // the values at creation; use QuiloraData::createTodoList in the program
    TodoListData(const TodoListData &) = delete;
    TodoListData &operator=(const TodoListData &) = delete;

    // A copy for duplication: same database and window links, GUID and snapshot; the todos copied
    // deeply with their subtrees (still under their old GUIDs), the per-screen frames deeply.
    std::shared_ptr<TodoListData> copy() const;

    QString description() const;

    // ---- Flags
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool v) { m_isVisible = v; }
    bool isFloating() const { return m_isFloating; }
    void setIsFloating(bool v) { m_isFloating = v; }
    bool isTranslucent() const { return m_isTranslucent; }
    void setIsTranslucent(bool v) { m_isTranslucent = v; }
    bool isRolledUp() const { return m_isRolledUp; }
    void setIsRolledUp(bool v) { m_isRolledUp = v; }
    bool hideCompleted() const { return m_hideCompleted; }
    void setHideCompleted(bool v) { m_hideCompleted = v; }
    bool showRepeating() const { return m_showRepeating; }
    void setShowRepeating(bool v) { m_showRepeating = v; }
    bool isSearching() const { return m_isSearching; } // not stored
    void setIsSearching(bool v) { m_isSearching = v; }

    // ---- Links
    std::shared_ptr<QuiloraData> database() const { return m_database.lock(); }
    void setDatabase(const std::weak_ptr<QuiloraData> &database) { m_database = database; }
    // The list's window (a QObject implementing TodoGUIObject), none when it has none.
    QObject *guiObject() const { return m_guiObject.data(); }
    void setGuiObject(QObject *window) { m_guiObject = window; }
    TodoGUIObject *gui() const;

    // The top-level todos in display order. The mutable form is for the tree operations, which
    // keep the todos' list and parent links in step.
    const TodoList &rootTodos() const
    {
        readTodosIfNeeded();
        return m_rootTodos;
    }
    TodoList &mutableRootTodos()
    {
        readTodosIfNeeded();
        return m_rootTodos;
    }

    // ---- Appearance; kColorNotSet means the default colour
    ColorInt backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(ColorInt c) { m_backgroundColor = c; }
    ColorInt fontColor() const { return m_fontColor; }
    void setFontColor(ColorInt c) { m_fontColor = c; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QDateTime creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &date) { m_creationDate = date; }
    QString lastUsedScreen() const { return m_lastUsedScreen; }
    void setLastUsedScreen(const QString &screen) { m_lastUsedScreen = screen; }
    std::optional<QString> backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const std::optional<QString> &path) { m_backgroundImage = path; }
    std::optional<QFont> customFont() const { return m_customFont; }
    // Stores the font and applies it to every todo (updateAllTodosFontTo).
    void setCustomFont(const std::optional<QFont> &font);
    // Stores the font alone: undo gives the todos their own texts back and the list its font.
    void restoreCustomFont(const std::optional<QFont> &font) { m_customFont = font; }
    QFont currentFont() const; // the custom font, else the preferences' default font
    // Every todo with a row has the row change its font; every other todo's text is re-fonted.
    // No font changes no stored text.
    void updateAllTodosFontTo(const std::optional<QFont> &font);

    // ---- Window state
    // Per screen identifier, a dictionary with the rectangles "screen" and "window".
    const QVariantMap &knownScreenFrames() const { return m_knownScreenFrames; }
    QVariantMap &mutableKnownScreenFrames() { return m_knownScreenFrames; }
    void setKnownScreenFrames(const QVariantMap &frames) { m_knownScreenFrames = frames; }
    QSizeF unrolledSize() const { return m_unrolledSize; }
    void setUnrolledSize(const QSizeF &size) { m_unrolledSize = size; }
    // The largest coordinate or size a stored frame is read with.
    static constexpr double kFrameLimit = 100000;
    QRectF lastUsedFrame() const { return m_lastUsedFrame; } // global, y-up
    void setLastUsedFrame(const QRectF &frame) { m_lastUsedFrame = frame; }
    // The frame every form stores: the last frame, with the unrolled size while rolled up.
    QRectF storedFrame() const;

    QString guid() const { return m_guid.toString(); }
    void setGuid(const QString &guid) { m_guid = Guid(guid); }
    const Guid &compactGuid() const { return m_guid; }

    // ---- Packed todos
    // The todos of a hidden list nobody has asked for since the start, kept by the database as
    // their records until someone does (QuiloraData::packList), with what the reminder schedule
    // and the badge read of them. Never changes once made.
    struct Packed
    {
        QByteArray records;      // the list's database form, written and compressed
        std::vector<Guid> guids; // the todos', ordered by their hash
        TodoList scheduled;      // of the todos that repeat or have a reminder, copies without texts
        int openTodos = 0;       // open and not repeating
        int openUrgentTodos = 0;
        bool holds(const Guid &guid) const;
    };
    const Packed *packed() const { return m_packed.get(); }

    // ---- Dictionary forms
    QVariantMap saveToDictionary() const;            // database form, with the todo records
    // The database form for writing part by part: each todo's record is made only when the
    // writer reaches it and released once written.
    plist::DeferredDictionary saveToDeferredDictionary() const;
    // What the database form holds as plain values: the settings and each todo's stored fields
    // in pre-order, taken on the main thread for writing on another (see DatabaseSnapshot).
    struct Stored
    {
        QVariantMap settings;
        QString title;
        struct Todo
        {
            TodoData::StoredPtr fields; // the todo's own block, shared while it does not change
            std::weak_ptr<const TodoData> todo; // to hand back RTF made while writing
        };
        std::vector<Todo> todos;
        std::shared_ptr<const Packed> packed; // instead of the todos, for a packed list
    };
    std::shared_ptr<const Stored> stored() const;
    // The database form of stored content, each todo's record made only when the writer reaches
    // it. Once the flag is set, records can no longer be made (the writing fails); RTF made for
    // texts is noted in `made`.
    static plist::DeferredDictionary dictionaryOf(const std::shared_ptr<const Stored> &list,
                                                  const std::atomic_bool *cancelled = nullptr,
                                                  std::vector<TodoData::MadeRtf> *made = nullptr);
    QVariantMap saveToDictionaryForPatch() const;    // undo snapshot: todo order in "tasks"
    QVariantMap saveTodictionaryWithoutTodos() const; // list settings only
    QVariantMap saveToDictionaryForSyncing() const;  // sync form
    // Reads the database form: settings, then the todos ("task_%d" entries that are present,
    // in number order), created through the database and linked into a tree.
    bool loadFromDictionary(const QVariantMap &dictionary);
    // The same from a file, each todo's record read only when its turn comes (the records are the
    // dictionaries under keys that start with todoKeyPrefix()).
    bool loadFromRecords(const plist::DictionaryWithRecords &dictionary);
    static const QString &todoKeyPrefix();
    // The two halves of loadFromRecords, for a database read in steps (QuiloraData): the settings,
    // with the todos left to read, and later the todos. While its todos are still to be read, the
    // list has the database read them the first time anyone asks for them (its tree, its records).
    void loadSettingsFromRecords(const plist::DictionaryWithRecords &dictionary);
    void loadTodosFromRecords(const plist::DictionaryWithRecords &dictionary);
    bool todosToRead() const { return m_todosToRead; }
    // Reads the undo-snapshot form: settings only; the list is left without todos for undo replay.
    bool loadFromPatchDictionary(const QVariantMap &dictionary);

    // ---- Snapshot (the undo-snapshot form: window settings and todo order, not todo fields)
    const std::optional<QVariantMap> &lastState() const { return m_lastState; }
    // The pieces of the list's order that undo records kept last, for the next to share.
    TodoOrder::Pieces &undoOrderPieces() const { return m_undoOrderPieces; }
    void saveCurrentState();
    bool changedSinceLastState() const;

    // Applies changed keys of the sync form. NO when a key was not one it applies.
    bool implementChanges(const QVariantMap &changes);

    // ---- Tree queries
    // Every operation below acts only on todos whose list is this list; others are left alone.
    // The todo's sibling array: its parent's sub-todos, or its list's top-level todos; none for a
    // todo with neither.
    static const TodoList *owningArrayOfTodo(const TodoData &todo);
    static TodoList *owningArrayOfTodo(TodoData &todo);
    // GUIDs of the siblings before and after the todo; "" (no neighbour) where there is none.
    static QStringList neighboursOfTodo(const TodoData &todo);
    TodoList allTodos() const; // every todo in pre-order
    QStringList allTodosGUIDs() const;
    // The todos the window shows, in display order: each top-level todo the visibility rule
    // (QuiloraData::isTodoVisible) admits, followed by its admitted descendants; a todo that is
    // not admitted hides its whole subtree.
    TodoList visibleTodos() const;
    void appendVisibleChildTodos(const TodoData &todo, TodoList &array) const;
    bool hasCompletedTodos() const;

    // ---- Sets of todos (selections)
    // The todos none of whose ancestors is in the array, in array order, each once.
    static TodoList rootTodosFromArray(const TodoList &todos);
    // Each todo of rootTodosFromArray followed by all its descendants: no todo twice.
    static TodoList todosWithSubtodos(const TodoList &todos);
    // The array with the whole chain of ancestors (top-most first) put before each todo whose
    // parent is not in it; may hold a todo twice (used for snapshots only).
    static TodoList todosWithAllParents(const TodoList &todos);
    // For each todo whose parent is not in the array: that parent and its ancestors, bottom-up.
    static TodoList allParentsOfTodos(const TodoList &todos);
    // Whether the urgent command marks (true) or unmarks: false for none, true when any todo of
    // the array is not urgent.
    static bool shouldMarkTodosUrgent(const TodoList &todos);

    // ---- Edits
    // Makes a todo with a new GUID under the parent (none: top level) and places it: first with
    // no anchor, right after the anchor's ancestor among the parent's children (the anchor itself
    // when it is one), at the end when the anchor lies outside the parent.
    std::shared_ptr<TodoData> addNewSubtodo(const std::shared_ptr<TodoData> &parent,
                                            const std::shared_ptr<TodoData> &anchor);
    // Removes a todo of this list with its subtree from the tree and the registry. The todo keeps
    // its parent link and parent GUID; its list link is cleared. A todo already deleted (a set
    // holding a parent and its descendant) is left alone.
    void deleteTodo(TodoData &todo);
    // Swap with the previous / next sibling; the first / last stays where it is.
    void moveTodoUp(TodoData &todo);
    void moveTodoDown(TodoData &todo);
    // To the start / end of its sibling array.
    void moveTodoToTop(TodoData &todo);
    void moveTodoToBottom(TodoData &todo);
    // Builds the tree from a flat array in the order given: links parents through the registry,
    // drops parent GUIDs that name no todo of the array and breaks parent cycles (each repair
    // logged), then links repeating parents.
    void setupChildTodos(const TodoList &todos);
    // Rebuilds the tree from GUIDs in pre-order (undo replay). Unknown GUIDs and todos of other
    // lists are skipped (logged). A todo of the tree the array does not name stays in the list
    // (at the end) while it is still registered, and is detached when it is not.
    void changeTodoOrderTo(const QStringList &guids);
    // Re-parents todos of this list under the parent (none: top level) and puts them together,
    // in their order, right after the anchor when it shares their parent, else first. A todo
    // that would become a child of its own descendant keeps its old parent (logged).
    void changeParentOfTodos(const TodoList &todos, const std::shared_ptr<TodoData> &parent,
                             const std::shared_ptr<TodoData> &anchor);
    // Moves todos with their subtrees from another list into this one, then places them as
    // changeParentOfTodos does. They keep their GUIDs and registry entries.
    void changeListForTodos(const TodoList &todos, const std::shared_ptr<TodoData> &parent,
                            const std::shared_ptr<TodoData> &anchor);
    // Copies todos into this list under new GUIDs (every stored field copied); a copy whose
    // original's parent is among the todos goes under that parent's copy, the others are placed
    // as changeParentOfTodos does. Returns the copies in the order given.
    TodoList copyTodos(const TodoList &todos, const std::shared_ptr<TodoData> &parent,
                       const std::shared_ptr<TodoData> &anchor);
    // Completion of a todo and, recursively, its sub-todos (the date set to now / cleared).
    void completeTodoWithSubtodos(TodoData &todo);
    void uncompleteTodoWithSubtodos(TodoData &todo);

    // ---- Search
    // Marks the todos whose plain text contains the query (case-insensitive; an empty query
    // finds nothing) and their ancestors as child-found, then has the window show the result.
    void searchTodosForQueryString(const QString &query);
    void endSearching();

private:
    friend class QuiloraData; // clears the flag of todos to read when it reads them, packs them
    void readTodosIfNeeded() const
    {
        if (m_todosToRead)
            readTodos();
    }
    void readTodos() const;
    // A packed list's records: the database form of stored todos under one key of a property list,
    // compressed; empty when it cannot be written. Read back into the list's tree by
    // loadPackedTodos, which is false when they cannot be read.
    static QByteArray packedRecords(const std::shared_ptr<const Stored> &list);
    bool loadPackedTodos(const Packed &packed);
    // setupChildTodos, with the todos of a load that were given new GUIDs because their own was
    // taken: a parent GUID whose registered holder is not in this list resolves to them.
    void buildTree(const TodoList &todos, const QHash<QString, std::shared_ptr<TodoData>> &renamed);
    void writeSettings(QVariantMap &d, bool withScreens) const;
    void readSettings(const QVariantMap &d);
    void deleteAllTodos();

    bool m_isVisible = true;
    bool m_isFloating = false;
    bool m_isTranslucent = false;
    bool m_isRolledUp = false;
    bool m_hideCompleted = false;
    bool m_showRepeating = false;
    bool m_isSearching = false;
    bool m_todosToRead = false;
    std::shared_ptr<const Packed> m_packed; // while packed (m_todosToRead then set too)
    std::weak_ptr<QuiloraData> m_database;
    TodoList m_rootTodos;
    ColorInt m_backgroundColor = kColorNotSet;
    ColorInt m_fontColor = kColorNotSet;
    QString m_title;
    QDateTime m_creationDate;
    QString m_lastUsedScreen;
    std::optional<QString> m_backgroundImage;
    QVariantMap m_knownScreenFrames;
    std::optional<QVariantMap> m_lastState;
    mutable TodoOrder::Pieces m_undoOrderPieces;
    std::optional<QFont> m_customFont;
    Guid m_guid;
    QPointer<QObject> m_guiObject;
    QSizeF m_unrolledSize{0, 0};
    QRectF m_lastUsedFrame{0, 0, 0, 0};
};
