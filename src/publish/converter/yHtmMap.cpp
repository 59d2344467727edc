// The site map: one page listing the visible placements of the tree, or of one
// subtree, as a table of links into the page folder.
#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

#include "core/HomeSettings.h"
#include "platform/base/Codec.h"
#include "core/zSvr.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {
// Rows written since the last group row, filled in when the group is complete.
const QString kCnt = QString(QChar(0xE000));

// The map's own markup: "@" two blanks, "'" a double quote, "~" a line break.
// Values never pass through this, so a caption keeps its apostrophe and "@".
QString mk(QString s)
{
    s.replace('@', "  ");
    s.replace('\'', '"');
    s.replace('~', "\r\n");
    return s;
}

QString link(const QString& sCls, const QString& sSpan, const QString& sHref, const QString& sCapHtm)
{
    // Only the fixed markup goes through mk: the address is encoded and escaped here, while
    // sCapHtm goes in as it is, so the caller must have escaped it. The last apostrophe inside mk
    // becomes the double quote that opens href, which is why the closing one is written as a real
    // quote.
    return mk("@@<td" + sSpan + " class='" + sCls + "'><a href='") + Esc::attr(Esc::urlPath(sHref)) + "\">" + sCapHtm
        + "</a></td>\r\n";
}
} // namespace

// One instance is handed down the whole recursion, so a row can tell what was written before it,
// whatever depth that came from.
struct yHtm::MapState {
    QString sKnd; // "", "Gp", "Nd" or "Lf": the kind of the last row written
    int nCnt = 0; // rows since the last group row
    QString sRows;
    int nLim = 0; // depth limit; 0 or less: none
    QSet<qint64> aPath; // pages on the way down: a link cycle ends here
};

// bOk stays false until the file is written. The type read from kaUsr is left in iDtd after the
// call and decides the file names HsFName gives to the links.
void yHtm::MakeMap(qint64 nRt, const QString& sFL, bool& bOk)
{
    bOk = false;
    MapState m;
    // Cells are addressed column first, then row: a(1, 0) is HiPopS of the first row.
    const zAry a = zSvr::inst().R_Ary("Select HiType, HiPopS  From kaUsr");
    if (a.count() > 0) {
        iDtd = a(0, 0).toInt();
        m.nLim = a(1, 0).toInt();
    }
    Frmt::GtHtmLst();

    QString s = mk("<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN' "
                   "'http://www.w3.org/TR/html4/loose.dtd'>~<html>~<head>~"
                   "<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>~<title>サイトマップ</title>~");
    s += mk("<style type='text/css'>~"
            "@table#tMap  {border: 1pt solid #AEAECA;border-collapse:collapse; width:800px;}~"
            "@table#tMap tr {height:13.5pt;}~"
            "@table#tMap td {font-size: 10.0pt;font-weight:normal;border:1pt solid #CACADB;text-align:left;"
            "vertical-align: middle;padding-left: 1px;padding-right: 1px;padding-top: 1px;"
            "white-space: nowrap; color: windowtext;}~"
            "@table#tMap td a{color:WindowText;text-decoration:none;}~"
            "@table#tMap td a:link {color:WindowText;text-decoration: none;}~"
            "@table#tMap td a:visited {color:WindowText;text-decoration: none;}~"
            "@table#tMap td a:hover {color: white;background-color: #666633;text-decoration: underline;}~"
            "@table#tMap td.tdGp {font-weight:bold;background: #EBEEEE;}~"
            "@table#tMap td.tdNd {background: #F9FAFA;}~"
            "@table#tMap td.tdLf {font-size:9.0pt;background:white;}~"
            "</style>~</head>~<body>~");
    s += mk("<table id='tMap'>~@<colgroup>~@@<col width='2%'>~@@<col width='2%'>~");
    // Two narrow columns and two times three wide ones make eight, the width that a group row's
    // colspan covers.
    for (int k = 0; k < 2; ++k)
        s += mk("@@<col width='16%'>~@@<col width='16%'>~@@<col width='16%'>~");
    s += mk("@</colgroup>~");
    MapRows(nRt, 0, QString(), m);
    // A group's count is filled in when the next group starts; the last group has no successor, so
    // it is filled in here.
    m.sRows.replace(kCnt, QString::number(m.nCnt));
    s += m.sRows + mk("</table>~</body>~</html>");
    SetDTD(s);
    if (!QDir().mkpath(QFileInfo(sFL).absolutePath()))
        return;
    bOk = Codec::writeUtf8File(sFL, s, true);
}

// A Null hidden mark counts as visible, as everywhere else in the tree.
void yHtm::MapRows(qint64 nNd, int iLv, const QString& sPrHtm, MapState& m)
{
    if (m.aPath.contains(nNd))
        return;
    // The page is taken out again at the end of this method, so a page placed in two branches is
    // listed in both and only a real cycle is cut.
    m.aPath.insert(nNd);
    zSvr& db = zSvr::inst();
    // Counts the visible children of visible children. With none, the children are packed six to a
    // row by MapLeaves; otherwise each child gets a row of its own.
    const int nGc = db.R_Ary("Select C.noLfC From tbTree P, tbTree C Where COALESCE(P.boHide, 0) = 0 And P.noLfP = ? "
                             "And COALESCE(C.boHide, 0) = 0 And P.noLfC = C.noLfP",
                             {nNd})
                        .count();
    const zAry c = db.R_Ary("Select noLfC, boLnk, szDoc From tbTree Where COALESCE(boHide, 0) = 0 And noLfP = ? "
                            "Order By inSrt",
                            {nNd});
    const QString sP = nNd == 0 ? QString() : QString::number(nNd);
    auto href = [&](int i) { return "../pub/" + HsFName(sP, c(0, i).toString(), c(1, i).toInt(), false); };
    // The placeholder character is taken out of captions, or the later replacement would put a row
    // count into the text.
    auto cap = [&](int i) { return Esc::text(QString(c(2, i).toString()).remove(kCnt)); };

    if (nGc == 0) {
        if (c.count() > 0)
            MapLeaves(c.count(), href, cap, m);
    } else {
        for (int i = 0; i < c.count(); ++i) {
            // At level 1 the group's caption goes in front, as in "Group > Page". sPrHtm is
            // already escaped and must not be escaped again.
            const QString sCap = iLv == 1 ? sPrHtm + "&nbsp;&gt;&nbsp;" + cap(i) : cap(i);
            if (iLv == 0) {
                m.sKnd = "Gp";
                if (m.nCnt > 0) {
                    // This must run before the new group's rows are added: the only placeholder in
                    // sRows then belongs to the group just finished.
                    m.sRows.replace(kCnt, QString::number(m.nCnt));
                    m.nCnt = 0;
                }
                m.sRows += mk("@<tr>~") + link("tdGp", " colspan='8'", href(i), sCap) + mk("@</tr>~");
            } else {
                QString r = mk("@<tr>~");
                // Only the first row after a group row opens the narrow left cell, which spans
                // down to the group's last row.
                if (m.sKnd == "Gp"_L1)
                    r += mk("@@<td rowspan='") + kCnt + mk("' class='tdGp'></td>~");
                m.sRows += r + link("tdNd", " colspan='7'", href(i), sCap) + mk("@</tr>~");
                m.sKnd = "Nd";
            }
            // The test is made before going down, so a limit of 1 still descends from level 1 and
            // shows level 2 as the deepest.
            if (iLv <= m.nLim || m.nLim <= 0)
                MapRows(c(0, i).toLongLong(), iLv + 1, sCap, m);
            // The group row lies above the spanning cell and is not counted.
            if (iLv > 0)
                ++m.nCnt;
        }
    }
    m.aPath.remove(nNd);
}

void yHtm::MapLeaves(int nCh, const std::function<QString(int)>& href, const std::function<QString(int)>& cap,
                     MapState& m)
{
    // Rounds up: 6 children give 11 / 6 = 1 row, 7 give 12 / 6 = 2.
    const int nRow = (nCh + 5) / 6;
    QString r = mk("@<tr>~");
    if (m.sKnd == "Gp"_L1)
        r += mk("@@<td rowspan='") + kCnt + mk("' class='tdGp'></td>~");
    m.sRows += r + mk("@@<td rowspan='" + QString::number(nRow) + "' class='tdNd'></td>~");
    m.sKnd = "Lf";
    int i = 0;
    for (int k = 1; k <= nRow; ++k) {
        // The first row was opened above together with its spanning cells.
        if (k > 1)
            m.sRows += mk("@<tr>~");
        // i runs on across the rows, and the last row is filled up with empty cells: 7 children
        // leave five.
        for (int j = 0; j < 6; ++j, ++i)
            m.sRows += i < nCh ? link("tdLf", "", href(i), cap(i)) : mk("@@<td class='tdLf'></td>~");
        m.sRows += mk("@</tr>~");
        ++m.nCnt;
    }
}
