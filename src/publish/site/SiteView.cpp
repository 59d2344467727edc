/*
 * Turns a placement in the page tree into the place where its written page is found: a file in the
 * site folder or an address on the web server. Both ways take the file name from yHtm::HsFName,
 * where a leading "../" marks a page that lies beside the pub folder instead of in it. ShowSitePg
 * builds on PagePath, while TopUrl picks its page from the tree itself.
 */
#include "publish/site/SiteView.h"
#include "core/shared/SiteFd.h"

#include "platform/base/Prompt.h"
#include "core/zClt.h"
#include "core/zSvr.h"
#include "publish/converter/yHtm.h"

#include <QFileInfo>

namespace SiteView {

QString PagePath(const QString& sNo, const QString& sNoP)
{
    yHtm& h = yHtm::inst();
    QString sNm;
    if (!sNoP.trimmed().isEmpty()) {
        const int iLnk = zSvr::inst()
                             .R_Val("Select boLnk From tbTree Where noLfP=? And noLfC=?", 0,
                                    {sNoP.trimmed().toLongLong(), sNo.trimmed().toLongLong()})
                             .toInt();
        sNm = h.HsFName(sNoP.trimmed(), sNo, iLnk, false);
    } else {
        sNm = h.HsFName("", sNo, 0, false);
    }
    // A name such as "../index.htm" gives "/pub/../index.htm" here; cutting "pub/../" leaves
    // "/index.htm" at the site root.
    return QString(SiteFd() + "/pub/" + sNm).replace("pub/../", "");
}

bool ShowSitePg(const QString& sNo, const QString& sNoP)
{
    const QString sPath = PagePath(sNo, sNoP);
    if (!QFileInfo(sPath).isFile()) {
        Prompt::MsgBox(sPath + " が見つかりません" + QChar(0x3000) + "サイトの更新を行って下さい");
        return false;
    }
    zClt::inst().A_ViewIE(sPath);
    return true;
}

// A hidden placement is never the published top page.
QString TopUrl(const QString& sHomeUrl)
{
    if (sHomeUrl.size() < 3)
        return QString();
    const zAry a =
        zSvr::inst().R_Ary("Select noLfC From tbTree Where noLfP = 0 And COALESCE(boHide, 0) = 0 Order By inSrt");
    if (a.count() == 0 || a(0, 0).toLongLong() == 0)
        return QString();
    yHtm& h = yHtm::inst();
    // HsFName chooses the extension by the document type, so the settings are read again before
    // the name is made.
    h.SetKaHtm(true);
    QString sUrl = sHomeUrl;
    if (!sUrl.endsWith('/'))
        sUrl += '/';
    const QString sNm = h.HsFName("", a(0, 0).toString(), 0, false);
    return sNm.startsWith("../") ? sUrl + sNm.mid(3) : sUrl + "pub/" + sNm;
}

} // namespace SiteView
