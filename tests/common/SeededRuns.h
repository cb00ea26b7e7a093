// What the seeded property tests share: cutting a failing sequence down, reporting it, and running
// either fixed seeds (make test), one given seed, or fresh seeds for a given time (make fuzz-*).
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <string>

namespace seededruns {

// The shortest sequence found that still fails: stretches taken out, halves first, then ever
// shorter ones down to single steps, as long as `fails` says the rest still fails and `tries` last.
template <typename Step, typename Fails>
QList<Step> shrink(QList<Step> failing, Fails fails, int tries)
{
    for (qsizetype chunk = qMax<qsizetype>(1, failing.size() / 2); chunk >= 1 && tries > 0;) {
        bool cut = false;
        for (qsizetype start = 0; start < failing.size() && tries > 0;) {
            QList<Step> candidate = failing;
            candidate.remove(start, qMin(chunk, failing.size() - start));
            --tries;
            if (!candidate.isEmpty() && fails(candidate)) {
                failing = candidate;
                cut = true;
            } else {
                start += chunk;
            }
        }
        if (!cut)
            chunk /= 2;
    }
    return failing;
}

// Runs `steps` with run(steps, explain); on failure cuts them down and adds a test failure with
// report(steps, outcome) of the shortest sequence, explained. Returns the first run's outcome.
template <typename Step, typename Run, typename Report>
auto checkSequence(const QList<Step> &steps, Run run, int shrinkTries, Report report)
{
    const auto outcome = run(steps, false);
    if (outcome.failure) {
        const QList<Step> shortest = shrink(steps, [&](const QList<Step> &s) { return bool(run(s, false).failure); },
                                            shrinkTries);
        auto explained = run(shortest, true);
        const bool shortFails = bool(explained.failure);
        if (!shortFails)
            explained = run(steps, true); // it needs more than the shortened steps
        ADD_FAILURE() << report(shortFails ? shortest : steps, shortFails ? explained : outcome);
    }
    return outcome;
}

struct Totals
{
    qint64 sequences = 0;
    qint64 work = 0; // what checkSeed counted: commands, edits
    int failing = 0;
    qint64 seconds = 0;
    bool timed = false; // fresh seeds for a time, rather than fixed or one given seed
};

// One seed from the variable `seedVariable`; else fresh seeds for as many seconds as
// `secondsVariable` says (stopping after maxFailures failing ones); else seeds 1..fixedSeeds.
// checkSeed(seed) runs one seed and returns what it counts.
template <typename CheckSeed>
Totals runSeeds(const char *seedVariable, const char *secondsVariable, quint64 fixedSeeds, CheckSeed checkSeed,
                int maxFailures = 5)
{
    Totals totals;
    const auto failures = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    const QByteArray seedText = qgetenv(seedVariable);
    if (!seedText.isEmpty()) {
        totals.work = checkSeed(seedText.toULongLong());
        totals.sequences = 1;
        return totals;
    }
    const qint64 seconds = qEnvironmentVariableIntValue(secondsVariable);
    if (seconds <= 0) {
        for (quint64 seed = 1; seed <= fixedSeeds; ++seed, ++totals.sequences)
            totals.work += checkSeed(seed);
        return totals;
    }
    totals.timed = true;
    QElapsedTimer timer;
    timer.start();
    quint64 seed = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    while (timer.elapsed() < seconds * 1000 && totals.failing < maxFailures) {
        const int before = failures();
        totals.work += checkSeed(++seed);
        ++totals.sequences;
        if (failures() != before)
            ++totals.failing;
    }
    totals.seconds = timer.elapsed() / 1000;
    return totals;
}

} // namespace seededruns
