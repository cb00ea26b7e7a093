#include "FileContents.h"

#include <QFile>
#include <cstdint>
#include <limits>
#include <sys/mman.h>

namespace {

// Only a hint: without large pages, or where it fails, the memory is used as it is.
void adviseLargePages(char *data, qint64 size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    if (size < qint64(2 * kLargePage))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (begin + std::uintptr_t(size)) & ~(kLargePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data)
    Q_UNUSED(size)
#endif
}

} // namespace

std::optional<QByteArray> readFileContents(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes;
    const qint64 size = file.size();
    if (size > 0 && size < qint64(std::numeric_limits<int>::max())) {
        bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
        adviseLargePages(bytes.data(), size);
        qint64 done = 0;
        while (done < size) {
            const qint64 n = file.read(bytes.data() + done, size - done);
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(qsizetype(done)); // a file that shrank meanwhile
    }
    // The rest of a file that grew meanwhile, or the whole of one that has no size.
    bytes += file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}
