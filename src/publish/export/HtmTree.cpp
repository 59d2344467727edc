// Tree-menu pages of the static export: one menu of the visible tree per run,
// written once as a script, and per placement a page that has the script write
// the menu opened down to it.
#include "publish/export/HtmOut.h"
#include "platform/base/Esc.h"

#include "core/shared/Globals.h"
#include "publish/converter/MenuScript.h"
#include "publish/converter/yHtm.h"

#include "platform/base/Codec.h"
#include "platform/base/FailStep.h"
#include "platform/base/PromptEnding.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <QMap>
#include <QRegularExpression>

namespace {
const QString CRLF = "\r\n";

QString ind(int n) { return QString(2 * n, ' '); }
} // namespace

// Positions among siblings: 1-9, A-Z, a-z, then CJK ideographs, which are valid
// in ids, stay distinct in every comparison and do not run out.
void HtmOut::NxtMnId(QString& id, int kind)
{
    if (kind == 10) {
        id += '0';
        return;
    }
    if (id.isEmpty())
        return;
    const QChar c = id.back();
    QChar n;
    if (c == '9')
        n = 'A';
    else if (c == 'Z')
        n = 'a';
    else if (c == 'z')
        n = QChar(0x4E00);
    else
        n = QChar(c.unicode() + 1);
    id.back() = n;
}

void HtmOut::TrMnItem(int iLv, qint32 nPar, const Row& r, const QString& sId, bool bChild, QSet<qint32>& path)
{
    const QString sA =
        "<a href=\"" + Esc::attr(Esc::urlPath(FileOf(nPar, r.nPg, r.iLnk))) + "\">" + Esc::text(r.sCap) + "</a>";
    // A page below itself (a link placement under its own descendant) lists no
    // children there: the walk would never end.
    if (bChild && !path.contains(r.nPg)) {
        sMenu += ind(iLv + 1) + "<li id=\"L" + sId + "\" class=\"clp\" onclick=\"fnTree('" + sId + "')\">" + sA + CRLF;
        TrMnList(iLv, r.nPg, sId, r.iCod, path);
        sMenu += ind(iLv + 1) + "</li>" + CRLF;
    } else {
        sMenu += ind(iLv + 1) + "<li id=\"L" + sId + "\">" + sA + "</li>" + CRLF;
    }
}

void HtmOut::TrMnList(int iLv, qint32 nPg, const QString& sId, int iCod, QSet<qint32>& path)
{
    const int iSub = iLv + 1;
    sMenu += ind(iSub + 1) + "<ul id=\"U" + sId + "\" class=\"clp\" onclick=\"fnTree()\">" + CRLF;
    path.insert(nPg);
    QString sCh = sId;
    NxtMnId(sCh, 10);
    for (const Row& c : Children(nPg, iCod)) {
        NxtMnId(sCh, 1);
        TrMnItem(iSub + 1, nPg, c, sCh, VisibleChildren(c.nPg) > 0, path);
    }
    path.remove(nPg);
    sMenu += ind(iSub + 1) + "</ul>" + CRLF;
}

// The menu's script: the run's menu as lines, and fnMenu, which a page calls
// where its menu stands: it writes the menu there, opens the path down to the
// page's entry and marks the entry.
QString HtmOut::TreeScript() const
{
    // Built by appending: the menu array is large, and each "a + b" would copy it again.
    QString s = "// The tree menu of this export, written once for all its pages." + CRLF + "var mnTree = ";
    s += MenuScript::array(sMenu.split(CRLF));
    s += ".join('\\r\\n');" + CRLF;
    s += "function fnMenu(id) {" + CRLF + "  document.write(mnTree);" + CRLF
        + "  for (var k = 1; k <= id.length; ++k) {" + CRLF + "    var p = id.substring(0, k);" + CRLF
        + "    var li = document.getElementById('L' + p);" + CRLF + "    var ul = document.getElementById('U' + p);"
        + CRLF + "    if (li && li.className === 'clp') {" + CRLF + "      li.className = 'exp';" + CRLF + "    }"
        + CRLF + "    if (ul && ul.className === 'clp') {" + CRLF + "      ul.className = 'exp';" + CRLF
        + "      ul.style.display = 'block';" + CRLF + "    }" + CRLF + "    if (li && k === id.length) {" + CRLF
        + "      var a = li.getElementsByTagName('a')[0];" + CRLF + "      if (a) {" + CRLF
        + "        a.innerHTML = '<span class=\"act\">' + a.innerHTML + '<\\/span>';" + CRLF + "      }" + CRLF
        + "    }" + CRLF + "  }" + CRLF + "}" + CRLF;
    return s;
}

// A page's menu: the call that writes the shared menu, and for a reader without
// scripts the way down to the page.
QString HtmOut::MenuCall(const QString& sId, const QString& sTrail, const QString& sCap)
{
    return "<script type=\"text/javascript\">fnMenu(" + MenuScript::quote(sId) + ");</script>" + CRLF + "<noscript><p>"
        + sTrail + "<span class=\"act\">" + Esc::text(sCap) + "</span></p></noscript>" + CRLF;
}

QString HtmOut::PageFrame(bool bIcon, bool bFix) const
{
    // Transitional: the converted page bodies carry img border and iframe elements.
    QString s =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
        + CRLF;
    s += "<html>" + CRLF + "<head>" + CRLF + "<meta http-equiv=\"Content-Language\" content=\"ja\">" + CRLF;
    s += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" + CRLF;
    if (bIcon)
        s += "<link rel=\"shortcut icon\" href=\"favicon.ico\">" + CRLF;
    s += QString("<link rel=\"stylesheet\" type=\"text/css\" href=\"cmn/%1\" media=\"all\">")
             .arg(bFix ? "page-fx.css" : "page-el.css")
        + CRLF;
    s += "<script type=\"text/javascript\" src=\"cmn/menu.js\"></script>" + CRLF;
    s += "<script type=\"text/javascript\" src=\"" + TreeFile() + "\"></script>" + CRLF;
    s += "[STYLE]<title>[TITLE]</title>" + CRLF + "</head>" + CRLF + "<body>" + CRLF;
    s += "<div id=\"vBase\">" + CRLF + "<div id=\"vBack\">" + CRLF;
    if (bFix) {
        s += "<div id=\"vLeft\">" + CRLF + "[MENU]<!-- / vLeft --></div>" + CRLF;
        s += "<div id=\"vRight\">" + CRLF + "[DOC]" + CRLF + "<!-- / vRight --></div>" + CRLF;
        s += "<!-- / vBack --></div>" + CRLF + "<!-- / vBase --></div>" + CRLF;
    } else {
        s += "<div id=\"vRight\">" + CRLF + "[DOC]<!-- / vRight --></div>" + CRLF;
        s += "<div id=\"vLeft\">[MENU]<!-- / vLeft --></div>" + CRLF;
        s += "<!-- / vBack --></div>" + CRLF + "<!-- / vBase --></div>" + CRLF;
    }
    return s + "</body>" + CRLF + "</html>" + CRLF;
}

bool HtmOut::HtmTree(bool bIcon, bool bFix)
{
    if (!HtmCmn())
        return false;
    QSet<qint32> path;
    sMenu = "<ul>" + CRLF;
    QString sId = "0";
    const QList<Row> top = Children(0, 0);
    for (const Row& r : top) {
        NxtMnId(sId, 1);
        TrMnItem(0, 0, r, sId, VisibleChildren(r.nPg) > 0, path);
    }
    sMenu += "</ul>" + CRLF;
    if (!WriteFile(TreeFile(), TreeScript()))
        return Fail(sFd + "/" + TreeFile() + " を書き込めません｡");
    sFrame = PageFrame(bIcon, bFix);
    if (nWorkers > 0)
        m_writer = std::make_unique<Writer>();
    if (nWorkers > 0 && m_host.cssBdTask) {
        m_pipe = std::make_unique<PagePipe>(nWorkers, gWkFd, [this](PagePipe::Page& p, const QString& sWk) {
            return m_host.cssBdTask(p.nNo, p.sOut, sWk);
        });
        for (const Row& r : top)
            TrMnPlan(0, r, path);
        m_pipe->Fill();
    }
    sId = "0";
    bool ok = true;
    for (const Row& r : top) {
        NxtMnId(sId, 1);
        if (!(ok = TrMnPage(0, r, sId, QString(), path)))
            break;
    }
    // Conversions the walk did not take (a page the user kept) are given up.
    m_pipe.reset();
    if (const QString sBad = EndWrites(); ok && !sBad.isEmpty())
        return Fail(sFd + "/" + sBad + " を書き込めません｡");
    return ok;
}

void HtmOut::TrMnPlan(qint32 nPar, const Row& r, QSet<qint32>& path)
{
    m_pipe->Plan(r.nPg, sFd + "/" + FileOf(nPar, r.nPg, r.iLnk), true);
    if (path.contains(r.nPg))
        return;
    path.insert(r.nPg);
    for (const Row& c : Children(r.nPg, r.iCod))
        TrMnPlan(r.nPg, c, path);
    path.remove(r.nPg);
}

void HtmOut::TrMnKeep(qint32 nPar, const Row& r, QSet<qint32>& path)
{
    Keep(FileOf(nPar, r.nPg, r.iLnk));
    if (path.contains(r.nPg))
        return;
    path.insert(r.nPg);
    for (const Row& c : Children(r.nPg, r.iCod))
        TrMnKeep(r.nPg, c, path);
    path.remove(r.nPg);
}

bool HtmOut::PageCssBd(const Row& r, const QString& sFL, QString& sCss, QString& sBd)
{
    if (m_pipe && m_pipe->Take(r.nPg, sFL, nullptr, sCss, sBd))
        return true;
    return m_host.loadPage(r.nPg, r.sCap) && m_host.getCssBd(sFL, sCss, sBd);
}

// The markers are filled in one pass over the frame: a page text or caption that
// holds "[MENU]" or "[TITLE]" stays as it was typed.
static QString fillFrame(const QString& sFrame, const QMap<QString, QString>& val)
{
    static const QRegularExpression re("\\[(STYLE|TITLE|MENU|DOC)\\]");
    QString out;
    int at = 0;
    for (auto it = re.globalMatch(sFrame); it.hasNext();) {
        const auto m = it.next();
        out += sFrame.mid(at, m.capturedStart() - at) + val.value(m.captured(1));
        at = int(m.capturedEnd());
    }
    return out + sFrame.mid(at);
}

// A page's file: the frame filled in, without blank lines.
static QString pageText(const QString& sFrame, const QMap<QString, QString>& val)
{
    QString sTx = fillFrame(sFrame, val);
    while (sTx.contains(CRLF + CRLF))
        sTx.replace(CRLF + CRLF, CRLF);
    return sTx;
}

struct HtmOut::Writer {
    QThreadPool pool;
    QSemaphore room{64}; // pages waiting to be written at most
    QMutex mx;
    QString sBad; // the first page file that could not be written
    Writer() { pool.setMaxThreadCount(1); }
    ~Writer() { pool.waitForDone(); }
};

HtmOut::HtmOut(Host host) : m_host(std::move(host)) { }

HtmOut::~HtmOut() = default;

// False when the page, or one written before it, could not be written.
bool HtmOut::PutPage(const QString& sFile, const QMap<QString, QString>& val)
{
    if (!m_writer)
        return WriteFile(sFile, pageText(sFrame, val));
    aWritten << sFile;
    if (FailStep::failed(QStringLiteral("htm-page")))
        return false;
    {
        QMutexLocker lock(&m_writer->mx);
        if (!m_writer->sBad.isEmpty())
            return false;
    }
    m_writer->room.acquire();
    m_writer->pool.start([w = m_writer.get(), sFrame = sFrame, sPath = sFd + "/" + sFile, sFile, val] {
        // Scratch until the run's own batch flushes the file system at its end.
        Codec::SyncBatch scratch(false);
        if (!Codec::writeUtf8File(sPath, pageText(sFrame, val), true)) {
            QMutexLocker lock(&w->mx);
            if (w->sBad.isEmpty())
                w->sBad = sFile;
        }
        w->room.release();
    });
    return true;
}

// Waits for the pages behind the walk; the first page file that could not be written.
QString HtmOut::EndWrites()
{
    if (!m_writer)
        return QString();
    m_writer->pool.waitForDone();
    const QString sBad = m_writer->sBad;
    m_writer.reset();
    return sBad;
}

bool HtmOut::TrMnPage(qint32 nPar, const Row& r, const QString& sId, const QString& sTrail, QSet<qint32>& path)
{
    // The end of the session stops the walk: the stage goes, the export stays.
    if (Prompt::Ending())
        return false;
    if (KeepsOld(r)) {
        TrMnKeep(nPar, r, path);
        return true;
    }
    const QString sFile = FileOf(nPar, r.nPg, r.iLnk);
    const QString sMn = MenuCall(sId, sTrail, r.sCap);
    const QString sTitle = r.nPg == nTop ? r.sCap : sTopCap + " | " + r.sCap;
    QString sCss, sBd;
    if (!PageCssBd(r, sFd + "/" + sFile, sCss, sBd)) {
        Msg(r.sCap + " : HTM出力できませんでした");
        return true;
    }
    if (!PutPage(sFile, {{"TITLE", Esc::text(sTitle)}, {"STYLE", sCss}, {"DOC", sBd}, {"MENU", sMn}})) {
        const QString sBad = EndWrites();
        return Fail(sFd + "/" + (sBad.isEmpty() ? sFile : sBad) + " を書き込めません｡");
    }
    // The page documents the editor replaced go now, not after the whole export.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Msg(sTitle + "を出力しました");
    if (path.contains(r.nPg))
        return true;
    path.insert(r.nPg);
    QString sCh = sId;
    NxtMnId(sCh, 10);
    const QString sDown =
        sTrail + "<a href=\"" + Esc::attr(Esc::urlPath(sFile)) + "\">" + Esc::text(r.sCap) + "</a> &gt; ";
    bool ok = true;
    for (const Row& c : Children(r.nPg, r.iCod)) {
        NxtMnId(sCh, 1);
        if (!(ok = TrMnPage(r.nPg, c, sCh, sDown, path)))
            break;
    }
    path.remove(r.nPg);
    return ok;
}
