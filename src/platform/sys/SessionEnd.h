#pragma once
// The ways a desktop ends a program from outside: SIGTERM (logout, shutdown,
// a service manager), SIGINT (Ctrl+C in a terminal), SIGHUP (the terminal
// went away) and the session manager's request to save. Each one becomes one
// call of the program's orderly end, on the window thread, through the event
// loop: the signal handler only writes a byte into a pipe.
#include <functional>

namespace SessionEnd {
// Installs the handlers once per process; later calls replace the callback
// and forget an earlier request.
// The callback answers false while the program is still starting: it is then
// called again a moment later. Once it answered true it is not called again.
void Install(std::function<bool()> onEnd);
// An end was asked for (from the first signal on, also while the callback
// still waits for the program to finish starting).
bool Requested();
// The program ended itself because of the request: the callback is not called again.
void Finished();
// The user closed the program while a command runs: the same orderly end as a
// signal's, once the command has returned.
void Request();
} // namespace SessionEnd
