#pragma once

#include "platform/Guid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// When a value was set and on which computer. Stamps are ordered by their time, a tie by the
// computer's id, so that every computer puts any two stamps in the same order and the merge of
// what they wrote comes out the same everywhere.
struct SyncStamp
{
    // Times below any real one: a default nobody set, and what a computer held before it kept
    // stamps (on joining a folder, from a file of the older single-file form).
    static constexpr qint64 kDefault = 0;
    static constexpr qint64 kHeldBefore = 1;
    // Beyond any time a clock gives, however far off: a time further out in a file is damage, and
    // the clock counting on from here never overflows.
    static constexpr qint64 kLatest = qint64(1) << 60;
    static bool isTime(qint64 ms) { return ms >= -kLatest && ms <= kLatest; }

    qint64 ms = kDefault;
    QString computer;

    friend bool operator==(const SyncStamp &a, const SyncStamp &b) { return a.ms == b.ms && a.computer == b.computer; }
    friend bool operator!=(const SyncStamp &a, const SyncStamp &b) { return !(a == b); }
    friend bool operator<(const SyncStamp &a, const SyncStamp &b)
    {
        return a.ms != b.ms ? a.ms < b.ms : a.computer < b.computer;
    }
    friend bool operator>(const SyncStamp &a, const SyncStamp &b) { return b < a; }
    friend bool operator<=(const SyncStamp &a, const SyncStamp &b) { return !(b < a); }
    friend bool operator>=(const SyncStamp &a, const SyncStamp &b) { return !(a < b); }
};

// The clock stamps are made with: the wall clock, except that it never gives a time at or before
// one it gave or saw. An edit made after a computer saw another edit is therefore later than that
// one, however far its own clock lags; computers whose clocks are far off still agree, since the
// order of two stamps depends on the stamps alone.
class SyncClock
{
public:
    SyncStamp next(const QString &computer, qint64 wallMs);
    void observe(qint64 ms);
    qint64 last() const { return m_last; }

private:
    qint64 m_last = 0;
};

// The stamps of one object: one for each group of its fields (fields that change together, such
// as a completion mark and its date), held as one stamp for all groups and those that differ.
class SyncStamps
{
public:
    SyncStamps() = default;
    explicit SyncStamps(const SyncStamp &all) : m_base(all) {}

    SyncStamp at(int group) const;
    void set(int group, const SyncStamp &stamp);
    // The latest stamp of any group.
    SyncStamp latest() const;
    // Whether no group's stamp is later than the other's for that group.
    bool notAfter(const SyncStamps &other, int groupCount) const;
    bool operator==(const SyncStamps &other) const = default;

    // The stamps as bytes, each computer as its place in `computers` (appended when new).
    void appendTo(QByteArray &out, QStringList &computers) const;
    // Reads stamps written by appendTo from `at`, moving it past them; none when damaged.
    static std::optional<SyncStamps> readFrom(const QByteArray &in, qsizetype &at, const QStringList &computers);

private:
    SyncStamp m_base;
    std::vector<std::pair<quint8, SyncStamp>> m_groups; // groups stamped apart, by group
};

// Plain little-endian numbers in stamp and tombstone bytes.
namespace SyncBytes {
void appendU8(QByteArray &out, quint8 value);
void appendU16(QByteArray &out, quint16 value);
void appendI64(QByteArray &out, qint64 value);
void appendString(QByteArray &out, const QString &text);
bool readU8(const QByteArray &in, qsizetype &at, quint8 &value);
bool readU16(const QByteArray &in, qsizetype &at, quint16 &value);
bool readI64(const QByteArray &in, qsizetype &at, qint64 &value);
bool readString(const QByteArray &in, qsizetype &at, QString &text);
// A GUID: its canonical text copied as it is held, any other as its UTF-8 text.
void appendGuid(QByteArray &out, const Guid &guid);
bool readGuid(const QByteArray &in, qsizetype &at, Guid &guid);
// A stamp with its computer as its place in `computers`.
void appendStamp(QByteArray &out, const SyncStamp &stamp, QStringList &computers);
bool readStamp(const QByteArray &in, qsizetype &at, const QStringList &computers, SyncStamp &stamp);
} // namespace SyncBytes
