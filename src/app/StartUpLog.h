#pragma once

#include <QLoggingCategory>

// The time line of the start and of the end, for measuring them: with the logging rule
// "quilora.startup.debug=true" each step is logged with the time of the monotonic clock (the one
// std::chrono::steady_clock reads on Linux), so that a benchmark in another process can place the
// steps on its own time line. Off by default; then a step costs one check.
Q_DECLARE_LOGGING_CATEGORY(lcStartUp)

// Logs "start-up: <step> at <milliseconds of the monotonic clock>".
void logStartUpStep(const char *step);
