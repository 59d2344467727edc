// The site build's driver: what a run prepares, the page walk, the change tests
// and what the user sees at the end. Page assembly is in SitePage.cpp.
#include "publish/site/SiteBuild.h"
#include "core/shared/SiteFd.h"
#include "core/shared/Globals.h"

#include "core/UsrDb.h"
#include "core/zClt.h"
#include "core/zSvr.h"
#include "core/zDocRow.h"
#include "core/shared/sbWait.h"
#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/base/FailStep.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "publish/site/SiteFolders.h"
#include "publish/site/SiteView.h"
#include "publish/converter/yHtm.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {
const QChar CR('\r');

QDateTime dateOr(const QVariant& v, const QDateTime& def)
{
    const QDateTime d = zSvr::vDate(v);
    return d.isValid() ? d : def;
}

// A template is a file of the template folder itself: a stored name that
// climbs out of it would publish any local file.
bool plainName(const QString& s)
{
    return !s.isEmpty() && !s.contains('/') && !s.contains('\\') && s != "." && s != "..";
}

struct WaitWindow {
    WaitWindow() { sbWait::cMsg(QStringLiteral("サイトを更新しています")); }
    ~WaitWindow() { sbWait::cEnd(); }
};
} // namespace

void SiteBuild::GetTplNm(const QString& sNo, QString& sTpl) const
{
    sTpl.clear();
    const QString k = CR + sNo.trimmed() + '\t';
    const int p = int(sTplLst.indexOf(k));
    if (p < 0)
        return;
    const int s = p + int(k.size());
    const int e = int(sTplLst.indexOf(CR, s));
    if (e >= 0)
        sTpl = sTplLst.mid(s, e - s);
}

void SiteBuild::SetUdtLst(qint32 nNo)
{
    QSet<qint64> in{nNo};
    sUdtLst = "," + QString::number(nNo) + ",";
    const auto kids = [](qint64 p) {
        return zSvr::inst().R_Ary("Select noLfC From tbTree Where COALESCE(boHide, 0) = 0 And noLfP = ? Order By inSrt",
                                  {p});
    };
    // Membership stops the cycles that link placements can make.
    std::function<void(qint64)> add = [&](qint64 p) {
        const zAry a = kids(p);
        for (int r = 0; r < a.count(); ++r) {
            const qint64 c = a(0, r).toLongLong();
            if (in.contains(c))
                continue;
            in.insert(c);
            sUdtLst += QString::number(c) + ",";
            add(c);
        }
    };
    const zAry a = kids(nNo);
    for (int r = 0; r < a.count(); ++r) {
        const qint64 c = a(0, r).toLongLong();
        in.insert(c);
        sUdtLst += QString::number(c) + ",";
        if (iSiteMd == 2)
            add(c);
    }
}

bool SiteBuild::ChkSync(qint64 nP, qint64 nC) const
{
    const QVariantList r =
        zSvr::inst().R_Row("Select T.dyPub, T.dyUdt_P, (Select dyUdt From msDoc Where noDoc = T.noLfC) From tbTree T "
                           "Where T.noLfP = ? And T.noLfC = ?",
                           {nP, nC});
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime pub = dateOr(r.value(0), QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    return dateOr(r.value(1), now) > pub || dateOr(r.value(2), now) > pub;
}

bool SiteBuild::ChkSince(qint64 nP, qint64 nC) const
{
    const QVariantList r =
        zSvr::inst().R_Row("Select T.dyUdt_P, (Select dyUdt From msDoc Where noDoc = T.noLfC) From tbTree T "
                           "Where T.noLfP = ? And T.noLfC = ?",
                           {nP, nC});
    const QDateTime now = QDateTime::currentDateTime();
    return dateOr(r.value(0), now) >= dySince || dateOr(r.value(1), now) >= dySince;
}

// Every page's latest change includes the top level's, because the top menu
// on every page shows the top-level captions. A row ends with the value of the
// larger of its two pages, as they are stamped in ascending order.
void SiteBuild::SetDyUdtP()
{
    zSvr& db = zSvr::inst();
    const bool own = !db.bInTran() && db.D_Tran(0);
    const QDateTime d1900(QDate(1900, 1, 1), QTime(0, 0));
    const QDateTime top = dateOr(db.R_Val("Select Max(dyUdt) From tbTree Where noLfP = 0"), d1900);
    const zAry pages = db.R_Ary("Select noLfC From tbTree Group By noLfC Order By noLfC");
    for (int r = 0; r < pages.count(); ++r) {
        const qint64 n = pages(0, r).toLongLong();
        QDateTime d = dateOr(db.R_Val("Select Max(dyUdt) From tbTree Where noLfP = ? Or noLfC = ?", {}, {n, n}), d1900);
        if (top > d)
            d = top;
        db.D_ExeSqB("Update tbTree Set dyUdt_P = ? Where noLfP = ? Or noLfC = ?", {d, n, n});
    }
    if (own)
        db.D_Tran(1);
}

// Steps before the walk; false when the build must stop (the user was told why).
bool SiteBuild::Prepare(QString& sTopTpl, QString& sNoP, QString& sNoC)
{
    zSvr& db = zSvr::inst();
    Usr::TrChkLnk(true);
    // An older database gets the publishing columns it lacks; the table's columns
    // tell it, where a look for a stored body read every row of a database never
    // published.
    SiteFolders::AddHtmCol();
    if (m_host.GetPrCdNo)
        m_host.GetPrCdNo(sNoP, sNoC);
    if (!SiteFolders::SetSiteFld(true))
        return false;
    if (iSiteMd >= 0 && !ClearBeside())
        zDocRow::ClearConverted(db);

    // One read of the flag, which lies behind each page's data: the dated lists
    // (1) and the pages whose children the menus do not open (any value but 0).
    sCodLst = ",";
    QSet<qint64> aShut;
    const zAry cod = db.R_Ary(
        "Select noDoc, boCod, Case When boCod = 1 Then 1 Else 0 End From msDoc Where boCod <> 0 Order By noDoc");
    for (int r = 0; r < cod.count(); ++r) {
        if (cod(2, r).toInt() == 1)
            sCodLst += cod(0, r).toString() + ",";
        if (cod(1, r).toInt() != 0)
            aShut.insert(cod(0, r).toLongLong());
    }

    const QString sSite = SiteFd();
    sTplPh = sSite + "/Template/";
    sTplLst = CR;
    const zAry tpl = db.R_Ary("Select noDoc, saTpl From tbHtm Where saTpl <> '' Order By noDoc");
    for (int r = 0; r < tpl.count(); ++r) {
        const QString sNm = tpl(1, r).toString();
        if (plainName(sNm) && QFileInfo(sTplPh + sNm).isFile())
            sTplLst += tpl(0, r).toString() + '\t' + sNm + CR;
        else
            Prompt::MsgBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ指定されている ") + CR + sTplPh + sNm + CR + "が存在しません");
    }
    if (iSiteMd == -1 || iSiteMd == -2)
        SetDyUdtP();
    if (iSiteMd == 1 || iSiteMd == 2)
        SetUdtLst(qint32(sNoC.toLongLong()));

    if (iSiteMd != -3) {
        nTopNo =
            db.R_Val("Select noLfC From tbTree Where COALESCE(boHide, 0) = 0 And noLfP = 0 Order By inSrt", 0).toInt();
        if (nTopNo > 0) {
            GetTplNm(QString::number(nTopNo), sTopTpl);
            sSiteTtl = db.R_Val("Select szTtl From tbHtm Where noDoc = ?", QString(), {nTopNo}).toString();
            if (m_host.SetSiteTtl)
                m_host.SetSiteTtl(sSiteTtl);
        }
        if (sTopTpl.isEmpty()) {
            Prompt::MsgBox(QStringLiteral("トップページのテンプレートが指定されていません") + CR
                           + "Web→サイト出力時の指定の画面で指定して下さい");
            return false;
        }
        if (!QFileInfo(sTplPh).isDir()) {
            Prompt::MsgBox(QStringLiteral("テンプレートのフォルダが存在しません") + CR + sTplPh
                           + " に指定のテンプレートを格納して下さい");
            return false;
        }
        if (!QFileInfo(sTplPh + sTopTpl).isFile()) {
            Prompt::MsgBox(QStringLiteral("トップページのテンプレートが存在しません") + CR + sTplPh + sTopTpl
                           + " を確認して下さい");
            return false;
        }
    } else {
        sTopTpl = "tpl_wrk.htm";
    }
    sPubPh = sSite + "/pub/";
    QDir().mkpath(sPubPh);
    QDir().mkpath(sSite + "/pc_zoom");
    yHtm& h = yHtm::inst();
    h.SetKaHtm(true);
    // Consent to publish linked local files is asked again in every run.
    h.LnkRun({});
    nav.SetNdAry(aShut);
    return true;
}

bool SiteBuild::SiteUdt(bool bView)
{
    aWritten.clear();
    aErr.clear();
    aMenus.clear();
    m_side.clear();
    m_unstored.clear();
    nConv = 0;
    if (m_host.ChkUdt && !m_host.ChkUdt())
        return false;
    WaitWindow wait;
    // The build lets events through: the end of a session stops it before its
    // next page, as a kill would, and waits for it; nothing is opened after.
    Prompt::Nested run([this] { m_bStop = true; });
    const qint32 nOld = m_host.CurNo ? m_host.CurNo() : 0;
    m_nSelNo = nOld;
    QString sTopTpl, sNoP, sNoC;
    // Inside a caller's transaction the run's writes go into it as they come.
    m_bBatch = !zSvr::inst().bInTran();
    const bool bRun = !run.closed() && Prepare(sTopTpl, sNoP, sNoC);
    if (!bRun) {
        ClearDone();
        EndStore();
    } else {
        m_path.clear();
        m_bStop = run.closed();
        Codec::SyncBatch batch;
        const yHtm::PicRun pics(yHtm::inst());
        m_tpl.clear();
        m_kept.clear();
        m_rows.clear();
        m_nOwnWrites = 0;
        m_bStoreFailed = false;
        m_storeAge.start();
        m_eventAge.invalidate();
        ReadTree();
        m_sSite = QDir::cleanPath(SiteFd()) + "/";
        StartPipe(sTopTpl);
        m_dirs.clear();
        // Pages are written behind the walk when they are converted ahead of it.
        m_out = std::make_unique<SiteWriter>(m_pipe != nullptr, [this](const SiteWriter::Out& o) {
            aWritten << o.aWritten;
            aMenus << o.aMenus;
            aErr << o.aErr;
        });
        SiteTree(0, QString(), sTopTpl, QString());
        // The last pages are stored, and the conversions the walk did not take
        // given up (their scratch folders go), while the site's files go to the disk.
        const bool bSynced = m_out->Sync([this] {
            Store(true);
            EndStore();
            m_ahead.reset();
            m_pipe.reset();
        });
        m_out.reset();
        m_rows.clear();
        m_tree.clear();
        m_sbp.clear();
        if (!batch.finish() || !bSynced)
            Fail(QStringLiteral("サイトのファイルをディスクに書き込めませんでした"));
        // What the user asked while the last files went to the disk (the
        // window's close or 終了) is taken before anything is opened.
        TakeInput();
        if (bShow && !run.closed() && !Prompt::Ending())
            Show(bView, sNoP, sNoC);
    }
    if (m_host.SetCurNo)
        m_host.SetCurNo(nOld);
    if (m_host.ReloadPage)
        m_host.ReloadPage();
    if (!aErr.isEmpty()) {
        // One message for the whole run: a long list is cut, the count stays.
        QStringList shown = aErr.mid(0, 20);
        if (aErr.size() > 20)
            shown << QString("ほか %1 件").arg(aErr.size() - 20);
        Prompt::MsgBox(QStringLiteral("サイトの更新で次のページを出力できませんでした（前のファイルはそのままです）")
                           + CR + shown.join(CR),
                       Prompt::OkOnly | Prompt::Exclamation);
    }
    return bRun && aErr.isEmpty();
}

void SiteBuild::Show(bool bView, const QString& sNoP, const QString& sNoC)
{
    if (!bView) {
        SiteView::ShowSitePg(QString::number(nTopNo), "0");
        return;
    }
    if (m_host.SetCurNo && !sNoC.isEmpty())
        m_host.SetCurNo(qint32(sNoC.toLongLong()));
    if (iSiteMd == -3)
        zClt::inst().A_ViewIE(sTplPh + "tpl_wrk.htm");
    else
        SiteView::ShowSitePg(sNoC, sNoP);
}

// The run's database writes (converted pages, publication dates) are kept and
// stored some pages at a time in short transactions of their own, so that the
// file stays free between them for the window's own input and other programs.
void SiteBuild::Breathe()
{
    // The window's events (a repaint, the end's request) come in this often.
    constexpr qint64 kEventMs = 25;
    // Stores leave the file free this long between them: a save of another
    // program waiting for it tries again at least every 100 ms.
    constexpr qint64 kStoreGapMs = 250;
    // Tests stop the run here, between two pages, as a kill would; so does the
    // end of the session, from its signal on.
    if (FailStep::failed(QStringLiteral("site-walk")) || Prompt::Ending())
        m_bStop = true;
    m_out->Collect();
    // The store's thread takes what was kept as it comes.
    constexpr qsizetype kHandPart = 16;
    if (m_bBatch && (m_storeAge.elapsed() >= kStoreGapMs || (m_store && m_kept.size() >= kHandPart)))
        Store(false);
    // They come in after the first page, however short the walk.
    if (m_eventAge.isValid() && m_eventAge.elapsed() < kEventMs)
        return;
    TakeInput();
    m_eventAge.start();
}

// The user's input held back since the last turn is taken. Qt keeps input
// that a turn of events left out in the window system's queue, which the next
// turn reads only when something woke the loop: it is woken here.
void SiteBuild::TakeInput()
{
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        d->wakeUp();
    QCoreApplication::processEvents();
}

// A problem of this thread takes its place among those of the pages being written.
void SiteBuild::Fail(const QString& sMsg)
{
    if (!m_out) {
        aErr << sMsg;
        return;
    }
    SiteWriter::Out o;
    o.aErr << sMsg;
    m_out->Note(o);
}

void SiteBuild::Store(bool bAll)
{
    // The same gap between the parts of a long store as between stores.
    constexpr int kPartGapMs = 120;
    if (HandStore(bAll)) {
        m_storeAge.restart();
        return;
    }
    while (!m_kept.isEmpty() && StorePart() && bAll && !m_kept.isEmpty())
        QThread::msleep(kPartGapMs);
    m_storeAge.restart();
}

// While the walk waits for a conversion, the pages written so far are stored a
// few at a time, so that few are left to store once the walk ends.
bool SiteBuild::StoreIdle()
{
    constexpr qsizetype kIdlePart = 16;
    if (!m_bBatch || m_bStoreFailed || m_store)
        return false;
    if (m_kept.size() < kIdlePart)
        m_out->Collect();
    if (m_kept.size() < kIdlePart)
        return false;
    return StorePart(kIdlePart);
}

// A transaction that fails gives its writes up: the pages stay unstamped and the
// next update converts and writes them again; so do those the run kept after it.
bool SiteBuild::StorePart(qsizetype nMost)
{
    const qsizetype nPart = nMost < 0 ? m_kept.size() : qMin(nMost, m_kept.size());
    SiteStore::Part part;
    if (m_bBatch && m_bStoreFailed) {
        part.nTaken = nPart;
    } else {
        const qint64 nBefore = zDocRow::WritesBegun();
        part = SiteStore::Store(zSvr::inst(), m_kept.first(nPart), m_bBatch);
        m_nOwnWrites += zDocRow::WritesBegun() - nBefore;
        Unstored(part.aFailed);
    }
    for (qsizetype n = 0; n < part.nTaken; ++n)
        m_unstored.remove(m_kept[n].nNo);
    m_kept.remove(0, part.nTaken);
    if (part.bOk)
        return true;
    // Nothing is stored after a store that failed (the user hears it once).
    if (!m_bStoreFailed)
        Fail(QStringLiteral("変換したページと公開した日付をデータベースに書き込めませんでした"));
    m_bStoreFailed = true;
    m_kept.clear();
    return false;
}

// The store's thread stores beside the walk where its connection sees what the
// walk's own would: no caller's transaction holds writes, and the file's log
// lets it write while others read. It writes only once the file is known whole.
void SiteBuild::StartStore()
{
    zSvr& db = zSvr::inst();
    EndStore();
    m_handed.clear();
    if (!m_bBatch || db.bReadOnly() || (db.engine() == zSvr::SQLite && !db.bWal()) || !db.D_WaitCheck())
        return;
    m_store = std::make_unique<SiteStore>(db.readerSource());
}

// A full build forgets the stored conversions on the store's thread while this
// one reads the tree and plans the walk; no row is read for the walk before it is
// done (ClearDone). False when there is no thread for it.
bool SiteBuild::ClearBeside()
{
    StartStore();
    if (!m_store)
        return false;
    m_store->Clear();
    m_bClearing = true;
    return true;
}

// Where the store's thread could not forget them, this thread does.
void SiteBuild::ClearDone()
{
    if (!m_bClearing)
        return;
    m_bClearing = false;
    if (!m_store || !m_store->Cleared())
        zDocRow::ClearConverted(zSvr::inst());
}

// False when there is no thread to take them (its connection could not open).
bool SiteBuild::HandStore(bool bAll)
{
    if (m_store && !m_store->Opened())
        EndStore();
    if (!m_store)
        return false;
    if (!m_bStoreFailed) {
        for (const Kept& k : std::as_const(m_kept))
            m_handed << k.nNo;
        m_store->Add(m_kept);
    }
    m_kept.clear();
    if (!bAll)
        return true;
    QList<qint32> failed;
    const bool bOk = m_store->Wait(failed);
    Unstored(failed);
    if (!bOk && !m_bStoreFailed)
        Fail(QStringLiteral("変換したページと公開した日付をデータベースに書き込めませんでした"));
    m_bStoreFailed = m_bStoreFailed || !bOk;
    for (const qint32 nNo : std::as_const(m_handed))
        m_unstored.remove(nNo);
    m_handed.clear();
    return true;
}

// Its writes count as the run's own from now on (its thread has ended: they are all counted).
void SiteBuild::EndStore()
{
    if (!m_store)
        return;
    m_store->Finish();
    m_nOwnWrites += m_store->Writes();
    m_store.reset();
}

// Whether the build mode writes this placement of an unprotected page.
bool SiteBuild::WriteInMode(qint64 nP, qint64 nC) const
{
    switch (iSiteMd) {
    case 0:
        return true;
    case 1:
    case 2:
        return sUdtLst.contains("," + QString::number(nC) + ",");
    case -1:
        return ChkSync(nP, nC);
    case -2:
        return ChkSince(nP, nC);
    case -3:
        return nC == m_nSelNo;
    default:
        return false;
    }
}

void SiteBuild::SiteTree(int iLv, const QString& sNoP, const QString& sTpl, const QString& sCrumb)
{
    // The children of a dated-list page are written with it.
    if (!sNoP.isEmpty() && sCodLst.contains("," + sNoP + ","))
        return;
    const qint64 nP = (iLv == 0 || sNoP.isEmpty()) ? 0 : sNoP.toLongLong();
    const QVector<TreeRow>& a = Kids(nP);
    if (a.isEmpty())
        return;
    yHtm& h = yHtm::inst();
    m_path.insert(nP);
    for (int r = 0; r < a.size() && !m_bStop; ++r) {
        const qint64 nC = a[r].nC;
        const QString sC = QString::number(nC);
        const int iLnk = a[r].iLnk;
        if (iLv == 0) {
            sMnTop = SiteNav::TopMenu(r, false);
            sMnTopDD = SiteNav::TopMenu(r, true);
        }
        const QString sFile = h.HsFName(QString::number(nP), sC, iLnk, false);
        const QString sCr = SiteNav::Crumb(sCrumb, sFile, a[r].sCap);
        QString sOwn;
        if (iSiteMd != -3)
            GetTplNm(sC, sOwn);
        const QString sRowTpl = sOwn.isEmpty() ? sTpl : sOwn;
        // A protected page keeps the file the user put there; one without a file yet is
        // written, since menus and neighbours lead to it.
        const bool bProt = a[r].bProt;
        if (!bProt || (iSiteMd != -3 && !QFileInfo::exists(sPubPh + sFile))) {
            const bool bWrite = bProt || WriteInMode(nP, nC);
            if (bWrite && m_bPlan) {
                PlanPage(qint32(nC), sPubPh + sFile, iLnk);
            } else if (bWrite) {
                const QVector<SiteNav::Item> side = nav.LeftItems(nP, nC);
                // Only a page that was written counts as published.
                std::optional<Placement> pub;
                if (iSiteMd != 1 && iSiteMd != 2 && iSiteMd != -3)
                    pub = Placement{nP, nC};
                PutPage(iLv, qint32(nC), sPubPh + sFile, iLnk, sTplPh + sRowTpl, sCr, side, pub);
                if (iSiteMd == -3) {
                    m_path.remove(nP);
                    return;
                }
                Breathe();
            }
        }
        if (!m_path.contains(nC))
            SiteTree(iLv + 1, sC, sRowTpl, sCr);
    }
    m_path.remove(nP);
}

void SiteBuild::ReadTree()
{
    m_tree.clear();
    // The index on (noLfP, inSrt, noLfC) gives each parent's rows the order of the
    // walk's own query.
    const zAry a = zSvr::inst().R_Ary("Select noLfP, noLfC, szDoc, boLnk, boHogo From tbTree "
                                      "Where COALESCE(boHide, 0) = 0 Order By noLfP, inSrt, noLfC");
    for (int r = 0; r < a.count(); ++r)
        m_tree[a(0, r).toLongLong()].append(
            TreeRow{a(1, r).toLongLong(), a(2, r).toString(), a(3, r).toInt(), a(4, r).toInt() != 0});
    m_sbp.clear();
    const zAry sbp = zSvr::inst().R_Ary("Select noDoc, saSbP From tbHtm Where saSbP <> ''");
    for (int r = 0; r < sbp.count(); ++r)
        m_sbp.insert(sbp(0, r).toLongLong(), sbp(1, r).toString());
}

const QVector<SiteBuild::TreeRow>& SiteBuild::Kids(qint64 nP) const
{
    static const QVector<TreeRow> none;
    const auto it = m_tree.constFind(nP);
    return it == m_tree.cend() ? none : *it;
}

// Beside the workers run the walk's thread, the writer's ordered thread and its
// helpers (a core between them, each busy a third of the time).
int SiteBuild::DefaultWorkers() { return qMax(2, QThread::idealThreadCount() - 3); }

// The walk runs once without writing to plan the pages it will convert; workers
// then convert them ahead of the writing walk.
void SiteBuild::StartPipe(const QString& sTopTpl)
{
    m_ahead.reset();
    m_pipe.reset();
    m_made.clear();
    if (nWorkers <= 0 || !m_host.GetHtmTask || iSiteMd == -3) {
        ClearDone();
        EndStore();
        return;
    }
    if (!m_store)
        StartStore();
    // The walk's commits wait for the disk: enough pages ahead that the workers
    // go on through one.
    constexpr int kAhead = 8;
    m_pipe = std::make_unique<PagePipe>(
        nWorkers, gWkFd, [this](PagePipe::Page& p, const QString& sWk) { return MakeTask(p, sWk); }, kAhead, true);
    m_bPlan = true;
    m_path.clear();
    SiteTree(0, QString(), sTopTpl, QString());
    m_bPlan = false;
    m_path.clear();
    ClearDone();
    m_pipe->SetIdle([this] { return StoreIdle(); });
    StartRows();
    m_aPlanNo.clear();
    m_planNo.clear();
    m_pipe->Fill();
}

void SiteBuild::PlanPage(qint32 nNo, QString sOut, int iLnk)
{
    sOut.replace("pub/../", "");
    Plan(nNo, sOut, true);
    if (iLnk != 0 || !sCodLst.contains("," + QString::number(nNo) + ","))
        return;
    for (const TreeRow& k : Kids(nNo))
        Plan(qint32(k.nC), sPubPh + yHtm::inst().HsFName("", QString::number(k.nC), 0, false), false);
}

void SiteBuild::Plan(qint32 nNo, const QString& sOut, bool bRule)
{
    m_pipe->Plan(nNo, sOut, bRule);
    if (!m_planNo.contains(nNo)) {
        m_planNo.insert(nNo);
        m_aPlanNo << nNo;
    }
}

// Rows are read ahead only where the walk's own connection would see what the
// reader sees: no caller's transaction holds writes the reader cannot see, and
// the file's log lets the reader read while the walk writes. The first placement
// of a page is read before the run writes its row; a later one reads it again.
void SiteBuild::StartRows()
{
    zSvr& db = zSvr::inst();
    if (m_aPlanNo.isEmpty() || !m_bBatch || (db.engine() == zSvr::SQLite && !db.bWal()))
        return;
    constexpr int kRowsAhead = 64;
    m_nAheadWrites = Writes();
    m_ahead = std::make_unique<SiteRowsAhead>(db.readerSource(), RowQuery(), RowBinds(), m_aPlanNo, kRowsAhead);
}

QString SiteBuild::RowQuery()
{
    return QString("Select boCod, dyUdt, dyHtm, ") + kStoredCols + ", noDoc, obDoc, " + zDocRow::RevColumn(zSvr::inst())
        + " From msDoc Where noDoc = ?";
}

QVariantList SiteBuild::RowBinds()
{
    const QVariant cleared = zDocRow::ClearedDate();
    return {cleared, cleared};
}

SiteBuild::Row SiteBuild::ReadRow(qint32 nNo, qint64 nWrites)
{
    Row row;
    row.nWrites = nWrites;
    row.v = zSvr::inst().R_Row(RowQuery(), RowBinds() << nNo);
    return row;
}

// What other programs save meanwhile steps the page's save count (StoreKept);
// what this process writes is counted, and the row is read again.
qint64 SiteBuild::Writes() const
{
    if (!m_store)
        return zDocRow::WritesBegun() - m_nOwnWrites;
    const std::lock_guard<std::mutex> lock(m_store->CountLock());
    return zDocRow::WritesBegun() - m_nOwnWrites - m_store->Writes();
}

SiteBuild::Row SiteBuild::TakeRow(qint32 nNo, const QString& sOut)
{
    const auto it = m_rows.find(QString::number(nNo) + '\t' + sOut);
    if (it == m_rows.end())
        return ReadRow(nNo, Writes());
    Row row = std::move(*it);
    m_rows.erase(it);
    return row.nWrites == Writes() ? row : ReadRow(nNo, Writes());
}

// The page's row is read once here, for the conversion and for the walk.
yHtmTask SiteBuild::MakeTask(PagePipe::Page& p, const QString& sWkFd)
{
    // A second placement takes what the first stored, unless the mode -2 rule
    // converts it again; it reads the row once the first is stored.
    const bool bMade = m_made.contains(p.nNo);
    Row row;
    if (m_ahead && Writes() == m_nAheadWrites && m_ahead->Take(p.nNo, row.v))
        row.nWrites = m_nAheadWrites;
    else
        row = ReadRow(p.nNo, Writes());
    const QVariantList& r = row.v;
    bool bChanged = false;
    const bool bRow = r.size() >= 8 && r.value(5).isValid();
    const bool bCurrent =
        !bRow || Current(r.value(1), r.value(2), r.value(3).toString(), r.value(4).toString(), p.bRule, bChanged);
    if (!bMade)
        m_rows.insert(QString::number(p.nNo) + '\t' + p.sOut, row);
    if (bCurrent || (bMade && !bChanged))
        return {};
    m_made.insert(p.nNo);
    p.yDt = r.value(6).toByteArray();
    // The head data asked for belongs to this page; the walk's page stays current.
    const qint32 nWas = m_host.CurNo ? m_host.CurNo() : 0;
    if (m_host.SetCurNo)
        m_host.SetCurNo(p.nNo);
    yHtmTask t = m_host.GetHtmTask(p.yDt, p.sOut, sWkFd);
    if (m_host.SetCurNo)
        m_host.SetCurNo(nWas);
    return t;
}
