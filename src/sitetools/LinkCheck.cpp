#include "sitetools/LinkCheck.h"
#include "core/shared/SiteFd.h"

#include "core/Frmt.h"
#include "core/TagList.h"
#include "core/UsrShell.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/FailStep.h"
#include "platform/base/PromptRun.h"
#include "platform/text/TxEngine.h"
#include "publish/converter/yHtm.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>

namespace {

const QSet<QString> kPicExt = {"png", "jpg", "jpeg", "gif", "bmp"};

// A tag value as a page number; 0 when it is not one.
qint64 pageNo(const QString& s)
{
    bool ok = false;
    const qint64 n = s.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// A page as the window's messages name it.
QString named(qint64 no, const QString& sTitle) { return QString::number(no) + " (" + sTitle + ")"; }

int count(const QString& sq, const zBinds& b) { return zSvr::inst().R_Val(sq, 0, b).toInt(); }

// A local file named by a link: an absolute path or a file: URL.
QString localPath(const QString& v)
{
    if (v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(v).toLocalFile();
    return v.startsWith('/') ? v : QString();
}

bool walkUp(qint64 p, QSet<qint64>& path)
{
    if (p == 0)
        return true;
    if (path.contains(p))
        return false; // a cycle of placements never reaches the top
    path.insert(p);
    const zAry a =
        zSvr::inst().R_Ary(QStringLiteral("Select noLfP From tbTree Where noLfC=? And boHide=0 Order By noLfP"), {p});
    bool ok = false;
    for (const QVariantList& r : a.rows)
        if ((ok = walkUp(r.value(0).toLongLong(), path)))
            break;
    path.remove(p);
    return ok;
}

} // namespace

LinkCheck::LinkCheck() : m_net(new QNetworkAccessManager), m_eng(std::make_unique<ptext::TxEngine>()) { }

LinkCheck::~LinkCheck() { delete m_net; }

bool LinkCheck::ChkVisNd(qint64 nNo)
{
    QSet<qint64> path;
    return walkUp(nNo, path);
}

void LinkCheck::Cancel()
{
    bCancelled = true;
    if (m_rep)
        m_rep->abort();
}

bool LinkCheck::step(const QString& what)
{
    if (bCancelled)
        return false;
    if (progress && !progress(m_done, m_total, what))
        bCancelled = true;
    return !bCancelled;
}

void LinkCheck::markHidden()
{
    zSvr& db = zSvr::inst();
    // Marks of an earlier run are taken back first: an ancestor shown again
    // shows its placements again.
    db.D_ExeSqB(QStringLiteral("Update tbTree Set boHide=0 Where boHide=2"), {});
    const zAry a = db.R_Ary(QStringLiteral("Select noLfP, noLfC From tbTree Where noLfP > 0 And boHide=0"));
    for (const QVariantList& r : a.rows) {
        const qint64 p = r.value(0).toLongLong(), c = r.value(1).toLongLong();
        if (!ChkVisNd(p))
            db.D_ExeSqB(QStringLiteral("Update tbTree Set boHide=2 Where noLfP=? And noLfC=?"), {p, c});
    }
}

bool LinkCheck::ChkAll()
{
    aRows.clear();
    sMissing.clear();
    sUnpub.clear();
    aZoom.clear();
    aFailed.clear();
    aUnsaved.clear();
    sOldSite = QStringLiteral(",");
    m_used.clear();
    bCancelled = false;
    zSvr& db = zSvr::inst();
    // A read-only database is checked without writing; the layer says so once.
    const bool bWrite = !db.DbRead();
    if (bWrite) {
        db.D_ExeSqB(QStringLiteral("Update tbTree Set boUse=0"), {});
        markHidden();
    }
    const zAry pages = db.R_Ary(QStringLiteral(
        "Select noDoc, szDoc From msDoc Where noDoc In (Select noLfC From tbTree Where boHide=0) Order By noDoc"));
    m_total = pages.count();
    m_done = 0;
    for (const QVariantList& p : pages.rows) {
        if (!step(p.value(1).toString()))
            break;
        checkPage(p.value(0).toLongLong(), p.value(1).toString(), bWrite);
        ++m_done;
    }
    bZoomDir = QFileInfo(SiteFd() + "/pc_zoom").isDir();
    // Pages left unchecked may use any picture: a cancelled run lists none.
    if (!bCancelled)
        aZoom = ZoomOrphans(m_used);
    if (sMissing.endsWith(','))
        sMissing.chop(1);
    if (sUnpub.endsWith(','))
        sUnpub.chop(1);
    sOldSite = sOldSite.mid(1);
    return !bCancelled;
}

void LinkCheck::checkPage(qint64 nNo, const QString& sTitle, bool bWrite)
{
    zSvr& db = zSvr::inst();
    // The version is read with the document: a save of the page while its
    // links are checked is never written over with this copy.
    const QVariantList row = db.R_Row(
        QStringLiteral("Select obDoc, ") + zDocRow::RevColumn(db) + QStringLiteral(" From msDoc Where noDoc=?"), {nNo});
    if (row.isEmpty() || !row.value(0).isValid() || row.value(0).isNull())
        return;
    qint64 rev = row.value(1).toLongLong();
    // A page whose document cannot be read is reported, never checked with
    // the fields of the page before it.
    if (!m_eng->load(row.value(0).toByteArray(), 9)) {
        aFailed << named(nNo, sTitle);
        return;
    }
    QString tags = QStringLiteral(".");
    bool bChg = false;
    const qsizetype nFirst = aRows.size();
    for (int id = m_eng->nextField(0); id != 0; id = m_eng->nextField(id)) {
        QString kind, val;
        Frmt::SpltLnkKy(m_eng->fieldData(id), kind, val);
        if (kind == "TP")
            continue;
        Row r;
        r.nNo = nNo;
        r.sTitle = sTitle;
        r.sLabel = m_eng->fieldText(id);
        if (kind == "TG") {
            TagList::Add(tags, val);
            checkTag(r, val);
        } else {
            checkLink(r, val, id, bChg);
        }
        // A link the cancel cut short has no result to show.
        if (bCancelled)
            break;
        aRows << r;
    }
    if (bWrite && !bCancelled)
        store(nNo, sTitle, rev, tags, bChg, nFirst);
}

// A page saved meanwhile keeps that save; the next check repairs it.
void LinkCheck::store(qint64 nNo, const QString& sTitle, qint64 rev, const QString& tags, bool bChg, qsizetype nFirst)
{
    zSvr& db = zSvr::inst();
    zDocRow::Cols c;
    c.saTgs = tags;
    if (!bChg) {
        zDocRow::Refresh(db, nNo, rev, c);
        return;
    }
    // A repaired document that cannot be written out is no repair: the page
    // keeps its stored document and its tag list is still brought up to date.
    bool bDoc = false;
    const QByteArray doc = FailStep::failed(QStringLiteral("link-doc")) ? QByteArray() : m_eng->save(9, false, &bDoc);
    zDocRow::Result res = zDocRow::Failed;
    if (bDoc && !doc.isEmpty()) {
        c.obDoc = doc;
        c.txDoc = m_eng->plainText(); // the search finds what the document now says
        c.dyUdt = QDateTime::currentDateTime();
        res = zDocRow::Save(db, nNo, rev, c);
    } else {
        zDocRow::Refresh(db, nNo, rev, c);
    }
    if (res == zDocRow::Failed)
        aUnsaved << named(nNo, sTitle);
    // A repair not written leaves the page's link where it points, at no file.
    for (qsizetype i = nFirst; res != zDocRow::Written && i < aRows.size(); ++i)
        if (!aRows[i].sWas.isEmpty()) {
            aRows[i].sTarget = aRows[i].sWas;
            aRows[i].bDead = true;
        }
}

void LinkCheck::checkLink(Row& r, const QString& sVal, int id, bool& bChg)
{
    const int p = int(sVal.indexOf(QLatin1String("pc_zoom"), 0, Qt::CaseInsensitive));
    if (p >= 0) {
        r.sTarget = sVal.mid(p);
        m_used << sVal.mid(p + 8);
    } else {
        r.sTarget = sVal;
    }
    const QString low = sVal.left(8).toLower();
    if (low.startsWith(QLatin1String("http:")) || low.startsWith(QLatin1String("https:"))) {
        r.bDead = !bWebAlive(sVal);
        return;
    }
    const QString file = localPath(sVal);
    if (file.isEmpty() || QFileInfo::exists(file))
        return;
    const QString mark = "Site/" + gDbNm + "/";
    const int q = int(file.indexOf(mark, 0, Qt::CaseInsensitive));
    if (q < 0) {
        r.bDead = true;
        return;
    }
    // The site folder moved with the user-data folder: point at its new place.
    const QString old = file.left(q) + "Site/";
    if (!sOldSite.contains(',' + old + ','))
        sOldSite += old + ',';
    const QString now = gUsrFd + file.mid(q);
    if (!QFileInfo::exists(now)) {
        r.bDead = true;
        return;
    }
    m_eng->setFieldType(id, 1);
    m_eng->setFieldData(id, now);
    r.sWas = r.sTarget;
    r.sTarget = now;
    bChg = true;
}

void LinkCheck::checkTag(Row& r, const QString& sVal)
{
    r.sTarget = "Page No:" + sVal;
    const int u = int(sVal.indexOf('_'));
    const qint64 d = pageNo(u < 0 ? sVal : sVal.mid(u + 1));
    const qint64 par = u < 0 ? 0 : pageNo(sVal.left(u));
    int n = d ? count(QStringLiteral("Select Count(*) From tbTree Where noLfC=?"), {d}) : 0;
    if (n == 0) {
        r.sTarget += QStringLiteral(" 文書がありません");
        addEntry(sMissing, d);
    } else {
        n = u < 0
            ? count(QStringLiteral("Select Count(*) From tbTree Where noLfC=? And boLnk=0 And boHide=0"), {d})
            : count(QStringLiteral("Select Count(*) From tbTree Where noLfP=? And noLfC=? And boHide=0"), {par, d});
        if (n == 0) {
            r.sTarget += QStringLiteral(" ﾍﾟｰｼﾞが非公開です");
            addEntry(sUnpub, d);
        }
    }
    r.bDead = n == 0;
}

void LinkCheck::addEntry(QString& sList, qint64 d)
{
    const QString head = QString::number(d) + " (";
    for (const QString& e : sList.split(',', Qt::SkipEmptyParts))
        if (e.startsWith(head))
            return;
    const QString title =
        d ? zSvr::inst().R_Val(QStringLiteral("Select szDoc From msDoc Where noDoc=?"), {}, {d}).toString() : QString();
    sList += head + title + "),";
}

bool LinkCheck::bWebAlive(const QString& sUrl)
{
    if (!step(sUrl))
        return false;
    QNetworkRequest req{QUrl(sUrl)};
    req.setTransferTimeout(iTimeoutMs);
    QNetworkReply* rep = m_net->head(req);
    m_rep = rep;
    QEventLoop loop;
    QObject::connect(rep, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!rep->isFinished() && !Prompt::Wait(loop))
        Cancel(); // the session ends: the check stops here
    m_rep = nullptr;
    const int status = rep->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool alive = status > 0 && status < 400 && rep->error() == QNetworkReply::NoError;
    rep->deleteLater();
    return alive;
}

QStringList LinkCheck::ZoomOrphans(const QStringList& aUsed)
{
    const QDir dir(SiteFd() + "/pc_zoom");
    if (!dir.exists())
        return {};
    QSet<QString> used;
    for (const QString& u : aUsed)
        used.insert(u.toLower());
    QStringList out;
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name)) {
        const int dot = int(f.lastIndexOf('.'));
        if (dot < 0 || !kPicExt.contains(f.mid(dot + 1).toLower()))
            continue;
        if (!used.contains(f.toLower()))
            out << f;
    }
    return out;
}

QStringList LinkCheck::DelZoom()
{
    const QString dir = SiteFd() + "/pc_zoom/";
    QStringList failed;
    for (const QString& n : aZoom) {
        const QString f = dir + QFileInfo(n).fileName();
        // The real name, never a pattern: a "*" in a file name names only that file.
        if (QFileInfo::exists(f) && !Usr::F_DelRcy(f))
            failed << n;
    }
    aZoom = failed;
    return failed;
}
