#include "TodoData.h"

#include "QuiloraData.h"
#include "TodoAttributedString.h"
#include "TodoCustomAdditions.h"
#include "TodoCustomDictionary.h"
#include "TodoGUIObject.h"
#include "TodoHelpers.h"
#include "TodoListData.h"
#include "TodoModelDelegate.h"
#include "TodoPreferences.h"
#include "platform/Clock.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <QHash>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace TCD = TodoCustomDictionary;

namespace {

// Counts changes of the tree of any todo (a parent set, a todo gone); levels found under an older
// count are found again. Atomic, as a todo may go away on another thread.
std::atomic<quint64> s_treeGeneration{1};

namespace Key {
const QString text = QStringLiteral("text");
const QString rawText = QStringLiteral("rawText");
const QString comments = QStringLiteral("comments");
const QString customTextColor = QStringLiteral("customTextColor");
const QString completed = QStringLiteral("completed");
const QString priority = QStringLiteral("priority");
const QString reminderEnabled = QStringLiteral("reminderEnabled");
const QString reminderTime = QStringLiteral("reminderTime");
const QString reminderDaysBeforeDue = QStringLiteral("reminderDaysBeforeDue");
const QString completionDate = QStringLiteral("completionDate");
const QString creationDate = QStringLiteral("creationDate");
const QString dueDate = QStringLiteral("dueDate");
const QString hasDueDate = QStringLiteral("hasDueDate");
const QString lastModified = QStringLiteral("lastModified");
const QString guid = QStringLiteral("guid");
const QString listGuid = QStringLiteral("listGuid");
const QString parentGuid = QStringLiteral("parentGuid");
const QString repeating = QStringLiteral("repeating");
const QString repeatingParentGuid = QStringLiteral("repeatingParentGuid");
const QString showBeforeDue = QStringLiteral("showBeforeDue");
const QString repeatingEndDate = QStringLiteral("repeatingEndDate");
const QString repeatingStartDate = QStringLiteral("repeatingStartDate");
const QString repeatingCount = QStringLiteral("repeatingCount");
const QString repeatEndsByOccurences = QStringLiteral("repeatEndsByOccurences");
const QString repeatingCreated = QStringLiteral("repeatingCreated");
const QString repeatForever = QStringLiteral("repeatForever");
const QString repeatLastOccurenceCreated = QStringLiteral("repeatLastOccurenceCreated");
const QString repeatRule = QStringLiteral("repeatRule");
const QString collapsed = QStringLiteral("collapsed");
const QString rememberedNeighbours = QStringLiteral("rememberedNeighbours");
} // namespace Key

QDateTime now() { return Clock::current().now(); }

// The RTF of a record's data entry, holding its own bytes: the todo keeps it to read its text
// from when first asked for.
QByteArray ownedData(const QByteArray &data)
{
    return data.capacity() > 0 ? data : QByteArray(data.constData(), data.size());
}

// A date entry in UTC; an invalid date (a damaged file) reads as the default like a wrong class.
QDateTime dateFromRecord(const QVariant *value, const QDateTime &defValue)
{
    const QDateTime date = TCD::dateOf(value, defValue);
    return date.isValid() ? date.toUTC() : defValue;
}

// The same with the current time as the default, read from the clock only when it is needed.
QDateTime dateFromRecordOrNow(const QVariant *value)
{
    const QDateTime date = TCD::dateOf(value, QDateTime());
    return date.isValid() ? date.toUTC() : dateFromRecord(value, now());
}

// A stored 32-bit colour widened with its sign, so -1 is "not set" (all ones).
ColorInt colorFromRecord(const QVariant *value)
{
    return ColorInt(qint64(TCD::intOf(value, -1)));
}

QStringList neighboursFromRecord(const QVariant *value)
{
    QStringList result;
    const auto array = TCD::arrayOf(value);
    if (!array)
        return result;
    for (const QVariant &entry : *array)
        result.append(entry.typeId() == QMetaType::QString ? entry.toString() : QString(QLatin1String("")));
    return result;
}

// The preference's default applies when no preferences object exists (tools, tests).
bool moveUrgentTaskUpPreference()
{
    const TodoPreferences *prefs = TodoPreferences::prefs();
    return prefs ? prefs->moveUrgentTaskUp() : true;
}

void warn(const QString &message)
{
    qWarning("%s", qUtf8Printable(message));
}

} // namespace

TodoData::TodoData()
    : m_reminderTime(noDate())
    , m_completionDate(noDate())
    , m_creationDate(now())
    , m_dueDate(noDate())
    , m_lastModified(m_creationDate) // one reading of the clock: a new todo is made at one time
    , m_guid(QLatin1String(""))
    , m_parentGuid(QLatin1String(""))
    , m_repeatingStartDate(noDate())
    , m_repeatingEndDate(noDate())
    , m_repeatLastOccurenceCreated(m_creationDate)
    , m_repeatingParentGuid(QLatin1String(""))
{
}

TodoData::~TodoData()
{
    ++s_treeGeneration; // a parent that goes away leaves its children a level higher
    // Sub-todos are released one at a time rather than each destroying its own subtree in turn,
    // so that a very deep tree cannot exhaust the stack. A sub-todo someone else still holds
    // keeps its subtree.
    List pending = std::move(m_subtodos);
    while (!pending.isEmpty()) {
        std::shared_ptr<TodoData> todo = pending.takeLast();
        if (todo.use_count() == 1)
            pending.append(std::move(todo->m_subtodos));
    }
}

std::shared_ptr<TodoData> TodoData::copyWithoutSubtodos() const
{
    auto c = std::make_shared<TodoData>();
    c->m_isCompleted = m_isCompleted;
    c->m_isCollapsed = m_isCollapsed;
    c->m_isReminderEnabled = m_isReminderEnabled;
    c->m_hasDueDate = m_hasDueDate;
    c->m_isRepeating = m_isRepeating;
    c->m_isFound = m_isFound;
    c->m_isChildFound = m_isChildFound;
    c->m_repeatForever = m_repeatForever;
    c->m_repeatEndsByOccurences = m_repeatEndsByOccurences;
    c->m_shouldForceInsert = m_shouldForceInsert;
    c->m_priority = m_priority;
    c->m_reminderDaysBeforeDue = m_reminderDaysBeforeDue;
    c->m_showBeforeDue = m_showBeforeDue;
    c->m_repeatingCount = m_repeatingCount;
    c->m_repeatingCreated = m_repeatingCreated;
    c->m_originalOrder = m_originalOrder;
    c->m_database = m_database;
    c->m_list = m_list;
    c->m_lastState = m_lastState;
    c->m_text = m_text;
    c->m_comments = m_comments;
    c->m_fontColor = m_fontColor;
    c->m_reminderTime = m_reminderTime;
    c->m_completionDate = m_completionDate;
    c->m_creationDate = m_creationDate;
    c->m_dueDate = m_dueDate;
    c->m_lastModified = m_lastModified;
    c->m_guid = m_guid;
    c->m_parentGuid = m_parentGuid;
    c->m_parent = m_parent;
    c->m_repeatRule = m_repeatRule;
    c->m_repeatingStartDate = m_repeatingStartDate;
    c->m_repeatingEndDate = m_repeatingEndDate;
    c->m_repeatLastOccurenceCreated = m_repeatLastOccurenceCreated;
    c->m_repeatingParentGuid = m_repeatingParentGuid;
    c->m_repeatingParent = m_repeatingParent;
    c->m_guiObject = m_guiObject;
    c->m_rememberedNeighbours = m_rememberedNeighbours;
    return c;
}

std::shared_ptr<TodoData> TodoData::copy() const
{
    // Level by level rather than by recursion, so a very deep tree cannot exhaust the stack.
    auto top = copyWithoutSubtodos();
    QList<std::pair<const TodoData *, TodoData *>> pending{{this, top.get()}};
    QSet<const TodoData *> passed{this};
    while (!pending.isEmpty()) {
        const auto [original, c] = pending.takeLast();
        for (const auto &sub : original->m_subtodos) {
            if (passed.contains(sub.get()))
                continue;
            passed.insert(sub.get());
            auto subCopy = sub->copyWithoutSubtodos();
            c->m_subtodos.append(subCopy);
            pending.append(std::make_pair(sub.get(), subCopy.get()));
        }
    }
    return top;
}

QString TodoData::description() const
{
    return QStringLiteral("Todo item %1 :\n text = %2").arg(m_guid, textAsString());
}

TodoGUIObject *TodoData::gui() const
{
    return dynamic_cast<TodoGUIObject *>(m_guiObject.data());
}

// ---- Tree queries. Parent links can form a cycle in a damaged file before the list repairs
// it, so every upward walk stops at a todo it has already passed.

std::shared_ptr<TodoData> TodoData::rootParent() const
{
    std::shared_ptr<TodoData> top;
    QSet<const TodoData *> passed{this};
    for (auto p = parent(); p && !passed.contains(p.get()); p = p->parent()) {
        passed.insert(p.get());
        top = p;
    }
    return top;
}

void TodoData::setParent(const std::weak_ptr<TodoData> &parent)
{
    m_parent = parent;
    ++s_treeGeneration;
}

int TodoData::todoLevel() const
{
    const quint64 generation = s_treeGeneration;
    if (m_levelGeneration == generation)
        return m_level;
    // Up to the nearest ancestor whose level is known, then down again giving each todo passed
    // its level: the levels of a whole tree cost one walk of it. A cycle ends the walk.
    std::vector<const TodoData *> path{this};
    QSet<const TodoData *> passed{this};
    int level = 0;
    for (auto p = parent(); p; p = p->parent()) {
        if (p->m_levelGeneration == generation) {
            level = p->m_level + 1;
            break;
        }
        if (passed.contains(p.get()))
            break;
        passed.insert(p.get());
        path.push_back(p.get());
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it, ++level) {
        (*it)->m_level = level;
        (*it)->m_levelGeneration = generation;
    }
    return m_level;
}

int TodoData::maxSubtodoLevel() const
{
    int level = todoLevel();
    QSet<const TodoData *> passed{this};
    List generation = m_subtodos;
    while (!generation.isEmpty()) {
        ++level;
        List next;
        for (const auto &todo : std::as_const(generation)) {
            if (passed.contains(todo.get()))
                continue;
            passed.insert(todo.get());
            next.append(todo->m_subtodos);
        }
        generation = next;
    }
    return level;
}

namespace {
// Pre-order without recursion, so a very deep tree from a damaged file cannot exhaust the stack;
// a todo reached twice is listed once.
void appendPreOrder(const TodoData::List &todos, TodoData::List &out, QSet<const TodoData *> &passed)
{
    TodoData::List stack(todos.crbegin(), todos.crend());
    while (!stack.isEmpty()) {
        auto todo = stack.takeLast();
        if (passed.contains(todo.get()))
            continue;
        passed.insert(todo.get());
        out.append(todo);
        const TodoData::List &subs = todo->subtodos();
        for (auto it = subs.crbegin(); it != subs.crend(); ++it)
            stack.append(*it);
    }
}
} // namespace

TodoData::List TodoData::todoWithSubtodos()
{
    List result{shared_from_this()};
    QSet<const TodoData *> passed{this};
    appendPreOrder(m_subtodos, result, passed);
    return result;
}

TodoData::List TodoData::allSubtodos() const
{
    List result;
    QSet<const TodoData *> passed{this};
    appendPreOrder(m_subtodos, result, passed);
    return result;
}

bool TodoData::isAncestorOf(const TodoData *todo) const
{
    QSet<const TodoData *> passed;
    for (auto p = parent(); p; p = p->parent()) {
        if (p.get() == this)
            warn(QStringLiteral("Warning! Circular parent reference found for todo item %1").arg(m_guid));
        if (p.get() == todo)
            return true;
        if (passed.contains(p.get()))
            return false;
        passed.insert(p.get());
    }
    return false;
}

bool TodoData::canBeChildOf(const TodoData *todo) const
{
    // A todo under itself would be a cycle, so the receiver itself is refused too.
    return !todo || (todo != this && !todo->isAncestorOf(this));
}

bool TodoData::canBeNeighbourOfTodo(const TodoData *todo) const
{
    if (!todo || todo->isUrgent())
        return false;
    const auto *mine = TodoListData::owningArrayOfTodo(*this);
    return mine && mine == TodoListData::owningArrayOfTodo(*todo);
}

// ---- Record

namespace {

// The fields of the record, numbered by their place in recordKeys().
enum Field : int {
    FText, FComments, FCustomTextColor, FCompleted, FPriority, FReminderEnabled, FReminderTime,
    FReminderDaysBeforeDue, FCompletionDate, FCreationDate, FDueDate, FHasDueDate, FLastModified,
    FGuid, FListGuid, FParentGuid, FRepeating, FRepeatingParentGuid, FShowBeforeDue,
    FRepeatingEndDate, FRepeatingStartDate, FRepeatingCount, FRepeatEndsByOccurences,
    FRepeatingCreated, FRepeatForever, FRepeatLastOccurenceCreated, FRepeatRule, FCollapsed,
    FRememberedNeighbours, FieldCount
};

// The field of a record key, or -1 for a key the record does not have.
int fieldOfKey(const QString &key)
{
    static const QHash<QString, int> fields = [] {
        QHash<QString, int> result;
        const QStringList &keys = TodoData::recordKeys();
        for (int i = 0; i < keys.size(); ++i)
            result.insert(keys[i], i);
        return result;
    }();
    return fields.value(key, -1);
}

// The fields in the sorted order of their keys, the order in which a dictionary holds them.
struct KeyOrder
{
    std::array<int, FieldCount> fieldAt; // by rank
    std::array<int, FieldCount> rankOf;  // by field
};

const KeyOrder &keyOrder()
{
    static const KeyOrder order = [] {
        KeyOrder result;
        for (int i = 0; i < FieldCount; ++i)
            result.fieldAt[i] = i;
        const QStringList &keys = TodoData::recordKeys();
        std::sort(result.fieldAt.begin(), result.fieldAt.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
        for (int rank = 0; rank < FieldCount; ++rank)
            result.rankOf[result.fieldAt[rank]] = rank;
        return result;
    }();
    return order;
}

// Whether two texts hold the very same data: a text cannot change while another shares its data,
// so such texts are equal, and the check takes no time. Texts equal by value need not qualify.
bool sameTextData(const RichText &a, const RichText &b)
{
    return a.text().constData() == b.text().constData() && a.text().size() == b.text().size()
        && a.runs().constData() == b.runs().constData() && a.runs().size() == b.runs().size();
}

// The RTF of an empty text, the same for every todo without comments.
const QByteArray &emptyTextRtf()
{
    static const QByteArray rtf = rtf::write(RichText());
    return rtf;
}

// Plain code-unit equality, inline: keys read from a file never share the constants' data.
bool sameKey(const QString &a, const QString &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}

} // namespace

const QStringList &TodoData::recordKeys()
{
    static const QStringList keys{
        Key::text, Key::comments, Key::customTextColor, Key::completed, Key::priority,
        Key::reminderEnabled, Key::reminderTime, Key::reminderDaysBeforeDue, Key::completionDate,
        Key::creationDate, Key::dueDate, Key::hasDueDate, Key::lastModified, Key::guid, Key::listGuid,
        Key::parentGuid, Key::repeating, Key::repeatingParentGuid, Key::showBeforeDue,
        Key::repeatingEndDate, Key::repeatingStartDate, Key::repeatingCount,
        Key::repeatEndsByOccurences, Key::repeatingCreated, Key::repeatForever,
        Key::repeatLastOccurenceCreated, Key::repeatRule, Key::collapsed, Key::rememberedNeighbours,
    };
    Q_ASSERT(keys.size() == FieldCount);
    return keys;
}

// Says which group of fields the field belongs to. "guid" and "listGuid" are written only and
// read nothing.
TodoData::KeyGroup TodoData::applyRecordField(int field, const QVariant *v, const QVariant *rawText)
{
    changed();
    switch (Field(field)) {
    case FText:
        if (const auto data = TCD::dataOf(v); data && !data->isEmpty())
            m_text.setRtf(ownedData(*data));
        else
            m_text.setText(RichText(TCD::stringOf(rawText, QLatin1String(""))));
        return KeyGroup::Text;
    case FComments:
        if (const auto data = TCD::dataOf(v); data && !data->isEmpty())
            m_comments.setRtf(ownedData(*data));
        return KeyGroup::Comments;
    case FCustomTextColor:
        m_fontColor = colorFromRecord(v);
        return KeyGroup::Color;
    case FCompleted:
        m_isCompleted = TCD::boolOf(v, false);
        return KeyGroup::Completed;
    case FPriority:
        m_priority = TCD::intOf(v, 0);
        return KeyGroup::Priority;
    case FReminderEnabled:
        m_isReminderEnabled = TCD::boolOf(v, false);
        return KeyGroup::Reminder;
    case FReminderTime:
        m_reminderTime = dateFromRecord(v, noDate());
        return KeyGroup::Reminder;
    case FReminderDaysBeforeDue:
        m_reminderDaysBeforeDue = TCD::intOf(v, -1);
        return KeyGroup::Reminder;
    case FCompletionDate:
        m_completionDate = dateFromRecord(v, noDate());
        return KeyGroup::Other;
    case FCreationDate:
        m_creationDate = dateFromRecordOrNow(v);
        return KeyGroup::Other;
    case FDueDate:
        m_dueDate = dateFromRecord(v, noDate());
        return KeyGroup::Due;
    case FHasDueDate:
        m_hasDueDate = TCD::boolOf(v, false);
        return KeyGroup::Due;
    case FLastModified:
        m_lastModified = dateFromRecordOrNow(v);
        return KeyGroup::Other;
    case FParentGuid:
        m_parentGuid = TCD::stringOf(v, QLatin1String(""));
        return KeyGroup::Parent;
    case FRepeating:
        m_isRepeating = TCD::boolOf(v, false);
        return KeyGroup::Repeat;
    case FRepeatingParentGuid:
        m_repeatingParentGuid = TCD::stringOf(v, QLatin1String(""));
        return KeyGroup::Repeat;
    case FShowBeforeDue:
        m_showBeforeDue = TCD::intOf(v, 0);
        return KeyGroup::Repeat;
    case FRepeatingEndDate:
        m_repeatingEndDate = dateFromRecord(v, noDate());
        return KeyGroup::Repeat;
    case FRepeatingStartDate:
        m_repeatingStartDate = dateFromRecord(v, noDate());
        return KeyGroup::Repeat;
    case FRepeatingCount:
        m_repeatingCount = TCD::intOf(v, 0);
        return KeyGroup::Repeat;
    case FRepeatEndsByOccurences:
        m_repeatEndsByOccurences = TCD::boolOf(v, false);
        return KeyGroup::Repeat;
    case FRepeatingCreated:
        m_repeatingCreated = qMax(0, TCD::intOf(v, 0));
        return KeyGroup::Repeat;
    case FRepeatForever:
        m_repeatForever = TCD::boolOf(v, true);
        return KeyGroup::Repeat;
    case FRepeatLastOccurenceCreated:
        m_repeatLastOccurenceCreated = dateFromRecordOrNow(v);
        return KeyGroup::Repeat;
    case FRepeatRule:
        m_repeatRule.loadFromString(TCD::stringOf(v, QLatin1String("")));
        return KeyGroup::Repeat;
    case FCollapsed:
        m_isCollapsed = TCD::boolOf(v, false);
        return KeyGroup::Collapsed;
    case FRememberedNeighbours:
        m_rememberedNeighbours = neighboursFromRecord(v);
        return KeyGroup::Neighbours;
    case FGuid:
    case FListGuid:
    case FieldCount:
        break;
    }
    return KeyGroup::None;
}

// The entries of a record's fields, found in one pass over its entries; a later entry under a
// key replaces an earlier one. A record usually holds exactly the keys written, in key order, so
// each key is first compared with the key expected next.
struct TodoData::RecordFields
{
    std::array<const QVariant *, FieldCount> values{}; // nullptr for a missing field
    const QVariant *rawText = nullptr;
    int rank = 0; // of the key expected next

    void add(const QString &key, const QVariant &value)
    {
        const KeyOrder &order = keyOrder();
        int field = rank < FieldCount ? order.fieldAt[rank] : -1;
        if (field < 0 || !sameKey(key, recordKeys()[field])) {
            field = fieldOfKey(key);
            if (field < 0) {
                if (key == Key::rawText)
                    rawText = &value;
                return;
            }
        }
        values[field] = &value;
        rank = order.rankOf[field] + 1;
    }
};

// Each field in the order of recordKeys(), a missing one with its default.
void TodoData::applyRecordFields(const RecordFields &fields)
{
    for (int field = 0; field < FieldCount; ++field)
        applyRecordField(field, fields.values[field], fields.rawText);
    m_lastState.reset();
}

bool TodoData::loadFromDictionary(const QVariantMap &record)
{
    RecordFields fields;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        fields.add(it.key(), it.value());
    applyRecordFields(fields);
    return true;
}

bool TodoData::loadFromRecord(const plist::ReadRecord &record)
{
    RecordFields fields;
    for (qsizetype i = 0; i < record.size(); ++i)
        fields.add(record.key(i), record.value(i));
    applyRecordFields(fields);
    return true;
}

const RichText &TodoData::TextWithRtf::text() const
{
    if (m_unread) {
        // Unreadable RTF gives an empty text rather than failing; the RTF stays what is written.
        m_text = rtf::read(m_rtf).value_or(RichText());
        m_unread = false;
    }
    return m_text;
}

void TodoData::TextWithRtf::setText(const RichText &text)
{
    if (!m_unread && sameTextData(text, m_text))
        return;
    m_text = text;
    m_unread = false;
    m_rtfKnown = false;
    m_rtf = QByteArray();
}

void TodoData::TextWithRtf::setRtf(const QByteArray &rtf)
{
    m_text = RichText();
    m_rtf = rtf;
    m_unread = true;
    m_rtfKnown = true;
}

QByteArray TodoData::TextWithRtf::writtenRtf() const
{
    if (m_rtfKnown)
        return m_rtf;
    if (m_text.isEmpty() && m_text.runs().isEmpty())
        return emptyTextRtf();
    return QByteArray();
}

QByteArray TodoData::TextWithRtf::rtf() const
{
    QByteArray written = writtenRtf();
    if (written.isNull()) {
        written = rtf::write(m_text);
        m_rtf = written;
        m_rtfKnown = true;
    }
    return written;
}

void TodoData::TextWithRtf::keepMade(const RichText &source, const QByteArray &rtf) const
{
    if (!m_unread && !m_rtfKnown && sameTextData(source, m_text)) {
        m_rtf = rtf;
        m_rtfKnown = true;
    }
}

TodoData::Stored TodoData::stored() const
{
    Stored s;
    s.isCompleted = m_isCompleted;
    s.isCollapsed = m_isCollapsed;
    s.isReminderEnabled = m_isReminderEnabled;
    s.hasDueDate = m_hasDueDate;
    s.isRepeating = m_isRepeating;
    s.repeatForever = m_repeatForever;
    s.repeatEndsByOccurences = m_repeatEndsByOccurences;
    s.priority = m_priority;
    s.reminderDaysBeforeDue = m_reminderDaysBeforeDue;
    s.showBeforeDue = m_showBeforeDue;
    s.repeatingCount = m_repeatingCount;
    s.repeatingCreated = m_repeatingCreated;
    s.fontColor = m_fontColor;
    // A text not yet read has its RTF, which is all a record needs.
    s.textRtf = m_text.writtenRtf();
    s.commentsRtf = m_comments.writtenRtf();
    if (s.textRtf.isNull())
        s.text = m_text.text();
    if (s.commentsRtf.isNull())
        s.comments = m_comments.text();
    s.reminderTime = m_reminderTime;
    s.completionDate = m_completionDate;
    s.creationDate = m_creationDate;
    s.dueDate = m_dueDate;
    s.lastModified = m_lastModified;
    s.guid = m_guid;
    const auto owner = list();
    s.listGuid = owner ? owner->guid() : QString(QLatin1String(""));
    s.parentGuid = m_parentGuid;
    s.repeatRule = m_repeatRule;
    s.repeatingStartDate = m_repeatingStartDate;
    s.repeatingEndDate = m_repeatingEndDate;
    s.repeatLastOccurenceCreated = m_repeatLastOccurenceCreated;
    s.repeatingParentGuid = m_repeatingParentGuid;
    s.rememberedNeighbours = m_rememberedNeighbours;
    s.todo = weak_from_this();
    return s;
}

std::shared_ptr<const TodoData::Stored> TodoData::sharedStored() const
{
    // The list's GUID is the only stored field the todo does not hold.
    if (m_stored) {
        const auto owner = list();
        if (m_stored->listGuid == (owner ? owner->guid() : QString()))
            return m_stored;
    }
    m_stored = std::make_shared<const Stored>(stored());
    return m_stored;
}

void TodoData::keepMadeRtf(const MadeRtf &made) const
{
    m_stored.reset(); // the next snapshot takes the RTF
    (made.comments ? m_comments : m_text).keepMade(made.text, made.rtf);
}

QVariantMap TodoData::saveToDictionary() const
{
    Stored s = stored();
    // Made here, the RTF is kept at once for the next record.
    if (s.textRtf.isNull())
        s.textRtf = m_text.rtf();
    if (s.commentsRtf.isNull())
        s.commentsRtf = m_comments.rtf();
    return recordOf(s);
}

const plist::RecordShape &TodoData::recordShape()
{
    static const plist::RecordShape shape(recordKeys());
    return shape;
}

QVariantMap TodoData::recordOf(const Stored &s, std::vector<MadeRtf> *made)
{
    plist::Record record(recordShape());
    fillRecord(s, record, made);
    return record.toMap();
}

void TodoData::fillRecord(const Stored &s, plist::Record &r, std::vector<MadeRtf> *made)
{
    const auto rtfOfStored = [&s, made](const RichText &text, const QByteArray &written, bool comments) {
        if (!written.isNull())
            return written;
        QByteArray rtf = rtf::write(text);
        if (made)
            made->push_back({s.todo, text, rtf, comments});
        return rtf;
    };
    r.setBool(FCollapsed, s.isCollapsed);
    r.setData(FComments, rtfOfStored(s.comments, s.commentsRtf, true));
    r.setBool(FCompleted, s.isCompleted);
    r.setDate(FCompletionDate, s.completionDate);
    r.setDate(FCreationDate, s.creationDate);
    r.setInteger(FCustomTextColor, qint64(s.fontColor));
    r.setDate(FDueDate, s.dueDate);
    r.setString(FGuid, s.guid);
    r.setBool(FHasDueDate, s.hasDueDate);
    r.setDate(FLastModified, s.lastModified);
    r.setString(FListGuid, s.listGuid);
    r.setString(FParentGuid, s.parentGuid);
    r.setInteger(FPriority, qint64(s.priority));
    QVariantList neighbours;
    if (!s.rememberedNeighbours.isEmpty()) {
        neighbours.reserve(s.rememberedNeighbours.size());
        for (const QString &guid : s.rememberedNeighbours)
            neighbours.append(guid);
    }
    r.setValue(FRememberedNeighbours, std::move(neighbours));
    r.setInteger(FReminderDaysBeforeDue, qint64(s.reminderDaysBeforeDue));
    r.setBool(FReminderEnabled, s.isReminderEnabled);
    r.setDate(FReminderTime, s.reminderTime);
    r.setBool(FRepeatEndsByOccurences, s.repeatEndsByOccurences);
    r.setBool(FRepeatForever, s.repeatForever);
    r.setDate(FRepeatLastOccurenceCreated, s.repeatLastOccurenceCreated);
    r.setString(FRepeatRule, s.repeatRule.saveToString());
    r.setBool(FRepeating, s.isRepeating);
    r.setInteger(FRepeatingCount, qint64(s.repeatingCount));
    r.setInteger(FRepeatingCreated, qint64(s.repeatingCreated));
    r.setDate(FRepeatingEndDate, s.repeatingEndDate);
    r.setString(FRepeatingParentGuid, s.repeatingParentGuid);
    r.setDate(FRepeatingStartDate, s.repeatingStartDate);
    r.setInteger(FShowBeforeDue, qint64(s.showBeforeDue));
    r.setData(FText, rtfOfStored(s.text, s.textRtf, false));
}

// ---- Snapshot

void TodoData::saveCurrentState()
{
    // The fields a save's snapshot holds serve when they carry both RTFs: one copy, not two.
    if (auto shared = sharedStored(); !shared->textRtf.isNull() && !shared->commentsRtf.isNull()) {
        m_lastState = std::move(shared);
        return;
    }
    Stored s = stored();
    if (s.textRtf.isNull())
        s.textRtf = m_text.rtf();
    if (s.commentsRtf.isNull())
        s.commentsRtf = m_comments.rtf();
    // The record needs only the RTF.
    s.text = RichText();
    s.comments = RichText();
    m_lastState = std::make_shared<const Stored>(std::move(s));
}

std::optional<QVariantMap> TodoData::lastState() const
{
    if (!m_lastState)
        return std::nullopt;
    return recordOf(*m_lastState);
}

bool TodoData::changedSinceLastState() const
{
    if (!m_lastState)
        return false;
    return !digestsEqual(propertyListDigest(recordOf(*m_lastState)), propertyListDigest(saveToDictionary()));
}

// ---- Behaviour

QColor TodoData::defaultTextColor() const
{
    return TodoModelDelegate::current().defaultTextColorForTodo(*this);
}

void TodoData::setupFontColor()
{
    bool fontColorCleared = false;
    if (const auto owner = list(); owner && m_fontColor == owner->fontColor()) {
        fontColorCleared = m_fontColor != kColorNotSet;
        m_fontColor = kColorNotSet;
    }
    const QColor color = defaultTextColor();
    // A text already in the colour stays as it is: replacing it would throw away the RTF read for
    // it and the record kept for the next save, for every row made.
    const QList<RichText::Run> &runs = m_text.text().runs();
    if (std::all_of(runs.cbegin(), runs.cend(), [&color](const RichText::Run &run) { return run.format.foreground == color; })) {
        if (fontColorCleared)
            changed();
        if (TodoGUIObject *view = gui()) {
            view->setIgnoreTextChanges(true);
            view->recolorText(color);
            if (TodoGUIObject *stillShown = gui())
                stillShown->setIgnoreTextChanges(false);
        }
        return;
    }
    changed();
    RichText recoloured = m_text.text();
    TodoAttributedString::changeTextColor(recoloured, color);
    // Keep the view from writing its own recolouring back while the text is replaced.
    if (TodoGUIObject *view = gui()) {
        view->setIgnoreTextChanges(true);
        view->recolorText(color);
        m_text.setText(recoloured);
        if (TodoGUIObject *stillShown = gui())
            stillShown->setIgnoreTextChanges(false);
    } else {
        m_text.setText(recoloured);
    }
}

QDateTime TodoData::nextRepeatingDate() const
{
    return nextRepeatingDate(QTimeZone());
}

QDateTime TodoData::nextRepeatingDate(const QTimeZone &zone) const
{
    if (!m_isRepeating)
        return noDate();
    const qint64 n = m_repeatRule.occurencesSinceDate(m_repeatingStartDate, m_repeatLastOccurenceCreated, zone);
    return m_repeatRule.dateOfOccurrence(n + 1, m_repeatingStartDate, zone);
}

void TodoData::prepareToChangeUrgentTo(bool urgent)
{
    m_shouldForceInsert = isUrgent() && !urgent;
    if (!isUrgent() && urgent && moveUrgentTaskUpPreference()) {
        m_rememberedNeighbours = TodoListData::neighboursOfTodo(*this);
        changed();
    }
}

bool TodoData::implementChanges(const QVariantMap &changes)
{
    bool allApplied = true;
    bool reminderOrRepeatChanged = false;
    bool dueChanged = false;
    TodoModelDelegate &delegate = TodoModelDelegate::current();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString &key = it.key();
        if (key == Key::guid || key == Key::listGuid) {
            allApplied = false;
            continue;
        }
        const auto rawText = changes.constFind(Key::rawText);
        const KeyGroup group = applyRecordField(fieldOfKey(key), &it.value(), rawText == changes.cend() ? nullptr : &*rawText);
        TodoGUIObject *view = gui();
        switch (group) {
        case KeyGroup::None:
            allApplied = false;
            break;
        case KeyGroup::Text:
            if (view)
                view->setupTodoText();
            break;
        case KeyGroup::Comments:
            if (view)
                view->setupComments();
            break;
        case KeyGroup::Color:
            setupFontColor();
            break;
        case KeyGroup::Completed:
            delegate.setupCompletedForTodo(*this, m_isCompleted);
            break;
        case KeyGroup::Priority:
            delegate.setupPriorityForTodo(*this, isUrgent());
            break;
        case KeyGroup::Reminder:
            reminderOrRepeatChanged = true;
            if (view)
                view->setupReminder();
            break;
        case KeyGroup::Due:
            dueChanged = true;
            if (view)
                view->setupDueDate();
            break;
        case KeyGroup::Repeat:
            reminderOrRepeatChanged = true;
            if (view)
                view->setupRepeating();
            break;
        case KeyGroup::Parent:
            delegate.moveTodoUnderParent(*this, m_parentGuid);
            break;
        case KeyGroup::Collapsed:
            if (view)
                view->setupFromData();
            break;
        case KeyGroup::Neighbours:
        case KeyGroup::Other:
            break;
        }
    }
    saveCurrentState();
    if (reminderOrRepeatChanged)
        delegate.updateUpcomingEvents();
    if (const auto owner = list()) {
        if (dueChanged)
            delegate.sortTodosInListWindow(*owner);
        if (TodoGUIObject *window = owner->gui())
            window->reloadTodoData();
    }
    delegate.refreshOptionsPanelForTodo(*this);
    delegate.markTodoChanged(*this);
    return allApplied;
}

qsizetype TodoData::indexIn(const List &todos, const TodoData *todo)
{
    for (qsizetype i = 0; i < todos.size(); ++i)
        if (todos[i].get() == todo)
            return i;
    return -1;
}
