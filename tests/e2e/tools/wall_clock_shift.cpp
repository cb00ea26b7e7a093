// Preloaded into the program by the end-to-end tests (LD_PRELOAD): shifts the wall clock the
// program reads (CLOCK_REALTIME through clock_gettime, gettimeofday and time) by the nanoseconds
// held in the first 8 bytes of the file named by WALL_CLOCK_SHIFT_FILE, read at every call, so a
// test can move one program's wall clock while it runs. The monotonic clock is left alone.
//
// It also tells the program of a set of its clock, as the kernel tells of a set of the machine's
// (which no test may make): the program watches with a timerfd on CLOCK_REALTIME armed with
// TFD_TIMER_CANCEL_ON_SET. Such a timerfd is made an eventfd here, which reads as cancelled
// (ECANCELED) each time the counter in the file's next 8 bytes changes.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace {

using ClockGettime = int (*)(clockid_t, timespec *);
using TimerfdCreate = int (*)(clockid_t, int);
using TimerfdSettime = int (*)(int, int, const itimerspec *, itimerspec *);
using TimerfdGettime = int (*)(int, itimerspec *);
using Read = ssize_t (*)(int, void *, size_t);
using Close = int (*)(int);

template <typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

ClockGettime realClockGettime()
{
    static const ClockGettime function = real<ClockGettime>("clock_gettime");
    return function;
}

// The shift (word 0) and the count of sets told (word 1).
const std::int64_t *shiftWords()
{
    static const std::int64_t *const words = []() -> const std::int64_t * {
        const char *path = std::getenv("WALL_CLOCK_SHIFT_FILE");
        if (!path)
            return nullptr;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        void *mapped = ::mmap(nullptr, 2 * sizeof(std::int64_t), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        return mapped == MAP_FAILED ? nullptr : static_cast<const std::int64_t *>(mapped);
    }();
    return words;
}

void shift(timespec *value)
{
    const std::int64_t *words = shiftWords();
    if (!words)
        return;
    const std::int64_t ns = __atomic_load_n(&words[0], __ATOMIC_ACQUIRE);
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

// The watches of clock sets made eventfds: their descriptors (-1: a free slot).
constexpr int kWatches = 16;
std::atomic<int> s_watches[kWatches] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

bool isWatch(int fd)
{
    if (fd < 0)
        return false;
    for (const std::atomic<int> &watch : s_watches)
        if (watch.load(std::memory_order_acquire) == fd)
            return true;
    return false;
}

// Polls the count of sets and makes every watch readable when it changes.
void *tellSets(void *)
{
    const std::int64_t *words = shiftWords();
    std::int64_t told = __atomic_load_n(&words[1], __ATOMIC_ACQUIRE);
    for (;;) {
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        const std::int64_t sets = __atomic_load_n(&words[1], __ATOMIC_ACQUIRE);
        if (sets == told)
            continue;
        told = sets;
        for (const std::atomic<int> &watch : s_watches)
            if (const int fd = watch.load(std::memory_order_acquire); fd >= 0)
                ::eventfd_write(fd, 1);
    }
    return nullptr;
}

} // namespace

extern "C" int clock_gettime(clockid_t id, timespec *value) noexcept
{
    const ClockGettime function = realClockGettime();
    if (!function)
        return -1;
    const int result = function(id, value);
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

extern "C" int timerfd_create(clockid_t id, int flags) noexcept
{
    static const TimerfdCreate function = real<TimerfdCreate>("timerfd_create");
    if (id != CLOCK_REALTIME || !shiftWords())
        return function ? function(id, flags) : -1;
    const int fd = ::eventfd(0, ((flags & TFD_NONBLOCK) ? EFD_NONBLOCK : 0) | ((flags & TFD_CLOEXEC) ? EFD_CLOEXEC : 0));
    if (fd < 0)
        return fd;
    for (std::atomic<int> &watch : s_watches) {
        int free = -1;
        if (watch.compare_exchange_strong(free, fd, std::memory_order_acq_rel)) {
            static pthread_once_t once = PTHREAD_ONCE_INIT;
            pthread_once(&once, [] {
                pthread_t thread;
                if (pthread_create(&thread, nullptr, tellSets, nullptr) == 0)
                    pthread_detach(thread);
            });
            return fd;
        }
    }
    ::close(fd);
    errno = EMFILE;
    return -1;
}

extern "C" int timerfd_settime(int fd, int flags, const itimerspec *value, itimerspec *old) noexcept
{
    static const TimerfdSettime function = real<TimerfdSettime>("timerfd_settime");
    if (!isWatch(fd))
        return function ? function(fd, flags, value, old) : -1;
    if (old)
        std::memset(old, 0, sizeof *old);
    return 0;
}

extern "C" int timerfd_gettime(int fd, itimerspec *value) noexcept
{
    static const TimerfdGettime function = real<TimerfdGettime>("timerfd_gettime");
    if (!isWatch(fd))
        return function ? function(fd, value) : -1;
    std::memset(value, 0, sizeof *value);
    return 0;
}

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    static const Read function = real<Read>("read");
    if (!isWatch(fd))
        return function(fd, buffer, size);
    eventfd_t sets = 0;
    if (function(fd, &sets, sizeof sets) != ssize_t(sizeof sets))
        return -1; // EAGAIN: nothing told
    errno = ECANCELED;
    return -1;
}

extern "C" int close(int fd)
{
    static const Close function = real<Close>("close");
    for (std::atomic<int> &watch : s_watches) {
        int mine = fd;
        watch.compare_exchange_strong(mine, -1, std::memory_order_acq_rel);
    }
    return function(fd);
}
