#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVarLengthArray>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

// Property-list values are QVariants: QVariantMap (keys kept in sorted order, so output is
// deterministic), QVariantList, QString, bool, qint64, quint64, float, double, QDateTime (UTC)
// and QByteArray. Each of bool, signed, unsigned, float and double keeps its own metatype.
// The null marker of undo records is plist::null() (a std::nullptr_t variant).
//
// What survives a round trip, and what cannot:
// - Integers are read back as qint64 whenever they fit, so a quint64 up to INT64_MAX comes back
//   as qint64 (the file does not say whether a small number was signed). Larger quint64 values use
//   the 16-byte integer form and come back as quint64. int and uint values are accepted on writing.
// - Dates are seconds since 2001-01-01 as a double in the binary form; reading rounds them to the
//   nearest millisecond, which is what QDateTime holds. The XML form holds whole seconds only
//   (milliseconds are dropped on writing, as other writers do).
// - A float is a 4-byte real in the binary form. The XML form has one kind of real: a float is
//   written with the digits of its exact double value and reads back as that double.
// - The binary form writes null as the null object (0x00) and reads it back as plist::null().
//   The XML form has no null: a null is left out with a warning (a dictionary loses that key).
// - Strings are written as ASCII objects when they are pure ASCII, otherwise as UTF-16. A string
//   holding an unpaired surrogate is written with U+FFFD in its place. XML 1.0 cannot carry most
//   control characters: the XML writer leaves them out with a warning (carriage returns are kept
//   as character references).
// - Other QVariant types, and containers nested deeper than maxDepth(), are left out with a
//   warning (inside containers) so that one bad element never loses the rest of a record; at the
//   root they make the writers return an empty QByteArray.
namespace plist {

enum class Format { Binary, Xml };

// Serialises a value. The same value always gives the same bytes. The binary writer stores each
// distinct string, number, date and data object once and picks the smallest offset and
// reference sizes. An empty result means the root value could not be written.
QByteArray writeBinary(const QVariant &value);
QByteArray writeXml(const QVariant &value);
QByteArray write(const QVariant &value, Format format);

// The keys of many dictionaries of one shape (a database's records), numbered in the order they
// are given and put in the order a dictionary holds them once for all such dictionaries.
class RecordShape
{
public:
    explicit RecordShape(const QStringList &keys); // distinct keys
    int size() const { return int(m_keys.size()); }
    const QString &key(int field) const { return m_keys[field]; }
    // The field of a key, -1 for a key not in the shape.
    int fieldOf(QStringView key) const;
    // The field of each key in the order of QVariantMap.
    const std::vector<int> &sortedFields() const { return m_sorted; }

private:
    QStringList m_keys;
    std::vector<int> m_sorted;
};

// A dictionary of a shape: a value for each key, set by the key's number in the shape; a key
// without a value is not in the dictionary. The writer writes the bytes of toMap() without making
// the map, and one record is filled again for each dictionary of the shape, so that writing many
// of them allocates nothing per dictionary. Strings and data are shared, not copied.
class Record
{
public:
    enum class Type : quint8 { None, Bool, Integer, String, Latin1String, Data, Date, Variant };
    struct Value
    {
        Type type = Type::None;
        qint64 number = 0; // Bool and Integer
        QString string;
        // Data: the bytes are dataHead, then data. A head many values share (the common start of
        // texts) is held once by the writer and never joined to the rest to be written.
        QByteArray dataHead;
        QByteArray data; // Data, and the characters of a Latin1String
        QDateTime date;
        QVariant variant; // any other value a QVariantMap may hold
    };

    explicit Record(const RecordShape &shape) : m_shape(&shape), m_values(size_t(shape.size())) {}
    const RecordShape &shape() const { return *m_shape; }

    void setBool(int field, bool value) { set(field, Type::Bool).number = value; }
    void setInteger(int field, qint64 value) { set(field, Type::Integer).number = value; }
    void setString(int field, QString value) { set(field, Type::String).string = std::move(value); }
    // A string given as Latin-1, copied (into the record, then by the writer): a text made on the
    // spot needs no QString.
    void setLatin1String(int field, QLatin1StringView value)
    {
        QByteArray &chars = set(field, Type::Latin1String).data;
        if (chars.size() != value.size())
            chars.resize(value.size()); // in place once the field held as many characters
        if (!value.isEmpty())
            std::memcpy(chars.data(), value.data(), size_t(value.size()));
    }
    void setData(int field, QByteArray value) { setData(field, QByteArray(), std::move(value)); }
    // Data given in two parts, written as one data object of their bytes one after the other.
    void setData(int field, const QByteArray &head, QByteArray rest)
    {
        Value &value = set(field, Type::Data);
        // The same head as the record's last one, as a head shared by many values usually is,
        // is left as it is: the same bytes.
        if (value.dataHead.constData() != head.constData() || value.dataHead.size() != head.size())
            value.dataHead = head;
        value.data = std::move(rest);
    }
    void setDate(int field, const QDateTime &value) { set(field, Type::Date).date = value; }
    void setValue(int field, QVariant value) { set(field, Type::Variant).variant = std::move(value); }
    // The key without a value: the record leaves it out.
    void unset(int field) { m_values[size_t(field)].type = Type::None; }
    const Value &at(int field) const { return m_values[size_t(field)]; }
    // The value as the map holds it; invalid for a key without one.
    QVariant value(int field) const;
    // Every key without a value again (what the values shared is released as they are replaced).
    void clear();
    QVariantMap toMap() const;

private:
    Value &set(int field, Type type)
    {
        Value &value = m_values[size_t(field)];
        value.type = type;
        return value;
    }

    const RecordShape *m_shape; // outlives the record
    std::vector<Value> m_values;
};

// A dictionary to write whose large values are dictionaries made only when the writer reaches
// them and released once written, so that a large document is never held in memory whole. Such
// a value may itself be made part by part. The strings and data of a made value must hold their
// own bytes (or be literals): the writer keeps references to them, not to the value.
class DeferredDictionary
{
public:
    // Makes a dictionary, or nothing when it cannot be made.
    using Maker = std::function<std::optional<QVariantMap>()>;
    using PartsMaker = std::function<std::optional<DeferredDictionary>()>;
    // Fills record `index` of a run (given without values); false when it cannot be made.
    using RecordMaker = std::function<bool(qsizetype index, Record &)>;
    struct Entry
    {
        QVariant value;
        Maker make;           // set for a deferred value
        PartsMaker makeParts; // set for a deferred value made part by part
    };
    // Records under the keys prefix + "0" up to prefix + (count - 1), in decimal.
    struct RecordRun
    {
        QString prefix;
        qsizetype count = 0;
        const RecordShape *shape = nullptr; // outlives the dictionary
        RecordMaker make;
    };

    void insert(const QString &key, const QVariant &value);
    void insertDeferred(const QString &key, Maker make);
    void insertDeferredParts(const QString &key, PartsMaker make);
    // A run of records made only when the writer reaches each one: far cheaper than as many
    // deferred entries. A key both in a run and given otherwise, or in two runs, is written once,
    // with the value of the run inserted last.
    void insertDeferredRecords(const QString &prefix, qsizetype count, const RecordShape &shape, RecordMaker make);
    const std::map<QString, Entry> &entries() const { return m_entries; }
    const std::vector<RecordRun> &recordRuns() const { return m_runs; }
    // The key of a run's record.
    static QString runKey(const QString &prefix, qsizetype index);
    // The indexes 0 to count - 1 in the order of their decimal forms as text (0, 1, 10, 100, ...,
    // 11, 110, ..., 2, ...): the order of a run's keys in a QVariantMap.
    static std::vector<qsizetype> sortedIndexes(qsizetype count);
    // The dictionary with every value made; a value that cannot be made is left out.
    QVariantMap toMap() const;

private:
    std::map<QString, Entry> m_entries; // in the order of QVariantMap
    std::vector<RecordRun> m_runs;
};

// The bytes writeBinary() gives for toMap(), each deferred value made in turn and released once
// written. Empty when a value cannot be made: a document is never written without a part.
QByteArray writeBinary(const DeferredDictionary &dictionary);
// The same bytes written to a device as they are produced, so the output is never held whole
// either. Every part is made before anything is written: false, with nothing written, when one
// cannot be made; false too when the device fails, which leaves what was written incomplete.
bool writeBinary(const DeferredDictionary &dictionary, QIODevice *device);

// Reads a binary ("bplist00") or XML property list, detected from its first bytes. Damaged input
// gives std::nullopt and a one-line reason in *error; it never crashes, hangs or allocates
// more than a fixed multiple of the input size (counts are checked against the bytes that are
// there before anything is reserved, and nesting is limited to maxDepth()). The binary reader also accepts sets (as arrays)
// and UIDs (as quint64); objects shared by several containers are read once. Whatever is read can
// be written whole: a container reached again counts as if stored apart in each place, so it
// fails (or, in tolerant reading, is left out there) where it would nest deeper than maxDepth(),
// or where such repetitions would add more than 64 times the file's references (at least 2^24).
std::optional<QVariant> read(const QByteArray &bytes, QString *error = nullptr);
std::optional<QVariant> readBinary(const QByteArray &bytes, QString *error = nullptr);
std::optional<QVariant> readXml(const QByteArray &bytes, QString *error = nullptr);

class DeferredReader;
namespace detail {
struct RecordAccess;
}

// A value as a record read from a file holds it: a boolean, an integer, a double, a date in UTC, a
// string or data as it is, without a QVariant each; any other value (a float, an integer beyond
// qint64 or a UID, null, an array, a dictionary, a date in another time representation) as a
// QVariant. toVariant() gives what a whole reading gives for it.
class RecordValue
{
public:
    enum class Kind : quint8 { Variant, Bool, Integer, Double, Date, String, Data };

    RecordValue() = default; // an invalid QVariant
    explicit RecordValue(const QVariant &value) { assign(value); }
    void assign(const QVariant &value);
    QVariant toVariant() const;

    Kind kind() const { return m_kind; }
    // Each for its kind only.
    bool boolean() const { return m_number != 0; }
    qint64 integer() const { return m_number; }
    double real() const { return m_real; }
    const QDateTime &date() const { return m_date; } // in UTC
    qint64 msecsSinceEpoch() const { return m_number; } // of a date
    const QString &string() const { return m_string; }
    const QByteArray &data() const { return m_data; }
    const QVariant &variant() const { return m_variant; }

    void setBool(bool value) { set(Kind::Bool, value); }
    void setInteger(qint64 value) { set(Kind::Integer, value); }
    void setDouble(double value)
    {
        m_kind = Kind::Double;
        m_real = value;
    }
    void setDate(qint64 msecsSinceEpoch);
    void setString(QString value)
    {
        m_kind = Kind::String;
        m_string = std::move(value);
    }
    void setData(QByteArray value)
    {
        m_kind = Kind::Data;
        m_data = std::move(value);
    }
    // The same, copied into the bytes this value held before when nobody else holds them: whoever
    // keeps a record's data mostly keeps a copy of part of it, and a new buffer for every record
    // read would leave the memory of a large model scattered.
    void setData(const char *bytes, qsizetype size)
    {
        m_kind = Kind::Data;
        if (size > 0 && m_data.isDetached() && m_data.capacity() >= size) {
            m_data.resize(size);
            std::memcpy(m_data.data(), bytes, size_t(size));
        } else {
            m_data = QByteArray(bytes, size);
        }
    }
    void setVariant(QVariant value)
    {
        m_kind = Kind::Variant;
        m_variant = std::move(value);
    }

private:
    void set(Kind kind, qint64 number)
    {
        m_kind = kind;
        m_number = number;
    }

    // Only the member of the kind counts: the others may still hold an earlier value.
    Kind m_kind = Kind::Variant;
    union {
        qint64 m_number = 0;
        double m_real;
    };
    QDateTime m_date;
    QString m_string;
    QByteArray m_data;
    QVariant m_variant;
};

// A dictionary read as a record: its entries in the order of the file (a repeated key kept as
// often as it comes), each value read whole. Reading record after record into the same ReadRecord
// reuses its entries, so that many small dictionaries are read without a QVariantMap each. Its
// values may be the reader's own: they are valid until the next record is read.
// Given a shape, a record knows each entry's field in it: records of a file share their key
// objects, so the field of each key is found once for the file rather than for every record.
class ReadRecord
{
public:
    ReadRecord() = default;
    explicit ReadRecord(const RecordShape &shape) : m_shape(&shape) {}
    const RecordShape *shape() const { return m_shape; } // outlives the record
    qsizetype size() const { return m_size; }
    const QString &key(qsizetype i) const { return m_entries[size_t(i)].key; }
    // The field of the entry's key in the shape; -1 for a key not in it, or without a shape.
    int field(qsizetype i) const { return m_entries[size_t(i)].field; }
    const RecordValue &value(qsizetype i) const
    {
        const Entry &entry = m_entries[size_t(i)];
        return entry.shared ? *entry.shared : entry.value;
    }
    // The value of the last entry under the key, nullptr when there is none.
    const RecordValue *find(QStringView key) const;
    // The same for a field of the shape.
    const RecordValue *findField(int field) const
    {
        return field >= 0 && size_t(field) < m_fieldValues.size() ? m_fieldValues[size_t(field)] : nullptr;
    }
    // The value of each field of the shape, by field (nullptr for none); empty without a shape.
    const std::vector<const RecordValue *> &fieldValues() const { return m_fieldValues; }
    // The record of a dictionary in hand (its entries in key order).
    void assign(const QVariantMap &dictionary);

private:
    friend struct detail::RecordAccess;
    struct Entry
    {
        QString key;
        RecordValue value;
        const RecordValue *shared = nullptr; // the value, when the reader holds it for other users
        quint64 keyObject = ~quint64(0);     // the key's object in the file it was read from
        int field = -1;
    };
    // No entries; then the record's size and the value of each field, once every entry is read.
    void clear();
    void setSize(qsizetype size);

    std::vector<Entry> m_entries; // the first m_size are the record's
    qsizetype m_size = 0;
    quint64 m_keysOf = 0; // the reading that keyObject refers to
    const RecordShape *m_shape = nullptr;
    std::vector<const RecordValue *> m_fieldValues; // the last entry's of each field of the shape
};

// A dictionary whose records (the dictionaries among its values whose keys start with a given
// prefix) are left unread, to be read one at a time: a dictionary of many records is then never
// held whole, nor is any record as a QVariantMap.
class DictionaryWithRecords
{
public:
    // The split of a dictionary in hand.
    static DictionaryWithRecords fromMap(const QVariantMap &dictionary, const QString &prefix);

    // The entries other than the records.
    const QVariantMap &values() const { return m_values; }
    // The records' keys in key order, each once.
    qsizetype recordCount() const { return qsizetype(m_records.size()); }
    const QString &recordKey(qsizetype i) const { return m_records[size_t(i)].key; }
    // Reads the record at an index into `record`, replacing its entries. False when it cannot be
    // read: the reader then says why, or in tolerant reading counts it among its damage. The reader
    // must still be open.
    bool readRecord(qsizetype i, ReadRecord *record) const;

private:
    friend struct detail::RecordAccess;
    struct Ref
    {
        QString key;
        quint64 object = 0; // in the reader's file
        QVariantMap read;   // or the record in hand
        bool isRead = false;
    };
    QVariantMap m_values;
    std::vector<Ref> m_records;
    DeferredReader *m_reader = nullptr;
    quint64 m_object = 0; // the dictionary's object in the reader's file
    int m_depth = 0;      // the nesting level of the records
};

// A property list with a dictionary at its root, read so that each dictionary among the root's
// values is read only when asked for and is not kept, so that a large document is never held in
// memory whole. The binary form is read that way; the XML form is read whole at open().
class DeferredReader
{
public:
    DeferredReader();
    ~DeferredReader();
    DeferredReader(const DeferredReader &) = delete;
    DeferredReader &operator=(const DeferredReader &) = delete;

    // Reads the root (the reader keeps the bytes). False, with the reason, when the data is not
    // a readable property list with a dictionary at its root.
    bool open(const QByteArray &bytes, QString *error = nullptr);
    // Reads from a dictionary in hand, as if it were the root of a file.
    void open(const QVariantMap &root);
    // Opens the binary form ahead, on any thread, for the open() of the same bytes (a copy of
    // the same QByteArray, sharing its data) to come, which then takes what was found there rather
    // than finding it again. One at a time: another replaces it; the next open() of any bytes lets
    // go of it, as does dropOpenedAhead().
    static void openAhead(const QByteArray &bytes);
    static void dropOpenedAhead();
    // The root's entries; a dictionary among them may appear empty until read by dictionaryAt().
    const QVariantMap &entries() const;
    // The dictionary under a key of the root, read now. Nothing when the root has no dictionary
    // there, and nothing when it is damaged, which also makes failed() true.
    std::optional<QVariantMap> dictionaryAt(const QString &key);
    // The same with the records among its values (dictionaries under keys that start with the
    // prefix) left unread, to be read one at a time through the result while the reader is open.
    // A damaged record costs only itself when it is read, in tolerant reading.
    std::optional<DictionaryWithRecords> dictionaryWithRecordsAt(const QString &key, const QString &prefix);
    // Whether a dictionary could not be read, with the first reason.
    bool failed() const;
    QString error() const;

    // Tolerant reading (off unless set): a dictionary that cannot be read does not stop the
    // others from being read, and inside the dictionaries read, a value that cannot be read is
    // left out (an array's element, a dictionary's entry) instead of failing the whole.
    // The XML form is read at open(), so tolerance must be set before it there; a document that
    // breaks off keeps what came before the break.
    void setTolerant(bool tolerant);
    // In tolerant reading: how many values or dictionaries were left out, and the first reasons
    // (dictionaries that could not be read at all count too: their reason is there).
    qsizetype damageCount() const;
    QStringList damage() const;

private:
    friend class DictionaryWithRecords;
    bool readRecord(const DictionaryWithRecords &dictionary, qsizetype i, ReadRecord *record);
    struct Private;
    std::unique_ptr<Private> d;
};

// The deepest nesting of containers that is read or written (the root container is level 1).
constexpr int maxDepth() { return 512; }

// The platform's reference dates: seconds are counted from 2001-01-01T00:00:00Z.
QDateTime referenceDate();
QDateTime distantFuture(); // 4001-01-01T00:00:00Z
QDateTime distantPast();   // 0001-01-01T00:00:00Z (proleptic Gregorian)
// NaN for an invalid date.
double secondsSinceReference(const QDateTime &date);
// Rounded to the nearest millisecond; an invalid QDateTime when the number is not finite or lies
// more than 10^15 seconds (some 31 million years) from the reference date. Dates beyond that are
// not written either.
QDateTime dateFromSecondsSinceReference(double seconds);

QVariant null();
bool isNull(const QVariant &value);

} // namespace plist
