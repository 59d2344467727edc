// Pictures of a site page: the export's pictures move from the work folder into
// the page's picture folder under names made from the page file, and the body's
// references follow them.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// File names in name order, a run of digits compared as a number (2 before 10).
bool natLess(const QString& a, const QString& b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            const QString na = a.mid(i, ie - i), nb = b.mid(j, je - j);
            const QString ta = na.size() > nb.size() ? na : na.rightJustified(nb.size(), '0');
            const QString tb = nb.size() > na.size() ? nb : nb.rightJustified(na.size(), '0');
            if (ta != tb)
                return ta < tb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}
} // namespace

QStringList yHtm::SortedFiles(const QString& sFd)
{
    QStringList l = QDir(sFd).entryList(QDir::Files | QDir::NoDotAndDotDot);
    std::sort(l.begin(), l.end(), natLess);
    return l;
}

void yHtm::RenFile(const QString& sSrc, const QString& sTgt)
{
    if (!QFile::rename(sSrc, sTgt) && QFile::copy(sSrc, sTgt))
        QFile::remove(sSrc);
}

// The page file's name without its extension: unique within its folder, so the
// pictures of two pages never take each other's names.
QString yHtm::PicBase(const QString& sFL)
{
    const QString n = sFL.mid(sFL.lastIndexOf('/') + 1);
    const int d = int(n.lastIndexOf('.'));
    return d < 0 ? n : n.left(d);
}

QString yHtm::PicFolder(const QString& sFL, int iMd) const
{
    if (iMd == 0) {
        const int d = int(sFL.lastIndexOf('.'));
        return (d > sFL.lastIndexOf('/') ? sFL.left(d) : sFL) + "_files/";
    }
    return sFL.left(sFL.lastIndexOf('/') + 1) + sPfold + "/";
}

// A name an earlier conversion may have written: the page's name, "_", three or
// more digits, ".jpg" or ".png"; the page's name is the first group.
static const QRegularExpression& picName()
{
    static const QRegularExpression re("^(.*)_\\d{3,}\\.(jpg|png)$", QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Only what an earlier conversion wrote for this page: the user's own files and
// other pages' pictures stay. A shared folder holds every page's pictures, so a
// name counts only when the page's name is all that stands before its number.
void yHtm::DelOldPics(const QString& sFd, const QString& sNm)
{
    const QString sPre = sNm + "_";
    QStringList aOld;
    for (QDirIterator it(sFd, QDir::Files); it.hasNext();) {
        it.next();
        if (!it.fileName().startsWith(sPre))
            continue;
        const QRegularExpressionMatch x = picName().match(it.fileName());
        if (x.hasMatch() && x.captured(1) == sNm)
            aOld << it.fileName();
    }
    for (const QString& f : std::as_const(aOld))
        QFile::remove(sFd + f);
}

// The names DelOldPics would find, per folder and page name.
struct yHtm::PicNames {
    std::mutex mx;
    QHash<QString, QHash<QString, QStringList>> aFd; // folder -> page name -> file names

    QHash<QString, QStringList>& Listed(const QString& sFd)
    {
        auto it = aFd.find(sFd);
        if (it != aFd.end())
            return *it;
        QHash<QString, QStringList>& m = aFd[sFd];
        for (QDirIterator d(sFd, QDir::Files); d.hasNext();) {
            d.next();
            Keep(m, d.fileName());
        }
        return m;
    }
    static void Keep(QHash<QString, QStringList>& m, const QString& f)
    {
        const QRegularExpressionMatch x = picName().match(f);
        if (x.hasMatch())
            m[x.captured(1)] << f;
    }
};

yHtm::PicRun::PicRun(yHtm& h) : m_h(h) { m_h.pPicNames = std::make_shared<PicNames>(); }

yHtm::PicRun::~PicRun() { m_h.pPicNames.reset(); }

void yHtm::MovPic(QString& sBdX, const QString& sBase, const QString& sFL, int iMd)
{
    PicMoves mv;
    mv.sNm = PicBase(sFL);
    mv.sFd = PicFolder(sFL, iMd);
    const QString sTmp = sWkFd + "temp_Images/";
    // An export that wrote no pictures left nothing to look for.
    const bool bAny = nExpPics != 0;
    if (!FolderReady(mv.sFd) || (bAny && !FolderReady(sTmp)))
        throw Fail{};
    const QString sFdL = sFL.left(sFL.lastIndexOf('/') + 1);
    int n = 0;
    for (const QString& f : bAny ? SortedFiles(sTmp) : QStringList()) {
        ++n;
        const QString sTgt =
            mv.sFd + mv.sNm + "_" + QString::number(n).rightJustified(3, '0') + (bPg ? ".png" : ".jpg");
        mv.aSrc << sTmp + f;
        mv.aTgt << sTgt;
        // The export refers to its pictures relative to its base address.
        QString sB = QString(sBase).remove("file://");
        if (!sB.isEmpty() && !sB.endsWith('/'))
            sB += '/';
        QString sOld = sTmp + f;
        if (!sB.isEmpty() && sOld.startsWith(sB))
            sOld = sOld.mid(sB.size());
        // The picture folder lies in the page's folder.
        QString sNew = sTgt.mid(sFdL.size());
        sOld = Esc::urlPath(sOld);
        sNew = Esc::urlPath(sNew);
        sBdX.replace("file:///" + sOld, sNew, CI);
        sBdX.replace(sOld, sNew, CI);
    }
    if (bOnWorker)
        mPics = mv;
    else
        PicFiles(mv);
}

bool yHtm::PicApply()
{
    const bool ok = PicFiles(mPics);
    mPics = PicMoves();
    return ok;
}

bool yHtm::PicFiles(const PicMoves& m) const
{
    if (m.bBeside)
        return m.aSrc.isEmpty() || (FolderReady(m.sFd) && MovFiles(m));
    if (bNoPic || m.sFd.isEmpty())
        return true;
    if (!pPicNames) {
        DelOldPics(m.sFd, m.sNm);
        MovFiles(m);
        return true;
    }
    const std::lock_guard<std::mutex> lock(pPicNames->mx);
    QHash<QString, QStringList>& aNm = pPicNames->Listed(QDir::cleanPath(m.sFd));
    for (const QString& f : aNm.take(m.sNm))
        QFile::remove(m.sFd + f);
    MovFiles(m);
    // A name the folder's listing would not show (a hidden file) is not kept.
    for (const QString& t : m.aTgt) {
        const QString f = t.mid(t.lastIndexOf('/') + 1);
        if (!f.startsWith('.') && QFileInfo::exists(t))
            PicNames::Keep(aNm, f);
    }
    return true;
}

bool yHtm::MovFiles(const PicMoves& m)
{
    bool ok = true;
    for (int i = 0; i < m.aSrc.size(); ++i) {
        QFile::remove(m.aTgt[i]);
        RenFile(m.aSrc[i], m.aTgt[i]);
        ok = ok && QFileInfo::exists(m.aTgt[i]);
    }
    return ok;
}
