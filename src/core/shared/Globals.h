#pragma once
// Process globals of the programs: one copy per process, set at start-up or by
// their owner, read everywhere. All live on the user-interface thread.
#include <QString>
#include <QPointer>
#include <QWidget>

extern QPointer<QWidget> gFmWnd; // the program's main window: centring, foreground
extern QString gDbNm; // open database name (file name without extension)
extern bool IsJet; // open database is a file database (SQLite dialect)
extern QString gUsrFd; // user-data folder, always ending in "/"
extern QString gApFd; // program data folder: program folder + "apData/"
extern QString gWkFd; // work folder: gUsrFd + "Wrk/"
extern QString gExeNm; // exe base name without a final "_dv"
extern QString gPcNm; // host name
extern bool gBusy; // a long operation runs: event handlers stay idle
extern bool gRun; // the program is running (controls do run-time layout)
extern qint32 gWkLf, gWkTp, gWkWd, gWkHi; // desktop work area, twips
extern QString gPrtNds; // partial-output set ("" = none)

namespace Globals {
// Clears every global back to its start value (tests start from a known state).
void reset();
} // namespace Globals
