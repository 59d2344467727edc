/*
 * Sorts a clicked link into those that open at once and those that need a Yes first, then passes
 * it to yIni::W_ExpFd.
 */
#include "core/LinkOpen.h"

#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"

#include <QFileInfo>
#include <QUrl>

namespace LinkOpen {

bool bSafe(const QString& sLnk)
{
    const QUrl u(sLnk);
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return true;
    // Relative paths, folders and missing files fail this test as well, so Open asks about them.
    const QFileInfo fi(scheme == QLatin1String("file") ? u.toLocalFile() : sLnk);
    return (scheme.isEmpty() || scheme == QLatin1String("file")) && fi.isAbsolute() && fi.isFile()
        && !fi.isExecutable();
}

void Open(const QString& sLnk)
{
    // The second button is the default, so Enter alone answers No.
    if (!bSafe(sLnk)
        && Prompt::MsgBox(QStringLiteral("次のﾘﾝｸを開きます\n%1\nよろしいですか").arg(sLnk),
                          Prompt::YesNo | Prompt::Question | Prompt::DefaultButton2)
            != Prompt::Yes)
        return;
    yIni::inst().W_ExpFd(sLnk, true);
}

} // namespace LinkOpen
