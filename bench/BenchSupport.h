// What the benchmarks share: timing, peak memory and a database controller of their own.
#pragma once

#include "model/TodoPreferences.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace bench {

// The median of `runs` timings of work, each after prepare, which is not timed (it releases the
// previous run's result, say).
inline double medianMs(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline long peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Preferences kept in the folder, with a backup made just now: the day's backup stays out of the
// figures.
inline void usePreferencesIn(const QTemporaryDir &dir)
{
    TodoPreferences::setSettingsFilePath(dir.filePath(QStringLiteral("defaults.plist")));
    TodoPreferences::setDefaultsValue(Clock::current().now(), QStringLiteral("LastBackupTime"));
}

} // namespace bench
