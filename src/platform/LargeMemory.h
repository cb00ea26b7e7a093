#pragma once

#include <QByteArray>
#include <cstddef>
#include <new>
#include <vector>

class QFile;

// Memory for working buffers of tens of megabytes, in large pages where the system gives them
// on request. Each first touch of a small page is a page fault, and where faults are dear (a
// loaded virtual machine) filling a buffer of small pages costs more than the work done in it.
namespace largememory {

// Zeroed memory of at least `bytes`, released with release() and the same size. Small sizes
// come from the heap; nothing on failure.
void *allocate(size_t bytes);
void release(void *memory, size_t bytes);

// For std::vector and the like.
template <typename T>
struct Allocator
{
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U> &) noexcept {}
    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void *memory = largememory::allocate(n * sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T *>(memory);
    }
    void deallocate(T *memory, size_t n) noexcept { release(memory, n * sizeof(T)); }
    template <typename U>
    bool operator==(const Allocator<U> &) const noexcept { return true; }
};

template <typename T>
using Vector = std::vector<T, Allocator<T>>;

// A file's whole contents held in such memory.
class LargePageFile
{
public:
    LargePageFile() = default;
    ~LargePageFile();
    LargePageFile(const LargePageFile &) = delete;
    LargePageFile &operator=(const LargePageFile &) = delete;

    // Reads the open file from where it stands to its end; false when it cannot be read.
    bool read(QFile &file);
    // The bytes, valid while this object lives and is not read into again.
    QByteArray bytes() const;

private:
    void clear();

    char *m_memory = nullptr;
    size_t m_capacity = 0;
    size_t m_size = 0;
    QByteArray m_heap; // what a file of unknown size gave
};

// The main thread's heap made ready to grow by about `bytes` in large pages, for a start that reads
// a whole database into many small objects; endHeapGrowth() when it is read. Advice only: where the
// system gives no large pages (or under the address sanitizer) nothing changes.
void prepareHeapGrowth(size_t bytes);
void endHeapGrowth();

// Gives the free memory of the heap back to the system, once work that needed much more memory
// for a while than it keeps (reading a large database) is over.
void returnFreeMemory();

} // namespace largememory
