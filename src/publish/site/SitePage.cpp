// One page of the site from its template: the stored (or freshly converted)
// head and body, the menus and breadcrumb put into the template's elements,
// the dated list and the extra pages written along with it.
#include "publish/site/SiteBuild.h"
#include "core/shared/SiteFd.h"
#include "platform/base/Esc.h"

#include "core/zSvr.h"
#include "core/zDocRow.h"
#include "platform/base/Codec.h"
#include "publish/converter/MenuScript.h"
#include "platform/base/FailStep.h"
#include "platform/base/RegularFile.h"
#include "publish/converter/yHtm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QChar CR('\r');
const auto CI = Qt::CaseInsensitive;

// Rewrites the value of every href and src attribute; nothing else of the text
// (page content, external addresses in it) is touched.
void eachLink(QString& s, const std::function<QString(const QString& sAttr, const QString& sVal)>& f)
{
    static const QRegularExpression re(R"(\b(href|src)(\s*=\s*)(["'])(.*?)\3)",
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += s.mid(last, m.capturedStart(4) - last);
        out += f(m.captured(1).toLower(), m.captured(4));
        last = m.capturedEnd(4);
    }
    if (last == 0)
        return;
    out += s.mid(last);
    s = out;
}

// An address that leaves the site's relative paths alone: a scheme, an anchor
// or a path from the server's root.
bool external(const QString& v)
{
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
    return v.isEmpty() || v.startsWith('#') || v.startsWith('/') || scheme.match(v).hasMatch();
}

void dropPubUp(QString& s)
{
    eachLink(s, [](const QString&, const QString& v) { return v.startsWith("../pub/") ? v.mid(7) : v; });
}

// A template is a page of HTML: the bound keeps a wrong file from being read
// whole, and no FIFO or device put in its place is opened for reading.
QString readTpl(const QString& sPath)
{
    constexpr qint64 kMaxTemplate = 16ll << 20;
    QByteArray b;
    if (RegularFile::read(sPath, b, kMaxTemplate) != RegularFile::Result::Read)
        return QString();
    return Codec::fromUtf8(b);
}

QString page(qint64 n) { return QString("ページ %1: ").arg(n); }

// The style-sheet links of a template's head, each followed by a CR. A run
// writes its pages from a few templates: each thread keeps the last head's.
QString linksOf(QStringView sPre)
{
    static const QRegularExpression reLink("<link rel[^>]*>", QRegularExpression::CaseInsensitiveOption);
    thread_local QString lastPre, lastLinks;
    if (sPre != lastPre) {
        lastPre = sPre.toString();
        lastLinks.clear();
        for (auto it = reLink.globalMatch(lastPre); it.hasNext();)
            lastLinks += it.next().captured(0) + CR;
    }
    return lastLinks;
}

// Lines end in a single CR, and no line is empty: every run of CRs and LFs
// becomes one CR.
void oneCrLines(QString& s)
{
    QChar* p = s.data();
    qsizetype w = 0;
    for (qsizetype r = 0, n = s.size(); r < n; ++r) {
        const QChar c = p[r];
        if (c != CR && c != QChar('\n'))
            p[w++] = c;
        else if (w == 0 || p[w - 1] != CR)
            p[w++] = CR;
    }
    s.truncate(w);
}

} // namespace

// Pages whose conversion could not be stored: the user hears of each.
void SiteBuild::Unstored(const QList<qint32>& aFailed)
{
    for (const qint32 nNo : aFailed)
        aErr << page(nNo) + "変換したHTMLを保存できませんでした";
}

void SiteBuild::ApplyPics(Stored& st)
{
    if (st.pics)
        st.pics->PicApply();
    st.pics.reset();
}

void SiteBuild::RootHref(QString& sTx)
{
    eachLink(sTx, [](const QString& a, const QString& v) {
        if (a != "href" || external(v))
            return v;
        return v.startsWith("../") ? v.mid(3) : "pub/" + v;
    });
}

void SiteBuild::TplToRoot(QString& sTx)
{
    eachLink(sTx, [](const QString&, const QString& v) { return v.startsWith("../") ? v.mid(3) : v; });
}

void SiteBuild::TplToPub(QString& sTx)
{
    eachLink(sTx, [](const QString& a, const QString& v) {
        if (external(v) || v.startsWith("../"))
            return v;
        if (v.startsWith("pub/"))
            return v.mid(4);
        return a == "href" || a == "src" ? "../" + v : v;
    });
}

bool SiteBuild::SafeSubPath(const QString& sEntry)
{
    if (sEntry.isEmpty() || sEntry.startsWith('/') || sEntry.contains('\\') || sEntry.contains(':'))
        return false;
    for (const QString& part : sEntry.split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

bool SiteBuild::RepById(QString& sPage, QString sId, const QString& sEnd, const QString& sNew)
{
    sId.replace('\'', '"');
    const int p = int(sPage.indexOf(sId, 0, CI));
    if (p < 0)
        return true;
    const int g = int(sPage.indexOf('>', p));
    const int e = g < 0 ? -1 : int(sPage.indexOf(sEnd, g + 1));
    if (e < 0)
        return false;
    // The character after the start tag (its line end) stays; an element with
    // nothing between its tags keeps its end tag whole.
    const int keep = qMin(g + 2, e);
    sPage = sPage.left(keep) + sNew + sPage.mid(e);
    return true;
}

bool SiteBuild::CodTable(qint32 nNo, QString& sBd)
{
    const zAry a = zSvr::inst().R_Ary("Select T.noLfC, T.szDoc, D.txDoc From msDoc D, tbTree T "
                                      "Where COALESCE(T.boHide, 0) = 0 And T.noLfP = ? And T.noLfC = D.noDoc "
                                      "Order By T.dyUdt Desc",
                                      {nNo});
    if (a.isEmpty())
        return true;
    const int b = int(sBd.indexOf("</body>", 0, CI));
    if (b < 0)
        return false;
    yHtm& h = yHtm::inst();
    QString sTab =
        "<table width=^100%^ cellpadding=^0pt^>|<colgroup>|@<col width=^30%^>|@<col width=^70%^>|</colgroup>|";
    sTab.replace('^', '"').replace('|', "\r\n").replace('@', "  ");
    for (int r = 0; r < a.count(); ++r) {
        // The page text is cut on a character, then escaped, so no character or
        // entity is split.
        QString sTx = a(2, r).toString();
        if (sTx.size() > 255)
            sTx.truncate(sTx.at(254).isHighSurrogate() ? 254 : 255);
        sTab += "<tr>\r\n  <td><a href=\"" + Esc::attr(Esc::urlPath(h.HsFName("", a(0, r).toString(), 0, false)))
            + "\">" + Esc::text(a(1, r).toString()) + "</a></td>\r\n  <td>" + Esc::text(sTx) + "</td>\r\n</tr>\r\n";
    }
    sTab += "</table>\r\n";
    sBd.insert(b, sTab);
    return true;
}

bool SiteBuild::PageHtml(qint32 nNo, const QString& sOut, bool bSinceRule, Stored& st)
{
    // A conversion of this page not stored yet is what its row holds by now.
    if (m_unstored.contains(nNo)) {
        m_out->Finish();
        Store(true);
    }
    if (m_pipe)
        m_pipe->Pass(nNo, sOut);
    const Row row = TakeRow(nNo, sOut);
    const QVariantList& r = row.v;
    st = Stored();
    if (r.size() < 8 || !r.value(5).isValid())
        return true;
    st.bRow = true;
    st.nRev = r.value(7).toLongLong();
    st.bCod = r.value(0).toInt() == 1;
    st.sHd = r.value(3).toString();
    st.sBd = r.value(4).toString();
    bool bChanged = false;
    if (Current(r.value(1), r.value(2), st.sHd, st.sBd, bSinceRule, bChanged))
        return true;
    // Only a page that converted is stored and published; a failed one keeps
    // its stored text and its old file. A worker's conversion serves while the
    // page's data is what it converted.
    QString sHd, sBd;
    const QByteArray yDt = r.value(6).toByteArray();
    bool bConv = m_pipe && m_pipe->Take(nNo, sOut, &yDt, sHd, sBd, &st.pics);
    if (!bConv) {
        // A conversion here writes its pictures at once, after those of the pages before.
        m_out->Finish();
        // They pass through the work folder, which is scratch: the run flushes the
        // site's own files, never a folder that is gone by the end of the run.
        const Codec::SyncBatch scratch(false);
        bConv = m_host.GetHtm && m_host.GetHtm(yDt, sOut, sHd, sBd);
    }
    if (!bConv || sBd.isEmpty()) {
        Fail(page(nNo) + "文書をHTMLに変換できませんでした");
        return false;
    }
    ++nConv;
    m_unstored.insert(nNo);
    st.bNew = true;
    st.sHd = st.sNewHd = sHd;
    st.sBd = st.sNewBd = sBd;
    return true;
}

SiteWriter::After SiteBuild::Keep(qint32 nNo, const Stored& st, std::optional<Placement> pub)
{
    return
        [this, nNo, bNew = st.bNew, sHd = st.sNewHd, sBd = st.sNewBd, nRev = st.nRev, pub](const SiteWriter::Out& o) {
            if (!bNew && !(o.bOk && pub))
                return;
            m_kept.append(Kept{nNo, bNew, sHd, sBd, nRev, o.bOk ? pub : std::nullopt});
            // Inside a caller's transaction the run writes at once, as it commits them.
            if (!m_bBatch)
                Store(true);
        };
}

bool SiteBuild::Current(const QVariant& vUdt, const QVariant& vHtm, const QString& sHd, const QString& sBd,
                        bool bSinceRule, bool& bChanged) const
{
    // Dates are read only where they decide: most pages of a full build have no
    // conversion date at all.
    const auto date = [](const QVariant& v) { return v.isNull() ? QDateTime() : zSvr::vDate(v); };
    const QDateTime dyUdt = bSinceRule && iSiteMd == -2 ? date(vUdt) : QDateTime();
    bChanged = dyUdt.isValid() && dyUdt > dySince;
    if (bChanged || sHd.isEmpty() || sBd.isEmpty() || vHtm.isNull())
        return false;
    const QDateTime dyHtm = date(vHtm), dyPage = dyUdt.isValid() ? dyUdt : date(vUdt);
    return dyHtm.isValid() && dyPage.isValid() && dyHtm > dyPage;
}

bool SiteBuild::Write(const QString& sPath, const QString& sTx, SiteWriter::Out& o) const
{
    const QString sFile = QDir::cleanPath(sPath);
    if (!sFile.startsWith(m_sSite)) {
        o.aErr << sPath + " はサイトのフォルダの外にあるため書き込みませんでした";
        return false;
    }
    // Many pages share a folder: it is looked for once a run.
    const QString sDir = sFile.left(sFile.lastIndexOf('/'));
    if (!m_dirs.contains(sDir) && yHtm::FolderReady(sDir))
        m_dirs.insert(sDir);
    // The old page stays until the new one is whole in its place; a link in its
    // place is replaced, never followed out of the site folder. A page that comes
    // out as it stands keeps its file and only takes a new date.
    if (QFileInfo(sFile).isSymLink())
        QFile::remove(sFile);
    if (FailStep::failed(QStringLiteral("site-page")) || !Codec::writeFileIfChanged(sFile, Codec::toUtf8Bom(sTx))) {
        o.aErr << sFile + " に書き込めませんでした";
        return false;
    }
    o.aWritten << sFile;
    return true;
}

QString SiteBuild::SideScript(const QStringList& items)
{
    const QString NL = "\r\n";
    return "// A side menu of the site, shared by the pages that show it: fnLeft(at, root)" + NL
        + "// fills the list around the page's own entry at, marks it, and on a page at" + NL
        + "// the site's root leads the links into pub." + NL + "var mnLeft = " + MenuScript::array(items) + ";" + NL
        + "function fnLeft(at, root) {" + NL + "  var ul = document.getElementById('uLeft');" + NL + "  if (!ul) {" + NL
        + "    return;" + NL + "  }" + NL + "  var m = [];" + NL + "  for (var i = 0; i < mnLeft.length; ++i) {" + NL
        + "    var s = mnLeft[i];" + NL + "    if (root) {" + NL
        + "      s = s.replace(/href=\"([^\"]*)\"/, function (x, h) {" + NL
        + "        return 'href=\"' + (h.substring(0, 3) === '../' ? h.substring(3) : 'pub/' + h) + '\"';" + NL
        + "      });" + NL + "    }" + NL
        + "    m.push(i === at ? s.replace(/class=\"(lc|lp)\"/, 'class=\"$1_now\"') : s);" + NL + "  }" + NL
        + "  ul.innerHTML = m.join('\\r\\n');" + NL + "}" + NL;
}

void SiteBuild::SideMenu(const QVector<SiteNav::Item>& side, bool bRoot, QString& sLi, QString& sCall,
                         SiteWriter::Out& o)
{
    const QString sEnd(12, ' ');
    sCall.clear();
    int at = -1;
    for (int i = 0; i < side.size(); ++i)
        if (side[i].sKnd[1] == 'N')
            at = i;
    if (iSiteMd == -3 || side.size() < 2 || at < 0) {
        sLi.clear();
        for (const SiteNav::Item& i : side)
            sLi += SiteNav::MnItem(QString::fromLatin1(i.sKnd), nav.aNd[i.iNd]);
        sLi += sEnd;
        if (bRoot)
            RootHref(sLi);
        return;
    }
    sLi = SiteNav::MnItem(QString::fromLatin1(side[at].sKnd), nav.aNd[side[at].iNd]) + sEnd;
    if (bRoot)
        RootHref(sLi);
    // Pages whose menus differ only in the entry marked share one file.
    QByteArray key;
    key.reserve(side.size() * 5);
    for (const SiteNav::Item& i : side) {
        key.append(reinterpret_cast<const char*>(&i.iNd), sizeof i.iNd);
        key.append(i.sKnd[1] == 'X' ? 'X' : i.sKnd[0]);
    }
    // Pages are composed on several threads: the first to need a menu writes it.
    const std::lock_guard<std::mutex> lock(m_sideMx);
    QString sName = m_side.value(key);
    if (sName.isEmpty()) {
        QStringList items;
        for (int i = 0; i < side.size(); ++i) {
            const char* k = i == at ? (side[i].sKnd[0] == 'C' ? "C" : "P") : side[i].sKnd;
            items << SiteNav::MnItem(QString::fromLatin1(k), nav.aNd[side[i].iNd]).trimmed();
        }
        const QString sText = SideScript(items);
        sName = MenuScript::fileName(sText);
        const QString sPath = sPubPh + "menu/" + sName;
        // The name follows the text: a file of that name already holds this menu.
        if (!QFileInfo::exists(sPath)) {
            QDir().mkpath(sPubPh + "menu");
            if (!Codec::writeUtf8File(sPath, sText, false))
                o.aErr << sPath + " に書き込めませんでした";
            else
                o.aMenus << sPath;
        }
        m_side.insert(key, sName);
    }
    sCall = "<script type=\"text/javascript\" src=\"" + QString(bRoot ? "pub/" : "") + "menu/" + sName + "\"></script>"
        + CR + "<script type=\"text/javascript\">fnLeft(" + QString::number(at) + (bRoot ? ", 1" : ", 0")
        + ");</script>" + CR;
}

void SiteBuild::PutPage(int iLv, qint32 nNo, QString sOut, int iLnk, const QString& sTplPath, QString sCrumb,
                        const QVector<SiteNav::Item>& side, std::optional<Placement> pub)
{
    auto j = std::make_shared<PageJob>();
    j->nNo = nNo;
    j->iLv = iLv;
    j->side = side;
    j->iNd = nav.nNdPos - 1;
    if (iSiteMd != -3 && sOut.contains("pub/../")) {
        j->bRoot = true;
        sOut.replace("pub/../", "");
        RootHref(sCrumb);
    }
    j->sPath = iSiteMd == -3 ? sTplPath : sOut;
    if (m_host.SetCurNo)
        m_host.SetCurNo(nNo);
    if (!PageHtml(nNo, sOut, true, j->st) || !j->st.bRow)
        j->bSkip = true;
    else
        Gather(*j, iLnk, sTplPath, sCrumb);
    m_out->Add([this, j](SiteWriter::Out& o) { Place(*j, o); }, Keep(nNo, j->st, pub),
               [this, j](SiteWriter::Out& o) { Compose(*j, o); });
}

// What the page needs of the database and of this thread; the dated children and
// extra pages are written from here, as they take the template with this page's menus.
void SiteBuild::Gather(PageJob& j, int iLnk, const QString& sTplPath, const QString& sCrumb)
{
    Stored& st = j.st;
    if (st.bCod && !CodTable(j.nNo, st.sBd)) {
        j.sErr = page(j.nNo) + "本文に </body> がないため日付順の一覧を入れられません";
        return;
    }
    if (!m_tpl.contains(sTplPath))
        m_tpl.insert(sTplPath, readTpl(sTplPath));
    j.sTpl = m_tpl.value(sTplPath);
    if (j.sTpl.isEmpty()) {
        j.bSkip = true;
        return;
    }
    j.sTop = j.sTpl.contains("<!-- uTop DropDown -->", CI) ? sMnTopDD : sMnTop;
    if (j.bRoot) {
        RootHref(j.sTop);
        TplToRoot(j.sTpl);
        TplToRoot(st.sHd);
    }
    j.sCr = j.iLv == 0 ? QString() : sCrumb + "\r\n" + QString(8, ' ');
    if (iLnk != 0 || iSiteMd == -3)
        return;
    const bool bCod = sCodLst.contains("," + QString::number(j.nNo) + ",");
    const QString sSbP = m_sbp.value(j.nNo);
    if (!bCod && sSbP.isEmpty())
        return;
    // The side menus are made on this thread while no page is being written.
    m_out->Finish();
    SiteWriter::Out o;
    SideMenu(j.side, j.bRoot, j.sSide, j.sSideCall, o);
    m_out->Note(o);
    j.bSideMade = true;
    j.sErr = PutMenus(j);
    if (!j.sErr.isEmpty())
        return;
    j.bMenusPut = true;
    if (bCod) {
        QStringList l;
        for (const TreeRow& k : Kids(j.nNo))
            l << QString::number(k.nC);
        if (!l.isEmpty())
            PutCodPgs(j.sTpl, st.sHd, l.join(','), j.bRoot);
        if (m_host.SetCurNo)
            m_host.SetCurNo(j.nNo);
    }
    if (!sSbP.isEmpty())
        PutSubPath(j.sTpl, st.sHd, sSbP, j.bRoot);
}

// The menus and breadcrumb in the template's elements; the failure's message, or empty.
QString SiteBuild::PutMenus(PageJob& j) const
{
    const struct {
        const char* sId;
        const char* sEnd;
        const QString& sNew;
    } parts[] = {{"id='uTop'", "</ul>", j.sTop}, {"id='dPan'", "</div>", j.sCr}, {"id='uLeft'", "</ul>", j.sSide}};
    for (const auto& p : parts)
        if (!RepById(j.sTpl, p.sId, p.sEnd, p.sNew))
            return page(j.nNo) + "テンプレートの " + QString(p.sId).replace('\'', '"') + " の後に " + p.sEnd
                + " がありません";
    // The shared menu's scripts follow the list they fill.
    if (const int u = int(j.sTpl.indexOf("id=\"uLeft\"", 0, CI)); u >= 0 && !j.sSideCall.isEmpty()) {
        const int e = int(j.sTpl.indexOf("</ul>", u, CI));
        if (e >= 0)
            j.sTpl.insert(e + 5, CR + j.sSideCall);
    }
    return QString();
}

// The page's side menu and its merge into the template, which need no order.
void SiteBuild::Compose(PageJob& j, SiteWriter::Out& o)
{
    if (!j.bSideMade)
        SideMenu(j.side, j.bRoot, j.sSide, j.sSideCall, o);
    if (j.bSkip)
        return;
    if (j.sErr.isEmpty() && !j.bMenusPut)
        j.sErr = PutMenus(j);
    if (j.sErr.isEmpty() && !MrgTpl(j.sTpl, j.st.sHd, j.st.sBd))
        j.sErr = page(j.nNo) + "テンプレートまたはページに <body> がありません";
    if (!j.sErr.isEmpty())
        return;
    nav.SetPrvNxt(j.sTpl, j.bRoot ? "../" : "", j.iNd);
    // The block comes after the document type was set: its line break takes the
    // page's form.
    if (yHtm::inst().iDtd >= 2)
        j.sTpl.replace("<br>", "<br />");
}

// The page's place in the walk's order: its pictures moved into place (a page
// that is then not written keeps them, as its stored text does), then its file.
void SiteBuild::Place(PageJob& j, SiteWriter::Out& o)
{
    ApplyPics(j.st);
    if (j.bSkip)
        return;
    if (!j.sErr.isEmpty()) {
        o.aErr << j.sErr;
        return;
    }
    o.bOk = Write(j.sPath, j.sTpl, o);
}

bool SiteBuild::MrgTpl(QString& sTpl, QString& sHd, const QString& sBd) const
{
    // The page's own style block (when the body carries one) replaces the head's.
    if (sBd.contains("</style>", CI) && sBd.contains("<style type", CI)) {
        const int s = int(sBd.indexOf("<style", 0, CI));
        const int e = int(sBd.indexOf("</style>", s, CI));
        if (e > s) {
            const QString sBlk = sBd.mid(s, e - s);
            const int hs = int(sHd.indexOf("<style", 0, CI));
            const int he = hs < 0 ? -1 : int(sHd.indexOf("</style>", hs, CI));
            if (hs >= 0 && he < 0)
                return false;
            if (hs >= 0)
                sHd.replace(hs, he - hs, sBlk);
            else
                sHd += sBlk + "</style>";
        }
    }
    const int b = int(sBd.indexOf("<body", 0, CI));
    const int bg = b < 0 ? -1 : int(sBd.indexOf('>', b));
    const int tb = int(sTpl.indexOf("<body", 0, CI));
    if (bg < 0 || tb < 0)
        return false;
    const int be = int(sBd.indexOf("</body>", bg, CI));
    const QStringView sCt = QStringView(sBd).mid(bg + 1, be < 0 ? -1 : be - bg - 1);
    const int cut = qMax(0, tb - 1);
    const QStringView sFrm = QStringView(sTpl).mid(cut);

    // The template's style-sheet links go into the page head.
    const QString sLinks = linksOf(QStringView(sTpl).left(cut));
    int at = int(sHd.indexOf("<style", 0, CI));
    if (at < 0)
        at = int(sHd.indexOf("</head>", 0, CI)); // a head without a style block keeps its links inside
    if (at < 0)
        sHd += sLinks;
    else
        sHd.insert(at, sLinks);

    QString sPage;
    const int m = int(sFrm.indexOf(u"id=\"dMain\"", 0, CI));
    if (m < 0) {
        sPage = sTpl; // no place for the content: the template with its menus
    } else {
        const int c = qMin(int(sFrm.size()), m + 12);
        const int d = int(sFrm.indexOf(u"</div>", c, CI));
        if (d < 0)
            return false;
        sPage.reserve(sHd.size() + sFrm.size() + sCt.size() + 3);
        sPage.append(sHd).append(CR).append(sFrm.left(c)).append(CR).append(sCt).append(CR).append(sFrm.mid(d));
    }
    if (iSiteMd == -3) {
        // The template preview reads its style sheet and the page's pictures
        // from where the preview lies.
        static const QRegularExpression reNavi(R"(href="\.\./cmn/navi[^"]*?\.css")",
                                               QRegularExpression::CaseInsensitiveOption);
        sPage.replace(reNavi, "href=\"../cmn/navi_wrk.css\"");
        sPage.replace("img src=\"pic/", "img src=\"../pub/pic/");
        const QString sPic = yHtm::inst().sPfold;
        sPage.replace("img src=\"" + sPic + "/", "img src=\"../pub/" + sPic + "/");
    }
    yHtm::inst().SetDTD(sPage);
    oneCrLines(sPage);
    sTpl = sPage;
    return true;
}

void SiteBuild::PutCodPgs(const QString& sTpl, const QString& sHd, const QString& sLst, bool bRoot)
{
    yHtm& h = yHtm::inst();
    for (const QString& c : sLst.split(',', Qt::SkipEmptyParts)) {
        const qint32 n = qint32(c.toLongLong());
        const QString sPath = sPubPh + h.HsFName("", c, 0, false);
        // The child's own head data belongs to its stored head.
        if (m_host.SetCurNo)
            m_host.SetCurNo(n);
        auto st = std::make_shared<Stored>();
        if (!PageHtml(n, sPath, false, *st) || !st->bRow || st->sBd.isEmpty()) {
            m_out->Add([st](SiteWriter::Out&) { ApplyPics(*st); }, Keep(n, *st, {}));
            continue;
        }
        QString sBd = st->sBd, sPage = sTpl, sHead = sHd;
        dropPubUp(sBd);
        if (bRoot) {
            TplToPub(sPage);
            TplToPub(sHead);
            static const QRegularExpression reRootCall("fnLeft\\((\\d+), 1\\)");
            sPage.replace(reRootCall, "fnLeft(\\1, 0)");
        }
        m_out->Add(
            [this, st, n, sPath, sPage, sHead, sBd](SiteWriter::Out& o) mutable {
                ApplyPics(*st);
                if (!MrgTpl(sPage, sHead, sBd))
                    o.aErr << page(n) + "テンプレートまたはページに <body> がありません";
                else
                    Write(sPath, sPage, o);
            },
            Keep(n, *st, {}));
    }
}

void SiteBuild::PutSubPath(const QString& sTpl, const QString& sHd, const QString& sSbP, bool bRoot)
{
    for (const QString& raw : sSbP.split(',')) {
        const QString e = raw.trimmed();
        if (e.isEmpty())
            continue;
        if (!SafeSubPath(e)) {
            Fail("追加ページ " + e + " はサイトのフォルダの中を指していないため出力しませんでした");
            continue;
        }
        const QString sTx0 = readTpl(sTplPh + e);
        if (!QFileInfo(sTplPh + e).isFile())
            continue;
        if (sTx0.isEmpty())
            break;
        QString sTx = sTx0, sPage = sTpl, sHead = sHd;
        dropPubUp(sTx);
        if (bRoot) {
            TplToPub(sPage);
            TplToPub(sHead);
        }
        if (!MrgTpl(sPage, sHead, sTx)) {
            Fail("追加ページ " + e + ": テンプレートまたはページに <body> がありません");
            continue;
        }
        m_out->Add([this, sPath = sPubPh + e, sPage](SiteWriter::Out& o) { Write(sPath, sPage, o); });
    }
}
