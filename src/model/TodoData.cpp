#include "TodoData.h"

#include "ChangeTable.h"
#include "QuiloraData.h"
#include "TodoAttributedString.h"
#include "TodoDates.h"
#include "TodoCustomDictionary.h"
#include "TodoGUIObject.h"
#include "TodoHelpers.h"
#include "TodoListData.h"
#include "TodoModelDelegate.h"
#include "TodoPreferences.h"
#include "TodoTimeZones.h"
#include "platform/Clock.h"
#include "platform/Plist.h"
#include "platform/Rtf.h"

#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <utility>
#include <atomic>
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
const QString timeZone = QStringLiteral("timeZone");
} // namespace Key

QDateTime now() { return Clock::current().now(); }

// The default of a record's strings, made once rather than for every field read.
const QString &emptyString()
{
    static const QString empty(QLatin1String(""));
    return empty;
}

// What most dates of a record are.
const QDateTime &noDateValue()
{
    static const QDateTime date = noDate();
    return date;
}

// A date entry in UTC; an invalid date (a damaged file) reads as the default like a wrong class.
QDateTime dateFromRecord(const plist::RecordValue *value, const QDateTime &defValue = noDateValue())
{
    std::optional<QDateTime> date = TCD::utcDateOf(value);
    return date ? std::move(*date) : defValue;
}

// Whether a date entry reads as no date (the distant future, or a value that is no date).
bool readsAsNoDate(const plist::RecordValue *value)
{
    static const qint64 noDateMSecs = noDate().toMSecsSinceEpoch();
    if (value && value->kind() == plist::RecordValue::Kind::Date)
        return value->msecsSinceEpoch() == noDateMSecs;
    const std::optional<QDateTime> date = TCD::utcDateOf(value);
    return !date || date->toMSecsSinceEpoch() == noDateMSecs;
}

// The same with the current time as the default, read from the clock only when it is needed.
QDateTime dateFromRecordOrNow(const plist::RecordValue *value)
{
    std::optional<QDateTime> date = TCD::utcDateOf(value);
    return date ? std::move(*date) : now();
}

// A stored 32-bit colour widened with its sign, so -1 is "not set" (all ones).
ColorInt colorFromRecord(const plist::RecordValue *value)
{
    return ColorInt(qint64(TCD::intOf(value, -1)));
}

QStringList neighboursFromRecord(const plist::RecordValue *value)
{
    QStringList result;
    const auto array = TCD::arrayOf(value);
    if (!array)
        return result;
    for (const QVariant &entry : *array)
        result.append(entry.typeId() == QMetaType::QString ? entry.toString() : QString(QLatin1String("")));
    return result;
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

// The same split from its header (its rest is shared).
const rtf::headers::Split &emptyTextSplit()
{
    static const rtf::headers::Split split = rtf::headers::split(emptyTextRtf());
    return split;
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

TodoData::Rare::Rare()
    : repeatingStartDate(noDate())
    , repeatingEndDate(noDate())
{
}

namespace {
// Dates that are the same instant in the same time representation: only then does a date that
// replaces a default give back what was set.
bool identical(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() == b.isValid() && a == b && a.timeSpec() == b.timeSpec() && a.offsetFromUtc() == b.offsetFromUtc();
}
bool identical(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }
bool identical(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!identical(a[i], b[i]))
            return false;
    return true;
}
template <typename T>
bool identical(const T &a, const T &b) { return a == b; }

const TodoData::Rare &defaultRare()
{
    static const TodoData::Rare rare;
    return rare;
}
} // namespace

bool TodoData::Rare::operator==(const Rare &o) const
{
    return identical(repeatRule, o.repeatRule) && identical(repeatingStartDate, o.repeatingStartDate)
        && identical(repeatingEndDate, o.repeatingEndDate) && identical(repeatingParentGuid, o.repeatingParentGuid)
        && identical(rememberedNeighbours, o.rememberedNeighbours) && showBeforeDue == o.showBeforeDue
        && repeatingCount == o.repeatingCount && repeatingCreated == o.repeatingCreated
        && repeatForever == o.repeatForever && repeatEndsByOccurences == o.repeatEndsByOccurences
        && fontColor == o.fontColor && identical(timeZoneId, o.timeZoneId);
}

const TodoData::Rare &TodoData::Stored::rareFields() const
{
    return rare ? *rare : defaultRare();
}

const RichText *TodoData::Stored::setText(bool comments) const
{
    if (!set)
        return nullptr;
    const std::optional<RichText> &text = comments ? set->comments : set->text;
    return text ? &*text : nullptr;
}

QByteArray TodoData::Stored::rtf(bool comments) const
{
    return rtf::headers::join(comments ? commentsRtfHeader : textRtfHeader, rtfRest(comments));
}

bool TodoData::Stored::hasRtf(bool comments) const
{
    return (comments ? commentsRtfHeader : textRtfHeader) != 0 || !rtfRest(comments).isNull();
}

const QByteArray &TodoData::Stored::rtfHeader(bool comments) const
{
    return rtf::headers::header(comments ? commentsRtfHeader : textRtfHeader);
}

const QByteArray &TodoData::Stored::rtfRest(bool comments) const
{
    static const QByteArray none;
    if (!comments)
        return textRtfRest;
    return commentsRtfRest ? commentsRtfRest->bytes : none;
}

namespace {
// The comments' rest as held: none for a null rest, the shared block for the rest of the empty
// text (split() shares its bytes), else a block of its own.
QExplicitlySharedDataPointer<const TodoData::Stored::RtfRest> commentsRestBlock(QByteArray rest)
{
    using RtfRest = TodoData::Stored::RtfRest;
    static const QExplicitlySharedDataPointer<const RtfRest> empty(new RtfRest{{}, emptyTextSplit().rest});
    if (rest.isNull())
        return {};
    if (rest.constData() == empty->bytes.constData() && rest.size() == empty->bytes.size())
        return empty;
    return QExplicitlySharedDataPointer<const RtfRest>(new RtfRest{{}, std::move(rest)});
}
} // namespace

void TodoData::Stored::setRtf(bool comments, const QByteArray &rtf)
{
    // The empty text every new todo has is split once.
    rtf::headers::Split split = rtf.constData() == emptyTextRtf().constData() ? emptyTextSplit() : rtf::headers::split(rtf);
    (comments ? commentsRtfHeader : textRtfHeader) = split.header;
    if (comments)
        commentsRtfRest = commentsRestBlock(std::move(split.rest));
    else
        textRtfRest = std::move(split.rest);
}

namespace {
// Whether RTF held is none, empty, or that of an empty text, told without joining it.
bool holdsEmptyText(const TodoData::Stored &s, bool comments)
{
    const rtf::headers::Number header = comments ? s.commentsRtfHeader : s.textRtfHeader;
    const QByteArray &rest = s.rtfRest(comments);
    if (!header)
        return rest.isEmpty() || rest == emptyTextRtf();
    return header == emptyTextSplit().header && rest == emptyTextSplit().rest;
}
} // namespace

TodoData::TodoData()
    : m_d(new Stored)
{
    Stored &s = *m_d;
    const QDateTime created = now(); // one reading of the clock: a new todo is made at one time
    const rtf::headers::Split &empty = emptyTextSplit();
    s.textRtfHeader = s.commentsRtfHeader = empty.header;
    s.textRtfRest = empty.rest;
    s.commentsRtfRest = commentsRestBlock(empty.rest);
    s.reminderTime = noDate();
    s.completionDate = noDate();
    s.creationDate = created;
    s.dueDate = noDate();
    s.lastModified = created;
    s.repeatLastOccurenceCreated = created;
}

TodoData::TodoData(FromRecord)
    : m_d(new Stored)
{
    // What a record that holds no text or comments leaves.
    const rtf::headers::Split &empty = emptyTextSplit();
    m_d->textRtfHeader = m_d->commentsRtfHeader = empty.header;
    m_d->textRtfRest = empty.rest;
    m_d->commentsRtfRest = commentsRestBlock(empty.rest);
}

std::shared_ptr<TodoData> TodoData::fromRecord(const Guid &guid, const plist::ReadRecord &record)
{
    auto todo = std::make_shared<TodoData>(FromRecord());
    todo->m_d->guid = guid;
    todo->loadFromRecord(record);
    return todo;
}

TodoData::StoredPtr TodoData::storedFromRecord(const Guid &guid, const Guid &listGuid, const plist::ReadRecord &record)
{
    const auto todo = fromRecord(guid, record);
    todo->m_d->listGuid = listGuid;
    return StoredPtr(todo->m_d.data());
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
    c->m_d = m_d; // shared until one of the two changes
    c->m_lastState = m_lastState;
    c->m_list = m_list;
    c->m_parent = m_parent;
    if (m_extras) {
        c->m_extras = std::make_unique<Extras>();
        c->m_extras->repeatingParent = m_extras->repeatingParent;
        c->m_extras->guiObject = m_extras->guiObject;
    }
    c->m_originalOrder = m_originalOrder;
    c->m_isFound = m_isFound;
    c->m_isChildFound = m_isChildFound;
    c->m_shouldForceInsert = m_shouldForceInsert;
    return c;
}

std::shared_ptr<TodoData> TodoData::copyForSchedule() const
{
    auto c = std::make_shared<TodoData>();
    c->m_d = m_d;
    // Its own block without the texts, which are most of a todo's bytes.
    Stored &s = c->edit();
    s.textRtfHeader = 0;
    s.commentsRtfHeader = 0;
    s.textRtfRest = QByteArray();
    s.commentsRtfRest.reset();
    s.set.reset();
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
    return QStringLiteral("Todo item %1 :\n text = %2").arg(m_d->guid.toString(), textAsString());
}

TodoGUIObject *TodoData::gui() const
{
    return dynamic_cast<TodoGUIObject *>(guiObject());
}

TodoData::Extras &TodoData::extras() const
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

void TodoData::setGuiObject(QObject *view)
{
    if (m_extras || view)
        extras().guiObject = view;
}

void TodoData::setRepeatingParent(const std::weak_ptr<TodoData> &parent)
{
    if (m_extras || !parent.expired())
        extras().repeatingParent = parent;
}

// The rare fields of a block being changed: none while each has its default, made (or copied,
// when shared) only when one is given another value.
struct TodoData::RareEdit
{
    QExplicitlySharedDataPointer<Rare> rare;

    template <typename T>
    void set(T Rare::*field, const T &value)
    {
        if (identical((rare ? *rare : defaultRare()).*field, value))
            return;
        if (!rare)
            rare = new Rare;
        else
            rare.detach();
        rare.data()->*field = value;
    }
    // A date read: while every rare field has its default, one that reads as no date (the default)
    // changes nothing, which its milliseconds tell without comparing dates.
    void setDate(QDateTime Rare::*field, const plist::RecordValue *v)
    {
        if (!rare && readsAsNoDate(v))
            return;
        set(field, dateFromRecord(v));
    }
    // None again when every field is back to its default.
    QExplicitlySharedDataPointer<Rare> finish()
    {
        if (rare && *rare == defaultRare())
            rare.reset();
        return std::move(rare);
    }
};

template <typename T>
void TodoData::setRare(T Rare::*field, const T &value)
{
    if (identical(rare().*field, value))
        return;
    Stored &s = edit();
    RareEdit fields{std::move(s.rare)};
    fields.set(field, value);
    s.rare = fields.finish();
}

void TodoData::setFontColor(ColorInt color) { setRare(&Rare::fontColor, color); }
void TodoData::setRepeatForever(bool v) { setRare(&Rare::repeatForever, v); }
void TodoData::setRepeatEndsByOccurences(bool v) { setRare(&Rare::repeatEndsByOccurences, v); }
void TodoData::setShowBeforeDue(int v) { setRare(&Rare::showBeforeDue, v); }
void TodoData::setRepeatingCount(int v) { setRare(&Rare::repeatingCount, v); }
void TodoData::setRepeatingCreated(int v) { setRare(&Rare::repeatingCreated, v); }
void TodoData::setRepeatRule(const TodoRepeatRule &rule) { setRare(&Rare::repeatRule, rule); }
void TodoData::setRepeatingStartDate(const QDateTime &d) { setRare(&Rare::repeatingStartDate, d); }
void TodoData::setRepeatingEndDate(const QDateTime &d) { setRare(&Rare::repeatingEndDate, d); }
void TodoData::setRepeatingParentGuid(const QString &guid) { setRare(&Rare::repeatingParentGuid, Guid(guid)); }
void TodoData::setRememberedNeighbours(const QStringList &neighbours) { setRare(&Rare::rememberedNeighbours, neighbours); }
void TodoData::setTimeZoneId(const QString &id) { setRare(&Rare::timeZoneId, id.isEmpty() ? QString() : id); }

QTimeZone TodoData::timeZone() const
{
    return TodoTimeZones().zoneOf(*this);
}

void TodoData::keepTimeZone(const QTimeZone &zone)
{
    if (timeZoneId().isEmpty())
        setTimeZoneId(TodoTimeZones::nameToKeep(zone));
}

// ---- Tree queries. Parent links can form a cycle in a damaged file before the list repairs
// it, so every upward walk stops at a todo it has already passed.

std::shared_ptr<QuiloraData> TodoData::database() const
{
    const auto owner = list();
    return owner ? owner->database() : nullptr;
}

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
            warn(QStringLiteral("Warning! Circular parent reference found for todo item %1").arg(m_d->guid.toString()));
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

// The fields of the record, numbered by their place in recordKeys(); "rawText", read only, after
// them.
enum Field : int {
    FText, FComments, FCustomTextColor, FCompleted, FPriority, FReminderEnabled, FReminderTime,
    FReminderDaysBeforeDue, FCompletionDate, FCreationDate, FDueDate, FHasDueDate, FLastModified,
    FGuid, FListGuid, FParentGuid, FRepeating, FRepeatingParentGuid, FShowBeforeDue,
    FRepeatingEndDate, FRepeatingStartDate, FRepeatingCount, FRepeatEndsByOccurences,
    FRepeatingCreated, FRepeatForever, FRepeatLastOccurenceCreated, FRepeatRule, FCollapsed,
    FRememberedNeighbours, FTimeZone, FieldCount
};
constexpr int FRawText = FieldCount;
constexpr int ReadFieldCount = FieldCount + 1;

// The field of a record key (FRawText for "rawText"), or -1 for a key the record does not have.
int fieldOfKey(QStringView key)
{
    return TodoData::recordReadShape().fieldOf(key);
}

// The text of a todo without one.
const RichText &emptyText()
{
    static const RichText text;
    return text;
}

// A GUID's entry: a compact GUID as its ASCII text, which the writer copies, so that no string is
// made for it; any other as the text it holds.
void setGuidField(plist::Record &r, int field, const Guid &guid)
{
    // The texts of the last compact GUIDs written on this thread: a record's list GUID is that
    // of the records before it, and its parent GUID often that of the record before or of its
    // parent.
    struct Written
    {
        Guid guid;
        char text[Guid::kCanonicalSize];
    };
    thread_local std::array<Written, 4> written;
    thread_local size_t next = 0;
    if (guid.isCompact()) {
        for (const Written &w : written)
            if (w.guid == guid)
                return r.setLatin1String(field, QLatin1StringView(w.text, Guid::kCanonicalSize));
        Written &w = written[next++ % written.size()];
        w.guid = guid;
        guid.writeCanonical(w.text);
        r.setLatin1String(field, QLatin1StringView(w.text, Guid::kCanonicalSize));
    } else {
        r.setString(field, guid.isEmpty() ? emptyString() : guid.toString());
    }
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
        Key::timeZone,
    };
    Q_ASSERT(keys.size() == FieldCount);
    return keys;
}

const plist::RecordShape &TodoData::recordReadShape()
{
    static const plist::RecordShape shape(recordKeys() + QStringList{Key::rawText});
    return shape;
}

Guid TodoData::guidOfRecord(const plist::ReadRecord &record)
{
    const plist::RecordValue *guid = record.shape() == &recordReadShape() ? record.findField(FGuid) : record.find(Key::guid);
    return TCD::guidOf(guid);
}

// Says which group of fields the field belongs to. "guid" and "listGuid" are written only and
// read nothing.
// Inlined where it is called, so that a field known when compiled costs no switch.
template <typename FieldNumber>
Q_ALWAYS_INLINE TodoData::KeyGroup TodoData::applyRecordField(FieldNumber field, const plist::RecordValue *v,
                                                              const plist::RecordValue *rawText, Stored &s, RareEdit &rare)
{
    switch (Field(int(field))) {
    case FText:
        if (const QByteArray *data = TCD::dataOf(v); data && !data->isEmpty())
            setStoredRtf(false, *data);
        else
            setStoredText(false, RichText(TCD::stringOf(rawText, emptyString())));
        return KeyGroup::Text;
    case FComments:
        if (const QByteArray *data = TCD::dataOf(v); data && !data->isEmpty())
            setStoredRtf(true, *data);
        return KeyGroup::Comments;
    case FCustomTextColor:
        rare.set(&Rare::fontColor, colorFromRecord(v));
        return KeyGroup::Color;
    case FCompleted:
        s.isCompleted = TCD::boolOf(v, false);
        return KeyGroup::Completed;
    case FPriority:
        s.priority = TCD::intOf(v, 0);
        return KeyGroup::Priority;
    case FReminderEnabled:
        s.isReminderEnabled = TCD::boolOf(v, false);
        return KeyGroup::Reminder;
    case FReminderTime:
        s.reminderTime = dateFromRecord(v);
        return KeyGroup::Reminder;
    case FReminderDaysBeforeDue:
        s.reminderDaysBeforeDue = TCD::intOf(v, -1);
        return KeyGroup::Reminder;
    case FCompletionDate:
        s.completionDate = dateFromRecord(v);
        return KeyGroup::Other;
    case FCreationDate:
        s.creationDate = dateFromRecordOrNow(v);
        return KeyGroup::Other;
    case FDueDate:
        s.dueDate = dateFromRecord(v);
        return KeyGroup::Due;
    case FHasDueDate:
        s.hasDueDate = TCD::boolOf(v, false);
        return KeyGroup::Due;
    case FLastModified:
        s.lastModified = dateFromRecordOrNow(v);
        return KeyGroup::Other;
    case FParentGuid:
        s.parentGuid = TCD::guidOf(v);
        return KeyGroup::Parent;
    case FRepeating:
        s.isRepeating = TCD::boolOf(v, false);
        return KeyGroup::Repeat;
    case FRepeatingParentGuid:
        rare.set(&Rare::repeatingParentGuid, TCD::guidOf(v));
        return KeyGroup::Repeat;
    case FShowBeforeDue:
        rare.set(&Rare::showBeforeDue, TCD::intOf(v, 0));
        return KeyGroup::Repeat;
    case FRepeatingEndDate:
        rare.setDate(&Rare::repeatingEndDate, v);
        return KeyGroup::Repeat;
    case FRepeatingStartDate:
        rare.setDate(&Rare::repeatingStartDate, v);
        return KeyGroup::Repeat;
    case FRepeatingCount:
        rare.set(&Rare::repeatingCount, TCD::intOf(v, 0));
        return KeyGroup::Repeat;
    case FRepeatEndsByOccurences:
        rare.set(&Rare::repeatEndsByOccurences, TCD::boolOf(v, false));
        return KeyGroup::Repeat;
    case FRepeatingCreated:
        rare.set(&Rare::repeatingCreated, qMax(0, TCD::intOf(v, 0)));
        return KeyGroup::Repeat;
    case FRepeatForever:
        rare.set(&Rare::repeatForever, TCD::boolOf(v, true));
        return KeyGroup::Repeat;
    case FRepeatLastOccurenceCreated:
        s.repeatLastOccurenceCreated = dateFromRecordOrNow(v);
        return KeyGroup::Repeat;
    case FRepeatRule: {
        TodoRepeatRule rule;
        rule.loadFromString(TCD::stringOf(v, emptyString()));
        rare.set(&Rare::repeatRule, rule);
        return KeyGroup::Repeat;
    }
    case FCollapsed:
        s.isCollapsed = TCD::boolOf(v, false);
        return KeyGroup::Collapsed;
    case FRememberedNeighbours:
        rare.set(&Rare::rememberedNeighbours, neighboursFromRecord(v));
        return KeyGroup::Neighbours;
    case FTimeZone: {
        // The zone reads every date of the todo again: as a change of its repetition.
        const QString id = TCD::stringOf(v, QString());
        rare.set(&Rare::timeZoneId, id.isEmpty() ? QString() : id);
        return KeyGroup::Repeat;
    }
    case FGuid:
    case FListGuid:
    case FieldCount:
        break;
    }
    return KeyGroup::None;
}

// Each field in the order of recordKeys(), a missing one with its default. Every rare field is
// given its value, so they start from none and are made only for a value other than the default.
void TodoData::applyRecordFields(const plist::RecordValue *const *values)
{
    Stored &s = edit();
    RareEdit rare;
    const plist::RecordValue *rawText = values[FRawText];
    [&]<int... Fields>(std::integer_sequence<int, Fields...>) {
        (applyRecordField(std::integral_constant<int, Fields>(), values[Fields], rawText, s, rare), ...);
    }(std::make_integer_sequence<int, FieldCount>());
    s.rare = rare.finish();
    m_lastState.reset();
}

bool TodoData::loadFromDictionary(const QVariantMap &record)
{
    plist::ReadRecord read(recordReadShape());
    read.assign(record);
    return loadFromRecord(read);
}

bool TodoData::loadFromRecord(const plist::ReadRecord &record)
{
    // A record read with the shape has found its fields; another finds them by their keys, a later
    // entry under a key replacing an earlier one.
    if (record.shape() == &recordReadShape() && record.fieldValues().size() == size_t(ReadFieldCount)) {
        applyRecordFields(record.fieldValues().data());
        return true;
    }
    std::array<const plist::RecordValue *, ReadFieldCount> values{};
    for (qsizetype i = 0; i < record.size(); ++i) {
        if (const int field = fieldOfKey(record.key(i)); field >= 0)
            values[size_t(field)] = &record.value(i);
    }
    applyRecordFields(values.data());
    return true;
}

// ---- Texts

const RichText &TodoData::shownText(bool comments) const
{
    const Stored &s = *m_d;
    if (const RichText *set = s.setText(comments))
        return *set;
    if (holdsEmptyText(s, comments))
        return emptyText();
    std::optional<RichText> &shown = comments ? extras().shownComments : extras().shownText;
    // Unreadable RTF gives an empty text rather than failing; the RTF stays what is written.
    if (!shown)
        shown = rtf::read(s.rtf(comments)).value_or(RichText());
    return *shown;
}

RichText TodoData::textInListFont() const
{
    RichText shown = text();
    if (const auto owner = list())
        TodoAttributedString::giveFontWhereMissing(shown, owner->currentFont());
    return shown;
}

void TodoData::forgetShownText(bool comments) const
{
    if (m_extras)
        (comments ? m_extras->shownComments : m_extras->shownText).reset();
}

const RichText *TodoData::knownText(bool comments) const
{
    if (const RichText *set = m_d->setText(comments))
        return set;
    if (m_extras) {
        if (const std::optional<RichText> &shown = comments ? m_extras->shownComments : m_extras->shownText)
            return &*shown;
    }
    return holdsEmptyText(*m_d, comments) ? &emptyText() : nullptr;
}

void TodoData::setStoredText(bool comments, const RichText &text)
{
    // The text given back as it is keeps the RTF read or made for it. A text not read yet is
    // replaced, whatever it holds.
    if (const RichText *known = knownText(comments); known && sameTextData(text, *known))
        return;
    // Made before the block changes: `text` may be the one it holds.
    SetTexts set = m_d->set ? *m_d->set : SetTexts();
    QByteArray rtf;
    if (text.isEmpty() && text.runs().isEmpty()) {
        rtf = emptyTextRtf(); // the one every todo without comments shares
        (comments ? set.comments : set.text).reset();
    } else {
        (comments ? set.comments : set.text) = text;
    }
    Stored &s = edit();
    s.set = set.text || set.comments ? new SetTexts(std::move(set)) : nullptr;
    s.setRtf(comments, rtf);
    forgetShownText(comments);
}

void TodoData::setStoredRtf(bool comments, const QByteArray &rtf)
{
    Stored &s = edit();
    if (s.setText(comments)) {
        SetTexts set = *s.set;
        (comments ? set.comments : set.text).reset();
        s.set = set.text || set.comments ? new SetTexts(std::move(set)) : nullptr;
    }
    s.setRtf(comments, rtf); // a copy of what it keeps: `rtf` may lie in a reader's buffer
    forgetShownText(comments);
}

void TodoData::makeRtf() const
{
    const Stored &s = *m_d;
    const bool text = !s.hasRtf(false) && s.setText(false);
    const bool comments = !s.hasRtf(true) && s.setText(true);
    if (!text && !comments)
        return;
    Stored &e = edit();
    if (text)
        e.setRtf(false, rtf::write(*e.setText(false)));
    if (comments)
        e.setRtf(true, rtf::write(*e.setText(true)));
}

QString TodoData::Stored::plainText() const
{
    if (const RichText *given = setText(false))
        return given->text();
    return rtf::read(rtf(false)).value_or(RichText()).text();
}

void TodoData::noteListGuid() const
{
    const auto owner = list();
    const Guid &guid = owner ? owner->compactGuid() : Guid();
    if (m_d->listGuid != guid)
        edit().listGuid = guid;
}

TodoData::Stored TodoData::stored() const
{
    noteListGuid();
    return *m_d;
}

TodoData::StoredPtr TodoData::sharedStored() const
{
    // The list's GUID is the only stored field the todo does not set itself.
    noteListGuid();
    return StoredPtr(m_d.data());
}

TodoData::StoredPtr TodoData::sharedStoredIn(const std::shared_ptr<TodoListData> &list) const
{
    // The list's own control block says it is the todo's list, which taking the list would too.
    if (!list || m_list.owner_before(list) || list.owner_before(m_list))
        return sharedStored();
    if (m_d->listGuid != list->compactGuid())
        edit().listGuid = list->compactGuid();
    return StoredPtr(m_d.data());
}

void TodoData::keepMadeRtf(const MadeRtf &made) const
{
    const Stored &s = *m_d;
    const RichText *set = s.setText(made.comments);
    // Only when the text is still the one the RTF was made from.
    if (!set || s.hasRtf(made.comments) || !sameTextData(*set, made.text))
        return;
    edit().setRtf(made.comments, made.rtf);
}

QVariantMap TodoData::saveToDictionary() const
{
    // Made here, the RTF is kept at once for the next record.
    makeRtf();
    return recordOf(*sharedStored());
}

const plist::RecordShape &TodoData::recordShape()
{
    static const plist::RecordShape shape(recordKeys());
    return shape;
}

QVariantMap TodoData::recordOf(const Stored &s, std::vector<MadeRtf> *made, const std::weak_ptr<const TodoData> &todo)
{
    plist::Record record(recordShape());
    fillRecord(s, record, made, todo);
    return record.toMap();
}

void TodoData::fillRecord(const Stored &s, plist::Record &r, std::vector<MadeRtf> *made,
                          const std::weak_ptr<const TodoData> &todo)
{
    // RTF held goes to the writer in its two parts, its header shared, never joined.
    const auto setRtf = [&s, &r, made, &todo](int field, bool comments) {
        const RichText *text = s.setText(comments);
        if (s.hasRtf(comments)) {
            r.setData(field, s.rtfHeader(comments), s.rtfRest(comments));
        } else if (!text) {
            r.setData(field, emptyTextRtf());
        } else {
            QByteArray rtf = rtf::write(*text);
            if (made)
                made->push_back({todo, *text, rtf, comments});
            r.setData(field, std::move(rtf));
        }
    };
    const Rare &rare = s.rareFields();
    r.setBool(FCollapsed, s.isCollapsed);
    setRtf(FComments, true);
    r.setBool(FCompleted, s.isCompleted);
    r.setDate(FCompletionDate, s.completionDate);
    r.setDate(FCreationDate, s.creationDate);
    r.setInteger(FCustomTextColor, qint64(rare.fontColor));
    r.setDate(FDueDate, s.dueDate);
    setGuidField(r, FGuid, s.guid);
    r.setBool(FHasDueDate, s.hasDueDate);
    r.setDate(FLastModified, s.lastModified);
    setGuidField(r, FListGuid, s.listGuid);
    setGuidField(r, FParentGuid, s.parentGuid);
    r.setInteger(FPriority, qint64(s.priority));
    QVariantList neighbours;
    if (!rare.rememberedNeighbours.isEmpty()) {
        neighbours.reserve(rare.rememberedNeighbours.size());
        for (const QString &guid : rare.rememberedNeighbours)
            neighbours.append(guid);
    }
    r.setValue(FRememberedNeighbours, std::move(neighbours));
    r.setInteger(FReminderDaysBeforeDue, qint64(s.reminderDaysBeforeDue));
    r.setBool(FReminderEnabled, s.isReminderEnabled);
    r.setDate(FReminderTime, s.reminderTime);
    r.setBool(FRepeatEndsByOccurences, rare.repeatEndsByOccurences);
    r.setBool(FRepeatForever, rare.repeatForever);
    r.setDate(FRepeatLastOccurenceCreated, s.repeatLastOccurenceCreated);
    r.setString(FRepeatRule, rare.repeatRule.saveToString());
    r.setBool(FRepeating, s.isRepeating);
    r.setInteger(FRepeatingCount, qint64(rare.repeatingCount));
    r.setInteger(FRepeatingCreated, qint64(rare.repeatingCreated));
    r.setDate(FRepeatingEndDate, rare.repeatingEndDate);
    setGuidField(r, FRepeatingParentGuid, rare.repeatingParentGuid);
    r.setDate(FRepeatingStartDate, rare.repeatingStartDate);
    r.setInteger(FShowBeforeDue, qint64(rare.showBeforeDue));
    setRtf(FText, false);
    // Only a todo that keeps a zone writes one: the records of all others stay as they were.
    if (rare.timeZoneId.isEmpty())
        r.unset(FTimeZone);
    else
        r.setString(FTimeZone, rare.timeZoneId);
}

// ---- Snapshot

void TodoData::saveCurrentState()
{
    // The record needs the RTF: made now, it is in the block shared with the next save as well.
    makeRtf();
    m_lastState = sharedStored();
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
    // The very block taken then: nothing changed since.
    if (m_lastState.data() == sharedStored().data())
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
    if (const auto owner = list(); owner && fontColor() == owner->fontColor())
        setFontColor(kColorNotSet);
    const QColor color = defaultTextColor();
    // A text already in the colour stays as it is: replacing it would throw away the RTF read for
    // it and the record kept for the next save, for every row made.
    const QList<RichText::Run> &runs = text().runs();
    if (std::all_of(runs.cbegin(), runs.cend(), [&color](const RichText::Run &run) { return run.format.foreground == color; })) {
        if (TodoGUIObject *view = gui()) {
            view->setIgnoreTextChanges(true);
            view->recolorText(color);
            if (TodoGUIObject *stillShown = gui())
                stillShown->setIgnoreTextChanges(false);
        }
        return;
    }
    RichText recoloured = text();
    TodoAttributedString::changeTextColor(recoloured, color);
    // Keep the view from writing its own recolouring back while the text is replaced.
    if (TodoGUIObject *view = gui()) {
        view->setIgnoreTextChanges(true);
        view->recolorText(color);
        setText(recoloured);
        if (TodoGUIObject *stillShown = gui())
            stillShown->setIgnoreTextChanges(false);
    } else {
        setText(recoloured);
    }
}

QDateTime TodoData::nextRepeatingDate() const
{
    return nextRepeatingDate(QTimeZone());
}

QDateTime TodoData::nextRepeatingDate(const QTimeZone &zone) const
{
    if (!m_d->isRepeating)
        return noDate();
    const QTimeZone own = zone.isValid() ? zone : timeZone();
    const Rare &r = rare();
    const qint64 n = r.repeatRule.occurencesSinceDate(r.repeatingStartDate, m_d->repeatLastOccurenceCreated, own);
    return r.repeatRule.dateOfOccurrence(n + 1, r.repeatingStartDate, own);
}

QDateTime TodoData::occurrenceReminderTime(const QDateTime &due, const QTimeZone &zone) const
{
    const int days = reminderDaysBeforeDue();
    if (days < 0)
        return reminderTime();
    const auto isSet = [](const QDateTime &date) { return !isDateInDistantFuture(date); };
    const QDateTime start = repeatingStartDate();
    const QDateTime &timeOfDay = isSet(reminderTime()) ? reminderTime() : isSet(start) ? start : due;
    const QDateTime reminder = dateDaysBeforeDue(due, days, timeOfDay, zone.isValid() ? zone : timeZone());
    return reminder.isValid() ? reminder : due;
}

void TodoData::prepareToChangeUrgentTo(bool urgent)
{
    m_shouldForceInsert = isUrgent() && !urgent;
    if (!isUrgent() && urgent && moveUrgentTaskUpPreference()) {
        setRememberedNeighbours(TodoListData::neighboursOfTodo(*this));
    }
}

bool TodoData::implementChanges(const QVariantMap &changes)
{
    // What the keys leave for the end of the pass.
    struct Pass
    {
        bool reminderOrRepeatChanged = false;
        bool dueChanged = false;
    };
    using Table = ChangeTable<TodoData, Pass>;
    // Every key of the record (the text's "rawText" too) is read into its field as when the record
    // is loaded, then shown by the todo's row. "guid" and "listGuid" are written only.
    static const Table table = [] {
        Table t;
        const plist::RecordShape &shape = recordReadShape();
        for (int field = 0; field < shape.size(); ++field) {
            if (shape.key(field) == Key::guid || shape.key(field) == Key::listGuid)
                continue;
            t.add(shape.key(field), [field](TodoData &todo, Pass &pass, const QVariantMap &d, const QString &key) {
                const auto rawText = d.constFind(Key::rawText);
                const plist::RecordValue value(d.value(key));
                const std::optional<plist::RecordValue> raw =
                    rawText == d.cend() ? std::nullopt : std::optional<plist::RecordValue>(std::in_place, *rawText);
                Stored &s = todo.edit();
                RareEdit rare{std::move(s.rare)};
                const KeyGroup group = todo.applyRecordField(field, &value, raw ? &*raw : nullptr, s, rare);
                s.rare = rare.finish();
                TodoModelDelegate &delegate = TodoModelDelegate::current();
                TodoGUIObject *view = todo.gui();
                switch (group) {
                case KeyGroup::None:
                    return false;
                case KeyGroup::Text:
                    if (view)
                        view->setupTodoText();
                    break;
                case KeyGroup::Comments:
                    if (view)
                        view->setupComments();
                    break;
                case KeyGroup::Color:
                    todo.setupFontColor();
                    break;
                case KeyGroup::Completed:
                    delegate.setupCompletedForTodo(todo, todo.m_d->isCompleted);
                    break;
                case KeyGroup::Priority:
                    delegate.setupPriorityForTodo(todo, todo.isUrgent());
                    break;
                case KeyGroup::Reminder:
                    pass.reminderOrRepeatChanged = true;
                    if (view)
                        view->setupReminder();
                    break;
                case KeyGroup::Due:
                    pass.dueChanged = true;
                    if (view)
                        view->setupDueDate();
                    break;
                case KeyGroup::Repeat:
                    pass.reminderOrRepeatChanged = true;
                    if (view)
                        view->setupRepeating();
                    break;
                case KeyGroup::Parent:
                    delegate.moveTodoUnderParent(todo, todo.m_d->parentGuid.toString());
                    break;
                case KeyGroup::Collapsed:
                    if (view)
                        view->setupFromData();
                    break;
                case KeyGroup::Neighbours:
                case KeyGroup::Other:
                    break;
                }
                return true;
            });
        }
        return t;
    }();

    Pass pass;
    const bool allApplied = table.apply(*this, pass, changes);
    TodoModelDelegate &delegate = TodoModelDelegate::current();
    saveCurrentState();
    if (pass.reminderOrRepeatChanged)
        delegate.updateUpcomingEvents();
    if (const auto owner = list()) {
        if (pass.dueChanged)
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
