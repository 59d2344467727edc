#pragma once
// Fotrel's start-up: settles the exe name and the user-data folder, loads the main
// window, and runs it stand-alone or for a caller named by a parameter file
// ("PC_FL.pdat", "PC_CP.pdat", "PC_HT.pdat"), writing the caller's answer back
// into the same file.
#include "core/shared/Usr.h"

#include <QString>
#include <QStringList>

class fmMain;

namespace Usr {

// What a command-line text asks for.
enum class StartKind { Empty, Folder, EditFile, EditClipboard, NewPicture, Other };
StartKind Classify(const QString& cmd);

// The process entry once the application object exists. Returns true when the
// main window runs on its own (the caller enters the event loop), false when a
// caller's request has been answered and the process may end.
bool Main(const QStringList& args);

void OpnArg(const QString& sArg);
// Each reads its record, runs the main window in its mode and writes the record
// back. False (with a message) when the record cannot be read or written.
bool PrmFL(const QString& sPdat);
bool PrmCP(const QString& sPdat);
bool PrmHT(const QString& sPdat);

// Writes the settings file, unloads every window but the main one, and the main
// one too unless bKeepMain.
void UnldAll(bool bKeepMain);
// Blanks trimmed, cut at the first NUL, trimmed again.
QString TrimNul(const QString& s);

// The main window of this process (created by Main; tests may set their own).
fmMain* MainWnd();
void SetMainWnd(fmMain* fm);
} // namespace Usr
