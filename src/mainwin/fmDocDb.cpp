// The main window's commands on whole document databases.
#include "mainwin/fmDoc.h"

#include "core/Frmt.h"
#include "core/UsrDb.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "core/shared/sbWait.h"
#include "editor/uTxm.h"
#include "editordlg/sbTxm.h"
#include "mainwin/DbFiles.h"
#include "mainwin/PageRoad.h"
#include "mainwin/sbDoc.h"
#include "tree/uTrX.h"

#include <QAction>
#include <QFileInfo>

namespace {
// NewDb and SaveDbAs both ask this about a file that is already there. The text speaks of an empty
// database, and SaveDbAs shows the same wording.
QString overwriteQuestion(const QString& path)
{
    return path + QStringLiteral("\nに空のﾃﾞｰﾀｰﾍﾞｰｽを上書きしますが\n             よろしいですか ?");
}
} // namespace

// iMode 1 shows the save dialog, any other value the open dialog. The return is an empty string on
// cancel, and sLastDbDir then keeps the folder worked out from sInit or the default. On success
// the chosen file's folder is remembered for the next call.
QString fmDoc::DbFileDlg(int iMode, const QString& sTitle, const QString& sInit)
{
    QString start;
    if (!sInit.isEmpty()) {
        // A dot in the last part of sInit decides between folder and file, without a look at the
        // disk: "/a/b" gives the folder "/a/b/" and no name, "/a/b/x.txdb" gives the folder
        // "/a/b/" and the name "x.txdb".
        if (!QFileInfo(sInit).fileName().contains('.')) {
            sLastDbDir = sInit.endsWith('/') ? sInit : sInit + '/';
        } else {
            sLastDbDir = sInit.left(sInit.lastIndexOf('/') + 1);
            start = sInit.mid(sInit.lastIndexOf('/') + 1);
        }
    }
    if (sInit.isEmpty() && sLastDbDir.isEmpty())
        sLastDbDir = gUsrFd + "Dbs/";
    // When the remembered folder does not exist, the dialog gets only the bare file name, or
    // nothing.
    if (QFileInfo(sLastDbDir).isDir())
        start = sLastDbDir + start;
    QString filter = QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽ(*.txdb)");
    if (iMode == 0)
        filter += QStringLiteral(";;ﾃﾞ-ﾀﾘﾝｸ (*.udl)");
    QString f = iMode == 1 ? Prompt::SaveFile(sTitle, start, filter) : Prompt::OpenFile(sTitle, start, filter);
    if (f.isEmpty())
        return f;
    // Only a name without a suffix is completed: "notes" becomes "notes.txdb", "notes.old" stays.
    // Because the name can change here, after the dialog has closed, the callers test for an
    // existing file on the returned path.
    if (iMode == 1 && QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".txdb");
    // The trailing slash must stay in sLastDbDir, since the start path above is made by plain
    // concatenation.
    sLastDbDir = f.left(f.lastIndexOf('/') + 1);
    return f;
}

// The questions about the new name and its site folder come before CloseDb, so a cancel at one of
// them leaves the current database open and untouched. From CloseDb on there is no way back to the
// old database: a later failure ends with none open.
void fmDoc::NewDb()
{
    auto fail = [this] {
        ShowMsg(QStringLiteral("新規作成に失敗しました"), 4);
        Frmt::WaitCur(false);
    };
    zDbSchema::ChkMoto();
    // The new database is a copy of this template, so nothing is asked while it is missing.
    if (!QFileInfo(DbFiles::MotoDb()).isFile()) {
        Prompt::MsgBox(DbFiles::MotoDb() + QStringLiteral(" が存在しません"));
        fail();
        return;
    }
    const QString path = DbFileDlg(1, QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽを新規作成"));
    if (path.isEmpty())
        return;
    // The name becomes the site folder "Site/<name>": an empty name would be
    // the whole "Site" folder and "Moto" the template site.
    if (!DbFiles::bUsableName(path)) {
        Prompt::MsgBox(QFileInfo(path).fileName() + QStringLiteral(" という名前の文書ﾃﾞｰﾀｰﾍﾞｰｽは作成できません"),
                       Prompt::OkOnly | Prompt::Exclamation);
        return;
    }
    if (QFileInfo::exists(path) && Prompt::MsgBox(overwriteQuestion(path), Prompt::OkCancel) != Prompt::Ok)
        return;
    // The site folder of that name belongs to another database: ask before it goes.
    const QString site = DbFiles::SiteFolder(path);
    if (QFileInfo(site).isDir()
        && Prompt::MsgBox(site + QStringLiteral("\nは既に存在します\nごみ箱へ移動して新しく作りますか"),
                          Prompt::OkCancel)
            != Prompt::Ok)
        return;
    Frmt::WaitCur(true);
    // CloseDb asks about unsaved pages itself; false means the user cancelled, and the old
    // database is still open.
    if (!CloseDb()) {
        Frmt::WaitCur(false);
        return;
    }
    // The || stops at the first failure, so no site folder is made when the copy failed. CloseDb
    // has already cleared the path, the tree and the menus, which leaves only the message to show.
    if (!DbFiles::CopyTemplateDb(path) || !DbFiles::MakeSiteFolder(path)) {
        fail();
        return;
    }
    sDbPath = path;
    setCaption();
    if (!zSvr::inst().D_StDcDb(path)) {
        dbOpenFailed(path);
        sDbPath.clear();
        setCaption();
        fail();
        return;
    }
    AddRcnt();
    // The database is open but holds no page yet, so the page menus are off while the database
    // menus are on. PageSaved turns the page menus on with the first page saved.
    SetTrMenu(false);
    SetDbMenu(true);
    ShowMsg(path + QStringLiteral("を新規作成しｵ-ﾌﾟﾝしました"), 0);
    m_tree->ClearItem();
    m_txm->rtAct(TxCmd::New);
    m_tree->SetFrame(1);
    m_road->NewPage(0);
    Frmt::WaitCur(false);
}

// Copies the open file and goes on working in the copy. The tree and the editor are not reloaded
// on success; only the path, the caption and the recent list change over.
void fmDoc::SaveDbAs()
{
    const QString path = DbFileDlg(1, QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽを別名で保存"));
    if (path.isEmpty())
        return;
    // The canonical paths catch the same file reached by another spelling or a symbolic link. For
    // a target that does not exist yet canonicalFilePath() is empty, so it cannot equal that of
    // the existing open file.
    if (path == sDbPath || QFileInfo(path).canonicalFilePath() == QFileInfo(sDbPath).canonicalFilePath()) {
        Prompt::MsgBox(QStringLiteral("複写先と現在のﾌｧｲﾙが同一です"));
        return;
    }
    if (QFileInfo::exists(path) && Prompt::MsgBox(overwriteQuestion(path), Prompt::OkCancel) != Prompt::Ok)
        return;
    if (!sbDoc::LeaveDb())
        return;
    Frmt::WaitCur(true);
    const QString old = sDbPath;
    zSvr& db = zSvr::inst();
    // The file is copied while closed, so from here until one of the D_StDcDb calls below succeeds
    // no database is open.
    db.D_Close();
    // The copy is opened only when the copying worked. If either step fails, the else branch
    // reopens the old file, and sDbPath still names it because it is assigned only on success.
    if (DbFiles::CopyDbFile(old, path) && db.D_StDcDb(path)) {
        sDbPath = path;
        setCaption();
        act("mnDcDb", 1)->setEnabled(true);
        AddRcnt();
        m_tree->SetFrame(1);
        ShowMsg(path + QStringLiteral("に複写しｵ-ﾌﾟﾝしました"), 0);
    } else {
        // The database the window shows stays open.
        ShowMsg(path + QStringLiteral("への複写に失敗しました"), 4);
        if (!db.D_StDcDb(old)) {
            dbOpenFailed(old);
            sDbPath.clear();
            setCaption();
            SetCurNo(0);
            m_tree->ClearItem();
            SetDbMenu(false);
        }
    }
    Frmt::WaitCur(false);
}

void fmDoc::CompactMenu()
{
    Usr::TrChkLnk(false);
    // Yes removes unreferenced pages and then compacts, No only compacts, and any other answer
    // leaves without doing either.
    const int a = Prompt::MsgBox(QStringLiteral("ﾂﾘ-で参照されていないﾍﾟｰｼﾞを削除しますか?"), Prompt::YesNoCancel);
    if (a != Prompt::Yes && a != Prompt::No)
        return;
    sbWait::cMsg(QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽを最適化しています"));
    // The end of the session asked while the window showed: nothing is begun.
    if (Prompt::Ending()) {
        sbWait::cEnd();
        return;
    }
    QString msg;
    if (a == Prompt::Yes) {
        Frmt::WaitCur(true);
        DbFiles::PurgeDocs(msg);
        Frmt::WaitCur(false);
    }
    // The text from PurgeDocs is handed on, so CompactDb can tell both results in one message box.
    CompactDb(m_set.bSaveDb, msg);
    sbWait::cEnd();
}

// Callers pass in sMsg what they have to report from an earlier step; it is empty when there is
// nothing. Unless the session is ending, that text is shown even when no compaction takes place.
void fmDoc::CompactDb(bool bKeep, QString sMsg)
{
    if (Prompt::Ending())
        return;
    zSvr& db = zSvr::inst();
    // Only a database file itself is compacted, not one reached through a data link.
    if (db.DbRead() || !IsJet || !db.bMnSaveAs) {
        if (!sMsg.isEmpty())
            Prompt::MsgBox(sMsg);
        return;
    }
    if (!sMsg.isEmpty())
        sMsg += '\n';
    Frmt::WaitCur(true);
    // The end of the session asked meanwhile: nothing is begun, and a
    // compaction it met is not told of (the file is whole either way).
    if (Prompt::Ending()) {
        Frmt::WaitCur(false);
        return;
    }
    QString err;
    const bool ok = DbFiles::CompactDb(sDbPath, bKeep, err);
    Frmt::WaitCur(false);
    if (Prompt::Ending())
        return;
    Prompt::MsgBox(sMsg + sDbPath
                   + (ok ? QStringLiteral("の最適化をしました") : QStringLiteral("の最適化に失敗しました")));
}

void fmDoc::ClearDb()
{
    // LeaveDb stands behind the || so that the page-edit window is asked to close only after a
    // Yes.
    if (Prompt::MsgBox(QStringLiteral("現在のﾃﾞｰﾀｰﾍﾞｰｽの全てのﾃﾞ-ﾀ-を削除して良いですか"), Prompt::YesNo) != Prompt::Yes
        || !sbDoc::LeaveDb())
        return;
    Frmt::WaitCur(true);
    const bool ok = DbFiles::ClearAll();
    Frmt::WaitCur(false);
    // On failure the window keeps its page, tree and menus, since they are reset only after
    // ClearAll succeeded.
    if (!ok) {
        Prompt::MsgBox(QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽを空にできませんでした"));
        return;
    }
    CompactDb(false, QString());
    // The page in the editor is gone with the rest.
    m_txm->bDcEdt(false);
    SetCurNo(0);
    m_tree->ClearItem(false);
    m_tree->ClrClip();
    m_txm->rtAct(TxCmd::New);
    // The database stays open without a page, the same menu state NewDb sets up.
    SetTrMenu(false);
    SetDbMenu(true);
    act("mnEdit", 18)->setEnabled(false);
}

// The stored HsPub value names the PC in the question and appears twice there: as the one allowed
// to publish now, and as the one whose output a later synchronisation would be compared with.
void fmDoc::ResetPubPc()
{
    const QString cur = zSvr::inst().R_Val(QStringLiteral("Select HsPub From kaUsr"), QString()).toString();
    const QString q = QStringLiteral("現在 Webへ出力できるPCは ") + cur + QStringLiteral(" です(ﾊﾞﾌﾞﾘｯｼｭ権限)\n")
        + QStringLiteral("これを初期化して他のPCから出力できるようにします\n\n")
        + QStringLiteral("Webへ出力するPCを変更直後に、一括更新を実行して下さい\n") + QStringLiteral("同期の実行だと、")
        + cur + QStringLiteral("の内容との差分だけしか更新されません\n")
        + QStringLiteral("Web出力PCの初期化を行って良いですか");
    if (Prompt::MsgBox(q, Prompt::OkCancel) != Prompt::Ok)
        return;
    if (!DbFiles::ResetPub())
        return;
    // This PC may publish again: the editor's links to enlarged pictures come back.
    if (sbTxm* sb = m_txm->menuHost())
        for (int i = 14; i <= 16; ++i)
            if (QAction* a = sb->item(sbTxm::mnObjct, i))
                a->setVisible(true);
    Prompt::MsgBox(QStringLiteral("Web出力PCの初期化を行いました"));
}
