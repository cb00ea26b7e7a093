#include "platform/LargeMemory.h"

#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The flags of the mapping that holds an address, from /proc/self/smaps ("" when not found).
QString vmFlagsAt(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return QString();
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    static const QRegularExpression range(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const auto match = range.match(QString::fromLatin1(line));
        if (match.hasMatch()) {
            inside = match.captured(1).toULongLong(nullptr, 16) <= at && at < match.captured(2).toULongLong(nullptr, 16);
        } else if (inside && line.startsWith("VmFlags:")) {
            return QString::fromLatin1(line.mid(8)).trimmed();
        }
    }
    return QString();
}

bool largePagesOnRequest()
{
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().contains("[madvise]");
}

} // namespace

// What a start reads into the heap after it was readied lies in memory advised for large pages,
// and the heap still serves and frees as usual.
TEST(LargeMemory, HeapReadiedForGrowthTakesLargePages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps its own heap";
#endif
    if (!largePagesOnRequest())
        GTEST_SKIP() << "the system gives large pages only always or never";
    largememory::prepareHeapGrowth(size_t(64) << 20);
    std::vector<void *> pieces;
    for (int i = 0; i < 20000; ++i)
        pieces.push_back(std::malloc(200));
    largememory::endHeapGrowth();
    const QString flags = vmFlagsAt(pieces.back());
    for (void *piece : pieces)
        std::free(piece);
    EXPECT_TRUE(flags.split(QLatin1Char(' ')).contains(QStringLiteral("hg"))) << flags.toStdString();
}
