/*
 * Passes the windows' file requests on to FileOps, which does the work, and shows messages only
 * when a file type is registered.
 */
#include "core/UsrShell.h"

#include "platform/base/Prompt.h"
#include "platform/sys/FileOps.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Usr {

bool F_DelRcy(const QString& sPath) { return FileOps::Trash(sPath); }

bool F_ShOp(const QString& sOp, const QString& sFrom, const QString& sTo, bool bSilent, bool)
{
    return FileOps::Run(FileOps::OpOf(sOp), sFrom, sTo, bSilent);
}

void RegExt(const QString& sTyp, const QString& sExe, const QString& sExt, bool& bOk)
{
    // isFile also turns away a folder, so a path that names a directory ends here as not found.
    if (!QFileInfo(sExe).isFile()) {
        Prompt::MsgBox(sExe + QStringLiteral(" Not Found"));
        return;
    }
    FileOps::FileType t;
    t.type = sTyp;
    t.ext = sExt;
    t.exe = sExe;
    t.name = QStringLiteral("Mivory");
    bOk = FileOps::Register(t);
    if (!bOk)
        Prompt::MsgBox(QStringLiteral("拡張子(*.%1)の関連付けできませんでした").arg(sExt));
}

} // namespace Usr
