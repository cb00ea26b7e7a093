#include "LargeMemory.h"

#include <QFile>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

// Under the address sanitizer everything comes from the heap, where it checks every access.
#if defined(__SANITIZE_ADDRESS__)
#define QUILORA_LARGE_PAGES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILORA_LARGE_PAGES 0
#endif
#endif
#if !defined(QUILORA_LARGE_PAGES) && defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
#define QUILORA_LARGE_PAGES 1
#endif
#ifndef QUILORA_LARGE_PAGES
#define QUILORA_LARGE_PAGES 0
#endif

namespace largememory {

#if QUILORA_LARGE_PAGES
namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// Below this the heap serves: large pages are for buffers that would take thousands of faults.
constexpr size_t kLargeFrom = size_t(1) << 20;

size_t rounded(size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

} // namespace
#endif

void *allocate(size_t bytes)
{
#if QUILORA_LARGE_PAGES
    if (bytes >= kLargeFrom && bytes <= size_t(-1) - kLargePage) {
        void *memory = mmap(nullptr, rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return nullptr;
        madvise(memory, rounded(bytes), MADV_HUGEPAGE); // only advice: small pages work too
        return memory;
    }
#endif
    return std::calloc(bytes ? bytes : 1, 1);
}

void release(void *memory, size_t bytes)
{
    Q_UNUSED(bytes);
    if (!memory)
        return;
#if QUILORA_LARGE_PAGES
    if (bytes >= kLargeFrom && bytes <= size_t(-1) - kLargePage) {
        munmap(memory, rounded(bytes));
        return;
    }
#endif
    std::free(memory);
}

void prepareHeapGrowth(size_t bytes)
{
#if QUILORA_LARGE_PAGES && defined(__GLIBC__)
    if (bytes > size_t(INT_MAX))
        bytes = size_t(INT_MAX);
    // Each extension of the heap now reserves `bytes` beyond what it was asked for, and a free at
    // its top keeps that much: one extension covers the whole read, and one piece of advice.
    if (!mallopt(M_TOP_PAD, int(bytes)))
        return;
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    // Pieces below the mmap threshold until the heap had to grow (its free top is usually small).
    std::vector<void *> pieces;
    while (reinterpret_cast<uintptr_t>(sbrk(0)) == before && pieces.size() < 256) {
        void *piece = std::malloc(size_t(64) << 10);
        if (!piece)
            break;
        pieces.push_back(piece);
    }
    for (void *piece : pieces)
        std::free(piece);
    const uintptr_t start = (before + kLargePage - 1) / kLargePage * kLargePage;
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0)) / kLargePage * kLargePage;
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    Q_UNUSED(bytes);
#endif
}

void endHeapGrowth()
{
#if QUILORA_LARGE_PAGES && defined(__GLIBC__)
    mallopt(M_TOP_PAD, 128 * 1024); // glibc's own default again
#endif
}

void returnFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

LargePageFile::~LargePageFile()
{
    clear();
}

void LargePageFile::clear()
{
    release(m_memory, m_capacity);
    m_memory = nullptr;
    m_capacity = 0;
    m_size = 0;
    m_heap = QByteArray();
}

bool LargePageFile::read(QFile &file)
{
    clear();
    const qint64 expected = file.isSequential() ? -1 : file.size() - file.pos();
    if (expected < 0 || quint64(expected) >= quint64(size_t(-1) / 2)) {
        m_heap = file.readAll();
        return file.error() == QFileDevice::NoError;
    }
    // One byte more than expected tells whether the file grew meanwhile.
    m_capacity = size_t(expected) + 1;
    m_memory = static_cast<char *>(allocate(m_capacity));
    if (!m_memory) {
        m_capacity = 0;
        return false;
    }
    while (m_size < m_capacity) {
        const qint64 n = file.read(m_memory + m_size, qint64(m_capacity - m_size));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        m_size += size_t(n);
    }
    if (m_size == m_capacity) { // it grew: the rest the usual way
        QByteArray all(m_memory, qsizetype(m_size));
        all += file.readAll();
        clear();
        m_heap = std::move(all);
        return file.error() == QFileDevice::NoError;
    }
    return true;
}

QByteArray LargePageFile::bytes() const
{
    if (!m_memory)
        return m_heap;
    return QByteArray::fromRawData(m_memory, qsizetype(m_size));
}

} // namespace largememory
