#pragma once
// The end check (EndCheck.cpp, linked into every test program): a test program
// fails at its end when it leaves a database connection open, work registered
// with the owner of background work unstopped, or a thread of Qt's making
// running; a fixture adds what it finds at its own end (a server's backends).
#include <QString>

namespace EndCheck {
// Notes a fault found at the end of a test's fixture: it is written to standard
// error now, and the program ends with failure.
void Fail(const QString& what);
} // namespace EndCheck
