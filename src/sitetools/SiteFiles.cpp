/*
 * Finds the files below the site folder that nothing published names, and moves them to the trash
 * on request. MarkPublished sets the boUse marks in the database and Build relies on them: it
 * reads the picture settings, collects the needed paths from the tables and the page documents,
 * then walks the folders and lists what the set does not hold. RelFiles and Recycle use the root
 * and the picture settings left by Build, so Build has to run first.
 */
#include "sitetools/SiteFiles.h"
#include "core/shared/SiteFd.h"

#include "core/Frmt.h"
#include "core/TagList.h"
#include "core/UsrShell.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/text/TxEngine.h"
#include "publish/converter/yHtm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QSet<QString> kListed = {"htm", "html", "jpg", "jpeg", "png", "gif"};

// A tag value as the converter reads it: a page, or a parent and a page.
bool tagValue(const QString& v)
{
    // "12" and "3_12" pass, "3_" and "abc" do not; blanks around the value are ignored.
    static const QRegularExpression re(QStringLiteral("^\\d+(_\\d+)?$"));
    return re.match(v.trimmed()).hasMatch();
}

bool isPage(const QString& name)
{
    return name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

} // namespace

void SiteFiles::MarkPublished()
{
    zSvr& db = zSvr::inst();
    db.D_ExeSqB(QStringLiteral("Update tbTree Set boUse=0"), {});
    QSet<qint64> seen;
    QList<qint64> todo{0};
    // Breadth-first from the root 0. Each parent is handled once, so a page placed below itself
    // cannot loop; a page below both 2 and 5 still gets both placements marked, as the rows are
    // marked by parent.
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeFirst();
        if (seen.contains(p))
            continue;
        seen.insert(p);
        db.D_ExeSqB(QStringLiteral("Update tbTree Set boUse=1 Where noLfP=?"), {p});
        const zAry a = db.R_Ary(QStringLiteral("Select noLfC From tbTree Where noLfP=? Order By inSrt"), {p});
        for (const QVariantList& r : a.rows)
            todo << r.value(0).toLongLong();
    }
    zDocRow::MarkPlaced(db, true);
}

void SiteFiles::AddNeed(const QString& sRel)
{
    // cleanPath folds "//" and ".." so that a path taken from a link equals the one the scan
    // builds: "/pub/../img/A.gif" becomes "/img/a.gif".
    if (!sRel.isEmpty())
        m_need.insert(QDir::cleanPath(sRel).toLower());
}

bool SiteFiles::Build()
{
    sRoot = SiteFd();
    aList.clear();
    aFailed.clear();
    m_need.clear();
    if (!QFileInfo(sRoot).isDir())
        return false;
    // Back to the defaults, so a second Build does not start from the settings of the first.
    // ScanFld chooses the folders to skip by these settings and asks the set filled by MkNeed, so
    // it has to come last.
    iPicMode = 0;
    sPicFd.clear();
    zSvr::inst().R_PAry(QStringLiteral("Select HiPfold, HsPfold From kaUsr"), iPicMode, sPicFd);
    MkNeed();
    ScanFld(0, QStringLiteral("/"));
    return true;
}

void SiteFiles::MkNeed()
{
    zSvr& db = zSvr::inst();
    for (const QVariantList& r : db.R_Ary(QStringLiteral("Select saSbP From tbHtm")).rows)
        for (const QString& part : r.value(0).toString().split(','))
            if (!part.trimmed().isEmpty())
                AddNeed("/pub/" + part.trimmed());
    // Every published placement's file, the link form of link placements included.
    for (const QVariantList& r :
         db.R_Ary(QStringLiteral("Select noLfP, noLfC, boLnk From tbTree Where boUse=1 And boHide=0")).rows) {
        int lnk = r.value(2).toInt() != 0 ? 1 : 0;
        AddNeed(yHtm::HsFName2(r.value(0).toString(), r.value(1).toString(), lnk));
    }
    const QString mark = "Site/" + gDbNm;
    ptext::TxEngine eng;
    for (const QVariantList& p :
         db.R_Ary(QStringLiteral("Select noDoc, szDoc From msDoc Where boUse=1 Order By noDoc")).rows) {
        const qint64 no = p.value(0).toLongLong();
        int lnk = 0;
        AddNeed(yHtm::HsFName2(QString(), QString::number(no), lnk));
        QVariant doc, rev;
        if (!db.R_PAryB(QStringLiteral("Select obDoc, ") + zDocRow::RevColumn(db)
                            + QStringLiteral(" From msDoc Where noDoc=?"),
                        {no}, doc, rev)
            || !doc.isValid() || doc.isNull())
            continue;
        // Never walk the fields of the page read before this one.
        if (!eng.load(doc.toByteArray(), 9)) {
            // The page's own file is in the set already, but its links and tags stay unknown:
            // files only it names can turn up in aList. Its stored tag list is left as it was.
            aFailed << QString::number(no) + " (" + p.value(1).toString() + ")";
            continue;
        }
        QString tags = QStringLiteral(".");
        for (int id = eng.nextField(0); id != 0; id = eng.nextField(id)) {
            QString kind, val;
            Frmt::SpltLnkKy(eng.fieldData(id), kind, val);
            if (kind == "LK") {
                // With gDbNm "abc", a link holding "Site/abc/pub/5.htm" adds "/pub/5.htm". The
                // slash required after the name keeps "Site/abc2/" out.
                const int q = int(val.indexOf(mark, 0, Qt::CaseInsensitive));
                if (q >= 0 && val.mid(q + mark.size()).startsWith('/'))
                    AddNeed(val.mid(q + mark.size()));
            } else if (kind == "TG" && tagValue(val)) {
                int l = 0;
                AddNeed(yHtm::HsFName2(QString(), val.trimmed(), l));
                TagList::Add(tags, val);
            }
        }
        // The tags of this version: a page saved meanwhile keeps its own.
        zDocRow::Cols c;
        c.saTgs = tags;
        zDocRow::Refresh(db, no, rev.toLongLong(), c);
    }
}

void SiteFiles::ScanFld(int iDepth, const QString& sRel)
{
    const QDir dir(sRoot + sRel);
    for (const QString& f : dir.entryList(QDir::Files, QDir::NoSort)) {
        const int dot = int(f.lastIndexOf('.'));
        if (dot < 0 || !kListed.contains(f.mid(dot + 1).toLower()))
            continue;
        if (!bNeeded(sRel + f))
            aList << sRel + f;
    }
    for (const QString& s : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)) {
        const QString low = s.toLower();
        if (low == "portal")
            continue;
        if (iPicMode == 1 && s.compare(sPicFd, Qt::CaseInsensitive) == 0)
            continue;
        // Left to RelFiles, which ties such a folder to its page; the pictures in it are not
        // listed singly.
        if (iPicMode == 0 && low.endsWith("_files"))
            continue;
        // Passed over directly below the root only; a "cmn" deeper down is scanned.
        if (iDepth == 0 && (low == "template" || low == "cmn"))
            continue;
        ScanFld(iDepth + 1, sRel + s + "/");
    }
}

QStringList SiteFiles::RelFiles(const QString& sRel, QString* sFolder) const
{
    if (sFolder)
        sFolder->clear();
    if (!isPage(sRel))
        return {};
    // "/pub/x.htm" splits into "/pub/", "x.htm" and the base "x".
    const QString fd = sRel.left(sRel.lastIndexOf('/') + 1);
    const QString name = sRel.mid(fd.size());
    const QString base = name.left(name.lastIndexOf('.'));
    QStringList out;
    // In the shared folder the base "x" owns "x_001.jpg" but neither "x_01.jpg" nor "xy_001.jpg".
    if (iPicMode == 1) {
        // Only the pictures the converter names after this page: base, "_", digits.
        const QRegularExpression re("^" + QRegularExpression::escape(base) + "_\\d{3,}\\.(jpg|png)$");
        // The shared folder as it is spelled on disk (the scan passes it over in any case).
        QString pf;
        for (const QString& d : QDir(sRoot + fd).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (d.compare(sPicFd, Qt::CaseInsensitive) == 0)
                pf = fd + d + "/";
        if (pf.isEmpty() || sPicFd.isEmpty())
            return {};
        for (const QString& f : QDir(sRoot + pf).entryList(QDir::Files, QDir::Name))
            if (re.match(f).hasMatch())
                out << pf + f;
    } else {
        const QString pf = fd + base + "_files/";
        if (!QFileInfo(sRoot + pf).isDir())
            return {};
        if (sFolder)
            *sFolder = pf;
        for (const QString& f : QDir(sRoot + pf).entryList(QDir::Files, QDir::Name))
            out << pf + f;
    }
    return out;
}

QStringList SiteFiles::Recycle(const QString& sRel) const
{
    QStringList failed;
    QString folder;
    const QStringList rel = RelFiles(sRel, &folder);
    // A path that is already gone counts as done, not as failed.
    auto trash = [&](const QString& r) {
        if (QFileInfo::exists(sRoot + r) && !Usr::F_DelRcy(sRoot + r))
            failed << r;
    };
    trash(sRel);
    // Shared mode goes picture by picture, as other pages keep theirs in the same folder.
    // Otherwise the page's folder goes whole, without its final slash: "/pub/x_files/" is passed
    // as "/pub/x_files".
    if (iPicMode == 1)
        for (const QString& r : rel)
            trash(r);
    else if (!folder.isEmpty())
        trash(folder.chopped(1));
    return failed;
}
