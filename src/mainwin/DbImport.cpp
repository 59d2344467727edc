#include "mainwin/DbImport.h"

#include "core/Frmt.h"
#include "core/UsrDb.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/DbFiles.h"
#include "mainwin/PageText.h"
#include "mainwin/WordCopy.h"
#include "mainwin/fmDoc.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/text/TxEngine.h"
#include "tree/uTrX.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <climits>

namespace {

// A missing date counts as the oldest.
int compareDates(const QDateTime& a, const QDateTime& b)
{
    const qint64 x = a.isValid() ? a.toSecsSinceEpoch() : LLONG_MIN;
    const qint64 y = b.isValid() ? b.toSecsSinceEpoch() : LLONG_MIN;
    return x < y ? -1 : x > y ? 1 : 0;
}

struct Busy {
    Busy() { gBusy = true; }
    ~Busy() { gBusy = false; }
};
} // namespace

bool DbImport::Run(const QString& sSrc)
{
    sMsg.clear();
    zSvr src;
    src.bOpenReadOnly = true;
    bool started = false, ok = false;
    if (!src.D_StDcDb(sSrc)) {
        sErr = QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽとして開けません");
    } else if (ReadSource(src, sSrc) && MatchPages()) {
        started = Confirm();
        if (started) {
            MapPlacements();
            ok = AskPages() && Write(src);
        }
    }
    src.D_Close();
    if (sErr.isEmpty() && !started)
        return false;
    sMsg = (sErr.isEmpty() ? sSrc + QStringLiteral(" から") : sErr + '\n') + QStringLiteral("ｲﾝﾎﾟｰﾄを実行")
        + (ok ? QStringLiteral("しました") : QStringLiteral("しませんでした"));
    return ok;
}

bool DbImport::ReadSource(zSvr& src, const QString& sSrc)
{
    bNewTarget = nTarget == 0;
    if (bNewTarget)
        sCaption = QStringLiteral("新規ﾍﾟｰｼﾞ");
    else
        nTargetRnd =
            zSvr::inst().R_Val(QStringLiteral("Select wkRnd From msDoc Where noDoc=?"), 0, {nTarget}).toDouble();
    const QVariantList cnt = src.R_Row(QStringLiteral("Select Count(*) From tbTree Where noLfP= 0 "));
    const zAry docs = src.R_Ary(QStringLiteral("Select noDoc, wkRnd, dyUdt, szDoc From msDoc Order By noDoc"));
    const zAry tree = src.R_Ary(
        QStringLiteral("Select noLfP, noLfC, szDoc, inSrt, dyUdt, dyUdt_P From tbTree Order By noLfP, inSrt, noLfC"));
    if (cnt.isEmpty() || docs.cols.isEmpty() || tree.cols.isEmpty()) {
        sErr = QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽとして開けません");
        return false;
    }
    if (cnt[0].toInt() == 1) {
        const QVariantList r = src.R_Row(QStringLiteral("Select D.noDoc, D.szDoc, D.wkRnd From msDoc D, tbTree T"
                                                        " Where T.noLfP =0 And T.noLfC = D.noDoc"));
        if (!r.isEmpty()) {
            iRoots = 1;
            nRoot = r[0].toInt();
            sTitle = r[1].toString();
            nRootRnd = r[2].toDouble();
        }
    } else if (cnt[0].toInt() > 1) {
        iRoots = 2;
        sTitle = QFileInfo(sSrc).fileName().section('.', 0, 0);
    }
    if (iRoots == 0) {
        sErr = QStringLiteral("ｲﾝﾎﾟｰﾄ元の文書ﾃﾞｰﾀｰﾍﾞｰｽにﾙｰﾄの文書が存在していません");
        return false;
    }
    for (const QVariantList& r : docs.rows)
        pages.append(Page{r[0].toInt(), r[1].toDouble(), zSvr::vDate(r[2]), r[3].toString()});
    for (const QVariantList& r : tree.rows) {
        QVariant ins = r[3];
        places.append(Place{r[0].toInt(), r[1].toInt(), r[2].toString(), zSvr::DvNz(ins).toInt(), r[4], r[5]});
    }
    if (bNewTarget)
        sAsk = QStringLiteral("新規ﾍﾟｰｼﾞに ") + (sTitle.isEmpty() ? QString() : sTitle + QStringLiteral("以降を"))
            + QStringLiteral("ｲﾝﾎﾟｰﾄします");
    else if (nRootRnd != 0 && nTargetRnd == nRootRnd)
        sAsk = QStringLiteral("現在のﾍﾟｰｼﾞが、ｲﾝﾎﾟｰﾄ元の") + sTitle + QStringLiteral("で更新されます");
    else {
        sAsk = QStringLiteral("現在のﾍﾟｰｼﾞが、ｲﾝﾎﾟｰﾄ元の") + sTitle + QStringLiteral("に置換えられます");
        bReplace = true;
    }
    return true;
}

bool DbImport::MatchPages()
{
    zSvr& db = zSvr::inst();
    // New numbers count on from the highest one here; without it the import
    // would hand out numbers that may exist, so it stops.
    const QVariantList mx = db.R_Row(QStringLiteral("Select Max(noDoc) From msDoc"));
    if (mx.isEmpty()) {
        sErr = QStringLiteral("文書番号を読めませんでした");
        return false;
    }
    qint32 counter = mx[0].isValid() ? mx[0].toInt() : 1000;
    // A new target page takes the next number, and the new pages come after it.
    if (bNewTarget)
        nTarget = ++counter;
    if (bNewTarget && iRoots == 2)
        nHolder = nTarget;
    for (Page& pg : pages) {
        const bool root = iRoots == 1 && pg.no == nRoot;
        // A page without an identity is never the same as one here.
        // The page's version is read with the date it is compared by: the
        // write replaces only that version.
        const QVariantList here = pg.wkRnd == 0
            ? QVariantList()
            : db.R_Row(QStringLiteral("Select noDoc, dyUdt, ") + zDocRow::RevColumn(db)
                           + QStringLiteral(" From msDoc Where wkRnd=?"),
                       {pg.wkRnd});
        if (here.isEmpty()) {
            if (root && (bReplace || bNewTarget)) {
                pg.nDcS = nTarget;
                pg.iCmp = bNewTarget ? 0 : 1;
                bool read = bNewTarget;
                if (!bNewTarget)
                    pg.rev = zDocRow::Read(db, nTarget, read).rev;
                if (!read) {
                    sErr = QStringLiteral("文書No:%1 を読めませんでした").arg(nTarget);
                    return false;
                }
            } else {
                pg.nDcS = ++counter;
                pg.iCmp = 0;
            }
            continue;
        }
        bSame = true;
        const qint32 no = here[0].toInt();
        if (root) {
            nTarget = no;
            // Only the page's original placement tells where it stands.
            const QVariantList at = db.R_Row(QStringLiteral("Select T.noLfP, D.szDoc From tbTree T, msDoc D"
                                                            " Where T.noLfC = D.noDoc And T.noLfC=? And T.boLnk=0"),
                                             {no});
            if (!at.isEmpty() && at[0].toInt() != nParent) {
                const qint32 p = at[0].toInt();
                const QString sP = p > 0
                    ? db.R_Val(QStringLiteral("Select szDoc From msDoc Where noDoc=?"), QString(), {p}).toString()
                    : QString();
                Prompt::MsgBox(QStringLiteral("ｲﾝﾎﾟｰﾄ対象の文書は ") + sP + QStringLiteral(" ⇒ ") + at[1].toString()
                               + QStringLiteral("　に存在しています\n")
                               + QStringLiteral("これを更新する場合は、このﾍﾟｰｼﾞを指定して、ｲﾝﾎﾟｰﾄを行って下さい"));
                return false;
            }
            nHolder = 0;
        }
        pg.nDcS = no;
        pg.rev = here[2].toLongLong();
        const int c = compareDates(pg.dyUdt, zSvr::vDate(here[1]));
        pg.iCmp = c > 0 ? 1 : c == 0 ? 3 : 2;
    }
    return true;
}

bool DbImport::Confirm()
{
    if (bSame) {
        const int a = Prompt::MsgBox(
            sAsk
                + QStringLiteral("\nｲﾝﾎﾟｰﾄ元文書ﾃﾞｰﾀｰﾍﾞｰｽと現在の文書ﾃﾞｰﾀｰﾍﾞｰｽに、同一のﾘｿｰｽの文書があります\n"
                                 "上書きして良い ⇒ はい　 元の文書を残す ⇒ いいえ　 ｲﾝﾎﾟｰﾄ中止 ⇒ キャンセル"),
            Prompt::YesNoCancel);
        // キャンセル, or the box closed without a button: nothing is imported.
        if (a != Prompt::Yes && a != Prompt::No)
            return false;
        bOverwrite = a == Prompt::Yes;
        return true;
    }
    if (Prompt::MsgBox(sAsk + QStringLiteral("\n実行して良いですか"), Prompt::OkCancel) != Prompt::Ok)
        return false;
    bOverwrite = true;
    return true;
}

void DbImport::MapPlacements()
{
    zSvr& db = zSvr::inst();
    QHash<qint32, qint32> here;
    for (const Page& pg : std::as_const(pages))
        here.insert(pg.no, pg.nDcS);
    for (Place& pl : places) {
        pl.nLcS = here.value(pl.c);
        pl.nLpS = pl.p != 0 ? here.value(pl.p) : iRoots == 1 ? nParent : nTarget;
        // A placement of a page the source does not hold has no page here either.
        if (pl.nLcS == 0 || (pl.p != 0 && pl.nLpS == 0))
            continue;
        pl.bExists =
            db.R_Val(QStringLiteral("Select Count(*) From tbTree Where noLfP=? And noLfC=?"), 0, {pl.nLpS, pl.nLcS})
                .toInt()
            > 0;
        pl.bWrite = !pl.bExists || bOverwrite;
    }
}

// Every question comes before the transaction, which on a server holds its locks.
// A question the end of the session closed was answered by no one: the import stops.
bool DbImport::AskPages()
{
    zSvr& db = zSvr::inst();
    for (Page& pg : pages) {
        switch (pg.iCmp) {
        case 0:
            pg.bWrite = true;
            break;
        case 1:
            pg.bWrite = true;
            if (!bOverwrite && !AskOverwriteOlder(pg))
                return false;
            break;
        case 2:
            pg.bWrite = bOverwrite
                && Prompt::MsgBox(pg.szDoc + QStringLiteral("は、ｲﾝﾎﾟｰﾄ先の日付が新しいですが、上書して良いですか"),
                                  Prompt::YesNo)
                    == Prompt::Yes;
            break;
        default:
            pg.bWrite = false;
            break;
        }
        if (Prompt::Ending())
            return false;
        pg.bExists =
            pg.bWrite && !db.R_Row(QStringLiteral("Select noDoc From msDoc Where noDoc=?"), {pg.nDcS}).isEmpty();
    }
    return true;
}

// Here いいえ writes over the page: its キャンセル, or the box closed without a
// button, stops the import before anything is written.
bool DbImport::AskOverwriteOlder(Page& pg)
{
    const int a = Prompt::MsgBox(pg.szDoc + QStringLiteral("は、ｲﾝﾎﾟｰﾄ元の日付が新しいですが、上書しないで良いですか"),
                                 Prompt::YesNoCancel);
    pg.bWrite = a == Prompt::No;
    return a == Prompt::Yes || a == Prompt::No;
}

QString DbImport::sCnv() const
{
    QString s;
    for (const Page& pg : pages)
        s += QString::number(pg.no) + '=' + QString::number(pg.nDcS) + ',';
    return s;
}

bool DbImport::WritePage(zSvr& src, Page& pg, const QString& cnv)
{
    const QVariantList r =
        src.R_Row(QStringLiteral("Select boCod, szDoc, txDoc, obDoc From msDoc Where noDoc=?"), {pg.no});
    if (r.isEmpty())
        return false;
    QByteArray doc = r[3].toByteArray();
    uTxm::T_CnvTG(doc, cnv);
    // The tag list follows the renumbered tags of the document as written.
    ptext::TxEngine e;
    const QString tags = !doc.isEmpty() && e.load(doc, ptext::FmtDoc) ? PageText::TagList(e) : QStringLiteral(".");
    zSvr& db = zSvr::inst();
    if (FailStep::failed(QStringLiteral("import-page")))
        return false;
    if (pg.bExists) {
        zDocRow::Cols c;
        c.boCod = r[0].toInt();
        c.szDoc = r[1].toString();
        c.txDoc = r[2].toString();
        c.obDoc = doc;
        c.dyUdt = pg.dyUdt;
        c.saTgs = tags;
        const zDocRow::Result w = zDocRow::Save(db, pg.nDcS, pg.rev, c);
        // A page saved here since it was compared is newer than the source: it stays.
        if (w == zDocRow::Changed)
            pg.bWrite = false;
        return w != zDocRow::Failed;
    }
    zDocRow::Cols c;
    c.boUse = 1;
    c.wkRnd = pg.wkRnd != 0 ? pg.wkRnd : Usr::GtRndNo();
    c.saTgs = tags;
    c.boCod = r[0].toInt();
    c.szDoc = r[1].toString();
    c.txDoc = r[2].toString();
    c.obDoc = doc;
    c.dyUdt = pg.dyUdt;
    return zDocRow::Insert(db, pg.nDcS, c);
}

// The new page that holds the source's several top pages.
bool DbImport::WriteHolder()
{
    zSvr& db = zSvr::inst();
    const QDateTime now = QDateTime::currentDateTime();
    zDocRow::Cols c;
    c.boUse = 1;
    c.wkRnd = Usr::GtRndNo();
    c.saTgs = QStringLiteral(".");
    c.szDoc = sTitle;
    c.obDoc = QByteArray();
    c.dyUdt = now;
    return zDocRow::Insert(db, nHolder, c)
        && db.D_ExeSqB(QStringLiteral("Insert Into tbTree (noLfP, noLfC, szDoc, boUse, dyUdt) Values (?, ?, ?, 1, ?)"),
                       {nParent, nHolder, sTitle, now});
}

bool DbImport::WritePlace(const Place& pl)
{
    zSvr& db = zSvr::inst();
    if (FailStep::failed(QStringLiteral("import-tree")))
        return false;
    // A top placement keeps the order it has here (or the default for a new one).
    const bool top = pl.p == 0;
    if (!pl.bExists)
        return top ? db.D_ExeSqB(
                   QStringLiteral("Insert Into tbTree (noLfP, noLfC, szDoc, dyUdt, dyUdt_P) Values (?, ?, ?, ?, ?)"),
                   {pl.nLpS, pl.nLcS, pl.szDoc, pl.dyUdt, pl.dyUdtP})
                   : db.D_ExeSqB(QStringLiteral("Insert Into tbTree (noLfP, noLfC, szDoc, inSrt, dyUdt, dyUdt_P)"
                                                " Values (?, ?, ?, ?, ?, ?)"),
                                 {pl.nLpS, pl.nLcS, pl.szDoc, pl.inSrt, pl.dyUdt, pl.dyUdtP});
    // A date the source lacks (an exported file has none on its top placement
    // and no dyUdt_P) leaves the date here as it is.
    return top
        ? db.D_ExeSqB(QStringLiteral("Update tbTree Set szDoc=?, dyUdt=Coalesce(?, dyUdt), dyUdt_P=Coalesce(?, dyUdt_P)"
                                     " Where noLfP=? And noLfC=?"),
                      {pl.szDoc, pl.dyUdt, pl.dyUdtP, pl.nLpS, pl.nLcS})
        : db.D_ExeSqB(QStringLiteral("Update tbTree Set szDoc=?, inSrt=?, dyUdt=Coalesce(?, dyUdt),"
                                     " dyUdt_P=Coalesce(?, dyUdt_P) Where noLfP=? And noLfC=?"),
                      {pl.szDoc, pl.inSrt, pl.dyUdt, pl.dyUdtP, pl.nLpS, pl.nLcS});
}

bool DbImport::Write(zSvr& src)
{
    zSvr& db = zSvr::inst();
    if (db.DbRead() || !db.D_Tran(0)) {
        sErr = QStringLiteral("文書ﾃﾞｰﾀｰﾍﾞｰｽに書き込めません");
        return false;
    }
    bool ok = true;
    {
        const Busy busy;
        const QString cnv = sCnv();
        for (Page& pg : pages)
            ok = ok && (!pg.bWrite || WritePage(src, pg, cnv));
        ok = ok && (nHolder == 0 || WriteHolder());
        for (const Place& pl : std::as_const(places))
            ok = ok && (!pl.bWrite || WritePlace(pl));
        if (ok) {
            // Every placed page again has exactly one original placement.
            Usr::TrChkLnk(false);
            // Ended meanwhile: what was written is given up with the transaction.
            ok = !Prompt::Ending() && !FailStep::failed(QStringLiteral("import-commit")) && db.D_Tran(1);
        }
    }
    if (!ok) {
        sErr = QStringLiteral("ｲﾝﾎﾟｰﾄ中にｴﾗｰが発生しました ") + db.sErr();
        db.D_Tran(2);
        return false;
    }
    // A Word copy of a page written here is older than its new contents.
    for (const Page& pg : std::as_const(pages))
        if (pg.bWrite && pg.bExists)
            QFile::remove(WordCopy::Path(pg.nDcS));
    return true;
}

void fmDoc::ImpDb()
{
    QString sP, sC;
    bool bLnk = false;
    m_tree->GetPrCdNo(sP, sC, bLnk);
    if (bLnk) {
        Prompt::MsgBox(QStringLiteral("指定のﾍﾟｰｼﾞは、文書No ") + sC
                       + QStringLiteral("のﾘﾝｸです\nここには挿入できません"));
        return;
    }
    DbImport imp;
    imp.nParent = sP.toInt();
    imp.nTarget = sC.toInt(); // "NewNode" and no selection give 0: a new page
    if (imp.nTarget != 0)
        m_tree->GetNodeText(imp.sCaption);
    const QString sSrc = DbFileDlg(
        2, (imp.nTarget != 0 ? imp.sCaption : QStringLiteral("新規ﾍﾟｰｼﾞ")) + QStringLiteral("←文書ﾃﾞｰﾀｰﾍﾞｰｽのｲﾝﾎﾟｰﾄ"),
        gUsrFd + QStringLiteral("Dbs"));
    if (sSrc.isEmpty())
        return;
    Frmt::WaitCur(true);
    const bool ok = imp.Run(sSrc);
    Frmt::WaitCur(false);
    if (ok) {
        // The editor's page may have been replaced: the tree is rebuilt and the
        // imported page read afresh.
        m_tree->DropNew();
        SetCurNo(0);
        m_txm->bDcEdt(false);
        m_tree->SetFrame(1);
        m_tree->RefreshTree();
        SetTrMenu(true);
        m_tree->SetLeaf(QString::number(imp.nResult()));
    }
    if (!imp.sMsg.isEmpty())
        Prompt::MsgBox(imp.sMsg);
}
