#pragma once

#include "ColorInt.h"
#include "TodoRepeatRule.h"
#include "platform/Guid.h"
#include "platform/Plist.h"
#include "platform/RichText.h"
#include "platform/RtfHeaders.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedData>
#include <QStringList>
#include <QTimeZone>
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
class RecordShape;
class RecordValue;
}

// One to-do item: its rich text and comments, completion, urgency, colour, dates, reminder,
// repetition, collapsed state and its place in the tree of its list.
//
// Ownership runs from the database down: a todo owns its sub-todos; its links to its list (and
// through it the database), its parent and its repeating parent are weak, so a todo kept by an
// undo snapshot after its list is gone still reads safely (those links then read as none). Todos
// are made by the database (QuiloraData::createTodo) and always live in a std::shared_ptr.
class TodoData : public std::enable_shared_from_this<TodoData>
{
public:
    using List = QList<std::shared_ptr<TodoData>>;
    // Position of a todo in an array of todos (by identity), -1 when absent.
    static qsizetype indexIn(const List &todos, const TodoData *todo);

    TodoData(); // the values at creation; use QuiloraData::createTodo in the program
    // A todo with the GUID and the stored fields of a record read: as one made, given the GUID and
    // loaded from the record (loadFromRecord), without the values at creation the record replaces.
    static std::shared_ptr<TodoData> fromRecord(const Guid &guid, const plist::ReadRecord &record);
    class FromRecord
    {
        friend class TodoData;
        explicit FromRecord() = default;
    };
    explicit TodoData(FromRecord); // for fromRecord() only
    ~TodoData();
    TodoData(const TodoData &) = delete;
    TodoData &operator=(const TodoData &) = delete;

    // A copy of every field, the GUID included. Sub-todos are copied deeply; the weak links of
    // the copy (and of its sub-todo copies) point where the originals' point, and the snapshot is
    // shared. The caller (list duplication) gives the copies new GUIDs and repairs the links.
    std::shared_ptr<TodoData> copy() const;
    // A copy of every stored field but the texts, in no list and no tree: what a packed list keeps
    // of the todos the reminder schedule reads (see TodoListData::Packed).
    std::shared_ptr<TodoData> copyForSchedule() const;

    QString description() const;

    // ---- Flags
    bool isCompleted() const { return m_d->isCompleted; }
    void setIsCompleted(bool v) { edit().isCompleted = v; }
    bool isCollapsed() const { return m_d->isCollapsed; }
    void setIsCollapsed(bool v) { edit().isCollapsed = v; }
    bool isReminderEnabled() const { return m_d->isReminderEnabled; }
    void setIsReminderEnabled(bool v) { edit().isReminderEnabled = v; }
    bool hasDueDate() const { return m_d->hasDueDate; }
    void setHasDueDate(bool v) { edit().hasDueDate = v; }
    bool isRepeating() const { return m_d->isRepeating; }
    void setIsRepeating(bool v) { edit().isRepeating = v; }
    bool isFound() const { return m_isFound; }             // not stored
    void setIsFound(bool v) { m_isFound = v; }
    bool isChildFound() const { return m_isChildFound; }   // not stored
    void setIsChildFound(bool v) { m_isChildFound = v; }
    bool repeatForever() const { return rare().repeatForever; }
    void setRepeatForever(bool v);
    bool repeatEndsByOccurences() const { return rare().repeatEndsByOccurences; }
    void setRepeatEndsByOccurences(bool v);
    bool shouldForceInsert() const { return m_shouldForceInsert; } // not stored
    void setShouldForceInsert(bool v) { m_shouldForceInsert = v; }

    // ---- Numbers
    int priority() const { return m_d->priority; }
    void setPriority(int v) { edit().priority = v; }
    int reminderDaysBeforeDue() const { return m_d->reminderDaysBeforeDue; }
    void setReminderDaysBeforeDue(int v) { edit().reminderDaysBeforeDue = v; }
    int showBeforeDue() const { return rare().showBeforeDue; }
    void setShowBeforeDue(int v);
    int repeatingCount() const { return rare().repeatingCount; }
    void setRepeatingCount(int v);
    int repeatingCreated() const { return rare().repeatingCreated; }
    void setRepeatingCreated(int v);
    int originalOrder() const { return m_originalOrder; } // not stored
    void setOriginalOrder(int v) { m_originalOrder = v; }

    bool isUrgent() const { return m_d->priority >= 10; }
    void setIsUrgent(bool urgent) { edit().priority = urgent ? 10 : 0; }

    // ---- Links
    // Its list's: a todo outside a list belongs to no database.
    std::shared_ptr<QuiloraData> database() const;
    std::shared_ptr<TodoListData> list() const { return m_list.lock(); }
    void setList(const std::weak_ptr<TodoListData> &list) { m_list = list; }
    std::shared_ptr<TodoData> parent() const { return m_parent.lock(); }
    void setParent(const std::weak_ptr<TodoData> &parent);
    std::shared_ptr<TodoData> repeatingParent() const { return m_extras ? m_extras->repeatingParent.lock() : nullptr; }
    void setRepeatingParent(const std::weak_ptr<TodoData> &parent);
    std::shared_ptr<TodoData> rootParent() const; // top-most ancestor; none for a top-level todo

    // The sub-todos in display order. The mutable form is for the tree operations of the list
    // and the database, which keep the parent links in step.
    const List &subtodos() const { return m_subtodos; }
    List &mutableSubtodos() { return m_subtodos; }

    // The row that shows the todo (a QObject implementing TodoGUIObject), none when not shown.
    QObject *guiObject() const { return m_extras ? m_extras->guiObject.data() : nullptr; }
    void setGuiObject(QObject *view);
    TodoGUIObject *gui() const;

    // ---- Text
    // A text read from a file is kept as its RTF until first asked for.
    const RichText &text() const { return shownText(false); }
    void setText(const RichText &text) { setStoredText(false, text); }
    const RichText &comments() const { return shownText(true); }
    void setComments(const RichText &comments) { setStoredText(true, comments); }
    QString textAsString() const { return text().text(); }
    void setTextAsString(const QString &plain) { setStoredText(false, RichText(plain)); }
    // The text as its list shows it: runs that name no font (a text saved by an earlier version)
    // in the list's current font. The stored text stays as it is.
    RichText textInListFont() const;

    // Own text colour; kColorNotSet means the list's colour applies.
    ColorInt fontColor() const { return rare().fontColor; }
    void setFontColor(ColorInt color);

    // ---- Dates (UTC; no date is the distant future)
    QDateTime reminderTime() const { return m_d->reminderTime; }
    void setReminderTime(const QDateTime &d) { edit().reminderTime = d; }
    QDateTime completionDate() const { return m_d->completionDate; }
    void setCompletionDate(const QDateTime &d) { edit().completionDate = d; }
    QDateTime creationDate() const { return m_d->creationDate; }
    void setCreationDate(const QDateTime &d) { edit().creationDate = d; }
    QDateTime dueDate() const { return m_d->dueDate; }
    void setDueDate(const QDateTime &d) { edit().dueDate = d; }
    QDateTime lastModified() const { return m_d->lastModified; }
    void setLastModified(const QDateTime &d) { edit().lastModified = d; }

    // ---- Identity
    // The texts are made when asked for; the compact forms are what the model keeps.
    QString guid() const { return m_d->guid.toString(); }
    void setGuid(const QString &guid) { edit().guid = Guid(guid); }
    const Guid &compactGuid() const { return m_d->guid; }
    void setGuid(const Guid &guid) { edit().guid = guid; }
    QString parentGuid() const { return m_d->parentGuid.toString(); }
    void setParentGuid(const QString &guid) { edit().parentGuid = Guid(guid); }
    const Guid &compactParentGuid() const { return m_d->parentGuid; }
    void setParentGuid(const Guid &guid) { edit().parentGuid = guid; }

    // ---- Repetition
    const TodoRepeatRule &repeatRule() const { return rare().repeatRule; }
    void setRepeatRule(const TodoRepeatRule &rule);
    QDateTime repeatingStartDate() const { return rare().repeatingStartDate; }
    void setRepeatingStartDate(const QDateTime &d);
    QDateTime repeatingEndDate() const { return rare().repeatingEndDate; }
    void setRepeatingEndDate(const QDateTime &d);
    QDateTime repeatLastOccurenceCreated() const { return m_d->repeatLastOccurenceCreated; }
    void setRepeatLastOccurenceCreated(const QDateTime &d) { edit().repeatLastOccurenceCreated = d; }
    QString repeatingParentGuid() const { return rare().repeatingParentGuid.toString(); }
    void setRepeatingParentGuid(const QString &guid);
    const Guid &compactRepeatingParentGuid() const { return rare().repeatingParentGuid; }

    // The siblings before and after the todo when it became urgent, by GUID; the empty string
    // stands for "no neighbour" (first or last of its sibling array), which keeps the record a
    // valid property list.
    QStringList rememberedNeighbours() const { return rare().rememberedNeighbours; }
    void setRememberedNeighbours(const QStringList &neighbours);

    // ---- Time zone
    // The zone the todo's dates are read in (the IANA name kept with it, "timeZone"): its
    // calendar days, its repetition's wall times, the dates its occurrences are named by and the
    // dates shown. Kept from where its dates were first set, so that travelling, or another
    // computer in another zone, reads them the same. Empty when none is kept: this computer's
    // zone then applies.
    QString timeZoneId() const { return rare().timeZoneId; }
    void setTimeZoneId(const QString &id);
    // The kept zone, or the system's when none is kept (or the name is unknown here).
    QTimeZone timeZone() const;
    // Keeps the zone when the todo keeps none yet (a zone without a usable name is not kept).
    void keepTimeZone(const QTimeZone &zone);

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
    // The fields most todos leave at their defaults (repetition, remembered neighbours, own text
    // colour): held apart, and not at all while every one of them has its default.
    struct Rare : QSharedData
    {
        Rare(); // the defaults
        bool operator==(const Rare &other) const;
        TodoRepeatRule repeatRule;
        QDateTime repeatingStartDate;
        QDateTime repeatingEndDate;
        Guid repeatingParentGuid;
        QStringList rememberedNeighbours;
        QString timeZoneId; // null: none kept
        int showBeforeDue = -1;
        int repeatingCount = 1;
        int repeatingCreated = 0;
        bool repeatForever = true;
        bool repeatEndsByOccurences = false;
        ColorInt fontColor = kColorNotSet;
    };
    // The texts set in the program (not read from RTF), shared by every copy of the stored fields.
    struct SetTexts : QSharedData
    {
        std::optional<RichText> text;
        std::optional<RichText> comments;
    };
    // The stored fields, the list's GUID included: one block that the todo, a save's snapshot and
    // the last state share. It is copied only when the todo changes a field while it is shared,
    // so a block someone else holds never changes: a save reads it on another thread.
    struct Stored : QSharedData
    {
        int priority = 0;
        int reminderDaysBeforeDue = -1;
        bool isCompleted : 1 = false;
        bool isCollapsed : 1 = false;
        bool isReminderEnabled : 1 = false;
        bool hasDueDate : 1 = false;
        bool isRepeating : 1 = false;
        // A text is the RichText set in the program, or else the text read from its RTF. The RTF
        // is held as the number of its header, kept once for all texts (rtf::headers), and the
        // bytes after it; it is none (no header, a null rest) while still to be made from a text
        // set. Use rtf() and setRtf().
        rtf::headers::Number textRtfHeader = 0;
        rtf::headers::Number commentsRtfHeader = 0;
        QByteArray textRtfRest;
        // Comments are mostly empty: their rest is held apart, one block shared by all the empty
        // ones, which keeps every todo's block a size smaller. None: a null rest.
        struct RtfRest : QSharedData
        {
            QByteArray bytes;
        };
        QExplicitlySharedDataPointer<const RtfRest> commentsRtfRest;
        QExplicitlySharedDataPointer<const SetTexts> set; // none: neither text was set
        QExplicitlySharedDataPointer<Rare> rare; // none: every rare field has its default
        QDateTime reminderTime;
        QDateTime completionDate;
        QDateTime creationDate;
        QDateTime dueDate;
        QDateTime lastModified;
        QDateTime repeatLastOccurenceCreated;
        Guid guid;
        Guid listGuid;
        Guid parentGuid;

        const Rare &rareFields() const;
        // The text or the comments set in the program, none when read from RTF.
        const RichText *setText(bool comments) const;
        // The RTF of the text or of the comments, whole; null while still to be made.
        QByteArray rtf(bool comments) const;
        bool hasRtf(bool comments) const;
        const QByteArray &rtfHeader(bool comments) const;
        const QByteArray &rtfRest(bool comments) const;
        // Keeps RTF split from its header; a null RTF is to be made from the text set.
        void setRtf(bool comments, const QByteArray &rtf);
        // The plain text, for messages (read from the RTF when not set).
        QString plainText() const;
    };
    using StoredPtr = QExplicitlySharedDataPointer<const Stored>;
    // The RTF of a text, made while a record was made from stored fields.
    struct MadeRtf
    {
        std::weak_ptr<const TodoData> todo;
        RichText text;
        QByteArray rtf;
        bool comments = false;
    };
    static const QStringList &recordKeys(); // the 30 keys saveToDictionary writes ("timeZone" only when kept)
    // Reads every stored field from the record: a field it does not hold, or holds as a value of
    // another kind, reads as its default. The GUID and the list's GUID are not read.
    bool loadFromDictionary(const QVariantMap &record);
    // The same from a record read from a file (for a repeated key, its last value counts).
    bool loadFromRecord(const plist::ReadRecord &record);
    // The keys a record is read by: a record read with this shape knows the field of each entry,
    // which saves finding it by its key (see plist::ReadRecord).
    static const plist::RecordShape &recordReadShape();
    // The GUID a record holds, empty when none.
    static Guid guidOfRecord(const plist::ReadRecord &record);
    QVariantMap saveToDictionary() const;
    QVariantMap saveToDictionaryForSyncing() const { return {}; }
    // A copy of the stored fields.
    Stored stored() const;
    // The todo's own block of stored fields, shared: what a save's snapshot and the last state
    // hold. The todo copies it before its next change, so it stays as it is.
    StoredPtr sharedStored() const;
    // The same for a todo met in a walk of `list`'s todos, without asking the todo for its list
    // when that is the one: a walk of a large database asks it of every todo.
    StoredPtr sharedStoredIn(const std::shared_ptr<TodoListData> &list) const;
    // The record of stored fields: the same as saveToDictionary() gives for them. RTF the fields do
    // not hold is made, and noted in `made` (for `todo`) when given.
    static QVariantMap recordOf(const Stored &stored, std::vector<MadeRtf> *made = nullptr,
                                const std::weak_ptr<const TodoData> &todo = {});
    // The same record, filled into one of recordShape() for the writer, which needs no map.
    static const plist::RecordShape &recordShape();
    static void fillRecord(const Stored &stored, plist::Record &record, std::vector<MadeRtf> *made = nullptr,
                           const std::weak_ptr<const TodoData> &todo = {});
    // The stored fields a record read holds, with the GUIDs of the todo and of its list: what
    // writing the record again takes. Any thread.
    static StoredPtr storedFromRecord(const Guid &guid, const Guid &listGuid, const plist::ReadRecord &record);
    // Keeps RTF made from a text for the next record, when the todo still has that text.
    void keepMadeRtf(const MadeRtf &made) const;

    // ---- Snapshot
    // The record as it was at saveCurrentState(), made again from the fields kept then.
    std::optional<QVariantMap> lastState() const;
    bool hasLastState() const { return bool(m_lastState); }
    void saveCurrentState();
    bool changedSinceLastState() const;

    // ---- Behaviour
    QColor defaultTextColor() const;
    void setupFontColor();
    QDateTime nextRepeatingDate() const;
    QDateTime nextRepeatingDate(const QTimeZone &zone) const; // an invalid zone: the todo's own
    // The reminder time of this repeating todo's occurrence due at `due`: with days before due,
    // that many calendar days before its day, at the time of day this todo reminds at (its
    // reminder time's; without one its start's, then the due date's own), so that neither
    // daylight saving nor a monthly date at midnight moves the hour; otherwise this todo's
    // reminder time. An invalid zone means the todo's own (timeZone()).
    QDateTime occurrenceReminderTime(const QDateTime &due, const QTimeZone &zone = QTimeZone()) const;
    void prepareToChangeUrgentTo(bool urgent);
    // Applies changed record keys (the sync path). NO when a key was not one it applies.
    bool implementChanges(const QVariantMap &changes);

private:
    std::shared_ptr<TodoData> copyWithoutSubtodos() const;
    enum class KeyGroup { None, Text, Comments, Color, Completed, Priority, Reminder, Due, Repeat, Parent, Collapsed, Neighbours, Other };
    // Reads one field (its index in recordKeys(): an int, or a std::integral_constant for a field
    // known when compiled) from its entry in the record, nullptr when missing, with the reading
    // default, into the block (the todo's own, unshared) and its rare fields; a text without RTF
    // reads the record's "rawText" entry.
    struct RareEdit;
    template <typename FieldNumber>
    KeyGroup applyRecordField(FieldNumber field, const plist::RecordValue *value, const plist::RecordValue *rawText,
                              Stored &stored, RareEdit &rare);
    // Every field from its entry, by field (the read shape's), nullptr when missing.
    void applyRecordFields(const plist::RecordValue *const *values);

    // The block to change, copied first when someone else holds it.
    Stored &edit() const
    {
        m_d.detach();
        return *m_d;
    }
    const Rare &rare() const { return m_d->rareFields(); }
    template <typename T>
    void setRare(T Rare::*field, const T &value);
    const RichText &shownText(bool comments) const;
    // The text when set or already read from its RTF, else none.
    const RichText *knownText(bool comments) const;
    void setStoredText(bool comments, const RichText &text);
    // The text is to be read from this RTF when first asked for.
    void setStoredRtf(bool comments, const QByteArray &rtf);
    void forgetShownText(bool comments) const;
    // Makes the RTF of texts set in the program that have none yet, and keeps it.
    void makeRtf() const;
    // The list's GUID noted in the block when another.
    void noteListGuid() const;

    // The stored fields: see Stored. Mutable so that RTF made while a record is made is kept.
    mutable QExplicitlySharedDataPointer<Stored> m_d;
    StoredPtr m_lastState; // the block at saveCurrentState()
    std::weak_ptr<TodoListData> m_list;
    List m_subtodos;
    std::weak_ptr<TodoData> m_parent;
    // What few todos have: the row that shows it, its repeating parent, and the texts read from
    // RTF, made when first asked for (main thread only).
    struct Extras
    {
        std::weak_ptr<TodoData> repeatingParent;
        QPointer<QObject> guiObject;
        std::optional<RichText> shownText;
        std::optional<RichText> shownComments;
    };
    Extras &extras() const;
    mutable std::unique_ptr<Extras> m_extras;
    // The level as last found, valid while no todo changed its parent or went away since: rows
    // ask for their level many times, and walking up from every todo of a deep tree is quadratic.
    mutable quint64 m_levelGeneration = 0;
    mutable int m_level = 0;
    int m_originalOrder = -1;
    bool m_isFound : 1 = false;
    bool m_isChildFound : 1 = false;
    bool m_shouldForceInsert : 1 = false;
};
