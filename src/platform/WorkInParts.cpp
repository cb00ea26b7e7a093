/*
 * Decides how many parts a job is worth, runs them on threads and tells each part its share of the
 * range; no state is kept between calls, so the same part count must go to the last two.
 */
#include "WorkInParts.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace workinparts {

int partsFor(size_t units, size_t perPart, int most)
{
    const size_t byWork = perPart > 0 ? units / perPart : 1;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return int(std::max<size_t>(1, std::min({byWork, size_t(std::max(1, most)), size_t(processors)})));
}

void run(int parts, const std::function<void(int part)> &work)
{
    std::vector<std::thread> threads;
    std::vector<int> leftOver;
    for (int part = 0; part + 1 < parts; ++part) {
        try {
            threads.emplace_back(work, part);
        } catch (const std::system_error &) {
            leftOver.push_back(part);
        }
    }
    if (parts > 0)
        work(parts - 1);
    for (const int part : leftOver)
        work(part);
    // A std::thread destroyed while still joinable ends the program, so each one started is joined
    // here.
    for (std::thread &thread : threads)
        thread.join();
}

Range rangeOf(size_t count, int parts, int part, size_t align)
{
    if (parts <= 0 || part < 0 || part >= parts)
        return {};
    align = std::max<size_t>(1, align);
    size_t length = count / size_t(parts) + (count % size_t(parts) != 0);
    // Rounded up to a multiple of align: 20 items in 3 parts aligned to 8 give 7, then 8, so
    // [0,8), [8,16), [16,20).
    length = (length + align - 1) / align * align;
    const size_t begin = std::min(count, length * size_t(part));
    const size_t end = part + 1 == parts ? count : std::min(count, begin + length);
    return {begin, end};
}

} // namespace workinparts
