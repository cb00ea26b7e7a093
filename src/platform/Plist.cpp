/*
 * Joins the binary and XML property-list readers and writers behind one read() and one write(),
 * and holds the value types and checks they share. Reading picks a parser from the first bytes;
 * writing follows the requested format. Record and DeferredDictionary describe dictionaries that
 * can be turned into a QVariantMap on demand, both relying on key order to build it cheaply. Dates
 * pass through one pair of conversions around 2001-01-01, with the same range limit in both
 * directions. Warnings raised while a WarningScope is open are tallied per thread and printed when
 * the outermost scope closes.
 */
#include "Plist.h"
#include "PlistCommon.h"

#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plist {

namespace {

constexpr qint64 kReferenceMSecs = 978307200000; // 2001-01-01T00:00:00Z since the Unix epoch

// About 31 million years either way: far inside what QDateTime and the millisecond count hold.
constexpr double kMaxSecondsFromReference = 1e15;

// The version digits after "bplist" are not looked at, so a file with other digits still goes to
// readBinary() rather than being reported as no property list.
bool startsWithBinaryMagic(const QByteArray &bytes)
{
    return bytes.startsWith("bplist");
}

// XML starts with '<' after an optional UTF-8 byte-order mark and white space; UTF-16 and UTF-32
// documents are recognised by their byte-order mark or leading zero bytes.
bool looksLikeXml(const QByteArray &bytes)
{
    // Each recursion drops three bytes, so it ends even on input made of nothing but marks.
    if (bytes.startsWith("\xEF\xBB\xBF")) // UTF-8 byte-order mark
        return looksLikeXml(bytes.mid(3));
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return true;
    // Without a mark, '<' in UTF-16 is 3C 00 or 00 3C, so a zero in either of the first two bytes
    // is enough.
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0'))
        return true;
    for (char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        return c == '<';
    }
    // Reached for empty input or white space alone.
    return false;
}

} // namespace

namespace {

// Being thread-local, the tally needs no lock, and a scope on one thread does not hold back the
// warnings of another.
struct WarningTally
{
    // How many WarningScopes are open on this thread; at 0 warnings are printed at once.
    int depth = 0;
    std::vector<std::pair<QByteArray, qint64>> counts; // in the order first said
};

thread_local WarningTally t_warnings;

// The message is passed as an argument to "%s", so a percent sign in it is not taken for a format.
void sayWarning(const QByteArray &message, qint64 count)
{
    if (count == 1)
        qWarning("%s", message.constData());
    else
        qWarning("%s (%lld times)", message.constData(), count);
}

} // namespace

detail::WarningScope::WarningScope()
{
    ++t_warnings.depth;
}

// Nested scopes only count down; the outermost one prints. The exchange empties the tally before
// the first message is printed, so the next scope starts from nothing.
detail::WarningScope::~WarningScope()
{
    if (--t_warnings.depth > 0)
        return;
    for (const auto &[message, count] : std::exchange(t_warnings.counts, {}))
        sayWarning(message, count);
}

// Equal messages are merged by their whole text: three identical ones within a scope come out
// once, with "(3 times)". The search is linear, which suits a small number of distinct messages.
void detail::warn(const QByteArray &message)
{
    if (t_warnings.depth == 0) {
        sayWarning(message, 1);
        return;
    }
    for (auto &[said, count] : t_warnings.counts) {
        if (said == message) {
            ++count;
            return;
        }
    }
    t_warnings.counts.emplace_back(message, 1);
}

QByteArray write(const QVariant &value, Format format)
{
    return format == Format::Binary ? writeBinary(value) : writeXml(value);
}

std::optional<QVariant> read(const QByteArray &bytes, QString *error)
{
    return detail::read(bytes, error, nullptr);
}

// The binary magic is tested first, then XML. Only the XML reader is handed `damage`; `error` may
// be null, and is written here only when neither form is recognised.
std::optional<QVariant> detail::read(const QByteArray &bytes, QString *error, Damage *damage)
{
    if (startsWithBinaryMagic(bytes))
        return readBinary(bytes, error);
    if (looksLikeXml(bytes))
        return readXml(bytes, error, damage);
    if (error)
        *error = bytes.isEmpty() ? QStringLiteral("empty file, not a property list")
                                 : QStringLiteral("not a property list");
    return std::nullopt;
}

// m_sorted holds field numbers, not keys: for the keys "b", "a" it becomes {1, 0}. Sorting puts
// equal keys side by side, which is how the assertion finds a duplicate; it is checked in debug
// builds only.
RecordShape::RecordShape(const QStringList &keys) : m_keys(keys)
{
    m_sorted.resize(size_t(m_keys.size()));
    for (int i = 0; i < size(); ++i)
        m_sorted[size_t(i)] = i;
    std::sort(m_sorted.begin(), m_sorted.end(), [this](int a, int b) { return m_keys[a] < m_keys[b]; });
    Q_ASSERT(std::adjacent_find(m_sorted.begin(), m_sorted.end(),
                                [this](int a, int b) { return m_keys[a] == m_keys[b]; }) == m_sorted.end());
}

QVariant Record::value(int field) const
{
    const Value &v = at(field);
    switch (v.type) {
    case Type::None:
        return {};
    case Type::Bool:
        return QVariant(v.number != 0);
    case Type::Integer:
        return QVariant(v.number);
    case Type::String:
        return QVariant(v.string);
    case Type::Latin1String:
        return QVariant(QString::fromLatin1(v.data.constData(), v.data.size()));
    case Type::Data:
        // Without a head the bytes are shared as they are; joining the two parts makes a new
        // buffer.
        return QVariant(v.dataHead.isEmpty() ? v.data : v.dataHead + v.data);
    case Type::Date:
        return QVariant(v.date);
    case Type::Variant:
        return v.variant;
    }
    return {};
}

// Binary search through m_sorted, comparing the keys its numbers point to. With the keys "b", "a",
// looking up "b" stops at the second place of {1, 0} and gives field 0.
int RecordShape::fieldOf(QStringView key) const
{
    const auto it = std::lower_bound(m_sorted.cbegin(), m_sorted.cend(), key,
                                     [this](int field, QStringView k) { return QStringView(m_keys[field]) < k; });
    return it != m_sorted.cend() && QStringView(m_keys[*it]) == key ? *it : -1;
}

// The metatype must match exactly: an int or a float is not widened but kept as a QVariant, so
// kind() then says Variant and toVariant() returns the type that came in.
void RecordValue::assign(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        setBool(detail::payload<bool>(value));
        return;
    case QMetaType::LongLong:
        setInteger(detail::payload<qlonglong>(value));
        return;
    case QMetaType::Double:
        setDouble(detail::payload<double>(value));
        return;
    case QMetaType::QString:
        setString(detail::payload<QString>(value));
        return;
    case QMetaType::QByteArray:
        setData(detail::payload<QByteArray>(value));
        return;
    case QMetaType::QDateTime:
        // What a reader gives; a date in another representation keeps it, as a QVariant.
        if (const QDateTime &date = detail::payload<QDateTime>(value); date.isValid() && date.timeSpec() == Qt::UTC) {
            m_kind = Kind::Date;
            m_number = date.toMSecsSinceEpoch();
            m_date = date;
            return;
        }
        break;
    default:
        break;
    }
    setVariant(value);
}

// m_number and m_date hold the same moment and must be set together, since msecsSinceEpoch() reads
// one and date() the other.
void RecordValue::setDate(qint64 msecsSinceEpoch)
{
    m_kind = Kind::Date;
    m_number = msecsSinceEpoch;
    m_date = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
}

QVariant RecordValue::toVariant() const
{
    switch (m_kind) {
    case Kind::Bool:
        return QVariant(boolean());
    case Kind::Integer:
        return QVariant(integer());
    case Kind::Double:
        return QVariant(real());
    case Kind::Date:
        return QVariant(date());
    case Kind::String:
        return QVariant(m_string);
    case Kind::Data:
        return QVariant(m_data);
    case Kind::Variant:
        break;
    }
    return m_variant;
}

// Resets only the types, so strings and buffers stay allocated for the next filling. The other
// members of a Value are therefore stale until its type says otherwise.
void Record::clear()
{
    for (Value &value : m_values)
        value.type = Type::None;
}

// Visiting the fields in key order makes the end the right place for each insertion, so no search
// is needed.
QVariantMap Record::toMap() const
{
    std::map<QString, QVariant> result;
    for (const int field : m_shape->sortedFields()) {
        if (at(field).type != Type::None)
            result.emplace_hint(result.cend(), m_shape->key(field), value(field));
    }
    return QVariantMap(std::move(result));
}

// The three insert functions for single keys share one map: the last call for a key replaces the
// whole entry, including a maker given earlier. An entry carries a value or one of the two makers,
// never a mix.
void DeferredDictionary::insert(const QString &key, const QVariant &value)
{
    m_entries.insert_or_assign(key, Entry{value, {}, {}});
}

void DeferredDictionary::insertDeferred(const QString &key, Maker make)
{
    m_entries.insert_or_assign(key, Entry{QVariant(), std::move(make), {}});
}

void DeferredDictionary::insertDeferredParts(const QString &key, PartsMaker make)
{
    m_entries.insert_or_assign(key, Entry{QVariant(), {}, std::move(make)});
}

// A negative count becomes an empty run. The shape is kept by address, not copied.
void DeferredDictionary::insertDeferredRecords(const QString &prefix, qsizetype count, const RecordShape &shape,
                                               RecordMaker make)
{
    m_runs.push_back({prefix, qMax<qsizetype>(0, count), &shape, std::move(make)});
}

QString DeferredDictionary::runKey(const QString &prefix, qsizetype index)
{
    return prefix + QString::number(index);
}

std::vector<qsizetype> DeferredDictionary::sortedIndexes(qsizetype count)
{
    // Depth first through the decimal digits: a number, then the numbers it begins.
    std::vector<qsizetype> order;
    order.reserve(size_t(qMax<qsizetype>(0, count)));
    // For a count of 12 this gives 0, 1, 10, 11, 2, ..., 9. Zero must stop here, as 0 * 10 would
    // visit zero again without end; comparing with (count - 1) / 10 avoids multiplying a number
    // that is already too large.
    const auto visit = [&](const auto &self, qsizetype number) -> void {
        order.push_back(number);
        if (number == 0 || number > (count - 1) / 10) // no digit can follow
            return;
        for (qsizetype next = number * 10; next < number * 10 + 10 && next < count; ++next)
            self(self, next);
    };
    for (qsizetype first = 0; first <= 9 && first < count; ++first)
        visit(visit, first);
    return order;
}

// Entries come first, then the runs in the order they were inserted, so a run overrides an entry
// with the same key and a later run an earlier one. A record that cannot be made also erases what
// stood under its key, rather than letting the older value show through.
QVariantMap DeferredDictionary::toMap() const
{
    std::map<QString, QVariant> result;
    for (const auto &[key, entry] : m_entries) {
        if (entry.make) {
            if (auto made = entry.make())
                result.emplace_hint(result.cend(), key, QVariant(std::move(*made)));
        } else if (entry.makeParts) {
            if (auto made = entry.makeParts())
                result.emplace_hint(result.cend(), key, QVariant(made->toMap()));
        } else {
            result.emplace_hint(result.cend(), key, entry.value);
        }
    }
    for (const RecordRun &run : m_runs) {
        Record record(*run.shape);
        for (qsizetype index = 0; index < run.count; ++index) {
            // One record serves the whole run, so values left from the previous index must go
            // before the maker fills it.
            record.clear();
            if (run.make(index, record))
                result.insert_or_assign(runKey(run.prefix, index), QVariant(record.toMap()));
            else
                result.erase(runKey(run.prefix, index));
        }
    }
    return QVariantMap(std::move(result));
}

// Made once: records read and written ask for these for every date field.
QDateTime referenceDate()
{
    static const QDateTime date = QDateTime::fromMSecsSinceEpoch(kReferenceMSecs, Qt::UTC);
    return date;
}

QDateTime distantFuture()
{
    static const QDateTime date(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

QDateTime distantPast()
{
    static const QDateTime date(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// A moment 1234 ms after the reference gives 1.234, which dateFromSecondsSinceReference()
// multiplies and rounds back to 1234. The NaN for an invalid date makes isRepresentableDate()
// refuse it.
double secondsSinceReference(const QDateTime &date)
{
    if (!date.isValid())
        return std::nan("");
    // Dividing the exact millisecond count keeps the conversion reversible by rounding.
    return double(date.toMSecsSinceEpoch() - kReferenceMSecs) / 1000.0;
}

QDateTime dateFromSecondsSinceReference(double seconds)
{
    qint64 msecs = 0;
    return detail::msecsFromSecondsSinceReference(seconds, &msecs) ? QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)
                                                                    : QDateTime();
}

// The range check must come before the rounding: at the limit, 1e15 * 1000 is 1e18, which still
// fits a qint64 with the reference added. On failure the output is left untouched.
bool detail::msecsFromSecondsSinceReference(double seconds, qint64 *msecsSinceEpoch)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxSecondsFromReference)
        return false;
    *msecsSinceEpoch = kReferenceMSecs + std::llround(seconds * 1000.0);
    return true;
}

QVariant null()
{
    return QVariant::fromValue(nullptr);
}

// True only for the marker made by null(). An invalid QVariant is not null in this sense, and
// kindOf() calls it Unsupported.
bool isNull(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

namespace detail {

// Goes by the exact metatype without trying conversions, so a QStringList, for one, is Unsupported
// although it resembles a list. A date counts as Date only within the range the readers accept.
Kind kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return Kind::Null;
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Kind::Unsigned;
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::Double:
        return Kind::Double;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QByteArray:
        return Kind::Data;
    case QMetaType::QDateTime:
        return isRepresentableDate(payload<QDateTime>(value)) ? Kind::Date : Kind::Unsupported;
    case QMetaType::QVariantList:
        return Kind::Array;
    case QMetaType::QVariantMap:
        return Kind::Dictionary;
    default:
        return Kind::Unsupported;
    }
}

bool isRepresentableDate(const QDateTime &date)
{
    const double seconds = secondsSinceReference(date);
    return std::isfinite(seconds) && std::fabs(seconds) <= kMaxSecondsFromReference;
}

// Warns and returns Unsupported for whatever must be left out, so a caller has one case to skip.
// Depth matters for containers alone: an array at level 511 passes and one at level 512 does not,
// while a string passes at either.
Kind writableKind(const QVariant &value, int level)
{
    const Kind kind = kindOf(value);
    if (kind == Kind::Unsupported) {
        warn(QByteArray("plist: leaving out a value of type ") + (value.typeName() ? value.typeName() : "invalid")
             + " that a property list cannot hold");
    } else if ((kind == Kind::Array || kind == Kind::Dictionary) && level >= maxDepth()) {
        warn(QByteArray("plist: leaving out a container nested deeper than ") + QByteArray::number(maxDepth())
             + " levels");
        return Kind::Unsupported;
    }
    return kind;
}

bool isValidUtf16(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
        // A proper pair takes two units, so the low half is skipped here; a low surrogate met on
        // its own falls through to the failure.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        else
            return false;
    }
    return true;
}

// Valid text is returned as it is, without a new buffer. Otherwise each unpaired unit is replaced
// one for one, so the length stays the same: D83D D83D DE00 becomes FFFD D83D DE00, since the
// first unit has no low half after it and the second does.
QString withValidUtf16(const QString &text)
{
    if (isValidUtf16(text))
        return text;
    qWarning("plist: replacing unpaired surrogates of a string by U+FFFD");
    QString result = text;
    const qsizetype n = result.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = result[i];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && result[i + 1].isLowSurrogate())
            ++i;
        else
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

} // namespace detail

} // namespace plist
