#include "RtfHeaders.h"

#include "Rtf.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace rtf::headers {

namespace {

// Entries are written once, before the count that makes them visible, and never change after:
// finding a number reads the entries without the lock. The program's own header is always kept.
struct Table
{
    Table()
    {
        const QByteArray empty = rtf::write(RichText());
        headers[1] = of(empty).toByteArray();
        emptyRest = empty.sliced(headers[1].size());
        count = 1;
    }
    // What follows the header in the program's empty text: many texts are empty.
    QByteArray emptyRest;

    std::array<QByteArray, maxCount() + 1> headers; // [0]: none
    std::atomic<int> count{0};
    std::atomic<int> lastFound{0}; // most texts in a row share one header
    std::mutex adding;
};

Table &table()
{
    static Table t;
    return t;
}

} // namespace

QByteArrayView of(QByteArrayView rtf)
{
    static constexpr QByteArrayView start("{\\rtf");
    static constexpr QByteArrayView colorTable("{\\colortbl");
    if (!rtf.startsWith(start))
        return {};
    // Group by group: a header has few of them, and this runs for every text read.
    const char *const begin = rtf.data();
    const char *const end = begin + qMin(rtf.size(), maxLength());
    const char *p = begin + start.size();
    while ((p = static_cast<const char *>(std::memchr(p, '{', size_t(end - p))))) {
        if (QByteArrayView(p, end - p).startsWith(colorTable))
            break;
        ++p;
    }
    if (!p)
        return {};
    // A colour table holds no groups: its first closing brace ends it.
    const char *close = static_cast<const char *>(std::memchr(p, '}', size_t(end - p)));
    if (!close)
        return {};
    qsizetype length = close + 1 - begin;
    if (close + 1 < end && close[1] == '\n')
        ++length;
    return rtf.first(length);
}

namespace {
// The number of a header kept that the document starts with, 0 for none. Any header it starts
// with splits it as well as its own would: the bytes joined are the same.
Number numberStarting(Table &t, QByteArrayView rtf)
{
    const int hint = t.lastFound.load(std::memory_order_relaxed);
    const int seen = t.count.load(std::memory_order_acquire);
    if (hint > 0 && hint <= seen && rtf.startsWith(t.headers[size_t(hint)]))
        return Number(hint);
    for (int i = 1; i <= seen; ++i) {
        if (i != hint && rtf.startsWith(t.headers[size_t(i)])) {
            t.lastFound.store(i, std::memory_order_relaxed);
            return Number(i);
        }
    }
    return 0;
}
} // namespace

Number numberOf(QByteArrayView header)
{
    Table &t = table();
    const int hint = t.lastFound.load(std::memory_order_relaxed);
    const int seen = t.count.load(std::memory_order_acquire);
    if (hint > 0 && hint <= seen && t.headers[size_t(hint)] == header)
        return Number(hint);
    const auto find = [&t, &header](int from, int to) {
        for (int i = from; i <= to; ++i) {
            if (t.headers[size_t(i)] == header) {
                t.lastFound.store(i, std::memory_order_relaxed);
                return i;
            }
        }
        return 0;
    };
    if (const int found = find(1, seen))
        return Number(found);
    const std::lock_guard lock(t.adding);
    const int count = t.count.load(std::memory_order_relaxed);
    if (const int found = find(seen + 1, count)) // added meanwhile
        return Number(found);
    if (count >= maxCount() || header.isEmpty())
        return 0;
    t.headers[size_t(count + 1)] = header.toByteArray();
    t.count.store(count + 1, std::memory_order_release);
    t.lastFound.store(count + 1, std::memory_order_relaxed);
    return Number(count + 1);
}

const QByteArray &header(Number number)
{
    Q_ASSERT(number <= maxCount());
    return table().headers[number <= maxCount() ? number : 0];
}

Split split(const QByteArray &rtf)
{
    Table &t = table();
    Number number = numberStarting(t, rtf);
    if (!number) {
        const QByteArrayView head = of(rtf);
        number = head.isEmpty() ? 0 : numberOf(head);
    }
    if (number) {
        const QByteArrayView rest = QByteArrayView(rtf).sliced(t.headers[number].size());
        // The rest of an empty text is shared by all that have it.
        if (rest == t.emptyRest)
            return {number, t.emptyRest};
        return {number, rest.toByteArray()};
    }
    // Data in the reader's own buffer, or in a caller's, is copied.
    return {0, rtf.capacity() > 0 || rtf.isNull() ? rtf : QByteArray(rtf.constData(), rtf.size())};
}

QByteArray join(Number number, const QByteArray &rest)
{
    return number ? header(number) + rest : rest;
}

} // namespace rtf::headers
