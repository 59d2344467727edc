#pragma once
// Tests break a multi-step operation at one named step, as a kill, a full disk
// or a lost connection would, and check what is left. Every layer asks here
// before such a step: the page road ("save-write"), the database files
// ("compact-replace"), the outputs ("htm-page") and the database layer (each
// statement's text, "begin", "commit").
#include <QString>
#include <functional>

namespace FailStep {

// Set by a test: called with the name of each step, true makes that step fail.
// Empty in the programs.
extern std::function<bool(const QString&)> failAt;

// True when a test makes this step fail.
bool failed(const QString& step);

} // namespace FailStep
