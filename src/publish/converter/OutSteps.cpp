/*
 * Asks the installed hook about a step; without one, nothing fails.
 */
#include "publish/converter/OutSteps.h"

namespace OutSteps {
std::function<bool(const QString&)> failAt;

bool failed(const QString& step) { return failAt && failAt(step); }
} // namespace OutSteps
