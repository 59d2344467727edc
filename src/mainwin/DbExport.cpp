/*
 * Copies a page and the pages below it from the open document database into a new one built on the
 * template. fmDoc::ExpDb asks for the range and the target, GetSubTree collects page numbers and
 * placements, and ExpCopy fills a temporary database in one transaction before renaming it onto
 * the target. The root page must stand first in the page list, because the copying steps take it
 * from there. For the length of a run ExpCopy borrows two shared things, the global gPrtNds and
 * the editor's engine; destructors give both back, but reloading the editor's page is left to the
 * caller.
 */
#include "mainwin/DbExport.h"

#include "core/Frmt.h"
#include "core/HomeSettings.h"
#include "core/UsrDb.h"
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/DbFiles.h"
#include "mainwin/fmDoc.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"
#include "publish/books/sbExpDb.h"
#include "publish/converter/yHtm.h"
#include "tree/uTrX.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>
#include <sys/stat.h>

namespace DbExport {
namespace {

// The partial-output set names the exported pages while the export runs and is
// given back afterwards, so that later conversions see their own set.
struct PartialSet {
    // The member initializer runs before the constructor body, so the old set is saved before it
    // is overwritten.
    QString saved = gPrtNds;
    explicit PartialSet(const QList<qint32>& pages)
    {
        // Pages 5 and 12 give ".5.12."; a dot on both sides of each number keeps 1 and 12 apart in
        // a text search.
        gPrtNds = QStringLiteral(".");
        for (qint32 p : pages)
            gPrtNds += QString::number(p) + '.';
    }
    ~PartialSet() { gPrtNds = saved; }
};

// The editor's engine serves as the converter; its own event handling rests meanwhile.
struct EngineLoan {
    uTxm& txm;
    ptext::TxEngine* e = nullptr;
    explicit EngineLoan(uTxm& t) : txm(t)
    {
        txm.rtAct(TxCmd::New);
        txm.GetObj(e);
    }
    ~EngineLoan()
    {
        // Cleared before it is handed back, so that the last exported page does not stay in the
        // editor's engine.
        e->clear();
        txm.EndObj();
    }
};

// Two paths name one file (also through links of either kind).
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa { };
    struct stat sb { };
    // stat() follows symbolic links, and hard links share device and inode. A path that does not
    // exist yet counts as a different file, which is the normal case for a new target.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Passes each page through the borrowed engine: load, convert the links, add the line of child
// links where needed, save, insert. The document is saved after the link steps, so the new file
// receives the converted text. The first false ends the copy, and the caller rolls back.
bool copyPages(zSvr& src, zSvr& dst, uTxm& txm, const QList<qint32>& pages, int iRange)
{
    EngineLoan loan(txm);
    for (int i = 0; i < pages.size(); ++i) {
        const QVariantList r = src.R_Row(
            QStringLiteral("Select noDoc, boUse, boCod, szDoc, txDoc, dyUdt, wkRnd, obDoc From msDoc Where noDoc=?"),
            {pages[i]});
        if (r.isEmpty())
            continue; // a placed page without a row: its placements still go
        const QByteArray doc = r.value(7).toByteArray();
        // The engine still holds the page before this one, so an empty document has to clear it or
        // it would be stored with that page's content.
        if (doc.isEmpty())
            loan.e->clear();
        else if (!loan.e->load(doc, ptext::FmtDoc))
            return false;
        QString tags;
        txm.txCnvLnk(*loan.e, false, &tags);
        // The children of an exported child are not exported: a line of links
        // to them on the published site stands in for them.
        if (i >= 1 && iRange == 1 && gHmMd != 0)
            txm.txAddLnk(pages[i]);
        bool ok = false;
        zDocRow::Cols c;
        c.obDoc = loan.e->save(ptext::FmtDoc, false, &ok);
        // a Null of an old file becomes the column's default
        if (!r[1].isNull())
            c.boUse = r[1].toInt();
        if (!r[2].isNull())
            c.boCod = r[2].toInt();
        c.szDoc = r[3].toString();
        c.txDoc = r[4].toString();
        if (!r[5].isNull())
            c.dyUdt = zSvr::vDate(r[5]);
        if (!r[6].isNull())
            c.wkRnd = r[6].toDouble();
        c.saTgs = tags;
        // The result of save() is judged here, before the insert, so a page that could not be
        // written never reaches the new database.
        if (!ok || FailStep::failed(QStringLiteral("export-page")) || !zDocRow::Insert(dst, r[0].toLongLong(), c))
            return false;
    }
    return true;
}

// Copies msDic whole, whichever pages are exported, then writes the placements. The exported page
// gets a new one under parent 0, which makes it the top of the new tree; the collected pairs keep
// their parents and sort order, while boHide and boHogo start at 0.
bool copyRest(zSvr& src, zSvr& dst, const QString& sNode, qint32 nRoot, const Pairs& pairs)
{
    for (const QVariantList& r : src.R_Ary(QStringLiteral("Select skDic, szDic From  msDic")).rows)
        if (!dst.D_ExeSqB(QStringLiteral("Insert Into msDic (skDic, szDic) Values (?, ?)"), {r.value(0), r.value(1)}))
            return false;
    if (!dst.D_ExeSqB(
            QStringLiteral("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boUse, boLnk) Values (0, ?, 0, ?, 1, 0)"),
            {nRoot, sNode}))
        return false;
    for (const auto& [p, c] : pairs) {
        const QVariantList r = src.R_Row(
            QStringLiteral("Select szDoc, inSrt, boUse, boLnk, dyUdt From tbTree Where noLfP=? And noLfC=?"), {p, c});
        auto v = [&r](int i) {
            QVariant x = r.value(i);
            return zSvr::DvNz(x);
        };
        if (!dst.D_ExeSqB(
                QStringLiteral("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boUse, boLnk, dyUdt, boHide, boHogo) "
                               "Values (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                {p, c, v(1), r.value(0).toString(), v(2), v(3), r.value(4)}))
            return false;
    }
    return true;
}

// The order of the chain matters: the template's own pages, dictionary and tree are deleted inside
// the transaction before the copies go in, and the commit comes last. A failing step skips the
// rest and leaves the transaction open for ExpCopy to roll back.
bool fill(zSvr& dst, uTxm& txm, const QString& sNode, const QList<qint32>& pages, const Pairs& pairs, int iRange)
{
    zSvr& src = zSvr::inst();
    const QString fmt = src.R_Val(QStringLiteral("Select DmFmt From kaUsr"), QString()).toString();
    return dst.D_Tran(0) && zDocRow::DeleteAll(dst) && dst.D_ExeSq(QStringLiteral("Delete From msDic"))
        && dst.D_ExeSq(QStringLiteral("Delete From tbTree"))
        && dst.D_ExeSqB(QStringLiteral("Update kaUsr Set DmFmt=?"), {fmt}) && copyPages(src, dst, txm, pages, iRange)
        && copyRest(src, dst, sNode, pages.value(0), pairs) && dst.D_Tran(1);
}

} // namespace

bool SetWkRnd()
{
    zSvr& db = zSvr::inst();
    const zAry a = db.R_Ary(QStringLiteral("Select noDoc From msDoc Where (wkRnd=0) or (wkRnd is Null)"));
    bool ok = true;
    for (int r = 0; r < a.count(); ++r) {
        zDocRow::Cols c;
        c.wkRnd = Usr::GtRndNo();
        // Mark stands before "&& ok" so that it still runs after an earlier failure; one bad row
        // does not keep the others from getting their number.
        ok = zDocRow::Mark(db, a(0, r).toLongLong(), c) && ok;
    }
    return ok;
}

// The caller must put nNo in pages first, or a link back to it would list it again. With pages
// {1}, children 2 and 3 of page 1, and children 4 and 1 of page 2, a full walk gives pages 1, 2,
// 3, 4 and pairs (1,2), (1,3), (2,4), (2,1).
void GetSubTree(qint32 nNo, int iRange, QList<qint32>& pages, Pairs& pairs)
{
    const zAry kids =
        zSvr::inst().R_Ary(QStringLiteral(" Select noLfC From tbTree Where noLfP = ? Order By inSrt"), {nNo});
    QList<qint32> fresh;
    for (int r = 0; r < kids.count(); ++r) {
        const qint32 c = kids(0, r).toInt();
        pairs.append({nNo, c});
        if (!pages.contains(c)) {
            pages.append(c);
            fresh.append(c);
        }
    }
    if (iRange != 1)
        for (qint32 c : std::as_const(fresh))
            GetSubTree(c, iRange, pages, pairs);
}

QString FileNameOf(const QString& sTitle, qint32 nNo)
{
    // "a/b:c" becomes "a_b_c", and "..x" becomes "x", since a leading dot would hide the file on
    // Unix. A title of dots alone leaves nothing and falls back to the page number.
    static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1F\\x7F]"));
    QString s = sTitle.trimmed();
    s.replace(bad, QStringLiteral("_"));
    while (s.startsWith('.'))
        s.remove(0, 1);
    return s.trimmed().isEmpty() ? QString::number(nNo) : s;
}

QString RefuseTarget(const QString& sFile)
{
    const zSvr& db = zSvr::inst();
    const QString open = db.bJet() ? db.sSvr : QString();
    if (QFileInfo(sFile).isDir() || !DbFiles::bUsableName(sFile))
        return QFileInfo(sFile).fileName() + QStringLiteral(" という名前の文書ﾃﾞｰﾀｰﾍﾞｰｽは作成できません");
    // sameFile() is false when either file cannot be found, so the paths are compared as well;
    // this still catches the open database if its file has gone from the disk.
    if ((!open.isEmpty() && (sameFile(sFile, open) || QFileInfo(sFile).absoluteFilePath() == open))
        || sameFile(sFile, DbFiles::MotoDb()))
        return QStringLiteral("複写先と現在のﾌｧｲﾙが同一です");
    return QString();
}

bool ExpCopy(uTxm& txm, const QString& sNode, const QString& sFile, const QList<qint32>& pages, const Pairs& pairs,
             int iRange)
{
    if (pages.isEmpty())
        return false;
    const PartialSet set(pages);
    // A killed earlier run left its temporary database and journal behind.
    DbFiles::RemoveLeftovers(QFileInfo(sFile).absolutePath());
    // The temporary file lies in the target's folder because rename() cannot cross file systems.
    const QString tmp = DbFiles::TempBeside(sFile);
    bool ok = QFile::copy(DbFiles::MotoDb(), tmp);
    {
        // The block ends the life of dst before its file is renamed or removed.
        zSvr dst;
        ok = ok && dst.D_StDcDb(tmp) && !dst.bReadOnly() && fill(dst, txm, sNode, pages, pairs, iRange);
        if (dst.bInTran())
            dst.D_Tran(2);
    }
    // rename(2) puts the whole file in place in one step; a failed run leaves nothing.
    ok = ok && !FailStep::failed(QStringLiteral("export-rename"))
        && std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(sFile).constData()) == 0;
    if (!ok)
        QFile::remove(tmp);
    return ok;
}

} // namespace DbExport

void fmDoc::ExpDb()
{
    zSvr& db = zSvr::inst();
    // copyPages carries wkRnd over as it stands, so pages without a number must get one before the
    // export reads them.
    DbExport::SetWkRnd();
    Frmt::GtHome(false);
    int iRet = 0, iTr = iSiteMd;
    sbExpDb::Act(iRet, iTr);
    if (iRet == 0)
        return;
    iSiteMd = qint16(iTr);
    if (iTr == 1)
        yHtm::inst().SetKaHtm(false);
    m_tree->trSort();
    QString sNode;
    m_tree->GetNodeText(sNode);
    if (Prompt::MsgBox(QStringLiteral("｢") + sNode
                           + QStringLiteral("｣ 以降のﾍﾟｰｼﾞを独立した文書ﾃﾞｰﾀｰﾍﾞｰｽにｴｸｽﾎﾟｰﾄします"),
                       Prompt::OkCancel)
        != Prompt::Ok)
        return;
    // curNo() is read on both sides of ChkSlcNd(), which may change it: the later value is the
    // page to export, this one is restored after the copy.
    const qint32 nKeep = curNo();
    m_tree->ChkSlcNd();
    const qint32 nNo = curNo();
    if (nNo == 0)
        return;
    const QString sTitle =
        db.R_Val(QStringLiteral("Select szDoc From msDoc Where noDoc=?"), QString(), {nNo}).toString();
    zDbSchema::ChkMoto();
    if (!QFileInfo(DbFiles::MotoDb()).isFile()) {
        Prompt::MsgBox(DbFiles::MotoDb() + QStringLiteral(" が見つかりません"));
        return;
    }
    // A save dialog: the export makes a new file (an open dialog takes only existing ones).
    const QString sFile =
        DbFileDlg(1, QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽのｴｸｽﾎﾟｰﾄ"),
                  gUsrFd + QStringLiteral("Dbs/") + DbExport::FileNameOf(sTitle, nNo) + QStringLiteral(".txdb"));
    if (sFile.isEmpty())
        return;
    if (const QString why = DbExport::RefuseTarget(sFile); !why.isEmpty()) {
        Prompt::MsgBox(why, Prompt::Exclamation);
        return;
    }
    // Agreeing deletes nothing yet. The old file is replaced by the rename at the end of ExpCopy,
    // so it survives a failed export.
    if (QFileInfo::exists(sFile)
        && Prompt::MsgBox(QStringLiteral("同名ﾌｧｲﾙがあります 削除して良いですか"), Prompt::OkCancel) != Prompt::Ok)
        return;
    // The root goes in first: GetSubTree needs it there to stop at cycles, fill takes it as the
    // top of the new tree, and copyPages treats index 0 apart.
    QList<qint32> pages{nNo};
    DbExport::Pairs pairs;
    DbExport::GetSubTree(nNo, iTr, pages, pairs);
    Frmt::WaitCur(true);
    const bool ok = DbExport::ExpCopy(*m_txm, sNode, sFile, pages, pairs, iTr);
    Frmt::WaitCur(false);
    // The copy used the editor's engine: the page comes back from the database.
    SetCurNo(nKeep);
    QString sNo = QStringLiteral("-1");
    LoadPage(sNo, QString(), -1, true);
    Prompt::MsgBox(sFile + QStringLiteral("へｴｸｽﾎﾟｰﾄ")
                   + (ok ? QStringLiteral("しました") : QStringLiteral("できませんでした")));
}
