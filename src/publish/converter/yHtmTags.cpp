// The export cut into head and body, the body cut into tag records, and the
// record search that every pass walks the records with.
#include "publish/converter/yHtm.h"

#include "core/zClt.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QChar CR('\r');
const QChar DQ('"');

// The element name of a tag line from position k: up to the first blank, with
// every ">" removed.
QString tagName(const QString& sLn, int k)
{
    const int b = int(sLn.indexOf(' ', k));
    QString n = b < 0 ? sLn.mid(k) : sLn.mid(k, b - k);
    return n.remove('>');
}
// The body with its line ends removed (CR LF and bare LF alike) and every tag on
// a line of its own: a CR before each "<" and after each ">".
QString tagLines(const QString& s)
{
    const qsizetype n = s.size();
    QString o(n + s.count('<') + s.count('>'), Qt::Uninitialized);
    const QChar* c = s.constData();
    QChar* w = o.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] == '\n' || (c[i] == CR && i + 1 < n && c[i + 1] == '\n'))
            continue;
        if (c[i] == '<')
            *w++ = CR;
        *w++ = c[i];
        if (c[i] == '>')
            *w++ = CR;
    }
    o.truncate(w - o.constData());
    return o;
}
// The next live record after nPos, in steps of iStp, named sNm (any when empty).
template<class Name> void findTag(const QVector<TagRec>& aTag, int nTag, int& nPos, const Name& sNm, int iStp)
{
    if (iStp == 0) {
        nPos = -1;
        return;
    }
    for (nPos += iStp; nPos >= 1 && nPos <= nTag; nPos += iStp) {
        const TagRec& r = aTag[nPos];
        if (r.iDel == 0 && (sNm.isEmpty() || r.sTag == sNm))
            return;
    }
    nPos = -1;
}
} // namespace

QString yHtm::TrimB(const QString& s)
{
    int a = 0, e = int(s.size());
    while (a < e && s[a] == ' ')
        ++a;
    while (e > a && s[e - 1] == ' ')
        --e;
    return s.mid(a, e - a);
}

QString yHtm::LTrimB(const QString& s)
{
    int a = 0;
    while (a < s.size() && s[a] == ' ')
        ++a;
    return s.mid(a);
}

bool yHtm::SpltExp(const QString& sExp, QString& sHdX, QString& sBdX, QString& sBase)
{
    if (sExp.isEmpty())
        return false;
    sBase = zClt::inst().TsBtwn(sExp, "base href=\"", "\"");
    const int h = int(sExp.indexOf("</head>", 0, CI));
    const int q = int(sExp.indexOf("<body", h >= 0 ? h + 6 : 5, CI));
    if (q < 0)
        return false;
    sHdX = sExp.left(q);
    sBdX = sExp.mid(q);
    return true;
}

void yHtm::SetTags(QString& s, const QString& sFL, const QString& sBase)
{
    // Every tag and every run of text between tags on a line of its own. An export
    // with bare LF line ends is read like one with CR LF.
    static const QString sBrX = QStringLiteral("<br />"), sBr = QStringLiteral("<br>"),
                         sArial = QStringLiteral("'Arial'"), sScript = QStringLiteral("[Script:"),
                         sIframe = QStringLiteral("[Iframe:");
    s.replace(sBrX, sBr);
    s = tagLines(s);
    if (s.contains(sArial))
        s.replace(sArial, "'" + UsFont(3) + "'");
    s.replace(QChar(0x3000), QChar(0x2177)); // restored when the head is made

    if (s.contains(u'[') && (s.contains(sScript) || s.contains(sIframe))) {
        if (iDtd == 4)
            CnvFrmX(s);
        else
            CnvFrm(s, sFL);
    }

    // Paragraphs with a background colour hand their colour and font to a span.
    int nPos = 0;
    for (;;) {
        const int b = int(s.indexOf("background-color", nPos, CI));
        if (b < 0)
            break;
        const int lt = int(s.lastIndexOf('<', b));
        const int e = lt >= 0 && s.mid(lt, 2) == "<p"_L1 ? int(s.indexOf("</p>", b, CI)) : -1;
        if (e < 0) {
            nPos = b + 16;
            continue;
        }
        QString sP = s.mid(lt, e + 4 - lt);
        SpltBkP(sP);
        s.replace(lt, e + 4 - lt, sP);
        nPos = lt + int(sP.size()) + 4;
    }

    aTag.clear();
    aTag.reserve(s.count(CR) + 2);
    aTag.append(TagRec()); // index 0 is not used
    const QChar* c = s.constData();
    for (qsizetype a = 0, n = s.size(); a < n;) {
        qsizetype e = s.indexOf(CR, a);
        if (e < 0)
            e = n;
        const qsizetype next = e + 1;
        while (a < e && c[a] == ' ')
            ++a;
        while (e > a && c[e - 1] == ' ')
            --e;
        if (e > a)
            aTag.emplace_back().sTxt = s.mid(a, e - a);
        a = next;
    }
    nTag = int(aTag.size()) - 1;

    int nDep = 0;
    QString sBdCss;
    // A tag line repeats (every run of one format writes the same one) and reads
    // the same each time at the same kind of depth: each is read once, until a body
    // tag changes the declarations that the top-level ones take.
    QHash<QString, int> aSeen[2]; // line -> the record that read it
    for (int i = 1; i <= nTag; ++i) {
        TagRec& r = aTag[i];
        if (!r.sTxt.startsWith(u'<')) {
            FillRec(r, nDep, sBdCss, sFL, sBase);
            continue;
        }
        QHash<QString, int>& seen = aSeen[nDep == 1 ? 1 : 0];
        const auto it = seen.constFind(r.sTxt);
        if (it != seen.cend()) {
            r = aTag[*it];
            nDep += r.iKnd;
            continue;
        }
        const QString sLn = r.sTxt;
        FillRec(r, nDep, sBdCss, sFL, sBase);
        if (r.sTag == "body"_L1) {
            aSeen[0].clear();
            aSeen[1].clear();
        } else {
            seen.insert(sLn, i);
        }
    }
}

void yHtm::FillRec(TagRec& r, int& nDep, QString& sBdCss, const QString& sFL, const QString& sBase)
{
    r.sAtr.clear();
    r.sCss.clear();
    r.iKnd = 0;
    const QString& ln = r.sTxt;
    QString nm;
    if (ln.startsWith("</")) {
        r.iKnd = -1;
        nm = tagName(ln, 2);
    } else if (ln.startsWith('<')) {
        nm = tagName(ln, 1);
        // An embed is written whole by the body writer and never closed, so it
        // must not deepen the nesting that decides which paragraphs are top-level.
        r.iKnd = (nm == "br"_L1 || nm == "img"_L1) ? 0 : nm == "###"_L1 ? 0 : 1;
        const int b = int(ln.indexOf(' '));
        if (b >= 0) {
            r.sAtr = ln.mid(b + 1);
            if (!r.sAtr.endsWith(DQ))
                r.sAtr.chop(1);
        }
        if (nm != "###"_L1 && r.sAtr.contains("style=", CI)) {
            r.sTag = nm;
            SplitStyle(r);
        }
    } else {
        static const QString sVal = QStringLiteral("val");
        nm = sVal;
    }
    r.sTag = r.iKnd == -1 ? "/" + nm : nm;
    CleanCss(r.sCss);

    nDep += r.iKnd;
    if (nDep == 2 && r.iKnd == 1)
        AddCss(r.sCss, sBdCss);

    if (r.sTag == "a"_L1) {
        DelAttr(r.sCss, "color");
        CnvHref(sFL, sBase, r.sAtr);
    } else if (r.sTag == "body"_L1) {
        sBdCss = r.sCss;
        DelAttr(sBdCss, "background-color");
        r.sCss.clear();
    } else if (r.sTag == "img"_L1) {
        DelAttr(r.sAtr, "title");
    } else if (r.sTag == "table"_L1) {
        QString a = r.sAtr;
        a.remove("cellspacing=\"0\"", Qt::CaseInsensitive);
        a.remove("cellpadding=\"0\"", Qt::CaseInsensitive);
        r.sAtr = TrimB(a);
        DelAttr(r.sAtr, "cols");
    } else if (r.sTag == "p"_L1) {
        r.sTag = "div";
    } else if (r.sTag == "/p"_L1) {
        r.sTag = "/div";
        r.sTxt = "</div>";
    } else if (r.sTag == "td"_L1) {
        for (const char* d : {"padding-right", "padding-Left", "padding-Top", "padding-bottom"})
            DelAttr(r.sCss, d);
    }
    r.iDel = 0;
}

// Moves the value of the style attribute into the record's style. A value without
// its closing quote runs to the end of the attributes instead of failing the page.
void yHtm::SplitStyle(TagRec& r)
{
    const QString a = r.sAtr;
    const int p = int(a.indexOf("style=", 0, CI));
    const int v = p + 7;
    const int c = int(a.indexOf(DQ, qMin(v, int(a.size()))));
    if (c < 0) {
        r.sCss = TrimB(a.mid(v));
        r.sAtr = TrimB(a.left(p));
    } else {
        r.sCss = TrimB(a.mid(v, c - v));
        r.sAtr = TrimB(a.left(p) + LTrimB(a.mid(c + 1)));
    }
    if (r.sTag == "img"_L1 && r.sAtr.endsWith('/'))
        r.sAtr.chop(1);
}

void yHtm::CleanCss(QString& sCss) const
{
    if (sCss.isEmpty())
        return;
    // Each default ends in "0pt;": a style without that has none of them.
    if (sCss.contains(QLatin1String("0pt;")))
        for (const QLatin1String d :
             {QLatin1String("text-indent:0pt;"), QLatin1String("margin-left:0pt;"), QLatin1String("margin-top:0pt;"),
              QLatin1String("margin-bottom:0pt;"), QLatin1String("margin-right:0pt;")})
            sCss.remove(d);
    // The user's line spacing is only worth spelling out for a style that names one.
    if (sCss.contains(QLatin1String("line-height:"))) {
        sCss.remove(QLatin1String("line-height:100%;"));
        sCss.remove("line-height:" + QString::number(int(UsLsp() * 100.0f)) + "%;");
    }
    if (sCss.contains(QLatin1String("  ")))
        sCss.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (sCss.startsWith(' ') || sCss.endsWith(' '))
        sCss = TrimB(sCss);
}

void yHtm::SpltBkP(QString& sP)
{
    const int q = int(sP.indexOf("\">"));
    const int e = int(sP.lastIndexOf("</p>", -1, CI));
    if (q < 0 || e < q + 2)
        return;
    QString sBody = sP.mid(q + 2, e - q - 2);
    sBody.remove(CR);
    const QString sStyle = zClt::inst().TsBtwn(sP, "style=\"", "\"");

    QString sPCss, sSpCss;
    for (const QString& d0 : sStyle.split(';')) {
        const QString d = TrimB(d0).toLower();
        if (d.isEmpty())
            continue;
        if (d.contains("text-align") || d.contains("margin-") || d.contains("line-height"))
            sPCss += d + ";";
        else
            sSpCss += d + ";";
    }
    // Built directly (not from a marker template), so a "|" or "^" that the user
    // typed in the paragraph stays as it is.
    sP = "<p style=\"" + sPCss + "\">\r<span style=\"" + sSpCss + "\">\r" + sBody + "\r</span>\r</p>";
}

void yHtm::FndTag(int& nPos, const QString& sNm, int iStp) const { findTag(aTag, nTag, nPos, sNm, iStp); }

void yHtm::FndTag(int& nPos, QLatin1String sNm, int iStp) const { findTag(aTag, nTag, nPos, sNm, iStp); }
