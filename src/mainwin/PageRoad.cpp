#include "mainwin/PageRoad.h"

#include "core/LinkOpen.h"
#include "core/UsrDb.h"
#include "core/zDocRow.h"
#include "platform/base/Codec.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "platform/sys/SessionEnd.h"
#include "core/shared/yIni.h"
#include "editordlg/TxCmd.h"
#include "mainwin/PageHost.h"
#include "mainwin/PageText.h"
#include "mainwin/WordCopy.h"
#include "platform/text/TxEngine.h"
#include "publish/converter/yHtm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QUrl>

namespace {

const char* const kNewCaption = "新規ﾍﾟｰｼﾞ";

// A page number as the tree, a tag or a caller gives it: a whole positive
// number, or 0.
qint32 pageNo(const QString& s)
{
    bool ok = false;
    const qint32 n = s.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// gBusy is set while a page loads and cleared at its end, whatever ends it.
struct BusyLoad {
    BusyLoad() { gBusy = true; }
    ~BusyLoad() { gBusy = false; }
};

QDateTime nowSeconds()
{
    QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

// "「A」 「B」 " as the delete warning lists titles: each in double quotes and a blank.
QString quotedList(const zAry& a)
{
    QString s;
    for (int r = 0; r < a.count(); ++r)
        s += '"' + a(0, r).toString() + "\" ";
    return s;
}

} // namespace

PageRoad::PageRoad(PageHost& host, PagePolicy policy, QObject* parent) : QObject(parent), m_host(host), m_policy(policy)
{
    fnNow = nowSeconds;
}

void PageRoad::SetCurNo(qint32 n)
{
    nCurNo = n;
    m_new = false;
    m_host.edSetPageNo(n);
}

void PageRoad::ChkUdt(bool& bCancel)
{
    bCancel = false;
    if (nCurNo == 0) {
        // No page to write to: the editor's text belongs to nothing.
        m_host.edSetChanged(false);
        return;
    }
    m_saveTried = false;
    m_host.edChkUdt(bCancel);
    if (m_saveTried && !m_saveOk) {
        bCancel = true;
        m_host.edSetChanged(true);
    }
}

bool PageRoad::SavePage()
{
    m_saveTried = false;
    m_saveOk = false;
    m_host.edAct(TxCmd::Save);
    if (m_saveTried && !m_saveOk)
        m_host.edSetChanged(true);
    return m_saveTried && m_saveOk;
}

// --- load --------------------------------------------------------------------------

void PageRoad::LoadPage(QString& sNo, const QString& sSz, int iMode, bool bForce)
{
    if (iMode == -1)
        sNo = QString::number(nCurNo);
    const qint32 n = pageNo(sNo);
    if (n == 0) {
        // No page: the emptied editor belongs to none, so a save cannot write
        // it over the page shown before.
        if (ChkUdt()) {
            m_host.edAct(TxCmd::New);
            if (iMode != 2) {
                leavePending();
                SetCurNo(0);
            }
        }
        return;
    }
    if (!bForce && nCurNo > 0 && n == nCurNo)
        return;
    m_loadOk = false;
    if (m_policy.bRowFirst && !rowExists(n))
        return;
    BusyLoad busy;
    if (iMode == -1 || iMode == 3) {
        m_host.edSetChanged(false);
    } else if (iMode == 1) {
        m_host.trSetTmpKy();
    } else if (iMode != 2) {
        m_host.trSetTmpKy();
        m_host.trSetRcnt(QString::number(n), sSz);
    }
    if (iMode != -1 && iMode != 3)
        m_host.trFocus();
    if (!ChkUdt())
        return;
    // Another page opens (from the tree, a list, a tag or a link): a new page
    // that was not saved is given up here, so its pending placement cannot
    // attach to the page saved next.
    if (iMode == 0 || iMode == 1)
        leavePending(n);
    m_host.edAct(TxCmd::New);
    if (!(bDocCash && loadFromCopy(n, iMode)))
        loadFromRow(n, iMode);
}

void PageRoad::leavePending(qint32 nShown)
{
    if (m_pendNo != 0 || m_new)
        m_host.trDropNew(nShown);
    m_pendNo = 0;
    m_new = false;
}

bool PageRoad::loadFromCopy(qint32 n, int iMode)
{
    QString title;
    QDateTime udt;
    qint64 rev = 0;
    if (!WordCopy::Usable(n, title, &udt, &rev) || !m_host.edSetFile(WordCopy::Path(n)))
        return false;
    m_host.edSetTitle(title);
    // The version the copy was checked against, not one read afterwards: a
    // save meanwhile is then told at this window's next save.
    if (iMode != 2) {
        SetCurNo(n);
        m_atLoad = {true, udt, rev};
    }
    loaded(n, iMode);
    return true;
}

void PageRoad::loadFromRow(qint32 n, int iMode)
{
    QVariant doc, title, rnd, udt, no, rev;
    zSvr& db = zSvr::inst();
    // The version is read with the document, so no save between the two
    // can pass for the one this text came from.
    const bool bRead = db.R_PAryB("Select obDoc, szDoc, wkRnd, dyUdt, noDoc, " + zDocRow::RevColumn(db)
                                      + " From msDoc Where noDoc = ?",
                                  {n}, doc, title, rnd, udt, no, rev);
    if (!bRead) {
        // The page could not be read: no page is current, so a save cannot
        // overwrite another page with what the editor shows now.
        if (iMode != 2)
            SetCurNo(0);
        m_host.ShowMsg(QStringLiteral("文書No:%1 を読めませんでした").arg(n), 4);
        return;
    }
    const QByteArray bytes = doc.toByteArray();
    bool ok = true;
    if (!bytes.isEmpty()) {
        ok = m_host.edSetData(bytes);
        if (ok && bDocCash && m_host.edSaveAs(WordCopy::Path(n)))
            WordCopy::Stamp(n, rnd.toDouble(), rev.toLongLong());
    }
    m_host.edSetTitle(title.toString());
    if (iMode != 2)
        SetCurNo(ok ? n : 0);
    if (!ok) {
        // what was too large follows the message, on the status panel's one line
        const QString why = m_host.edLoadError().simplified();
        m_host.ShowMsg(QStringLiteral("文書No:%1 の文書を読めませんでした").arg(n) + (why.isEmpty() ? "" : " " + why),
                       4);
        return;
    }
    if (iMode != 2)
        m_atLoad = {no.isValid(), zSvr::vDate(udt), rev.toLongLong()};
    loaded(n, iMode);
}

void PageRoad::loaded(qint32 n, int iMode)
{
    m_loadOk = true;
    m_host.ShowMsg(QStringLiteral("文書No:") + QString::number(iMode == 2 ? nCurNo : n), 0);
    ChkAutoSave(true);
}

PageRoad::Version PageRoad::readVersion(zSvr& db, qint32 n, bool& bOk)
{
    const zDocRow::Version v = zDocRow::Read(db, n, bOk);
    return {v.row, v.udt, v.rev};
}

// --- save --------------------------------------------------------------------------

bool PageRoad::SaveDB()
{
    m_saveTried = true;
    m_saveOk = false;
    if (m_saving || nCurNo == 0)
        return false;
    zSvr& db = zSvr::inst();
    const bool toldDamaged = db.bDamaged();
    if (m_quiet ? db.bReadOnly() || db.bDamaged() : db.DbRead()) {
        // The copy the editor wrote for this save is not the page of any database.
        WordCopy::Discard(nCurNo);
        // The damage was told at the open; this save still says it wrote nothing.
        if (toldDamaged)
            failSave(QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽﾌｧｲﾙが破損しているため書き込みません\n文書No:%1 は保存されていません")
                         .arg(nCurNo));
        return false;
    }
    m_saving = true;
    const qint32 nWritten = nCurNo; // the editor wrote its copy under this number
    const bool ok = save(db);
    if (!ok)
        WordCopy::Discard(nWritten);
    m_saving = false;
    m_saveOk = ok;
    return ok;
}

bool PageRoad::save(zSvr& db)
{
    ptext::TxEngine* eng = m_host.edEngine();
    if (!eng)
        return false;
    const qint32 nWritten = nCurNo;
    QString title = PageText::CleanTitle(m_host.edTitle());
    m_host.edSetTitle(title);
    const QString text = eng->plainText();
    if (title.isEmpty())
        title = PageText::CleanTitle(PageText::FirstLineTitle(text));
    const QString tags = PageText::TagList(*eng);
    bool bDoc = false;
    const QByteArray data = eng->save(ptext::FmtDoc, false, &bDoc);
    const QString why = eng->lastError(); // the engine's reason, e.g. a page too large to read back
    m_host.edEndEngine();
    if (!bDoc || data.isEmpty())
        return failSave(QStringLiteral("文書No:%1 の文書を保存用に書き出せませんでした").arg(nCurNo)
                        + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));

    QVariant oldTitle, rnd, udt, no, rev;
    if (!db.R_PAryB("Select szDoc, wkRnd, dyUdt, noDoc, " + zDocRow::RevColumn(db) + " From msDoc Where noDoc = ?",
                    {nCurNo}, oldTitle, rnd, udt, no, rev))
        return failSave(QStringLiteral("文書No:%1 を保存できませんでした").arg(nCurNo));
    bool bRow = no.isValid();
    Version read{bRow, zSvr::vDate(udt), rev.toLongLong()};
    if (bRow && !m_new && !sameVersion(read) && !askOverwriteNewer())
        return false;
    if (bRow && m_new) {
        // Another window or PC saved a page under the number this new page
        // was begun with: this page takes the next free number.
        if (!takeNextNo())
            return false;
        bRow = false;
    }
    const QString prev = bRow ? oldTitle.toString() : QString();
    if (title.isEmpty())
        title = prev;
    if (title.isEmpty() && !m_quiet)
        title = PageText::CleanTitle(Prompt::InputBox(QStringLiteral("ﾀｲﾄﾙを入力して下さい"), QStringLiteral("Title")));
    if (title.isEmpty()) {
        m_host.ShowMsg(QStringLiteral("ﾀｲﾄﾙがないため保存しませんでした"), 4);
        return false;
    }
    const QDateTime when = fnNow();
    double wkRnd = rnd.toDouble();
    const Written w = writeRow(db, {title, text, data, tags, when}, bRow, read.rev, wkRnd);
    if (w == Written::Declined)
        return false;
    if (w == Written::Failed)
        return failSave(QStringLiteral("文書No:%1 を保存できませんでした").arg(nCurNo));
    m_new = false;
    // What this save wrote is the version the next one writes over, not a
    // version read afterwards (another save may already follow it).
    m_atLoad = {true, when.addMSecs(-when.time().msec()), read.rev};
    stampCopy(nWritten, when, wkRnd, read.rev);
    // A pending placement belongs only to the new page it was begun for.
    if (m_pendNo != nCurNo)
        m_host.trDropNew();
    m_host.trUdtNd(title, prev, nCurNo);
    dtLastSave = fnNow();
    m_host.ShowMsg(QStringLiteral("文書No:") + QString::number(nCurNo), 0);
    m_host.PageSaved();
    return true;
}

// The save time tells saves of other tools apart (the site tools, the
// import), the count every save of a page window.
bool PageRoad::sameVersion(const Version& v) const
{
    return m_atLoad.row && v.rev == m_atLoad.rev && v.udt == m_atLoad.udt;
}

// Another window or PC saved this page after it was read here: its text would
// be lost without a word, so the user decides.
bool PageRoad::askOverwriteNewer()
{
    if (m_quiet)
        return false;
    const int a = Prompt::MsgBox(QStringLiteral("文書No:%1 は読み込んだ後に他の画面かPCで更新されています\n"
                                                "上書きして良いですか")
                                     .arg(nCurNo),
                                 Prompt::YesNo | Prompt::Exclamation | Prompt::DefaultButton2);
    if (a == Prompt::Yes)
        return true;
    m_host.ShowMsg(QStringLiteral("文書No:%1 を保存しませんでした").arg(nCurNo), 4);
    return false;
}

bool PageRoad::failSave(const QString& sMsg)
{
    // A lost server connection was told once by the database layer: the
    // status line says what it cost, without a second box.
    if (zSvr::inst().bLost())
        m_host.ShowMsg(sMsg, 4);
    else if (!m_quiet)
        Prompt::MsgBox(sMsg, Prompt::OkOnly | Prompt::Exclamation);
    return false;
}

// The update names the version it read in its own condition: a save of
// another window or PC that came between finds no row to write over, and the
// user is asked again with that version as the one read.
PageRoad::Written PageRoad::writeRow(zSvr& db, const Row& r, bool bRow, qint64& rev, double& wkRnd)
{
    zDocRow::Cols c;
    c.szDoc = r.title;
    c.txDoc = r.text;
    c.obDoc = r.data;
    c.saTgs = r.tags;
    c.dyUdt = r.when;
    while (bRow) {
        if (FailStep::failed(QStringLiteral("save-write")))
            return Written::Failed;
        const zDocRow::Result w = zDocRow::Save(db, nCurNo, rev, c);
        if (w == zDocRow::Failed)
            return Written::Failed;
        if (w == zDocRow::Written)
            return Written::Done;
        bool ok = false;
        const Version now = readVersion(db, nCurNo, ok);
        if (!ok)
            return Written::Failed;
        if (!now.row)
            break; // deleted meanwhile: written anew
        if (!askOverwriteNewer())
            return Written::Declined;
        rev = now.rev;
    }
    // A new row; a number taken meanwhile by another window moves this new page on.
    c.boCod = 0;
    for (int tries = 0; tries < 5; ++tries) {
        wkRnd = Usr::GtRndNo();
        c.wkRnd = wkRnd;
        if (!FailStep::failed(QStringLiteral("save-insert")) && zDocRow::Insert(db, nCurNo, c)) {
            rev = 0;
            return Written::Done;
        }
        const bool taken =
            db.R_Val(QStringLiteral("Select Count(*) From msDoc Where noDoc=?"), 0, {nCurNo}).toInt() > 0;
        if (!taken || !m_new || !takeNextNo())
            return Written::Failed;
    }
    return Written::Failed;
}

// The copy the editor wrote before the save event becomes the page's copy,
// as new as the row.
void PageRoad::stampCopy(qint32 nWritten, const QDateTime& when, double wkRnd, qint64 rev)
{
    if (bSaveDoc)
        WordCopy::Commit(nCurNo, nWritten, when, wkRnd, rev);
    else
        WordCopy::Discard(nWritten);
}

bool PageRoad::takeNextNo()
{
    qint32 n = 0;
    if (!maxDocNo(n))
        return false;
    if (m_pendNo == nCurNo)
        m_pendNo = n + 1;
    nCurNo = n + 1;
    m_host.edSetPageNo(nCurNo);
    return true;
}

bool PageRoad::rowExists(qint32 n) const
{
    return zSvr::inst().R_Val(QStringLiteral("Select Count(*) From msDoc Where noDoc = ?"), 0, {n}).toInt() > 0;
}

bool PageRoad::maxDocNo(qint32& n)
{
    const QVariantList row = zSvr::inst().R_Row(QStringLiteral("Select Max(noDoc) From msDoc"));
    if (row.isEmpty()) {
        if (!m_quiet)
            Prompt::MsgBox(QStringLiteral("新しいﾍﾟｰｼﾞの番号を決められませんでした"),
                           Prompt::OkOnly | Prompt::Exclamation);
        return false;
    }
    n = row[0].isValid() ? qint32(row[0].toLongLong()) : 1000;
    return true;
}

// --- events ------------------------------------------------------------------------

void PageRoad::SetDoc(const QString& sNo, const QString& sSz, int iJb, bool bHg)
{
    if (gBusy)
        return;
    if (bHg)
        m_host.ShowMsg(QStringLiteral("現在のﾍﾟｰｼﾞはHtm出力保護されています"), 1);
    LoadPage(sNo, sSz, iJb == 2 ? 1 : 0, false);
}

void PageRoad::ChkMove(bool& bCancel)
{
    bCancel = false;
    if (nCurNo != 0)
        ChkUdt(bCancel);
}

PageRoad::Head PageRoad::HeadData()
{
    zSvr& db = zSvr::inst();
    Head h;
    qint32 n = nCurNo;
    QSet<qint32> seen;
    while (!seen.contains(n)) {
        seen.insert(n);
        const QVariantList r = db.R_Row(
            QStringLiteral("Select noDoc, szTtl, szDsc, szKwd, szCpy, boNnx, boTbF From tbHtm Where noDoc=?"), {n});
        if (r.value(0).toLongLong() > 0) {
            h.sTT = r.value(1).toString();
            h.sDs = r.value(2).toString();
            h.sKw = r.value(3).toString();
            h.sCp = r.value(4).toString();
            h.yNn = r.value(5).toInt();
            h.yTb = r.value(6).toInt();
            break;
        }
        const qint32 p = db.R_Val(QStringLiteral("Select noLfP From tbTree Where noLfC=?"), 0, {n}).toInt();
        if (p != 0)
            n = p;
        else if (n == nTopNo)
            break;
        else
            n = nTopNo;
    }
    if (h.sTT.isEmpty()) {
        QString cap =
            db.R_Val(QStringLiteral("Select szDoc From tbTree Where boLnk=0 And noLfC=?"), QString(), {nCurNo})
                .toString();
        if (cap.contains('|'))
            cap = cap.section('|', 1).trimmed();
        h.sTT = sSiteTtl.isEmpty() ? cap : sSiteTtl + " | " + cap;
    }
    h.bPg = db.R_Val(QStringLiteral("Select boPng From msDoc Where noDoc=?"), 0, {nCurNo}).toInt() == 1;
    return h;
}

void PageRoad::AskHtmHd()
{
    if (!m_policy.bHeadData)
        return;
    const Head h = HeadData();
    yHtm::inst().HtmHd(h.sTT, h.sDs, h.sKw, h.sCp, h.bPg, h.yNn, h.yTb);
}

void PageRoad::ClckLink(const QString& sTyp, const QString& sCpt, const QString& sLnk)
{
    if (sTyp == QLatin1String("TG")) {
        // "12" or "parent_12": the page is the number after the last "_".
        const qint32 n = pageNo(sLnk.section('_', -1));
        if (n == 0)
            return;
        m_host.trTagTree(sCpt, QString::number(n));
        m_host.ShowMsg(QStringLiteral("ﾀｸﾞ(文書ﾃﾞｰﾀｰﾍﾞｰｽ内のﾘﾝｸ)を挿入しました"), 2);
        LoadPage(QString::number(n), sCpt, 0, false);
        return;
    }
    LinkOpen::Open(sLnk);
}

bool PageRoad::bSafeLink(const QString& sLnk) { return LinkOpen::bSafe(sLnk); }

void PageRoad::EdtCng()
{
    if (m_policy.bAutoSave)
        ChkAutoSave(false);
}

void PageRoad::ChkAutoSave(bool bReset)
{
    if (iAutoSave == 0)
        return;
    const QDateTime now = fnNow();
    if (bReset) {
        dtLastSave = now;
        return;
    }
    if (!m_host.SaveEnabled() || !dtLastSave.isValid() || m_new || m_host.trNodeText() == QLatin1String(kNewCaption)
        || now <= dtLastSave)
        return;
    if (dtLastSave.secsTo(now) > qint64(iAutoSave) * 60) {
        dtLastSave = now;
        SavePage();
    }
}

void PageRoad::OpenWord(const QString& sPath)
{
    // The engine's own document data opens in the user's word processor as it is.
    const QString path = sPath.isEmpty() ? gWkFd + "temp.docx" : sPath;
    if (!m_host.edSaveAs(path) || !QFileInfo(path).isFile()) {
        Prompt::MsgBox(QStringLiteral("ﾌｧｲﾙ: ") + path + QStringLiteral(" を開けません｡"));
        return;
    }
    yIni::inst().W_ExpFd(path, true);
}

// --- page commands -----------------------------------------------------------------

bool PageRoad::NextDocNo()
{
    qint32 n = 0;
    if (!maxDocNo(n))
        return false;
    SetCurNo(n + 1);
    m_new = true;
    return true;
}

bool PageRoad::beginNew()
{
    if (!ChkUdt())
        return false;
    m_host.edAct(TxCmd::New);
    return NextDocNo();
}

void PageRoad::NewPage(int iPos)
{
    if (!beginNew())
        return;
    m_pendNo = nCurNo;
    m_host.trNew(iPos);
    m_host.ShowMsg(QStringLiteral("新規ﾍﾟｰｼﾞを編集後  更新指示をして下さい"), 0);
    if (m_policy.bTitleFocus)
        m_host.edAct(TxCmd::TitleFocus);
}

void PageRoad::NewDatedPage()
{
    if (!beginNew())
        return;
    m_pendNo = nCurNo;
    m_host.trCdNew();
    m_host.ShowMsg(QStringLiteral("新規のﾍﾟｰｼﾞを編集後  更新指示をして下さい"), 0);
}

void PageRoad::DupPage()
{
    if (!ChkUdt())
        return;
    const qint32 old = nCurNo;
    if (old == 0)
        return;
    NewPage(1);
    if (!m_new)
        return;
    LoadPage(QString::number(old), QString(), 2, false);
    // The copy is not in the database yet: leaving it asks first.
    m_host.edSetChanged(true);
}

bool PageRoad::askOverwriteSelected()
{
    if (m_host.trSlctdKy() == QLatin1String("NewNode"))
        return true;
    return Prompt::MsgBox(QStringLiteral("選択されているﾍﾟｰｼﾞは新規ではありません\n上書きされますが、良いですか"),
                          Prompt::OkCancel)
        == Prompt::Ok;
}

bool PageRoad::pickPage(const QString& sCaption, qint32& n, QString& sTitle)
{
    QString no;
    n = 0;
    if (!m_host.PickPage(sCaption, no, sTitle))
        return false;
    n = pageNo(no);
    return n != 0;
}

void PageRoad::CopyFromPage()
{
    if (nCurNo == 0 || !askOverwriteSelected())
        return;
    qint32 n = 0;
    QString title;
    if (!pickPage(QStringLiteral("既存ﾍﾟｰｼﾞを参照"), n, title) || title.trimmed().isEmpty())
        return;
    // A page without a readable document would overwrite this one with
    // nothing: the chosen document is tried before the editor is touched.
    const QByteArray doc =
        zSvr::inst().R_Val(QStringLiteral("Select obDoc From msDoc Where noDoc = ?"), QVariant(), {n}).toByteArray();
    if (doc.isEmpty()) {
        Prompt::MsgBox(QStringLiteral("選択されたﾍﾟｰｼﾞには文書がありません"), Prompt::OkOnly | Prompt::Exclamation);
        return;
    }
    if (!ptext::TxEngine().load(doc, ptext::FmtDoc)) {
        Prompt::MsgBox(QStringLiteral("文書No:%1 の文書を読めませんでした").arg(n),
                       Prompt::OkOnly | Prompt::Exclamation);
        return;
    }
    LoadPage(QString::number(n), QString(), 2, false);
    if (!m_loadOk) {
        // The editor was emptied for the copy: show this page again, unchanged.
        LoadPage(QString(), QString(), -1, true);
        return;
    }
    m_host.edSetChanged(true);
    SavePage();
}

void PageRoad::ReadDocFile()
{
    if (askOverwriteSelected())
        m_host.edAct(TxCmd::TakeWordCopy);
}

void PageRoad::InsOtherPage()
{
    qint32 n = 0;
    QString title;
    if (!pickPage(QStringLiteral(" 他ﾍﾟｰｼﾞを挿入"), n, title))
        return;
    const QByteArray doc =
        zSvr::inst().R_Val(QStringLiteral("Select obDoc From msDoc Where noDoc = ?"), QVariant(), {n}).toByteArray();
    if (!doc.isEmpty())
        m_host.edInsData(doc);
}

void PageRoad::DelPage()
{
    const QString key = m_host.trSlctdKy();
    QString msg;
    if (!key.startsWith('X') && key != QLatin1String("NewNode") && !key.isEmpty()) {
        const qint32 n = pageNo(key.section('-', 1));
        zSvr& db = zSvr::inst();
        // Lists written before held "parent_page" entries: those name the page too.
        const zAry tagged =
            db.R_Ary(QStringLiteral("Select szDoc From msDoc Where saTgs Like ? Or saTgs Like ? Escape '\\'"),
                     {"%." + QString::number(n) + ".%", "%\\_" + QString::number(n) + ".%"});
        if (tagged.count() > 0)
            msg += QStringLiteral("現在のﾍﾟｰｼﾞは ") + quotedList(tagged) + QStringLiteral(" から参照されています\n");
        const zAry kids = db.R_Ary(QStringLiteral("Select szDoc From tbTree Where noLfP=? Order By inSrt"), {n});
        if (kids.count() > 0)
            msg += QStringLiteral("現在のﾍﾟｰｼﾞから ") + quotedList(kids) + QStringLiteral(" へNavigate されています\n");
    }
    // The page being removed raises no save question; if the user keeps it,
    // its unsaved changes stay marked.
    const bool changed = m_host.edChanged();
    m_host.edSetChanged(false);
    m_host.trNdDL(msg);
    if (changed && m_host.trSlctdKy() == key)
        m_host.edSetChanged(true);
}

void PageRoad::RefreshPage()
{
    // Unsaved work is settled first; a new page that stays unsaved stays
    // pending, with its place in the tree.
    if (!ChkUdt())
        return;
    Usr::TrChkLnk(false);
    m_host.trRefresh();
    if (m_host.trSlctdKy().isEmpty()) {
        Prompt::MsgBox(QStringLiteral("現在のﾍﾟｰｼﾞは削除されています"));
        m_host.edAct(TxCmd::Clear);
        // The editor is empty now: a save must not write that over the page.
        SetCurNo(0);
    } else {
        m_host.edAct(TxCmd::Repaint);
    }
}

// --- kept work ---------------------------------------------------------------------

QString PageRoad::UnsavedDoc(const QString& sSlot) { return gWkFd + "Unsaved" + sSlot + ".docx"; }
QString PageRoad::UnsavedInfo(const QString& sSlot) { return gWkFd + "Unsaved" + sSlot + ".txt"; }

bool PageRoad::KeepUnsaved()
{
    if (nCurNo == 0 || !m_host.edChanged())
        return false;
    if (iAutoSave > 0 && m_host.SaveEnabled()) {
        // Nobody is left to answer: a save that would ask keeps the copy instead.
        m_quiet = true;
        const bool saved = SavePage();
        m_quiet = false;
        if (saved)
            return true;
    }
    // The engine's own document data, and what it belongs to, one item a line.
    const QString info = zSvr::inst().sSvr + '\n' + QString::number(nCurNo) + '\n' + (m_new ? "1" : "0") + '\n'
        + PageText::CleanTitle(m_host.edTitle()) + '\n';
    QDir().mkpath(gWkFd);
    if (!m_host.edSaveAs(UnsavedDoc(m_policy.sSlot)) || !Codec::writeUtf8File(UnsavedInfo(m_policy.sSlot), info, false))
        return false;
    m_host.edSetChanged(false);
    return true;
}

bool PageRoad::ReadKept(const QString& sSlot, Kept& k)
{
    QString info;
    if (!QFileInfo(UnsavedDoc(sSlot)).isFile() || !Codec::readUtf8File(UnsavedInfo(sSlot), info))
        return false;
    const QStringList l = info.split('\n');
    k.no = pageNo(l.value(1));
    k.bNew = l.value(2) == QLatin1String("1");
    k.title = l.value(3);
    // A copy of another database waits until that one is open.
    return l.value(0) == zSvr::inst().sSvr && k.no != 0;
}

int PageRoad::AskKept(const Kept& k)
{
    const int a = Prompt::MsgBox(QStringLiteral("前回の終了時に保存されていなかった編集内容があります\n"
                                                "文書No:%1 %2\n読み込みますか")
                                     .arg(k.no)
                                     .arg(k.title),
                                 Prompt::YesNoCancel | Prompt::Question);
    // いいえ removes the kept edit: キャンセル, a box closed without a button
    // and one closed by the end of the program keep it for the next start.
    return SessionEnd::Requested() || a == Prompt::Closed ? int(Prompt::Cancel) : a;
}

void PageRoad::TakeKept(const Kept& k)
{
    // A new page begins anew (its number may be taken since); a page that
    // exists opens and takes the kept text as an unsaved edit.
    if (k.bNew)
        NewPage(1);
    else
        LoadPage(QString::number(k.no), k.title, 0, true);
    if ((k.bNew ? m_new : nCurNo == k.no) && m_host.edSetFile(UnsavedDoc(m_policy.sSlot))) {
        m_host.edSetTitle(k.title);
        m_host.edSetChanged(true);
    }
}

void PageRoad::OfferKept(const QString& sSlot, const std::function<PageRoad*()>& road)
{
    Kept k;
    if (!ReadKept(sSlot, k))
        return;
    const int a = AskKept(k);
    if (a == Prompt::Cancel)
        return;
    if (a == Prompt::Yes)
        road()->TakeKept(k);
    QFile::remove(UnsavedDoc(sSlot));
    QFile::remove(UnsavedInfo(sSlot));
}
