#include "publish/books/yEpub.h"
#include "platform/base/Esc.h"

#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "core/HomeSettings.h"
#include "core/UsrDb.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "core/shared/sbWait.h"
#include "core/shared/yIni.h"
#include "publish/books/eZip.h"
#include "publish/books/sbEpub.h"
#include "publish/converter/PageList.h"
#include "publish/converter/yHtm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <future>
#include <optional>

namespace {
const QString NL = "\r\n";

QString pad3(qint32 n) { return QString::number(n).rightJustified(3, '0'); }

// An XML id (manifest item) from a file name: letters, digits, "_", "-" and ".",
// never starting with a digit.
QString xmlId(const QString& sPre, const QString& sName)
{
    QString s = QFileInfo(sName).completeBaseName();
    static const QRegularExpression bad("[^A-Za-z0-9_.-]");
    s.replace(bad, "_");
    return sPre + s;
}

// The book's pages start from a page without content when the stored document is missing.
const QString kEmptyPage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\">\r\n"
    "<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\r\n"
    "<title>%1</title>\r\n</head>\r\n<body>\r\n<div></div>\r\n</body>\r\n</html>\r\n";
} // namespace

QList<QPair<qint32, QString>> yEpub::Children(qint32 n)
{
    const auto it = m_kids.constFind(n);
    if (it != m_kids.cend())
        return *it;
    if (m_bTreeRead)
        return {};
    const zAry a =
        zSvr::inst().R_Ary("Select noLfC, szDoc From tbTree Where noLfP = ? And boHide = 0 Order By inSrt, noLfC", {n});
    QList<QPair<qint32, QString>> l;
    for (const QVariantList& r : a.rows)
        l.append({r.value(0).toInt(), r.value(1).toString()});
    m_kids.insert(n, l);
    return l;
}

// A book of the whole tree reads every visible row in one statement, sorted as
// the page by page statement sorts each page's children.
void yEpub::ReadTree()
{
    const zAry a =
        zSvr::inst().R_Ary("Select noLfP, noLfC, szDoc From tbTree Where boHide = 0 Order By noLfP, inSrt, noLfC");
    for (const QVariantList& r : a.rows)
        m_kids[r.value(0).toInt()].append({r.value(1).toInt(), r.value(2).toString()});
    m_bTreeRead = true;
}

yEpub::yEpub(Host host) : m_host(std::move(host)) { }

QString yEpub::WorkFolder() { return gUsrFd + "ePub/" + gDbNm; }

QString yEpub::SafeName(const QString& sNam)
{
    QString s = sNam.trimmed();
    static const QRegularExpression bad("[/\\\\:*?\"<>|\\x00-\\x1F]");
    s.replace(bad, "_");
    while (s.startsWith('.'))
        s.remove(0, 1);
    return s.isEmpty() ? gDbNm : s;
}

QString yEpub::BookPath(const QString& sNam) { return gUsrFd + "ePub/" + SafeName(sNam) + ".epub"; }

void yEpub::Publish(qint32 nRNo, int& iRet)
{
    EpubOpts o;
    sbEpub::Act(WorkFolder(), o);
    iRet = o.iRet;
    if (o.iRet == 0)
        return;
    const bool ok = Write(o, nRNo);
    // The end of the session asked meanwhile: nothing is told or opened after it.
    if (Prompt::Ending())
        return;
    if (!ok)
        Prompt::MsgBox("epub 出力に失敗しました", Prompt::Exclamation);
    else if (o.bFld)
        yIni::inst().W_ExpFd(gUsrFd + "ePub", true);
    else
        Prompt::MsgBox(BookPath(o.sNam) + " に出力しました");
}

bool yEpub::Write(const EpubOpts& o, qint32 nRNo)
{
    if (o.iRet < 1 || o.iRet > 3)
        return false;
    yHtm::inst().E_Opt(o.yTbF, o.yNit);
    int iScope = o.iRet;
    qint32 nRoot = nRNo;
    bool bRoot = true;
    zSvr& db = zSvr::inst();
    if (iScope == 1) {
        if (db.R_Val("Select Count(*) From tbTree Where noLfP = 0 And boHide = 0", 0).toInt() == 1) {
            nRoot = db.R_Val("Select noLfC From tbTree Where noLfP = 0 And boHide = 0", 0).toInt();
            iScope = 3;
        } else {
            bRoot = false;
        }
    }
    if (iScope == 2)
        yHtm::inst().SetKaHtm(false);
    const bool bDeep = iScope != 2;
    Usr::TrChkLnk(true);

    // Links of a whole-tree book never point at the web site; the setting comes back afterwards.
    const int iHmWas = gHmMd;
    const QString sSetWas = gPrtNds;
    sDone = ".";
    m_done.clear();
    aFiles.clear();
    m_play.clear();
    m_nPoint = 0;
    m_kids.clear();
    m_bTreeRead = false;
    if (o.iRet == 1)
        ReadTree();
    iMaxLv = 0;
    m_bOk = true;
    sWk = WorkFolder();
    // The work folder's files are packed into the book, which reaches the disk
    // whole; they need no flush of their own.
    Codec::SyncBatch scratch(false);
    MkWork();
    sbWait::cMsg("しばらくお待ち下さい");

    QString sNav;
    int iPlay = 0;
    QSet<qint32> path;
    if (bRoot) {
        gPrtNds = "." + QString::number(nRoot) + ".";
        QSet<qint32> inSet{nRoot};
        AddSet(nRoot, gPrtNds, bDeep, inSet);
    } else {
        gHmMd = 0;
        gPrtNds.clear(); // the whole tree is the book
    }
    // The globals above stay as they are while pages are made on other threads.
    std::optional<PageList::ReadWalk> reads(std::in_place);
    StartPipe(bRoot ? nRoot : 0, bRoot, bDeep);
    if (bRoot) {
        const QString sCap = db.R_Val("Select szDoc From tbTree Where noLfC = ?", {}, {nRoot}).toString();
        QString sFile;
        if (PgName(nRoot, sFile)) {
            PutPage(nRoot, bDeep, sFile);
            aFiles << sFile;
        }
        NavOpen(sNav, 0, iPlay, sCap, sFile);
        NavClose(sNav, 0);
        path.insert(nRoot);
        NavPnt(nRoot, bDeep, sNav, iPlay, 0, path);
    } else {
        NavPnt(0, bDeep, sNav, iPlay, 0, path);
    }
    m_pipe.reset();
    reads.reset();
    bool ok = m_bOk && !Prompt::Ending() && PutOpf(o) && PutNcx(o, sNav);
    gHmMd = iHmWas;
    gPrtNds = sSetWas;
    if (ok) {
        sbWait::cMsg("ZIP 圧縮　実行中・・・");
        // The wait display's turn of events may have met the end: the earlier book stays.
        ok = !Prompt::Ending();
    }
    if (ok) {
        QString sFd = sWk;
        QDir().mkpath(gUsrFd + "ePub");
        eZip::ZipFld(sFd, BookPath(o.sNam), ok);
    }
    if (m_sweep.valid())
        m_sweep.wait();
    sbWait::cEnd();
    return ok;
}

// inSet holds the numbers of sSet: looking them up in the text grew with the square of the pages.
void yEpub::AddSet(qint32 nNo, QString& sSet, bool bDeep, QSet<qint32>& inSet)
{
    for (const auto& c : Children(nNo)) {
        if (inSet.contains(c.first))
            continue;
        inSet.insert(c.first);
        sSet += QString::number(c.first) + ".";
        if (bDeep)
            AddSet(c.first, sSet, bDeep, inSet);
    }
}

// The work folder holds this book only: its files go, the pictures of earlier books too.
// The earlier book's folder is moved aside at once and deleted on a thread of its own
// while this book is written; where it cannot be moved, its files go one by one.
void yEpub::MkWork()
{
    const QString old = sWk + ".old~";
    if (QFileInfo::exists(old)) // left by a run that ended before its sweep did
        QDir(old).removeRecursively();
    if (!QFileInfo(sWk).fileName().isEmpty() && QDir().rename(sWk, old))
        m_sweep = std::async(std::launch::async, [old] { QDir(old).removeRecursively(); });
    QDir().mkpath(sWk + "/OEBPS/Images");
    QDir().mkpath(sWk + "/META-INF");
    for (const QString& d : {sWk, sWk + "/META-INF", sWk + "/OEBPS", sWk + "/OEBPS/Images"})
        for (const QString& f : QDir(d).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(d + "/" + f);
    for (const QString& d : QDir(sWk + "/OEBPS").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d != "Images")
            QDir(sWk + "/OEBPS/" + d).removeRecursively();
    m_bOk = Codec::writeFileAtomic(sWk + "/mimetype", QByteArrayLiteral("application/epub+zip"));
    m_bOk = Codec::writeUtf8File(
                sWk + "/META-INF/container.xml",
                "<?xml version=\"1.0\"?>" + NL
                    + "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">" + NL
                    + "  <rootfiles>" + NL
                    + "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                    + NL + "  </rootfiles>" + NL + "</container>",
                true)
        && m_bOk;
    PageList::MarkPlaced();
}

// A page placed twice keeps the play order of its first point: readers take the
// order as that of the content, which is one file. The points are appended in
// place: a book's table of contents runs to megabytes.
void yEpub::NavOpen(QString& s, int iLv, int& iPlay, const QString& sCap, const QString& sFile)
{
    const int k = 2 * iLv;
    auto at = [&s](int n) { s.resize(s.size() + 2 * n, u' '); };
    if (!m_play.contains(sFile))
        m_play.insert(sFile, ++iPlay);
    at(k + 2);
    s += QLatin1String("<navPoint id=\"p") + QString::number(++m_nPoint) + QLatin1String("\" playOrder=\"")
        + QString::number(m_play.value(sFile)) + QLatin1String("\">") + NL;
    at(k + 3);
    s += QLatin1String("<navLabel>") + NL;
    at(k + 4);
    s += QLatin1String("<text>") + Esc::text(sCap) + QLatin1String("</text>") + NL;
    at(k + 3);
    s += QLatin1String("</navLabel>") + NL;
    at(k + 3);
    s += QLatin1String("<content src=\"") + Esc::attr(Esc::urlPath(sFile)) + QLatin1String("\"/>") + NL;
}

void yEpub::NavClose(QString& s, int iLv)
{
    s.resize(s.size() + 2 * (2 * iLv + 2), u' ');
    s += QLatin1String("</navPoint>") + NL;
}

void yEpub::NavPnt(qint32 nNo, bool bDeep, QString& sNav, int& iPlay, int iLv, QSet<qint32>& path)
{
    if (iLv > iMaxLv)
        iMaxLv = iLv;
    for (const auto& c : Children(nNo)) {
        // The end of the session stops the book before its next page; the earlier book stays.
        if (Prompt::Ending())
            m_bOk = false;
        if (!m_bOk)
            return;
        QString sFile;
        if (PgName(c.first, sFile)) {
            PutPage(c.first, bDeep, sFile);
            aFiles << sFile;
        }
        NavOpen(sNav, iLv, iPlay, c.second, sFile);
        // A page placed below itself is listed there once, without going round.
        if (bDeep && !path.contains(c.first)) {
            path.insert(c.first);
            NavPnt(c.first, bDeep, sNav, iPlay, iLv + 1, path);
            path.remove(c.first);
        }
        NavClose(sNav, iLv);
    }
}

bool yEpub::PgName(qint32 nNo, QString& sFile)
{
    sFile = pad3(nNo) + ".xhtml";
    if (m_done.contains(nNo))
        return false;
    m_done.insert(nNo);
    sDone += QString::number(nNo) + ".";
    return true;
}

// The walk of Write once without writing, to plan the pages the workers make ahead.
void yEpub::StartPipe(qint32 nRoot, bool bRoot, bool bDeep)
{
    m_pipe.reset();
    if (nWorkers <= 0 || !m_host.pageTask)
        return;
    m_pipe = std::make_unique<PagePipe>(nWorkers, gWkFd, [this](PagePipe::Page& p, const QString&) {
        return m_host.pageTask(p.nNo, p.sOut, !p.bRule);
    });
    QSet<qint32> seen;
    QSet<qint32> path;
    if (bRoot) {
        PlanPage(nRoot, bDeep, seen);
        path.insert(nRoot);
    }
    PlanPnt(nRoot, bDeep, path, seen);
    m_pipe->Fill();
}

void yEpub::PlanPnt(qint32 nNo, bool bDeep, QSet<qint32>& path, QSet<qint32>& seen)
{
    for (const auto& c : Children(nNo)) {
        PlanPage(c.first, bDeep, seen);
        if (bDeep && !path.contains(c.first)) {
            path.insert(c.first);
            PlanPnt(c.first, bDeep, path, seen);
            path.remove(c.first);
        }
    }
}

// As PgName: each page once, at its first placement.
void yEpub::PlanPage(qint32 nNo, bool bDeep, QSet<qint32>& seen)
{
    if (seen.contains(nNo))
        return;
    seen.insert(nNo);
    m_pipe->Plan(nNo, sWk + "/OEBPS/" + pad3(nNo) + ".xhtml", bDeep);
}

void yEpub::PutPage(qint32 nNo, bool bDeep, const QString& sFile)
{
    const QString sFL = sWk + "/OEBPS/" + sFile;
    QString sNone, sNone2;
    if (m_pipe && m_pipe->Take(nNo, sFL, nullptr, sNone, sNone2))
        return;
    const QVariantList r = zSvr::inst().R_Row("Select obDoc, szDoc, boPng From msDoc Where noDoc = ?", {nNo});
    const QByteArray yDt = r.value(0).toByteArray();
    const QString sTtl = r.value(1).toString();
    bool ok = !yDt.isEmpty() && m_host.loadData(yDt);
    if (ok) {
        if (!bDeep)
            m_host.addLinks(nNo);
        ok = m_host.saveXHtm(sFL, sTtl, r.value(2).toInt() == 1);
    }
    // Every page listed in the book has its file, an empty one when its document is missing.
    if (!ok && !Codec::writeUtf8File(sFL, QString(kEmptyPage).arg(Esc::text(sTtl)), true))
        m_bOk = false;
    // The editor hands each replaced page document to the event loop to delete,
    // which runs only after the whole book: they go page by page instead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool yEpub::PutOpf(const EpubOpts& o)
{
    QString s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + NL;
    s += "<package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\">" + NL;
    s += "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">" + NL;
    s += "    <dc:title>" + Esc::text(o.sTtl) + "</dc:title>" + NL;
    s += "    <dc:language>ja</dc:language>" + NL;
    s += "    <dc:identifier id=\"BookId\">" + Esc::attr(o.sUid) + "</dc:identifier>" + NL;
    if (!o.sCre.isEmpty())
        s += "    <dc:creator opf:role=\"aut\">" + Esc::text(o.sCre) + "</dc:creator>" + NL;
    if (!o.sPub.isEmpty())
        s += "    <dc:publisher>" + Esc::text(o.sPub) + "</dc:publisher>" + NL;
    s += "  </metadata>" + NL + "  <manifest>" + NL;
    s += "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\" />" + NL;
    QString sSpine;
    for (const QString& f : aFiles) {
        const QString id = xmlId("pg", f);
        s += "    <item id=\"" + id + "\" href=\"" + Esc::attr(Esc::urlPath(f))
            + "\" media-type=\"application/xhtml+xml\" />" + NL;
        sSpine += "    <itemref idref=\"" + id + "\" />" + NL;
    }
    QSet<QString> ids;
    for (const QString& f : QDir(sWk + "/OEBPS/Images").entryList(QDir::Files, QDir::Name)) {
        if (!f.contains('.'))
            continue;
        QString ext = QFileInfo(f).suffix().toLower();
        if (ext == "jpg")
            ext = "jpeg";
        QString id = xmlId("img", f);
        for (int n = 2; ids.contains(id); ++n)
            id = xmlId("img", f) + "_" + QString::number(n);
        ids.insert(id);
        s += "    <item id=\"" + id + "\" href=\"Images/" + Esc::attr(Esc::urlPath(f)) + "\" media-type=\"image/" + ext
            + "\" />" + NL;
    }
    s += "  </manifest>" + NL + "  <spine toc=\"ncx\">" + NL + sSpine + "  </spine>" + NL + "</package>";
    return Codec::writeUtf8File(sWk + "/OEBPS/content.opf", s, true);
}

bool yEpub::PutNcx(const EpubOpts& o, const QString& sNav)
{
    QString s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + NL;
    s += "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">" + NL;
    s += "  <head>" + NL;
    // One identifier for the book: readers match the table of contents to the package by it.
    s += "    <meta name=\"dtb:uid\" content=\"" + Esc::attr(o.sUid) + "\"/>" + NL;
    s += "    <meta name=\"dtb:depth\" content=\"" + QString::number(iMaxLv) + "\"/>" + NL;
    s += "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>" + NL;
    s += "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>" + NL;
    s += "  </head>" + NL;
    s += "  <docTitle>" + NL + "    <text>" + Esc::text(o.sTtl) + "</text>" + NL + "  </docTitle>" + NL;
    s.reserve(s.size() + sNav.size() + 64);
    s += "  <navMap>" + NL;
    s += sNav;
    s += "  </navMap>" + NL + "</ncx>";
    return Codec::writeUtf8File(sWk + "/OEBPS/toc.ncx", s, true);
}
