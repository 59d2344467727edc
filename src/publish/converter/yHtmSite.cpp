// Site settings of the open database, the site's folders, the document type
// declaration and empty-element forms of a finished page.
#include "publish/converter/yHtm.h"
#include "core/shared/SiteFd.h"

#include "core/HomeSettings.h"
#include "core/shared/Globals.h"
#include "core/zSvr.h"

#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {
const Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString CRLF = "\r\n";

QString decl(const char* sPub, const char* sSys) { return QString("<!DOCTYPE html PUBLIC '%1' '%2'>").arg(sPub, sSys); }

// The shared picture folder is one folder beside the pages: a stored name that
// climbs out or names a path falls back to the default.
QString safeFolderName(const QString& s)
{
    if (s.contains('/') || s.contains('\\') || s == "."_L1 || s == ".."_L1)
        return "Images";
    return s;
}
} // namespace

void yHtm::SetKaHtm(bool bSite)
{
    if (bSite) {
        const QString sSt = SiteFd();
        bIcon = QFileInfo(sSt + "/cmn/favicon.ico").isFile();
        sPgFd = sSt + "/pub/";
        sLnFd = sSt + "/lnk/";
        if (!QFileInfo(sLnFd).isDir())
            QDir(sSt).mkdir("lnk");
    }
    const zAry a = zSvr::inst().R_Ary("Select HiType, HiPfold, HsPfold  From kaUsr");
    if (a.count() > 0) {
        iDtd = a(0, 0).toInt();
        iPfold = a(1, 0).toInt();
        sPfold = safeFolderName(a(2, 0).toString());
    } else {
        iDtd = 0;
        iPfold = 1;
        sPfold = "Images";
    }
    if (bSite)
        Frmt::GtHtmLst();
}

void yHtm::SetDTD(QString& sHtm) const
{
    if (iDtd == 4) {
        const QString sPre = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + CRLF
            + "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
              "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"
            + CRLF + "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\">" + CRLF;
        const int h = int(sHtm.indexOf("<head", 0, CI));
        if (h >= 0)
            sHtm = sPre + sHtm.mid(h);
    } else if (iDtd >= 1 && iDtd <= 3) {
        QString sD;
        if (iDtd == 1)
            sD = decl("-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd");
        else if (iDtd == 2)
            sD = decl("-//W3C//DTD XHTML 1.0 Transitional//EN",
                      "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd");
        else if (iDtd == 3)
            sD = decl("-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
        const int p = int(sHtm.indexOf("<!DOCTYPE html PUBLIC", 0, CI));
        const int e = p < 0 ? -1 : int(sHtm.indexOf('>', p));
        if (e >= 0)
            sHtm.replace(p, e - p + 1, sD);
        else
            sHtm.prepend(sD + CRLF);
    }
    // A page of the frame set (type 5) keeps the HTML 4.01 Transitional
    // declaration its head carries, with the HTML forms.
    const bool bX = iDtd >= 2 && iDtd <= 4;
    T_EmpTag(sHtm, bX, {"meta", "link", "img", "col ", "area"});
    // Any spelling of the break element ("<BR>", "<br/>") takes the form of the type.
    static const QRegularExpression br("<br\\s*/?>", QRegularExpression::CaseInsensitiveOption);
    sHtm.replace(br, bX ? "<br />" : "<br>");
    if (iDtd == 1 || iDtd == 3)
        ToStrict(sHtm);
}

// The Strict types have no img border and no iframe: the style sheet's img rule
// keeps pictures borderless, and an embedded page becomes an object element.
void yHtm::ToStrict(QString& sHtm)
{
    static const QRegularExpression border("(<img\\b[^>]*?)\\s+border\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|[^\\s>/]+)",
                                           QRegularExpression::CaseInsensitiveOption);
    sHtm.replace(border, "\\1");
    static const QRegularExpression frame("<iframe\\b([^>]*?)\\ssrc=(\"[^\"]*\"|'[^']*')([^>]*)>(.*?)</iframe>",
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    sHtm.replace(frame, "<object data=\\2 type=\"text/html\"\\1\\3>\\4</object>");
}

namespace {
// The next "<" followed by sNm (case-folded) from p on, letters compared as a
// case-blind search compares them; -1 when there is none. Looking for "<" alone
// and comparing the name only there is far quicker than a case-blind search.
int tagAt(const QString& s, const QString& sNm, int p)
{
    const qsizetype n = sNm.size(), end = s.size() - n;
    for (qsizetype lt = s.indexOf(u'<', p); lt >= 0 && lt < end; lt = s.indexOf(u'<', lt + 1)) {
        qsizetype i = 0;
        while (i < n && s[lt + 1 + i].toCaseFolded() == sNm[i])
            ++i;
        if (i == n)
            return int(lt);
    }
    return -1;
}
} // namespace

void yHtm::T_EmpTag(QString& sHtm, bool bX, const QStringList& aNm)
{
    for (const QString& sNm : aNm) {
        const QString n = sNm.toCaseFolded();
        for (int p = 0;;) {
            const int lt = tagAt(sHtm, n, p);
            if (lt < 0)
                break;
            int gt = int(sHtm.indexOf('>', lt + int(n.size()) + 1));
            if (gt < 0)
                break;
            if (bX && sHtm[gt - 1] != '/') {
                sHtm.insert(gt, '/');
                ++gt;
            } else if (!bX && sHtm[gt - 1] == '/') {
                sHtm.remove(gt - 1, 1);
                --gt;
            }
            p = gt + 1;
        }
    }
}
