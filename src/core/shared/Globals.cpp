/*
 * Holds the storage of the process globals and can set them back to their start values.
 */
#include "core/shared/Globals.h"
#include "core/shared/SiteFd.h"

QPointer<QWidget> gFmWnd;
QString gDbNm;
bool IsJet = false;
QString gUsrFd;
QString gApFd;
QString gWkFd;
QString gExeNm;
QString gPcNm;
bool gBusy = false;
bool gRun = false;
qint32 gWkLf = 0, gWkTp = 0, gWkWd = 0, gWkHi = 0;
QString gPrtNds;

// Built on each call, so it follows a change of either global; with an empty gDbNm it ends in
// "Site/".
QString SiteFd() { return gUsrFd + "Site/" + gDbNm; }

void Globals::reset()
{
    gFmWnd = nullptr;
    gDbNm.clear();
    IsJet = false;
    gUsrFd.clear();
    gApFd.clear();
    gWkFd.clear();
    gExeNm.clear();
    gPcNm.clear();
    gBusy = false;
    gRun = false;
    gWkLf = gWkTp = gWkWd = gWkHi = 0;
    gPrtNds.clear();
}
