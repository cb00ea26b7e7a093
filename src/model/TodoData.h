#pragma once

#include "ColorToIntAdditions.h"
#include "TodoRepeatRule.h"
#include "platform/Plist.h"
#include "platform/RichText.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>
#include <optional>

class QuiloraData;
class TodoListData;
class TodoGUIObject;
namespace plist {
class Record;
class ReadRecord;
}

// One to-do item: its rich text and comments, completion, urgency, colour, dates, reminder,
// repetition, collapsed state and its place in the tree of its list.
//
// Ownership runs from the database down: a todo owns its sub-todos; its links to the database,
// its list, its parent and its repeating parent are weak, so a todo kept by an undo snapshot
// after its list is gone still reads safely (those links then read as none). Todos are made by
// the database (QuiloraData::createTodo) and always live in a std::shared_ptr.
class TodoData : public std::enable_shared_from_this<TodoData>
{
public:
    using List = QList<std::shared_ptr<TodoData>>;
    // Position of a todo in an array of todos (by identity), -1 when absent.
    static qsizetype indexIn(const List &todos, const TodoData *todo);

    TodoData(); // the values at creation; use QuiloraData::createTodo in the program
    ~TodoData();
    TodoData(const TodoData &) = delete;
    TodoData &operator=(const TodoData &) = delete;

    // A copy of every field, the GUID included. Sub-todos are copied deeply; the weak links of
    // the copy (and of its sub-todo copies) point where the originals' point, and the snapshot is
    // shared. The caller (list duplication) gives the copies new GUIDs and repairs the links.
    std::shared_ptr<TodoData> copy() const;

    QString description() const;

    // ---- Flags
    bool isCompleted() const { return m_isCompleted; }
    void setIsCompleted(bool v) { m_isCompleted = v; changed(); }
    bool isCollapsed() const { return m_isCollapsed; }
    void setIsCollapsed(bool v) { m_isCollapsed = v; changed(); }
    bool isReminderEnabled() const { return m_isReminderEnabled; }
    void setIsReminderEnabled(bool v) { m_isReminderEnabled = v; changed(); }
    bool hasDueDate() const { return m_hasDueDate; }
    void setHasDueDate(bool v) { m_hasDueDate = v; changed(); }
    bool isRepeating() const { return m_isRepeating; }
    void setIsRepeating(bool v) { m_isRepeating = v; changed(); }
    bool isFound() const { return m_isFound; }             // not stored
    void setIsFound(bool v) { m_isFound = v; }
    bool isChildFound() const { return m_isChildFound; }   // not stored
    void setIsChildFound(bool v) { m_isChildFound = v; }
    bool repeatForever() const { return m_repeatForever; }
    void setRepeatForever(bool v) { m_repeatForever = v; changed(); }
    bool repeatEndsByOccurences() const { return m_repeatEndsByOccurences; }
    void setRepeatEndsByOccurences(bool v) { m_repeatEndsByOccurences = v; changed(); }
    bool shouldForceInsert() const { return m_shouldForceInsert; } // not stored
    void setShouldForceInsert(bool v) { m_shouldForceInsert = v; }

    // ---- Numbers
    int priority() const { return m_priority; }
    void setPriority(int v) { m_priority = v; changed(); }
    int reminderDaysBeforeDue() const { return m_reminderDaysBeforeDue; }
    void setReminderDaysBeforeDue(int v) { m_reminderDaysBeforeDue = v; changed(); }
    int showBeforeDue() const { return m_showBeforeDue; }
    void setShowBeforeDue(int v) { m_showBeforeDue = v; changed(); }
    int repeatingCount() const { return m_repeatingCount; }
    void setRepeatingCount(int v) { m_repeatingCount = v; changed(); }
    int repeatingCreated() const { return m_repeatingCreated; }
    void setRepeatingCreated(int v) { m_repeatingCreated = v; changed(); }
    int originalOrder() const { return m_originalOrder; } // not stored
    void setOriginalOrder(int v) { m_originalOrder = v; }

    bool isUrgent() const { return m_priority >= 10; }
    void setIsUrgent(bool urgent) { m_priority = urgent ? 10 : 0; changed(); }

    // ---- Links
    std::shared_ptr<QuiloraData> database() const { return m_database.lock(); }
    void setDatabase(const std::weak_ptr<QuiloraData> &database) { m_database = database; }
    std::shared_ptr<TodoListData> list() const { return m_list.lock(); }
    void setList(const std::weak_ptr<TodoListData> &list) { m_list = list; changed(); }
    std::shared_ptr<TodoData> parent() const { return m_parent.lock(); }
    void setParent(const std::weak_ptr<TodoData> &parent);
    std::shared_ptr<TodoData> repeatingParent() const { return m_repeatingParent.lock(); }
    void setRepeatingParent(const std::weak_ptr<TodoData> &parent) { m_repeatingParent = parent; }
    std::shared_ptr<TodoData> rootParent() const; // top-most ancestor; none for a top-level todo

    // The sub-todos in display order. The mutable form is for the tree operations of the list
    // and the database, which keep the parent links in step.
    const List &subtodos() const { return m_subtodos; }
    List &mutableSubtodos() { return m_subtodos; }

    // The row that shows the todo (a QObject implementing TodoGUIObject), none when not shown.
    QObject *guiObject() const { return m_guiObject.data(); }
    void setGuiObject(QObject *view) { m_guiObject = view; }
    TodoGUIObject *gui() const;

    // ---- Text
    // A text read from a file is kept as its RTF until first asked for.
    const RichText &text() const { return m_text.text(); }
    void setText(const RichText &text) { m_text.setText(text); changed(); }
    const RichText &comments() const { return m_comments.text(); }
    void setComments(const RichText &comments) { m_comments.setText(comments); changed(); }
    QString textAsString() const { return m_text.text().text(); }
    void setTextAsString(const QString &plain) { m_text.setText(RichText(plain)); changed(); }

    // Own text colour; kColorNotSet means the list's colour applies.
    ColorInt fontColor() const { return m_fontColor; }
    void setFontColor(ColorInt color) { m_fontColor = color; changed(); }

    // ---- Dates (UTC; no date is the distant future)
    QDateTime reminderTime() const { return m_reminderTime; }
    void setReminderTime(const QDateTime &d) { m_reminderTime = d; changed(); }
    QDateTime completionDate() const { return m_completionDate; }
    void setCompletionDate(const QDateTime &d) { m_completionDate = d; changed(); }
    QDateTime creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &d) { m_creationDate = d; changed(); }
    QDateTime dueDate() const { return m_dueDate; }
    void setDueDate(const QDateTime &d) { m_dueDate = d; changed(); }
    QDateTime lastModified() const { return m_lastModified; }
    void setLastModified(const QDateTime &d) { m_lastModified = d; changed(); }

    // ---- Identity
    QString guid() const { return m_guid; }
    void setGuid(const QString &guid) { m_guid = guid; changed(); }
    QString parentGuid() const { return m_parentGuid; }
    void setParentGuid(const QString &guid) { m_parentGuid = guid; changed(); }

    // ---- Repetition
    const TodoRepeatRule &repeatRule() const { return m_repeatRule; }
    void setRepeatRule(const TodoRepeatRule &rule) { m_repeatRule = rule; changed(); }
    QDateTime repeatingStartDate() const { return m_repeatingStartDate; }
    void setRepeatingStartDate(const QDateTime &d) { m_repeatingStartDate = d; changed(); }
    QDateTime repeatingEndDate() const { return m_repeatingEndDate; }
    void setRepeatingEndDate(const QDateTime &d) { m_repeatingEndDate = d; changed(); }
    QDateTime repeatLastOccurenceCreated() const { return m_repeatLastOccurenceCreated; }
    void setRepeatLastOccurenceCreated(const QDateTime &d) { m_repeatLastOccurenceCreated = d; changed(); }
    QString repeatingParentGuid() const { return m_repeatingParentGuid; }
    void setRepeatingParentGuid(const QString &guid) { m_repeatingParentGuid = guid; changed(); }

    // The siblings before and after the todo when it became urgent, by GUID; the empty string
    // stands for "no neighbour" (first or last of its sibling array), which keeps the record a
    // valid property list.
    QStringList rememberedNeighbours() const { return m_rememberedNeighbours; }
    void setRememberedNeighbours(const QStringList &neighbours) { m_rememberedNeighbours = neighbours; changed(); }

    // ---- Tree queries
    int todoLevel() const;      // number of ancestors
    int maxSubtodoLevel() const; // deepest level (todoLevel numbering) in the todo's subtree
    List todoWithSubtodos();     // the todo, then its descendants in pre-order
    List allSubtodos() const;    // the descendants in pre-order
    // YES when the given todo is among the receiver's ancestors. A parent cycle through the
    // receiver is logged; the walk always ends.
    bool isAncestorOf(const TodoData *todo) const;
    // YES for none, or when the receiver is neither the given todo nor among its ancestors.
    bool canBeChildOf(const TodoData *todo) const;
    // YES when the todo exists, is not urgent and lies in the receiver's sibling array.
    bool canBeNeighbourOfTodo(const TodoData *todo) const;

    // ---- Record
    // The stored fields as plain values (texts and strings shared, not copied): taken on the main
    // thread, made into the record on any thread, so that a save can encode on another one.
    struct Stored
    {
        bool isCompleted = false;
        bool isCollapsed = false;
        bool isReminderEnabled = false;
        bool hasDueDate = false;
        bool isRepeating = false;
        bool repeatForever = true;
        bool repeatEndsByOccurences = false;
        int priority = 0;
        int reminderDaysBeforeDue = -1;
        int showBeforeDue = -1;
        int repeatingCount = 1;
        int repeatingCreated = 0;
        ColorInt fontColor = kColorNotSet;
        RichText text;
        RichText comments;
        QByteArray textRtf;     // the text's RTF as last written; null when it is to be made
        QByteArray commentsRtf; // the same for the comments
        QDateTime reminderTime;
        QDateTime completionDate;
        QDateTime creationDate;
        QDateTime dueDate;
        QDateTime lastModified;
        QString guid;
        QString listGuid;
        QString parentGuid;
        TodoRepeatRule repeatRule;
        QDateTime repeatingStartDate;
        QDateTime repeatingEndDate;
        QDateTime repeatLastOccurenceCreated;
        QString repeatingParentGuid;
        QStringList rememberedNeighbours;
        std::weak_ptr<const TodoData> todo;
    };
    // The RTF of a text, made while a record was made from stored fields.
    struct MadeRtf
    {
        std::weak_ptr<const TodoData> todo;
        RichText text;
        QByteArray rtf;
        bool comments = false;
    };
    static const QStringList &recordKeys(); // the 29 keys saveToDictionary writes
    // Reads every stored field from the record: a field it does not hold, or holds as a value of
    // another kind, reads as its default. The GUID and the list's GUID are not read.
    bool loadFromDictionary(const QVariantMap &record);
    // The same from a record read from a file (for a repeated key, its last value counts).
    bool loadFromRecord(const plist::ReadRecord &record);
    QVariantMap saveToDictionary() const;
    QVariantMap saveToDictionaryForSyncing() const { return {}; }
    Stored stored() const;
    // The same, kept while the todo does not change, so that a save's snapshot of an unchanged
    // todo costs nothing.
    std::shared_ptr<const Stored> sharedStored() const;
    // The record of stored fields: the same as saveToDictionary() gives for them. RTF the fields do
    // not hold is made, and noted in `made` when given.
    static QVariantMap recordOf(const Stored &stored, std::vector<MadeRtf> *made = nullptr);
    // The same record, filled into one of recordShape() for the writer, which needs no map.
    static const plist::RecordShape &recordShape();
    static void fillRecord(const Stored &stored, plist::Record &record, std::vector<MadeRtf> *made = nullptr);
    // Keeps RTF made from a text for the next record, when the todo still has that text.
    void keepMadeRtf(const MadeRtf &made) const;

    // ---- Snapshot
    // The record as it was at saveCurrentState(), made again from the fields kept then.
    std::optional<QVariantMap> lastState() const;
    bool hasLastState() const { return m_lastState != nullptr; }
    void saveCurrentState();
    bool changedSinceLastState() const;

    // ---- Behaviour
    QColor defaultTextColor() const;
    void setupFontColor();
    QDateTime nextRepeatingDate() const;
    QDateTime nextRepeatingDate(const QTimeZone &zone) const; // an invalid zone: local time
    void prepareToChangeUrgentTo(bool urgent);
    // Applies changed record keys (the sync path). NO when a key was not one it applies.
    bool implementChanges(const QVariantMap &changes);

private:
    std::shared_ptr<TodoData> copyWithoutSubtodos() const;
    enum class KeyGroup { None, Text, Comments, Color, Completed, Priority, Reminder, Due, Repeat, Parent, Collapsed, Neighbours, Other };
    // Reads one field (its index in recordKeys()) from its entry in the record, nullptr when
    // missing, with the reading default; a text without RTF reads the record's "rawText" entry.
    KeyGroup applyRecordField(int field, const QVariant *value, const QVariant *rawText);
    struct RecordFields;
    void applyRecordFields(const RecordFields &fields);

    bool m_isCompleted = false;
    bool m_isCollapsed = false;
    bool m_isReminderEnabled = false;
    bool m_hasDueDate = false;
    bool m_isRepeating = false;
    bool m_isFound = false;
    bool m_isChildFound = false;
    bool m_repeatForever = true;
    bool m_repeatEndsByOccurences = false;
    bool m_shouldForceInsert = false;
    int m_priority = 0;
    int m_reminderDaysBeforeDue = -1;
    int m_showBeforeDue = -1;
    int m_repeatingCount = 1;
    int m_repeatingCreated = 0;
    int m_originalOrder = -1;
    std::weak_ptr<QuiloraData> m_database;
    std::weak_ptr<TodoListData> m_list;
    List m_subtodos;
    // The stored fields at saveCurrentState(): they share their strings and texts with the todo,
    // so they cost far less than the record they make.
    std::shared_ptr<const Stored> m_lastState;
    mutable std::shared_ptr<const Stored> m_stored; // see sharedStored(); none once changed
    void changed() { m_stored.reset(); }

    // A text with the RTF last read or written for it, so that a record made again while the text
    // is unchanged reuses it. A text read from a file is read from its RTF only when first asked
    // for: a todo never shown costs neither the reading nor the memory of the text. Main thread
    // only: a save on another thread hands the RTF it made back (keepMadeRtf).
    class TextWithRtf
    {
    public:
        const RichText &text() const;
        void setText(const RichText &text);
        // The text is to be read from this RTF when first asked for.
        void setRtf(const QByteArray &rtf);
        bool isRead() const { return !m_unread; }
        // The RTF of the text when known (RTF read and the text not replaced since, or made for
        // it), else null.
        QByteArray writtenRtf() const;
        // The same, made now when not known, and kept.
        QByteArray rtf() const;
        // Keeps RTF made from the text on another thread, when the text is still that one.
        void keepMade(const RichText &source, const QByteArray &rtf) const;

    private:
        mutable RichText m_text;
        mutable QByteArray m_rtf;
        mutable bool m_unread = false;   // m_text is still to be read from m_rtf
        mutable bool m_rtfKnown = false; // m_rtf is the RTF of m_text
    };
    TextWithRtf m_text;
    TextWithRtf m_comments;
    ColorInt m_fontColor = kColorNotSet;
    QDateTime m_reminderTime;
    QDateTime m_completionDate;
    QDateTime m_creationDate;
    QDateTime m_dueDate;
    QDateTime m_lastModified;
    QString m_guid;
    QString m_parentGuid;
    std::weak_ptr<TodoData> m_parent;
    // The level as last found, valid while no todo changed its parent or went away since: rows
    // ask for their level many times, and walking up from every todo of a deep tree is quadratic.
    mutable int m_level = 0;
    mutable quint64 m_levelGeneration = 0;
    TodoRepeatRule m_repeatRule;
    QDateTime m_repeatingStartDate;
    QDateTime m_repeatingEndDate;
    QDateTime m_repeatLastOccurenceCreated;
    QString m_repeatingParentGuid;
    std::weak_ptr<TodoData> m_repeatingParent;
    QPointer<QObject> m_guiObject;
    QStringList m_rememberedNeighbours;
};
