/*
 * Makes the stamps that decide which of two values wins, and turns them into bytes and back.
 * SyncClock gives growing times, SyncStamps holds one base stamp plus the groups that differ from
 * it, and SyncBytes does the byte work for both stamps and GUIDs. Writers add to a list of
 * computers that the bytes refer to by place, so a reader needs that same list. A failed read may
 * already have moved `at` or filled part of its output.
 */
#include "SyncStamp.h"

#include <QtEndian>
#include <algorithm>

SyncStamp SyncClock::next(const QString &computer, qint64 wallMs)
{
    // With m_last at 1000 and a wall time of 900 this gives 1001, and 1002 on the next call.
    m_last = std::max(wallMs, m_last + 1);
    return {m_last, computer};
}

void SyncClock::observe(qint64 ms)
{
    if (SyncStamp::isTime(ms))
        m_last = std::max(m_last, ms);
}

SyncStamp SyncStamps::at(int group) const
{
    for (const auto &[g, stamp] : m_groups)
        if (g == group)
            return stamp;
    return m_base;
}

// Keeps m_groups sorted, with no entry equal to the base. The defaulted operator== compares the
// entries as they stand, so a redundant one would make equal stamps look different.
void SyncStamps::set(int group, const SyncStamp &stamp)
{
    const auto it = std::lower_bound(m_groups.begin(), m_groups.end(), group,
                                     [](const auto &entry, int g) { return entry.first < g; });
    if (stamp == m_base) {
        if (it != m_groups.end() && it->first == group)
            m_groups.erase(it);
        return;
    }
    if (it != m_groups.end() && it->first == group)
        it->second = stamp;
    else
        m_groups.insert(it, {quint8(group), stamp});
}

SyncStamp SyncStamps::latest() const
{
    // Copied once: a stamp's computer is a string, and a pass asks this of every object.
    const SyncStamp *latest = &m_base;
    for (const auto &[g, stamp] : m_groups)
        if (*latest < stamp)
            latest = &stamp;
    return *latest;
}

bool SyncStamps::notAfter(const SyncStamps &other, int groupCount) const
{
    // With no entries on either side every group has the base stamp, so one comparison answers for
    // all.
    if (m_groups.empty() && other.m_groups.empty())
        return m_base <= other.m_base;
    for (int g = 0; g < groupCount; ++g)
        if (at(g) > other.at(g))
            return false;
    return true;
}

// A stamp takes 10 bytes (8 for the time, 2 for the place) and an entry 11, so two groups stamped
// apart give 10 + 1 + 22 = 33 bytes.
void SyncStamps::appendTo(QByteArray &out, QStringList &computers) const
{
    SyncBytes::appendStamp(out, m_base, computers);
    SyncBytes::appendU8(out, quint8(m_groups.size()));
    for (const auto &[g, stamp] : m_groups) {
        SyncBytes::appendU8(out, g);
        SyncBytes::appendStamp(out, stamp, computers);
    }
}

std::optional<SyncStamps> SyncStamps::readFrom(const QByteArray &in, qsizetype &at, const QStringList &computers)
{
    SyncStamps stamps;
    quint8 count = 0;
    if (!SyncBytes::readStamp(in, at, computers, stamps.m_base) || !SyncBytes::readU8(in, at, count))
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        quint8 group = 0;
        SyncStamp stamp;
        if (!SyncBytes::readU8(in, at, group) || !SyncBytes::readStamp(in, at, computers, stamp))
            return std::nullopt;
        // Going through set restores the sorted form whatever order the bytes had; of a repeated
        // group the last stamp stays.
        stamps.set(group, stamp);
    }
    return stamps;
}

namespace SyncBytes {

namespace {

template <typename T>
void appendNumber(QByteArray &out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&little), sizeof(T));
}

template <typename T>
bool readNumber(const QByteArray &in, qsizetype &at, T &value)
{
    // Compares what is left instead of adding to `at`, which could overflow. On failure neither
    // `at` nor the value changes.
    if (at < 0 || in.size() - at < qsizetype(sizeof(T)))
        return false;
    value = qFromLittleEndian<T>(in.constData() + at);
    at += qsizetype(sizeof(T));
    return true;
}

} // namespace

void appendU8(QByteArray &out, quint8 value) { out.append(char(value)); }
void appendU16(QByteArray &out, quint16 value) { appendNumber(out, value); }
void appendI64(QByteArray &out, qint64 value) { appendNumber(out, value); }

void appendString(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length counts UTF-8 bytes, not characters, and is capped where the text is cut, so the
    // two agree.
    appendU16(out, quint16(std::min<qsizetype>(utf8.size(), 0xFFFF)));
    out.append(utf8.left(0xFFFF));
}

void appendGuid(QByteArray &out, const Guid &guid)
{
    // Both branches write a 16-bit length and then the text, so readGuid needs no mark to tell
    // them apart.
    char canonical[Guid::kCanonicalSize];
    if (guid.writeCanonical(canonical)) {
        appendU16(out, quint16(Guid::kCanonicalSize));
        out.append(canonical, Guid::kCanonicalSize);
    } else {
        appendString(out, guid.toString());
    }
}

bool readGuid(const QByteArray &in, qsizetype &at, Guid &guid)
{
    quint16 size = 0;
    if (!readU16(in, at, size) || in.size() - at < size)
        return false;
    const char *text = in.constData() + at;
    at += size;
    // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so such text needs no decoding.
    const bool ascii = std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; });
    guid = ascii ? Guid(QLatin1StringView(text, size)) : Guid(QString::fromUtf8(text, size));
    return true;
}

bool readU8(const QByteArray &in, qsizetype &at, quint8 &value) { return readNumber(in, at, value); }
bool readU16(const QByteArray &in, qsizetype &at, quint16 &value) { return readNumber(in, at, value); }
bool readI64(const QByteArray &in, qsizetype &at, qint64 &value) { return readNumber(in, at, value); }

bool readString(const QByteArray &in, qsizetype &at, QString &text)
{
    quint16 size = 0;
    if (!readU16(in, at, size) || in.size() - at < size)
        return false;
    text = QString::fromUtf8(in.constData() + at, size);
    at += size;
    return true;
}

void appendStamp(QByteArray &out, const SyncStamp &stamp, QStringList &computers)
{
    // Places already written stay valid because the list only grows at its end: with A and B in
    // it, a stamp of C gets place 2.
    qsizetype place = computers.indexOf(stamp.computer);
    if (place < 0) {
        place = computers.size();
        computers.append(stamp.computer);
    }
    appendI64(out, stamp.ms);
    appendU16(out, quint16(place));
}

bool readStamp(const QByteArray &in, qsizetype &at, const QStringList &computers, SyncStamp &stamp)
{
    quint16 place = 0;
    if (!readI64(in, at, stamp.ms) || !readU16(in, at, place) || place >= computers.size() || !SyncStamp::isTime(stamp.ms))
        return false;
    stamp.computer = computers.at(place);
    return true;
}

} // namespace SyncBytes
