#pragma once
// Tests interrupt the long outputs (the book, the static export, the site's
// pages) at a named step, as a kill or a full disk would: called with the name
// of each step ("book-write", "htm-page", "site-page", ...), returning true
// makes that step fail.
#include <QString>
#include <functional>

namespace OutSteps {
extern std::function<bool(const QString&)> failAt;
bool failed(const QString& step);
} // namespace OutSteps
