#include "publish/SiteUpload.h"

#include "core/HomeSettings.h"
#include "core/shared/yIni.h"
#include "core/zKtl.h"
#include "publish/SiteView.h"
#include "publish/yHtm.h"

namespace SiteUpload {

// The home address opens only when the tool reported success: a failed upload
// must not look as if the site were published.
bool FtpSync(const Ask& ask)
{
    int iFtp = 0;
    QString sSync;
    bool bOk = false;
    if (ask)
        ask(iFtp, sSync, bOk);
    if (!bOk)
        return false;
    bool bDone = false;
    if (iFtp == 1)
        bDone = zKtl::inst().ActSync(sSync);
    else if (iFtp == 2)
        bDone = zKtl::inst().ActFFFTP(sSync, yHtm::SiteFd());
    if (!bDone)
        return false;
    const QString sUrl = SiteView::TopUrl(gHmUrl);
    if (!sUrl.isEmpty())
        yIni::inst().W_HtmView(sUrl);
    return true;
}

} // namespace SiteUpload
