// Link targets of a page: page links become the relative file names of the target
// pages, local files are copied into the site's "lnk" folder and linked relatively,
// and every path is made relative to the folder of the page being written.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

#include "core/HomeSettings.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QChar DQ('"');

QString folderOf(const QString& sFL) { return sFL.left(sFL.lastIndexOf('/') + 1); }

// The last folder name of a path ("/home/u/Site" gives "Site").
QString lastFolder(const QString& s) { return s.mid(s.lastIndexOf('/') + 1); }

// Pages converted at the same time on several threads may link the same file:
// its copy into the site is made by one of them at a time.
QMutex mxLnk;

// Copies sSrc to sTgt unless sTgt is there by now; false when the copy failed.
bool copyNew(const QString& sSrc, const QString& sTgt)
{
    const QMutexLocker lock(&mxLnk);
    if (QFileInfo::exists(sTgt))
        return true;
    QDir().mkpath(QFileInfo(sTgt).absolutePath());
    return QFile::copy(sSrc, sTgt);
}

// A question from a conversion on another thread is asked on the program's
// thread, which shows every window.
int askUser(const QString& sText)
{
    const auto ask = [&sText] { return Prompt::MsgBox(sText, Prompt::YesNo | Prompt::Question); };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return ask();
    int a = Prompt::No;
    QMetaObject::invokeMethod(
        app, [&] { a = ask(); }, Qt::BlockingQueuedConnection);
    return a;
}

bool sameFile(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    return fa.readAll() == fb.readAll();
}
} // namespace

void yHtm::CnvHref(const QString& sFL, const QString& sBase, QString& sAtr)
{
    if (sAtr.contains("#TP_"))
        return;
    const int h = int(sAtr.indexOf("href=\"", 0, CI));
    if (h < 0)
        return; // a named anchor stays an anchor
    const int v = h + 6;
    const int e = int(sAtr.indexOf(DQ, v));
    QString sTg = e < 0 ? sAtr.mid(v) : sAtr.mid(v, e - v);
    T_Ent(sTg);
    if (sTg.contains("http://", CI) || Esc::hasScheme(sTg) || (sTg.startsWith('#') && !sTg.startsWith("#TG_")))
        return; // web and mail addresses, anchors: all their attributes stay

    QString sNew;
    if (sTg.startsWith("#TG_")) {
        const QString sId = sTg.mid(4);
        const int u = int(sId.indexOf('_'));
        const QString sP = u < 0 ? QString() : sId.left(u);
        const QString sC = u < 0 ? sId : sId.mid(u + 1);
        if (iDtd != 4) {
            const QString sNm = !sP.isEmpty() && iDtd != 5 ? HsFName(sP, sC, 1, false) : HsFName("", sC, 0, false);
            sNew = sPgFd + sNm;
        } else if (gPrtNds.isEmpty() || gPrtNds == "." || gPrtNds.contains("." + sC.trimmed() + ".")) {
            sNew = HsFName("", sC, 0, false);
        } else if (gHmMd >= 1) {
            sNew = HsFNameX(sP, sC);
        } // else a page outside a partial book without a web address: its text stays, unlinked
    } else if (iDtd != 4) {
        // A file address is percent-encoded; a path as the link dialog stores it is
        // a file name as it is, "%" and all.
        const bool bUrl = sTg.startsWith("file:", CI);
        sNew = sTg;
        AbsLink(sBase, sNew);
        if (bUrl)
            sNew = DecPath(sNew); // a plain path from here on
    }
    if (iDtd != 4 && !sNew.isEmpty())
        RelPath(folderOf(sFL), sNew);
    // A path becomes an address segment by segment, so "#", "?" and "%" stay in the name.
    if (!Esc::hasScheme(sNew))
        sNew = Esc::urlPath(sNew);
    sAtr = sNew.isEmpty() ? QString() : "href=\"" + Esc::attr(sNew) + "\"";
}

void yHtm::AbsLink(const QString& sBase, QString& sLnk)
{
    const int f = int(sLnk.indexOf("file://", 0, CI));
    if (f >= 0)
        sLnk.remove(f, 7); // "file:///home/u" is the path "/home/u"
    if (sBase.isEmpty() || f >= 0 || sLnk.startsWith('/'))
        return;
    QString b = sBase;
    const int g = int(b.indexOf("file://", 0, CI));
    if (g >= 0)
        b.remove(g, 7);
    while (b.endsWith('/'))
        b.chop(1);
    while (sLnk.startsWith("../")) {
        sLnk.remove(0, 3);
        if (b.contains('/'))
            b.truncate(b.lastIndexOf('/'));
    }
    sLnk = b + "/" + sLnk;
}

QString yHtm::DecPath(const QString& sPath)
{
    QString s = sPath;
    for (int p = int(s.indexOf("&#x")); p >= 0; p = int(s.indexOf("&#x", p + 1))) {
        if (p + 7 >= s.size() || s[p + 7] != ';')
            break;
        bool ok = false;
        const uint c = s.mid(p + 3, 4).toUInt(&ok, 16);
        if (!ok)
            break;
        s.replace(p, 8, QChar(c));
    }
    return Esc::fromUrlPath(s);
}

// A copy in a "lnk" folder gets its own name; a different file that already took
// that name keeps it, and this one gets a name made unique by its source path.
QString yHtm::LnkCopy(const QString& sSrc, const QString& sFd)
{
    const QMutexLocker lock(&mxLnk);
    QDir().mkpath(sFd);
    const QFileInfo fi(sSrc);
    QString sNm = fi.fileName();
    const QString sT = sFd + (sFd.endsWith('/') ? "" : "/") + sNm;
    if (QFileInfo::exists(sT) && !sameFile(sSrc, sT)) {
        const QString sH = QString::fromLatin1(
            QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
        const QString sSuf = fi.suffix().isEmpty() ? QString() : "." + fi.suffix();
        sNm = fi.completeBaseName() + "_" + sH + sSuf;
    }
    const QString sTgt = sFd + (sFd.endsWith('/') ? "" : "/") + sNm;
    if (!sameFile(sSrc, sTgt)) {
        QFile::remove(sTgt);
        if (!QFile::copy(sSrc, sTgt))
            throw Fail{};
    }
    return sNm;
}

// A local file reaches the public site only from a folder the user agreed to
// publish from in this run; the first file from elsewhere is named and asked for.
bool yHtm::LnkAllowed(const QString& sSrc)
{
    // A worker neither asks nor copies (names in "lnk" follow the order of the
    // pages): the walk converts this page itself.
    if (bOnWorker) {
        bMainOnly = true;
        throw Fail{};
    }
    const QString sFd = QFileInfo(sSrc).absolutePath() + "/";
    for (const QString& f : aLnkOk)
        if (sFd.startsWith(f))
            return true;
    if (bLnkNo)
        return false;
    const int a = askUser("ページのリンク先にある次のファイルを、公開するサイトにコピーします。\n" + sSrc
                          + "\nこのフォルダのファイルを公開してよろしいですか？");
    if (a != Prompt::Yes) {
        bLnkNo = true;
        return false;
    }
    aLnkOk.append(sFd);
    return true;
}

void yHtm::LnkRun(const QStringList& aFd)
{
    aLnkOk = aFd;
    for (QString& f : aLnkOk)
        if (!f.endsWith('/'))
            f += '/';
    bLnkNo = false;
}

void yHtm::RelPath(const QString& sFd, QString& sP)
{
    if (sFd.isEmpty())
        return;
    QString F = sFd;
    F.remove("file://");
    if (!F.endsWith('/'))
        F += '/';
    // Paths are compared and copied as plain, resolved file names ("a/../b" is "b");
    // the caller encodes the result.
    if (sP.startsWith('/'))
        sP = QDir::cleanPath(sP);
    const QString K = "/" + gDbNm + "/";
    const int a = gDbNm.isEmpty() ? -1 : int(F.indexOf(K));
    const int b = gDbNm.isEmpty() ? -1 : int(sP.indexOf(K));
    // Only a site tree of the same kind ("Site/<name>", "Htm/<name>") is another copy
    // of this one; any other folder that happens to carry the name is a user's folder.
    if (a >= 0 && b >= 0 && lastFolder(F.left(a)).compare(lastFolder(sP.left(b)), CI) == 0) {
        // The file comes over to this copy, but never over a file already there: that
        // may be one the export wrote itself.
        const QString sTgt = F.left(a) + sP.mid(b);
        if (F.left(a) != sP.left(b) && QFileInfo(sP).isFile() && !QFileInfo::exists(sTgt) && LnkAllowed(sP)
            && !copyNew(sP, sTgt))
            throw Fail{};
        F = F.mid(a + int(K.size()) - 1);
        sP = sP.mid(b + int(K.size()) - 1);
    } else if (sP.contains('/') && !sP.startsWith(F) && QFileInfo(F).isDir()) {
        // A file below the page's own folder is linked where it is.
        const QString S = sP;
        if (QFileInfo(S).isFile() && LnkAllowed(S)) {
            const bool bSite = F.contains("/site/", CI);
            const QString sNm = LnkCopy(S, bSite ? sLnFd : F + "lnk");
            sP = (bSite && F.contains("pub/", CI) ? "../lnk/" : "lnk/") + sNm;
            return;
        }
    }
    // The common start, folder by folder.
    int nCmn = -1;
    for (int k = int(F.indexOf('/')); k >= 0; k = int(F.indexOf('/', k + 1))) {
        if (F.left(k + 1) != sP.left(k + 1))
            break;
        nCmn = k;
    }
    if (nCmn < 0)
        return;
    F = F.mid(nCmn + 1);
    sP = sP.mid(nCmn + 1);
    sP = QString("../").repeated(int(F.count('/'))) + sP;
}
