/*
 * Writes one debug line for each start-up step through its own logging category, stamped with
 * steady-clock milliseconds.
 */
#include "StartUpLog.h"

#include <chrono>

Q_LOGGING_CATEGORY(lcStartUp, "quilora.startup", QtWarningMsg)

void logStartUpStep(const char *step)
{
    if (!lcStartUp().isDebugEnabled())
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    qCDebug(lcStartUp, "start-up: %s at %.3f", step, std::chrono::duration<double, std::milli>(now).count());
}
