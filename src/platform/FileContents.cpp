#include "FileContents.h"

#include "WorkInParts.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <limits>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kLargePageSize = size_t(2) << 20;

// Only a hint: without large pages, or where it fails, the memory is used as it is.
void adviseLargePages(char *data, qint64 size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = kLargePageSize;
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

// A large file is read in parts side by side: each part's thread faults in and fills its own
// share of the buffer. True when every part was read whole; false when the file is too small to
// be worth parts or a part came short (the file shrank, an error): the caller then reads it from
// the start, one piece after the other.
bool readInParts(int fd, char *data, qint64 size)
{
    constexpr size_t kBytesPerPart = size_t(8) << 20;
    const int parts = workinparts::partsFor(size_t(size), kBytesPerPart);
    if (parts < 2)
        return false;
    std::atomic<bool> whole{true};
    workinparts::run(parts, [&](int part) {
        // Parts meet at large-page boundaries of the buffer, so that no page is filled by two.
        const size_t lead = (kLargePageSize - reinterpret_cast<std::uintptr_t>(data) % kLargePageSize) % kLargePageSize;
        const auto range = workinparts::rangeOf(size_t(size) - lead, parts, part, kLargePageSize);
        size_t done = part == 0 ? 0 : range.begin + lead;
        const size_t end = range.end + lead;
        while (done < end && whole.load(std::memory_order_relaxed)) {
            const ssize_t n = ::pread(fd, data + done, end - done, off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                whole = false;
                break;
            }
            done += size_t(n);
        }
    });
    return whole;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Quilora", text);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString tooLarge(qint64 limit)
{
    return tr("the file is larger than %1 MB").arg(limit / (1024 * 1024));
}

// Reads up to limit + 1 bytes, so that a file that grew beyond the limit meanwhile is noticed.
std::optional<QByteArray> readOpenFile(QFile &file, qint64 size, qint64 limit, QString *error)
{
    QByteArray bytes;
    if (size > 0) {
        bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
        adviseLargePages(bytes.data(), size);
        qint64 done = 0;
        // Read from the start, as a file just opened is.
        if (file.pos() == 0 && file.handle() >= 0 && readInParts(file.handle(), bytes.data(), size)) {
            if (file.seek(size))
                done = size;
            else
                file.seek(0);
        }
        while (done < size) {
            const qint64 n = file.read(bytes.data() + done, size - done);
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(qsizetype(done)); // a file that shrank meanwhile
    }
    // The rest of a file that grew meanwhile.
    bytes += file.read(limit + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > limit) {
        *error = tooLarge(limit);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

namespace {

// What readFileContents() reads, with what the file was when opened (nothing for resources).
std::optional<QByteArray> readNow(const QString &path, QString *error, qint64 limit, std::optional<struct stat> *opened)
{
    limit = std::clamp<qint64>(limit, 0, std::numeric_limits<int>::max() - 1);
    if (path.startsWith(QLatin1Char(':'))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return std::nullopt;
        }
        return readOpenFile(file, std::min(file.size(), limit), limit, error);
    }
    // Opened without blocking, so a FIFO without a writer cannot hold the caller; the kind of
    // file is checked on what was opened, not on the name, which may change meanwhile.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = systemError(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        *error = systemError(errno);
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = S_ISDIR(status.st_mode) ? systemError(EISDIR) : tr("not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    if (status.st_size > limit) {
        *error = tooLarge(limit);
        ::close(fd);
        return std::nullopt;
    }
    *opened = status;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        return std::nullopt;
    }
    return readOpenFile(file, qint64(status.st_size), limit, error);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct ReadAhead
{
    QString path;
    qint64 limit = 0;
    std::future<std::pair<std::optional<QByteArray>, std::optional<struct stat>>> result;
};

std::mutex readAheadMutex;
std::optional<ReadAhead> readAhead;

// The read ahead of this path, if any, once done; the file must still be the one read.
std::optional<QByteArray> takeReadAhead(const QString &path, qint64 limit)
{
    std::optional<ReadAhead> taken;
    {
        const std::lock_guard lock(readAheadMutex);
        if (!readAhead || readAhead->path != path || readAhead->limit != limit)
            return std::nullopt;
        taken = std::exchange(readAhead, std::nullopt);
    }
    auto [bytes, opened] = taken->result.get();
    struct stat now {};
    if (!bytes || !opened || ::stat(QFile::encodeName(path).constData(), &now) != 0 || !sameFile(*opened, now))
        return std::nullopt;
    return std::move(bytes);
}

} // namespace

std::optional<QByteArray> readFileContents(const QString &path, QString *error, qint64 limit)
{
    if (auto bytes = takeReadAhead(path, limit))
        return bytes;
    std::optional<struct stat> opened;
    return readNow(path, error, limit, &opened);
}

void readFileContentsAhead(const QString &path, qint64 limit, std::function<void(const QByteArray &)> whenRead)
{
    ReadAhead next{path, limit, {}};
    try {
        next.result = std::async(std::launch::async, [path, limit, whenRead = std::move(whenRead)] {
            QString error;
            std::optional<struct stat> opened;
            auto bytes = readNow(path, &error, limit, &opened);
            if (bytes && whenRead)
                whenRead(*bytes);
            return std::make_pair(std::move(bytes), opened);
        });
    } catch (const std::system_error &) {
        return; // no thread: read when asked
    }
    std::optional<ReadAhead> replaced;
    const std::lock_guard lock(readAheadMutex);
    replaced = std::exchange(readAhead, std::move(next));
}

void dropFileContentsReadAhead()
{
    std::optional<ReadAhead> dropped;
    const std::lock_guard lock(readAheadMutex);
    dropped = std::exchange(readAhead, std::nullopt);
}
