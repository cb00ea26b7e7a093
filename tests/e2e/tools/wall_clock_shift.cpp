// Preloaded into the program by the end-to-end tests (LD_PRELOAD): shifts the wall clock the
// program reads (CLOCK_REALTIME through clock_gettime, gettimeofday and time) by the nanoseconds
// held in the first 8 bytes of the file named by WALL_CLOCK_SHIFT_FILE, read at every call, so a
// test can move one program's wall clock while it runs. The monotonic clock is left alone.
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

using ClockGettime = int (*)(clockid_t, timespec *);

ClockGettime realClockGettime()
{
    static const ClockGettime real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

const std::int64_t *shiftWord()
{
    static const std::int64_t *const word = []() -> const std::int64_t * {
        const char *path = std::getenv("WALL_CLOCK_SHIFT_FILE");
        if (!path)
            return nullptr;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        void *mapped = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        return mapped == MAP_FAILED ? nullptr : static_cast<const std::int64_t *>(mapped);
    }();
    return word;
}

void shift(timespec *value)
{
    const std::int64_t *word = shiftWord();
    if (!word)
        return;
    const std::int64_t ns = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    std::int64_t total = std::int64_t(value->tv_nsec) + ns % 1000000000;
    time_t seconds = value->tv_sec + time_t(ns / 1000000000);
    if (total < 0) {
        total += 1000000000;
        --seconds;
    } else if (total >= 1000000000) {
        total -= 1000000000;
        ++seconds;
    }
    value->tv_sec = seconds;
    value->tv_nsec = long(total);
}

} // namespace

extern "C" int clock_gettime(clockid_t id, timespec *value) noexcept
{
    const ClockGettime real = realClockGettime();
    if (!real)
        return -1;
    const int result = real(id, value);
    if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE))
        shift(value);
    return result;
}

extern "C" int gettimeofday(struct timeval *__restrict value, void *__restrict) noexcept
{
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return -1;
    value->tv_sec = now.tv_sec;
    value->tv_usec = suseconds_t(now.tv_nsec / 1000);
    return 0;
}

extern "C" time_t time(time_t *out) noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (out)
        *out = now.tv_sec;
    return now.tv_sec;
}
