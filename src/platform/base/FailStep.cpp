/*
 * Asks the hook about a step; without one, none fails.
 */
#include "platform/base/FailStep.h"

namespace FailStep {

std::function<bool(const QString&)> failAt;

bool failed(const QString& step) { return failAt && failAt(step); }

} // namespace FailStep
