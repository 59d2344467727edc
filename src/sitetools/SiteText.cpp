/*
 * Checks and cleans the names, texts, paths and URLs of the site tools, saves setting rows through
 * the shared database object and centres dialogs. The functions keep no state of their own;
 * PutKaUsr is PutRow with an empty key.
 */
#include "sitetools/SiteText.h"

#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace SiteText {

bool bBareName(const QString& sNm)
{
    if (sNm.isEmpty() || sNm == "." || sNm == "..")
        return false;
    for (const QChar c : sNm)
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString T_ClnHd(const QString& sTx, bool bKwd)
{
    QString s = sTx;
    s.replace(QChar(0x3000), ' ');
    s.replace("\r\n", " ");
    if (bKwd) {
        s.replace(' ', ',');
        // One pass can leave pairs behind, so it repeats: four commas become two, then one.
        while (s.contains(",,"))
            s.replace(",,", ",");
    } else {
        while (s.contains("  "))
            s.replace("  ", " ");
    }
    return s.trimmed();
}

bool PutKaUsr(const QVariantMap& vals) { return PutRow(QStringLiteral("kaUsr"), {}, vals); }

bool PutRow(const QString& table, const QVariantMap& key, const QVariantMap& vals)
{
    zSvr& db = zSvr::inst();
    if (db.D_PutRow(table, key, vals))
        return true;
    // The database layer has told a read-only database already.
    if (!db.bReadOnly())
        Prompt::MsgBox(QStringLiteral("設定を保存できませんでした") + '\r' + db.sErr(),
                       Prompt::OkOnly | Prompt::Exclamation);
    return false;
}

void CentreOver(QWidget* w)
{
    QRect g;
    if (QWidget* o = gFmWnd)
        g = o->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        g = s->availableGeometry();
    else
        return;
    // Uses the present size of w, so resize it before the call.
    w->move(g.x() + (g.width() - w->width()) / 2, g.y() + (g.height() - w->height()) / 2);
}

QString InsideOf(const QString& sFd, const QString& sPath)
{
    const QString rel = QDir(QDir::cleanPath(sFd)).relativeFilePath(QDir::cleanPath(sPath));
    // Testing for "../" and not ".." keeps a file named "..a" inside; an absolute result means
    // another drive.
    if (rel.isEmpty() || rel == "." || rel == ".." || rel.startsWith("../") || QDir::isAbsolutePath(rel))
        return {};
    return rel;
}

QString WithSlash(const QString& sUrl) { return sUrl.isEmpty() || sUrl.endsWith('/') ? sUrl : sUrl + '/'; }

} // namespace SiteText
