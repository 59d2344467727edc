// The main window's site commands: each is a thin call into the site build,
// which answers for the editor, the tree and the page road through its host.
#include "mainwin/fmDoc.h"
#include "core/shared/SiteFd.h"

#include "core/UsrDb.h"
#include "core/zClt.h"
#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "mainwin/PageRoad.h"
#include "platform/base/Prompt.h"
#include "publish/site/SiteBuild.h"
#include "publish/site/SiteUpload.h"
#include "publish/converter/yHtm.h"
#include "sitetools/sbCss.h"
#include "sitetools/sbFtp.h"
#include "tree/uTrX.h"

#include <QDir>
#include <QFileInfo>

// Runs one build in the mode the caller has put in iSiteMd; for mode -2 dySince must be set as
// well. The builder works on the window only through the host's calls, and its answer is passed on
// unchanged.
bool fmDoc::SiteUdt(bool bView)
{
    SiteBuild::Host h;
    h.ChkUdt = [this] { return m_road->ChkUdt(); };
    h.GetHtm = [this](const QByteArray& yDt, const QString& sFL, QString& sHd, QString& sBd) {
        bool ok = false;
        m_txm->GetHtm(yDt, sFL, sHd, sBd, ok);
        return ok;
    };
    h.GetHtmTask = [this](const QByteArray& yDt, const QString& sFL, const QString& sWkFd) {
        return m_txm->GetHtmTask(yDt, sFL, sWkFd);
    };
    h.CurNo = [this] { return m_road->nCurNo; };
    h.SetCurNo = [this](qint32 n) { SetCurNo(n); };
    h.SetSiteTtl = [this](const QString& s) { m_road->sSiteTtl = s; };
    h.GetPrCdNo = [this](QString& sNoP, QString& sNoC) {
        bool bLnk = false;
        m_tree->GetPrCdNo(sNoP, sNoC, bLnk);
    };
    // The call names no page itself: as in PageBack, the page to reload is the one SetCurNo made
    // current before it.
    h.ReloadPage = [this] {
        QString sNo;
        LoadPage(sNo, QString(), -1, true);
    };
    SiteBuild b(h);
    b.iSiteMd = iSiteMd;
    b.dySince = dySince;
    const bool ok = b.SiteUdt(bView);
    // The builder's top page is taken over only when it is above 0, and never from the style sheet
    // preview (mode -3), which leaves the road's number as it was.
    if (iSiteMd != -3 && b.nTopNo > 0)
        m_road->nTopNo = b.nTopNo;
    return ok;
}

// Site menu and its update submenu: every build claims the publishing right first.
void fmDoc::WebMenu(const QString& arr, int idx)
{
    if (!Usr::bChkPub(1))
        return;
    if (arr == QLatin1String("mnWeb")) {
        if (idx == 0) {
            IeMnView();
        } else if (idx == 2) {
            iSiteMd = -1;
            SiteUdt(false);
        } else if (idx == 6) {
            qint64 nDno = m_road->nCurNo;
            // The dialog gets fnCssVw as its callback, so a preview it asks for is a build in mode
            // -3.
            sbCss::Act(nDno, {[this] { fnCssVw(); }});
        } else if (idx == 7) {
            SiteMap();
        } else if (idx == 13) {
            SiteUpload::FtpSync(
                [](int& iFtp, QString& sSync, bool& bOk, QString& sPwd) { sbFtp::Act(iFtp, sSync, bOk, &sPwd); });
        }
        return;
    }
    if (idx == 0 || idx == 2 || idx == 3) {
        m_tree->trSort();
        // Menu index to build mode: 0 gives 0, 2 gives 1 and 3 gives 2. Index 4 sets mode -2 in
        // its own branch, once the date is settled.
        iSiteMd = idx == 0 ? 0 : idx == 2 ? 1 : 2;
        SiteUdt(false);
    } else if (idx == 4) {
        m_txm->txIME(false);
        bool ok = false;
        const QString s =
            Prompt::InputBox(QStringLiteral("指定日付以降の変更に対応した更新を行います　日付を指定して下さい"),
                             QStringLiteral("日付の指定"), QString(), &ok);
        if (!ok)
            return;
        QDate d;
        if (!zClt::inst().TbChkDy(s, d)) {
            Prompt::MsgBox(QStringLiteral("日付の指定が不正です"));
            return;
        }
        const QDate today = QDate::currentDate();
        // A date in the future or more than 365 days back gets a doubting question, other dates a
        // plain notice: tomorrow or 366 days ago is doubted, today or exactly 365 days ago is not.
        // Cancel stops the update either way.
        const QString sQ = d > today || d < today.addDays(-365)
            ? d.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("の指定で良いですか")
            : d.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("以降の変更に対応した更新を行います");
        if (Prompt::MsgBox(sQ, Prompt::OkCancel) != Prompt::Ok)
            return;
        iSiteMd = -2;
        // Counts from midnight at the start of the given day, local time.
        dySince = QDateTime(d, QTime(0, 0));
        SiteUdt(false);
    }
}

// The same mode as item 2 of the site menu, but with the view asked for. It needs a current page
// and leaves iSiteMd alone without one.
void fmDoc::IeMnView()
{
    if (m_road->nCurNo == 0) {
        Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞが指定されていません"));
        return;
    }
    iSiteMd = -1;
    m_tree->trSort();
    SiteUdt(true);
}

void fmDoc::fnCssVw()
{
    iSiteMd = -3;
    SiteUdt(true);
}

// The map of the whole site from the top page; from another page, after a
// question, the map of that page and below.
void fmDoc::SiteMap()
{
    // The top page is the row with the lowest inSrt among those with boHide=0 and noLfP=0.
    const qint32 nTop =
        zSvr::inst()
            .R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where boHide=0 And noLfP = 0 Order By inSrt"), 0)
            .toInt();
    const qint32 nCur = m_road->nCurNo;
    // Without a current page there is nothing to map below.
    if (nCur == 0) {
        Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞが指定されていません"));
        return;
    }
    QString file = SiteFd() + "/Template/sitemap.htm";
    if (nTop != nCur) {
        if (Prompt::MsgBox(
                QStringLiteral("トップページが指定されていないので、現在のページ以下のマップとなりますが、良いですか"),
                Prompt::OkCancel)
            != Prompt::Ok)
            return;
        // A partial map gets a file of its own, so it does not overwrite the map of the whole
        // site: page 12 goes to sitemap_12.htm.
        file = SiteFd() + "/Template/sitemap_" + QString::number(nCur) + ".htm";
    }
    bool ok = QDir().mkpath(QFileInfo(file).absolutePath());
    // MakeMap takes 0 for the whole site, else the page to start from. The flag is already true
    // here and is handed on for the outcome, so one test below covers both the folder and the map.
    if (ok)
        yHtm::inst().MakeMap(nTop == nCur ? 0 : nCur, file, ok);
    if (!ok) {
        Prompt::MsgBox(file + QStringLiteral(" に出力できませんでした｡"), Prompt::Exclamation);
        return;
    }
    zClt::inst().A_ViewIE(file);
}
