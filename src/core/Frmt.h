#pragma once
// Module procedures of Mivory: busy cursor, shutdown, word search, the open-file
// dialog and the split of a link key.
#include "core/shared/Vb.h"

#include <QString>

namespace Frmt {
void WaitCur(bool bOn);
// Shutdown: windows first (they save their places), then the settings file, then
// the shared services and the database.
void AppEnd();
// The word search lives where both programs reach it.
using Vb::InStrOk;
inline bool InStrOk(const QString& sTx, const QString& vWd)
{
    int p = 0;
    return InStrOk(sTx, vWd, p);
}
// The chosen path, or the empty text when cancelled. A file name that holds a
// folder brings its own folder; otherwise sInitDir is the start folder.
QString FsOpnDlg(const QString& sTitle, const QString& sFL, const QString& sFilter, const QString& sInitDir);
// "TG_…" -> TG, "TP_…" -> TP, anything else -> LK with the key itself.
void SpltLnkKy(const QString& sKy, QString& sKnd, QString& sTgt);

// Hooks that later services register so that shutdown closes them in order.
void AddShutdownStep(int order, void (*step)());
} // namespace Frmt
