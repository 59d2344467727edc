#include "publish/site/SiteUpload.h"
#include "core/shared/SiteFd.h"

#include "core/sbPwd.h"
#include "core/shared/yIni.h"
#include "core/zKtl.h"
#include "core/zSvr.h"
#include "publish/site/SiteView.h"
#include "publish/converter/yHtm.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace SiteUpload {

namespace {

// True when ~/.netrc names the host (or has a default entry), where lftp
// finds the password itself.
bool inNetrc(const QString& sHost)
{
    QFile f(QDir::homePath() + "/.netrc");
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    const QStringList t = QString::fromUtf8(f.readAll()).split(blank, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == QLatin1String("default") || (t[i] == QLatin1String("machine") && t.value(i + 1) == sHost))
            return true;
    return false;
}

// An address naming a user whose password lftp cannot find: asked for this
// upload only, never stored. False when the user gave none.
bool passwordFound(const QString& sSync, QString& sPwd)
{
    const QUrl url(sSync);
    if (!sPwd.isEmpty() || url.scheme().isEmpty() || url.userName().isEmpty() || !url.password().isEmpty()
        || inNetrc(url.host()))
        return true;
    sbPwd::Act(url.userName() + "@" + url.host(), sPwd);
    return !sPwd.isEmpty();
}

} // namespace

QStringList Unpublished() { return {QStringLiteral("^Template/"), QStringLiteral("^cmn/[^/]*_wrk\\.")}; }

QString WithoutPassword(const QString& sSync, QString* pPwd)
{
    QUrl url(sSync);
    if (url.scheme().isEmpty() || url.password().isEmpty())
        return sSync;
    if (pPwd)
        *pPwd = url.password();
    url.setPassword(QString());
    return url.toString();
}

QString ForSettings(int iFtp, const QString& sTyped, QString* pPwd)
{
    return iFtp == 1 ? sTyped : WithoutPassword(sTyped, pPwd);
}

bool Mirror(const QString& sSync, const QString& sLocal, QString sPwd, const QStringList& aSkip)
{
    return passwordFound(sSync, sPwd) && zKtl::inst().ActFFFTP(sSync, sLocal, sPwd, aSkip);
}

// The home address opens only when the tool reported success: a failed upload
// must not look as if the site were published.
bool FtpSync(const Ask& ask)
{
    int iFtp = 0;
    QString sSync, sPwd;
    bool bOk = false;
    if (ask)
        ask(iFtp, sSync, bOk, sPwd);
    if (!bOk)
        return false;
    bool bDone = false;
    if (iFtp == 1)
        bDone = zKtl::inst().ActSync(sSync);
    else if (iFtp == 2)
        bDone = Mirror(sSync, SiteFd(), sPwd, Unpublished());
    if (!bDone)
        return false;
    // The address the dialog has just stored, whatever the alternate-address mode.
    const QString sUrl =
        SiteView::TopUrl(zSvr::inst().R_Val(QStringLiteral("Select HsHome2 From kaUsr"), QString()).toString());
    if (!sUrl.isEmpty())
        yIni::inst().W_HtmView(sUrl);
    return true;
}

} // namespace SiteUpload
