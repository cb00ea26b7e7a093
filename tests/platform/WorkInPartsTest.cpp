/*
 * Checks that ranges split a whole without gaps or overlaps, that a run calls each part once, and
 * that the part count stays between one and its limit.
 */
#include "platform/WorkInParts.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(WorkInParts, RangesCoverTheWholeOnce)
{
    struct Case
    {
        const char *name;
        size_t count;
        int parts;
        size_t align;
    };
    const Case cases[] = {
        {"even split", 100, 4, 1},
        {"uneven split", 103, 4, 1},
        {"more parts than units", 3, 5, 1},
        {"nothing to split", 0, 3, 1},
        {"aligned parts", (size_t(40) << 20) + 12345, 4, size_t(2) << 20},
        {"alignment beyond the whole", 1000, 3, 4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Carries each range's end to the next begin, so a gap or overlap fails at the part where
        // it occurs.
        size_t next = 0;
        for (int part = 0; part < c.parts; ++part) {
            const auto range = workinparts::rangeOf(c.count, c.parts, part, c.align);
            EXPECT_EQ(range.begin, next) << part;
            EXPECT_LE(range.begin, range.end) << part;
            // Ends at the whole's end are exempt: with 1000 units aligned to 4096, the only
            // aligned boundary is 0, so one part takes everything.
            if (part + 1 < c.parts && range.end < c.count) {
                EXPECT_EQ(range.end % c.align, 0u) << part;
            }
            next = range.end;
        }
        EXPECT_EQ(next, c.count);
    }
}

TEST(WorkInParts, RunsEveryPartOnce)
{
    for (const int parts : {1, 2, 5}) {
        SCOPED_TRACE(parts);
        // Atomic, so counts hold even if parts run concurrently; elements start at zero.
        std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
        workinparts::run(parts, [&](int part) { ++runs[size_t(part)]; });
        for (const auto &count : runs)
            EXPECT_EQ(count.load(), 1);
    }
}

TEST(WorkInParts, PartsFollowTheWork)
{
    EXPECT_EQ(workinparts::partsFor(0, 100), 1);
    // 150 over 100 must not round up to two parts.
    EXPECT_EQ(workinparts::partsFor(150, 100), 1);
    EXPECT_GE(workinparts::partsFor(1000, 100, 4), 1);
    EXPECT_LE(workinparts::partsFor(1000, 100, 4), 4);
    EXPECT_EQ(workinparts::partsFor(1000, 100, 1), 1);
}

} // namespace
