#pragma once

#include <cstddef>
#include <functional>

// Work over a large range split into parts that run side by side, for the few steps of the start
// that walk tens of megabytes and are bound by memory: more cores keep more of it in flight.
namespace workinparts {

// How many parts `units` of work are worth: one for each `perPart` units, at most `most` and at
// most the processors there are, at least one.
int partsFor(size_t units, size_t perPart, int most = 4);

// Runs work(part) for each part in 0..parts-1, each on a thread of its own except the last, which
// runs on the caller's; returns when every part is done. A thread that cannot be started leaves
// its part to the caller's thread. The parts must not throw.
void run(int parts, const std::function<void(int part)> &work);

// Part `part` of `parts` of the range 0..count: [begin, end), each part as long as the others
// (the last may be shorter), a multiple of `align` long where count allows.
struct Range
{
    size_t begin = 0;
    size_t end = 0;
};
Range rangeOf(size_t count, int parts, int part, size_t align = 1);

} // namespace workinparts
