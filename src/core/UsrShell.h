#pragma once
// The shell's file services as the program's windows call them: the trash,
// copy, move and delete of files and folders, and the registration of the
// document-database file type for the user.
#include <QString>

namespace Usr {
// Sends a file, folder or pattern to the trash; true when all of it went.
bool F_DelRcy(const QString& sPath);
// sOp "移動", "複写" or "削除" (to the trash). bNoConf is kept for the callers:
// nothing here asks. False for any other word, and when the work failed.
bool F_ShOp(const QString& sOp, const QString& sFrom, const QString& sTo, bool bSilent, bool bNoConf);
// Registers the extension sExt as the type sTyp opened by the program sExe.
// bOk is left as it was when the program is missing.
void RegExt(const QString& sTyp, const QString& sExe, const QString& sExt, bool& bOk);
} // namespace Usr
