// Classes for every styled element, the page's style block and the page head.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// The head templates write a double quote as ' and a line break as ~.
QString tpl(QString s)
{
    s.replace('\'', '"');
    s.replace("~", "\r\n");
    return s;
}
} // namespace

void yHtm::ClassesOf(QString& sCls, bool bHeadings, bool bItalics)
{
    sCls.clear();
    ClsMemo memo;
    for (int i = 1; i <= nTag; ++i) {
        TagRec& r = aTag[i];
        if (r.iDel != 0 || (r.sTag != "img"_L1 && r.iKnd != 1))
            continue;
        QString sCss = TrimB(r.sCss);
        if (sCss.isEmpty() || (!bHeadings && r.sTag.startsWith('h')))
            continue;
        if (!bItalics)
            sCss.remove("font-style:italic;");
        GtClass(r.sTag, sCss, sCls, r.sCls, memo);
    }
}

// Headings are styled by the style sheet of the site, not by a class.
void yHtm::SiteCls(QString& sCls) { ClassesOf(sCls, false, true); }

void yHtm::SiteStyle(QString& sCls) { ClsCss("<style type=\"text/css\">\r\n", sCls); }

void yHtm::SiteHead(QString& sBdX, QString& sHd, const QString& sStyle)
{
    const QChar cPh(0x2177), cIdSp(0x3000);
    sBdX.replace(cPh, cIdSp);
    const QString sTitle = Esc::text(QString(sTT).replace(cPh, cIdSp));

    // The page's own values go in escaped after the template's quotes and line
    // breaks are made, so an apostrophe, "~", "<" or "&" stays what the user typed.
    sHd = tpl("<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN' "
              "'http://www.w3.org/TR/html4/loose.dtd'>~");
    sHd += tpl("<html>~<head>~<meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>~");
    auto meta = [&sHd](const char* sNm, const QString& sVal) {
        if (!sVal.isEmpty())
            sHd += tpl(QString("<meta name='%1' content='").arg(sNm)) + Esc::text(sVal) + tpl("'>~");
    };
    meta("description", sDs);
    meta("Keywords", sKw);
    meta("copyright", sCp);
    sHd += tpl(yNn != 0 ? "<meta name='robots' content='noindex,nofollow'>~"
                        : "<meta name='robots' content='index,follow'>~");
    if (bIcon)
        sHd += tpl("<link rel='shortcut icon' href='../cmn/favicon.ico'>~");
    sHd += tpl(sStyle);
    sHd += tpl("<title>") + sTitle + tpl("</title>~</head>");
}
