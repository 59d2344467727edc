#pragma once
// Small procedures around the document database that several windows need:
// repair of the original/link marks, the picture-format pass, the publishing
// right, date literals, page identities and placement time stamps.
#include <QDateTime>
#include <QString>

namespace Usr {
// Gives every placed page exactly one original placement (boLnk 0): without one
// the oldest link becomes it; of several the oldest stays. With bPng also
// recomputes msDoc.boPng down the tree from tbHtm.inPng.
void TrChkLnk(bool bPng);
// The picture-format pass below sNoP with the inherited value iPng (0 as the
// parent, 1 JPEG, 2 PNG). Placements may form cycles: each page is walked once
// per inherited value.
void TrChkPng(const QString& sNoP, int& iPng);
// True when this PC (gPcNm) may publish the open database. iMd 0 asks
// silently; iMd 1 names the PC holding the right, and claims a free right.
bool bChkPub(int iMd);
// The SQL literal of the current date and time, and of any date, for the open
// engine ('yyyy-MM-dd HH:mm:ss', four-digit year).
QString FsNowSq();
QString FsDateSq(const QDateTime& d);
// A new page identity for msDoc.wkRnd: a whole number below 2^53 (exact in a
// double), drawn again while the open database already has it.
double GtRndNo();
// Stamps the current date and time into dyPub (bPub) or dyUdt of the placement
// sNoP -> sNoC; bOk receives the result of the statement.
void SetTrDy(const QString& sNoP, const QString& sNoC, bool& bOk, bool bPub);
} // namespace Usr
