#pragma once
// Fotrel's module helpers: screen metrics and dialog placement, busy cursor,
// screen capture to the clipboard, the folder dialog, deletion to the trash, file
// and folder tests, file lists, text cutting, and the panes of the main window's
// splitter. The image editor and its dialogs call them too.
#include "core/shared/Usr.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Fotrel's process-wide state beside the shared globals.
extern bool gTmbDr; // thumbnail caches inside each picture folder (else in "Thumb")
extern QString gCurFd; // the folder the browser shows
extern QString gRootFd; // the root of the browser's folder tree
extern int gDpiX, gDpiY; // logical dots per inch of the screen

namespace Usr {

// ---- screen, windows, cursor ----
// Remembers the main window, reads the work area and the screen resolution.
void IniScrn(QWidget* mainWnd);
QWidget* MainForm();
void SetMainForm(QWidget* w);
// A dialog position near the lower right of the main window, inside the work area.
void PosNear(qint32& left, qint32& top, qint32& width, qint32& height);
void FrmFront(QWidget* w);
// Centres a dialog over the main window.
void CtrMain(QWidget* dlg);
void WaitCur(bool bBusy);

// ---- capture ----
// Puts a picture of the whole screen (or of our active window) on the clipboard.
void PrtScrn(bool bActWin);

// ---- folder dialog ----
// The chosen folder in sFld, or "" when cancelled. An empty title becomes
// "ﾌｫﾙﾀﾞの指定"; a start folder that does not exist is dropped.
void BrwsFld(QString& sFld, QString& sTitle, int iRoot = 0, int iFlags = 0);

// ---- shell ----
// Moves a file or folder to the trash; asks first unless bNoConfirm.
void DelRcy(QWidget* owner, const QString& sPath, bool bSilent, bool bNoConfirm);
void OpnExp(const QString& sFld);

// ---- file system ----
void MkFlds(const QStringList& folders);
bool IsFolder(const QString& s);
bool IsFile(const QString& s);
qint64 FileSz(const QString& s);
// Names of the folder's files that match the pattern, separated by tabs. The
// pattern's wildcards: "?" one character, "*" any run, "#" one digit, "[...]" a
// character list ("[!...]" its complement). Case-sensitive.
void LstFls(const QString& sFld, const QString& sPtn, QString& sRet);
struct FlInfo {
    QString name;
    qint64 size = 0;
    QDateTime modified;
};
// The visible files of the folder whose extension is one of the ";"-separated
// list (case ignored); a name without "." is its own extension. Sorted by name.
void GtFlsInfo(const QString& sFld, const QString& sExts, QList<FlInfo>& table, int& count);
// The order in which folder and file lists show names.
bool NameLess(const QString& a, const QString& b);

// ---- text ----
void CutAt(QString& s, const QString& sKey);
void CutEnd(QString& s, const QString& sEnd);
void AddEnd(QString& s, QString& sEnd);
inline void AddEnd(QString& s)
{
    QString e = "/";
    AddEnd(s, e);
}
void SpltAt(const QString& s, QString& sSep, QString& sL, QString& sR);
QString GtItem(const QString& s, const QString& sKey, const QString& sEnd);

// ---- splitter panes of the main window ----
// A pane key is the pane's object name followed by "/W" (width) or "/H" (height).
void SplStyle();
double GtPane(QString& sKey);
void StPane(QString& sKey, qint32 nSize, bool bLock);
void UnlkPane(const QStringList& keys);
} // namespace Usr
