#include "WallClockMonitor.h"

#include "Clock.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

// Every live monitor, for the manual clock's steps.
std::vector<WallClockMonitor *> &monitors()
{
    static std::vector<WallClockMonitor *> all;
    return all;
}

// The watch never fires by itself: it is armed this far ahead of the clock.
constexpr time_t kFarAheadSeconds = time_t(10) * 366 * 86400;

} // namespace

WallClockMonitor::WallClockMonitor(QObject *parent)
    : QObject(parent)
{
    monitors().push_back(this);
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return;
    if (!arm()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WallClockMonitor::systemClockEvent);
}

WallClockMonitor::~WallClockMonitor()
{
    std::erase(monitors(), this);
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WallClockMonitor::arm()
{
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    itimerspec spec{};
    spec.it_value.tv_sec = now.tv_sec + kFarAheadSeconds;
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void WallClockMonitor::systemClockEvent()
{
    quint64 expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    const bool set = got < 0 && errno == ECANCELED;
    if (got < 0 && !set)
        return; // nothing to read after all
    // A cancelled (or, ten years on, expired) watch stays silent until armed again; armed before
    // anyone is told, so a set made while they re-plan is not missed.
    if (!arm()) {
        m_notifier->setEnabled(false);
        return;
    }
    if (set && Clock::current().runsByItself())
        emit wallClockSet();
}

void WallClockMonitor::announceStep()
{
    // A copy: a receiver may make or drop monitors.
    const std::vector<WallClockMonitor *> all = monitors();
    for (WallClockMonitor *monitor : all)
        if (std::find(monitors().begin(), monitors().end(), monitor) != monitors().end())
            emit monitor->wallClockSet();
}
