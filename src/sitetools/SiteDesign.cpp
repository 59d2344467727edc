/*
 * Turns a site design (colours, widths, menu and image choices) into a page template, its style
 * sheet and a striped background GIF, and reads such a pair back into a design. Writing goes
 * through one path for both real files and "_wrk" previews: it checks the widths, plans where the
 * images go, builds the contents in memory and then commits them as one set. Reading searches the
 * style sheet first and the template second, through a small text reader that remembers the last
 * rule it found. The texts the writer emits and the lookups of the reader depend on each other, so
 * selectors, marker comments and their order must change on both sides together. A separate search
 * climbs the page tree to find which template, and so which id and layout, a page uses.
 */
#include "sitetools/SiteDesign.h"

#include "core/zSvr.h"
#include "platform/base/Codec.h"
#include "platform/base/Esc.h"
#include "platform/base/RegularFile.h"
#include "sitetools/SiteGif.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Start mark of the part of a style sheet that is carried over when the sheet is written again.
// Changing this text would drop that part from sheets already on disk.
const QString kTail = QStringLiteral("/* 追加指定 */");
const QString kFail = QStringLiteral("ﾃﾝﾌﾟﾚｰﾄﾞﾌｧｲﾙは作成されませんでした");
// A logo or title picture is small; the bound only keeps a wrong file from being read whole.
constexpr qint64 kMaxPicture = 64ll << 20;

// "@" four blanks, "~" a double quote, "|" a line end.
QString expand(QString s)
{
    // None of the three replacements produces another marker, so their order does not matter.
    s.replace('@', QStringLiteral("    "));
    s.replace('~', '"');
    s.replace('|', QStringLiteral("\r\n"));
    return s;
}

// Fills the "?" marks of a group of pieces in order, then expands the markers.
QString fill(const QString& pieces, const QStringList& values)
{
    // A "?" inside a value is not filled again, because only the pieces are scanned. With too few
    // values the remaining "?" marks stay in the text, and surplus values are ignored. The markers
    // are expanded after filling, so a value holding "@", "~" or "|" would be changed too; the
    // colours, numbers, weights and ids passed here have none.
    QString out;
    qsizetype i = 0;
    for (const QChar ch : pieces) {
        if (ch == '?' && i < values.size())
            out += values[i++];
        else
            out += ch;
    }
    return expand(out);
}

// The numeric value at the start of a box text ("800px" gives 800); 0 when none.
double boxValue(QString s)
{
    // Fractions and signs are accepted: "12.5px" gives 12.5 and "-3" gives -3, so a negative entry
    // reaches the range check instead of turning into 0.
    s.remove(QStringLiteral("px"), Qt::CaseInsensitive);
    static const QRegularExpression num(QStringLiteral("^\\s*[-+]?\\d*\\.?\\d+"));
    const auto m = num.match(s);
    return m.hasMatch() ? m.captured(0).toDouble() : 0;
}

// The same rounded; callers check the ranges first (bChkWidth), so it fits.
int boxNum(const QString& s) { return int(qBound(-1.0e9, std::round(boxValue(s)), 1.0e9)); }

QString n(int v) { return QString::number(v); }

// A file name as one URL path segment: '"', "&", "#", "%" and the like stay
// part of the name (the reader decodes it again).
QString urlName(const QString& name) { return Esc::urlSegment(name); }

} // namespace

namespace SiteDesignFiles {

// An empty id is valid and gives an empty suffix; " Blue " gives "_blue". The pattern admits no
// dot, slash or blank, so the id stays part of one file name in the paths built from it. On
// failure sTpId keeps its former value.
bool bTpId(const QString& txID, QString& sTpId)
{
    const QString id = txID.trimmed().toLower();
    static const QRegularExpression ok(QStringLiteral("^[a-z0-9_-]*$"));
    if (!ok.match(id).hasMatch())
        return false;
    sTpId = id.isEmpty() ? QString() : "_" + id;
    return true;
}

// Layout "-fx" with id "_blue" gives "Template/tpl-fx_blue.htm". FindTpl takes the same name apart
// again, so both must follow one pattern.
QString sTplPath(const QString& sSiteFd, const SiteDesign& d)
{
    return QDir(sSiteFd).filePath("Template/tpl" + d.sLout + d.sTpId + ".htm");
}

// The same layout and id give "cmn/navi-fx_blue.css", which is also the name sTplText links to.
QString sCssPath(const QString& sSiteFd, const SiteDesign& d)
{
    return QDir(sSiteFd).filePath("cmn/navi" + d.sLout + d.sTpId + ".css");
}

// Each part is padded to two digits, so a red of 10 becomes "0A" and the result has six
// characters. The "#" is left out because the style sheet texts already hold it.
QString sHexClr(const QColor& c)
{
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QChar('0'))
        .arg(c.green(), 2, 16, QChar('0'))
        .arg(c.blue(), 2, 16, QChar('0'))
        .toUpper();
}

QString sBold(bool b) { return b ? QStringLiteral("bold") : QStringLiteral("normal"); }

// The site's files are read only when they are regular files within a bound:
// a FIFO or a device left under a file's name would hold the window for ever.
QString sReadUtf(const QString& path)
{
    // The bound is 16 MiB. The read result is not passed on; bReadPair treats an empty text as a
    // file with nothing to read.
    constexpr qint64 kMaxText = 16ll << 20;
    QByteArray b;
    RegularFile::read(path, b, kMaxText);
    return Codec::fromUtf8(b);
}

// A null image stands for an empty path, a failed read and undecodable data alike, so callers test
// isNull() before using the size.
QImage imgRead(const QString& path)
{
    QByteArray b;
    if (path.isEmpty() || RegularFile::read(path, b, kMaxPicture) != RegularFile::Result::Read)
        return {};
    return QImage::fromData(b);
}

// Puts the UTF-8 byte order mark in front, which tells a reader the encoding of the Japanese
// comments and font names.
QByteArray utfBytes(const QString& text) { return "\xEF\xBB\xBF" + text.toUtf8(); }

// The mark itself is part of the result, so that it is found again at the next writing. A sheet
// without the mark has no tail.
QString sCssTail(const QString& css)
{
    const qsizetype at = css.indexOf(kTail);
    return at < 0 ? QString() : css.mid(at);
}

// Writes the two-column frame. The colours of both columns are not set as rules here: they stand
// in the "vLeft" and "vRight" CSS comments, where bReadPair picks them up, while the visible
// colour comes from the background stripe. Those comments must keep their exact form.
static QString cssFrame(const SiteDesign& d, int total, int left, const QString& backId)
{
    const int main = total - left;
    const QString logo = sHexClr(d.frLogo), mainC = sHexClr(d.frMain);
    // Fixed layout: the two floats add up exactly to the base width, for example 150 + 750 = 900.
    // The "* html" rule, matched only by old browsers, makes the right column 20 pixels narrower,
    // here 730.
    if (d.sLout == "-fx")
        return fill("div#vBase {|@width: ?px;|@margin: 10px auto 0;|}|", {n(total)})
            + fill("div#vBack {|@float:left;|@width: 100%;|@background-image: url('back?.gif');|@background-repeat: "
                   "repeat-y;|}|",
                   {backId})
            + fill("/* vLeft background-color:#? */|div#vLeft {|@float:left;|@width: ?px;|}|", {logo, n(left)})
            + fill("/* vRight background-color:#? */|div#vRight {|@float:right;|@width: ?px;|}|", {mainC, n(main)})
            + fill("* html div#vRight {|@width: ?px;|}|", {n(main - 20)});
    // Elastic layout: the right column keeps a left margin as wide as the left column, and the
    // left column is pulled back over it by margin-left -100%. No total width is written, which is
    // why bReadPair takes it from the stripe image.
    return fill("html {|@overflow:    Scroll|}|", {})
        + fill("div#vBase {|@float:left;|@width: 100%;|@background-image: url('back?.gif');|@background-repeat: "
               "repeat-y;|}|",
               {backId})
        + fill("div#vBack {|@float:left;|@width: 100%;|}|", {})
        + fill("/* vLeft background-color:#? */|div#vLeft {|@float:left;|@width: ?px;|@margin-left:-100%;|}|",
               {logo, n(left)})
        + fill("/* vRight background-color:#? */|div#vRight {|@margin-left: ?px;|}|", {mainC, n(left)});
}

// Writes the top menu either as a row of fixed-width items with submenus or as a plain inline
// list. The design is not const because a drop-down width below 100 is corrected in it as well, so
// the design agrees with the written sheet.
static QString cssTopMenu(SiteDesign& d)
{
    const auto c = [](const QColor& x) { return sHexClr(x); };
    if (d.bDrop) {
        if (boxNum(d.txTpW) < 100)
            d.txTpW = QStringLiteral("100");
        const int item = std::max(100, boxNum(d.txTpW));
        // The values fill the "?" marks strictly in order, so a property added or moved in the
        // text needs the same change in the list. Submenus are parked at left -9999px and come
        // into view when the mouse is over their item. "ul.sub" is also the text bReadPair looks
        // for to recognise a drop-down design.
        return fill("/* Top 上のﾒﾆｭｰ */|ul#uTop {|@float:left;|@width:100%;|@padding:0 0 0 16px;|@list-style:none;|}|"
                    "ul#uTop li {|@float:left;|@width:?px;|@text-align: center;|@ position:relative;|}|"
                    "ul#uTop li a {|@font-family: ~ＭＳ Ｐゴシック~, Arial, sans-serif;|@font-size: small;|@color: "
                    "#?;|@display: block;|}|"
                    "ul#uTop li a:hover {|@color:#?;|@background-color: #?;|@font-weight: ?;|}|"
                    "ul#uTop li.now a {|@color: #?;|@font-weight: ?;|}|",
                    {n(item), c(d.lbTop.fg), c(d.lbTop_h.fg), c(d.lbTop_h.bg), sBold(d.lbTop_h.bold), c(d.lbTop_n.fg),
                     sBold(d.lbTop_n.bold)})
            + fill("/* Top 上のｻﾌﾞﾒﾆｭｰ */|ul#uTop li ul.sub {|@list-style:none;|@border-left:1px solid "
                   "#DCCBC0;|@border-right:1px solid #DCCBC0;|@"
                   "position:absolute;|@left:-9999px;|}|"
                   "ul#uTop li:hover ul.sub {|@/width:?px;|@left:auto;|@z-index:10;|}|"
                   "ul#uTop ul.sub li {|@width:100%;|@height:100%;|@text-align:left;|}|"
                   "ul#uTop ul.sub li a {|@display:block;|@padding:5px 10px;|@text-decoration:none;|@"
                   "color: #?;|@background-color: #?;|@white-space:nowrap;|@border-bottom:1px solid #DCDCDC;|}|"
                   "ul#uTop ul.sub li a:hover {|@color:#?;|@background-color: #?;|@font-weight: ?;|}|",
                   {n(item + 40), c(d.lbDrop.fg), c(d.lbDrop.bg), c(d.lbDrop_h.fg), c(d.lbDrop_h.bg),
                    sBold(d.lbDrop_h.bold)});
    }
    // Here the hover weight comes before the hover background, unlike in the drop-down text, and
    // the value list follows that. The last rule repeats the hover colour because "li.now a" has
    // the same weight in CSS as "li a:hover" and, coming later, would otherwise win on the current
    // item.
    return fill("/* Top 上のﾒﾆｭｰ */|ul#uTop {|@list-style: none;|@margin: 0 0 0 10px;|}|"
                "ul#uTop li{|@display: inline;|@padding: 10px;|}|"
                "ul#uTop li a {|@color: #? ;|}|"
                "ul#uTop li a:hover {|@color:#?;|@font-weight: ?;|@background-color: #?;|}|"
                "ul#uTop li.now a {|@color: #?;|@font-weight: ?;|}|"
                "ul#uTop li.now a:hover {|@color: #?;|}|",
                {c(d.lbTop.fg), c(d.lbTop_h.fg), sBold(d.lbTop_h.bold), c(d.lbTop_h.bg), c(d.lbTop_n.fg),
                 sBold(d.lbTop_n.bold), c(d.lbTop_h.fg)});
}

// Writes the left menu, the main text and the breadcrumb rules. For each selector bReadPair looks
// up, the first place it occurs in the sheet must be the rule that is meant, so plain links stand
// before their hover rules.
static QString cssMenus(const SiteDesign& d)
{
    const auto c = [](const QColor& x) { return sHexClr(x); };
    return fill("/* Left 左のﾒﾆｭｰ */|ul#uLeft {|@margin: 3px 3px 20px 10px;|@padding: 0;|}|"
                "ul#uLeft li {|@font-family: ~ＭＳ Ｐゴシック~, Arial, sans-serif;|@font-size: 85%;|@list-style: "
                "none;|@margin: 0;|@padding: 0;|}|"
                "ul#uLeft li a {|@color: #?;|@padding: 0 0 0 2px;|}|"
                "ul#uLeft li a:hover,ul#uLeft li.lp_now a:hover {|@color:#?;|@background-color: #?;|@font-weight: ?;|}|"
                "ul#uLeft li.lc a:hover,ul#uLeft li.lc_now a:hover {|@color: #?;|@background-position: left;|@padding: "
                "0 0 0 10px;|@"
                "background-image: url('arrows_hv.gif');|@background-repeat: no-repeat;|@margin-left: 10px;|}|",
                {c(d.lbLeft.fg), c(d.lbLeft_h.fg), c(d.lbLeft_h.bg), sBold(d.lbLeft_h.bold), c(d.lbLeft_h.fg)})
        + fill("ul#uLeft li.lp_now a {|@color: #?;|@font-weight: ?;|}|"
               "ul#uLeft li.lp_nxt a {|@background-position: left;|@padding: 0 0 0 20px;|@background-image: "
               "url('arrows_rv.gif');|@background-repeat: no-repeat;|@"
               "margin-left: -10px;|}|"
               "ul#uLeft li.lc a ,ul#uLeft li.lc_now a {|@background-position: left;|@padding: 0 0 0 "
               "10px;|@background-image: url('arrows.gif');|@"
               "background-repeat: no-repeat;|@margin-left: 10px;|}|"
               "ul#uLeft li.lc_now a {|@color: #?;|@font-weight: ?;|}|",
               {c(d.lbLeft_n.fg), sBold(d.lbLeft_n.bold), c(d.lbLeft_n.fg), sBold(d.lbLeft_n.bold)})
        + fill("/* 本文 */|div#dMain {|@padding-left: 10px;|}|", {})
        + fill("/* ﾊﾟﾝ屑ﾘｽﾄ */|div#dPan {|@padding-left: 30px;|@margin-bottom: 10px;|}|"
               "div#dPan a {|@color:#?;|}|"
               "div#dPan a:hover {|@color:#?;|@font-weight: ?;|@background-color: #?;|}|",
               {c(d.lbPan.fg), c(d.lbPan_h.fg), sBold(d.lbPan_h.bold), c(d.lbPan_h.bg)});
}

// Gives the widths really used: an empty or zero total becomes 900, and the left column is at
// least 150. With "" and "120" the result is 900 and 150.
void Widths(const SiteDesign& d, int& total, int& left)
{
    total = boxNum(d.txWide);
    if (total == 0)
        total = 900;
    left = std::max(150, boxNum(d.txLogo));
}

// Must pass before the stripe is drawn or the sheet is written, since both rely on these ranges.
// sErr is set only on failure, and the first box out of range ends the check.
bool bChkWidth(const SiteDesign& d, QString& sErr)
{
    // Each box within a range a page can use, told at once with its value.
    struct Box {
        // Only a reference to the design's text, so the table must not outlive the design.
        const QString& text;
        const char* name;
        int max;
        // The drop-down width is skipped while the design has no drop-down menu, so a stale value
        // in an unused box does not block the writing.
        bool used;
    };
    const Box boxes[] = {{d.txWide, "全体巾", 4000, true},
                         {d.txLogo, "左の列の巾", 2000, true},
                         {d.txTitle, "ﾀｲﾄﾙの高さ", 1000, true},
                         {d.txTpW, "ﾄﾞﾛｯﾌﾟﾀﾞｳﾝﾒﾆｭｰの巾", 1000, d.bDrop}};
    for (const Box& b : boxes) {
        const double v = boxValue(b.text);
        if (b.used && (v < 0 || v > b.max)) {
            sErr = QString::fromUtf8(b.name) + "(" + b.text.trimmed()
                + QStringLiteral(")は 0 から %1 までの数で指定して下さい").arg(b.max);
            return false;
        }
    }
    // Compares the widths after their defaults and minimum are applied, and the message names
    // those. A total of 140 with a left column of 100 is refused as 140 against 150, although each
    // entry alone is within its range.
    int total = 0, left = 0;
    Widths(d, total, left);
    if (total > left && left > 0)
        return true;
    sErr = QStringLiteral("全体巾(%1px)は左の列の巾(%2px)より大きくして下さい").arg(total).arg(left);
    return false;
}

// Draws one strip that the sheet repeats downwards, giving both columns their colour over the full
// height. With 150 and 750 the pixels 0 to 149 of each row get the left colour and 150 to 899 the
// main colour.
QImage MakeBack(int left, int main, const QColor& leftC, const QColor& mainC)
{
    QImage img(left + main, 5, QImage::Format_Indexed8);
    // Index 0 is the main colour and index 1 the left one; the fill and the memset below rely on
    // this order.
    img.setColorTable({mainC.rgb(), leftC.rgb()});
    img.fill(0);
    // An Indexed8 pixel is one byte, so setting "left" bytes colours just as many pixels. main
    // must not be negative, or the memset would run past the row; bChkWidth sees to that before
    // writeSet calls this.
    for (int y = 0; y < img.height(); ++y)
        memset(img.scanLine(y), 1, size_t(left));
    return img;
}

// The layout is not part of this name, so a "-fx" and an "-el" design with the same id use the
// same stripe file.
QString sBackPath(const QString& sSiteFd, const SiteDesign& d)
{
    return QDir(sSiteFd).filePath("cmn/back" + d.sTpId + ".gif");
}

// Assembles the whole sheet. The preview differs only in the stripe it refers to, "back_wrk.gif",
// which must match the name writeSet gives it. The tail comes last, so its rules win over
// generated ones of equal weight. May raise d.txTpW through cssTopMenu.
QString sCssText(SiteDesign& d, const QString& tail, bool preview)
{
    int total = 0, left = 0;
    Widths(d, total, left);
    // The title bar is as high as the largest of 30, the entry and the picture, so the picture is
    // not cut off: an entry of 50 with a picture of 80 gives 80.
    const int title = std::max({30, boxNum(d.txTitle), d.nTitleHi});
    // Leaves 20 pixels beyond the logo but at least 100 in all: a logo of 60 gives 100, one of 120
    // gives 140.
    const int logoArea = std::max(100, d.nLogoHi + 20);
    return cssFrame(d, total, left, preview ? QStringLiteral("_wrk") : d.sTpId)
        + fill("div#dLogo {|@height: ?px;|@text-align: center;|}|", {n(logoArea)})
        + fill("div#dTitle {|@height: ?px;|@background-color:#?;|@background-position: center;|}|",
               {n(title), sHexClr(d.frTitle)})
        + fill("div#dTop {|@height: 20px;|@background-color: #?;|@margin: 0;|}|", {sHexClr(d.frTop)})
        + fill("div#dLeft {|@float: left;|}|img#iTitle {|@margin-left:10px;|}|", {}) + cssTopMenu(d) + cssMenus(d)
        + tail;
}

// Builds the sample page in the column order its layout needs. bReadPair later reads this text, so
// the image ids, with "src" after them, the "uTop" id and the breadcrumb's "</a> &gt;" must be
// kept.
QString sTplText(const SiteDesign& d, const QString& logoName, const QString& titleName)
{
    // Without a known size the attributes are left out and the browser uses the picture's own
    // size. A logo of 120 by 60 gives width="120px" height="60px"; the title gets its height
    // without the unit.
    const auto wh = [](int w, int h, bool unitOnHeight) {
        return w >= 1 && h >= 1
            ? QStringLiteral("width=\"%1px\" height=\"%2%3\"").arg(w).arg(h).arg(unitOnHeight ? "px" : "")
            : QString();
    };
    const QString head =
        expand("<!DOCTYPE HTML PUBLIC ~-//W3C//DTD HTML 4.01 Transitional//EN~ ~http://www.w3.org/TR/html4/loose.dtd~>|"
               "<html>|<head>|<meta http-equiv=~Content-Language~ content=~ja~>|"
               "<meta http-equiv=~Content-Type~ content=~text/html; charset=utf-8~>|"
               "<link rel=~stylesheet~ type=~text/css~ href=~../cmn/page.css~ media=~all~>|"
               "<link rel=~stylesheet~ type=~text/css~ href=~../cmn/navi"
               + d.sLout + d.sTpId
               + ".css~ media=~all~>|"
                 "<link rel=~stylesheet~ type=~text/css~ href=~../cmn/print.css~ media=~print~>|"
                 "<title>タイトル</title>|</head>|<body>|");
    // The image names are put in after the markers are expanded, so a name may
    // hold "@", "~" or "|" unchanged.
    const QString left =
        expand("@<div id=~vLeft~>|@@<div id=~dLogo~>|@@@<img id=~iLogo~ alt=~TopPage~ src=~../cmn/[PC_L]~ [PC_WH] "
               ">|@@</div>|"
               "@@<div id=~dLeft~>|@@@<ul id=~uLeft~>|@@@@<li><a href=~1001.htm~>Link1001</a></li>|@@@</ul>|@@</div>|"
               "@@<div id=~dOpt~>|@@<!-- / dOpt --></div>|@<!-- / vLeft --></div>|")
            .replace("[PC_WH]", wh(d.nLogoWd, d.nLogoHi, true))
            .replace("[PC_L]", urlName(logoName));
    QString right = "@<div id=~vRight~ >|@@<div id=~dTitle~>|@@@<img id=~iTitle~ alt=~title~ src=~../cmn/[PC_T]~ "
                    "[PC_WH]>|@@</div>|@@<div id=~dTop~>|";
    // "uTop" may appear in the page only when the menu is wanted, since finding it anywhere in the
    // template switches bTopMenu on again.
    if (d.bTopMenu)
        right += QString(d.bDrop ? "@@@<!-- uTop DropDown -->|" : "@@@<!-- uTop -->|")
            + "@@@<ul id=~uTop~>|@@@@<li class=~now~><a href=~index.html~>はじめに</a></li>|@@@</ul>|";
    right += "@@</div>|@@<div id=~dPan~>|";
    if (d.bCrumbs)
        right += "@@@<a href=~index.html~>はじめに</a> &gt;|@@@<a href=~1002.htm~>Link1002</a>|";
    right += "@@</div>|@@<div id=~dMain~>|@@@Contents|@@</div>|@<!-- / vRight --></div>|";
    // The size goes in before the name, so nothing within a file name can be taken for the size
    // mark.
    right = expand(right).replace("[PC_WH]", wh(d.nTitleWd, d.nTitleHi, false)).replace("[PC_T]", urlName(titleName));
    const QString foot = expand("</body>|</html>|");
    if (d.sLout == "-fx")
        return head + expand("<div id=~vBase~>|<div id=~vBack~>|") + left + right
            + expand("<!-- / vBack --></div>|<!-- / vBase --></div>|") + foot;
    // Elastic: the main column comes first in the page; the style sheet pulls the
    // left column back with a negative margin.
    return head + expand("<div id=~vBase~>|<div id=~vBack~|>|") + right + expand("<!-- / vBack --></div>|") + left
        + expand("<!-- / vBase --></div>|") + foot;
}

// One image of the pair: where it is, where it goes in "cmn" (empty when it
// stays where it is) and the file name the template gives it.
struct ImgPlan {
    QString src, dst, name;
};

static QString imgWhat(bool title) { return title ? QStringLiteral("ﾀｲﾄﾙ") : QStringLiteral("ﾛｺﾞ"); }
static QString imgBase(bool title) { return title ? QStringLiteral("title") : QStringLiteral("logo"); }

// A work image of the logo and title editor ("logo_wrk.png") and the pair's
// name it is published under ("cmn/logo_id.png").
static bool isWorkImage(const QString& path, bool title)
{
    // Any extension counts, but the comparison is case-sensitive: "logo_wrk.gif" is a work image,
    // "Logo_wrk.gif" is not.
    return QFileInfo(path).fileName().startsWith(imgBase(title) + "_wrk.");
}
// Replaces "_wrk" with the pair's id and keeps the extension: "logo_wrk.png" with id "_blue"
// becomes "cmn/logo_blue.png".
static QString workTarget(const QString& sSiteFd, const SiteDesign& d, const QString& path, bool title)
{
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf('.');
    return QDir(sSiteFd).filePath("cmn/" + imgBase(title) + d.sTpId + (dot < 0 ? QString() : file.mid(dot)));
}

// Both images of a creation must exist.
static bool bImagesThere(const SiteDesign& d, QString& sErr)
{
    // The logo is tested first, and the message names only the first image that is missing.
    for (const bool title : {false, true}) {
        const QString& fl = title ? d.sTitleFL : d.sLogoFL;
        if (!QFileInfo(fl).isFile()) {
            sErr = imgWhat(title) + "の画像(" + fl + ")が存在しません\r" + imgWhat(title)
                + "の画像を作成又は、指定し直して下さい";
            return false;
        }
    }
    return true;
}

// A work image that would replace the image the opened template used asks
// first, once for both; an old image that is gone is forgotten.
static bool bAskWork(const QString& sSiteFd, SiteDesign& d, const std::function<bool(const QString&)>& ask)
{
    // Both questions are collected into one text, so a single answer decides for both. Without
    // anything to ask the result is true; with a question but no callback it is false, which stops
    // the creation.
    QString question;
    for (const bool title : {false, true}) {
        const QString& fl = title ? d.sTitleFL : d.sLogoFL;
        QString& old = title ? d.sTitleOld : d.sLogoOld;
        // An old path equal to the current one is kept even if its file is gone; bImagesThere has
        // by then confirmed the current images.
        if (old != fl && !QFileInfo(old).isFile())
            old.clear();
        if (isWorkImage(fl, title) && !old.isEmpty()
            && QFileInfo(workTarget(sSiteFd, d, fl, title)) == QFileInfo(old)) {
            if (!question.isEmpty())
                question += "\r";
            question += "既存の" + imgWhat(title) + "画像ﾌｧｲﾙ( " + old + " )を作成直後の画像で上書きして良いですか";
        }
    }
    return question.isEmpty() || (ask && ask(question));
}

// Decides where an image goes, copying nothing yet: a work image of a creation
// to its pair name, an image from elsewhere to its own name in "cmn".
static bool planImage(const QString& sSiteFd, const SiteDesign& d, bool title, bool creation, ImgPlan& plan,
                      QString& sErr, const std::function<bool(const QString&)>& askOverwrite)
{
    const QString what = imgWhat(title);
    const QString path = title ? d.sTitleFL : d.sLogoFL;
    if (path.isEmpty()) {
        sErr = what + QStringLiteral("の画像が指定されていません");
        return false;
    }
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        sErr = path + QStringLiteral(" がありません");
        return false;
    }
    // Start with the case that the image stays in place under its own name; the branches below
    // change this only where a copy is needed.
    plan = {path, QString(), fi.fileName()};
    if (!QStringList{"jpg", "jpeg", "gif", "png"}.contains(fi.suffix().toLower())) {
        sErr = what + QStringLiteral("の画像(") + plan.name + QStringLiteral(")はjpg, gif, pngのいずれかにして下さい");
        return false;
    }
    // In a preview a work image skips this branch and keeps its "_wrk" name, so the published
    // picture is not touched.
    if (creation && isWorkImage(path, title)) {
        plan.dst = workTarget(sSiteFd, d, path, title);
        plan.name = QFileInfo(plan.dst).fileName();
        return true;
    }
    const QString cmn = QDir(sSiteFd).filePath("cmn");
    if (QDir(fi.absolutePath()) == QDir(cmn))
        return true;
    const QString target = QDir(cmn).filePath(plan.name);
    // Asks only when a file of the same name is already in "cmn". Without a callback the answer
    // counts as no, so nothing is replaced unasked.
    if (QFile::exists(target)
        && !(askOverwrite
             && askOverwrite(what + "部の画像として指定されたﾌｧｲﾙ(" + plan.name + ")が\r既定のパス(" + cmn
                             + ") ではなく、\r既定のパスに同名のﾌｧｲﾙ(" + plan.name
                             + ") が複写存在しますが\r上書き複写して良いですか"))) {
        sErr.clear();
        return false;
    }
    plan.dst = target;
    return true;
}

// Files written beside their targets and then renamed into place one after
// the other; should a rename fail, the ones already in place get their old
// bytes back, so the set stays matched.
class FileSet {
public:
    // Only notes the file; nothing is written until commit(). The temporary file sits in the
    // target's folder, so the rename stays within one file system.
    void add(const QString& target, const QByteArray& bytes)
    {
        m_files << File{target, target + ".tmp", bytes, {}, false};
    }
    // First writes every temporary file, then renames. A missing folder that cannot be made or a
    // full disk thus shows up in the first loop, while the targets are still untouched.
    bool commit(QString& why)
    {
        for (File& f : m_files) {
            QFile out(f.tmp);
            if (!QDir().mkpath(QFileInfo(f.target).path()) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || out.write(f.bytes) != f.bytes.size() || !out.flush()) {
                why = QFileInfo(f.target).path() + QStringLiteral(" に書き込めませんでした");
                discard();
                return false;
            }
        }
        // The old content is read into memory just before each rename, because after it the old
        // file is gone. If the third rename fails, the first two targets are undone and the third
        // needs nothing.
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            File& f = m_files[i];
            QFile old(f.target);
            f.had = old.open(QIODevice::ReadOnly);
            if (f.had)
                f.old = old.readAll();
            old.close();
            if (std::rename(QFile::encodeName(f.tmp).constData(), QFile::encodeName(f.target).constData()) != 0) {
                why = f.target + QStringLiteral(" を置き換えられませんでした");
                for (qsizetype j = 0; j < i; ++j)
                    undo(m_files[j]);
                // Temporary files already renamed no longer exist, so removing them here does
                // nothing; the remaining ones are deleted.
                discard();
                return false;
            }
        }
        return true;
    }

private:
    struct File {
        QString target, tmp;
        QByteArray bytes, old;
        bool had = false;
    };
    void discard()
    {
        for (const File& f : m_files)
            QFile::remove(f.tmp);
    }
    // A target without old bytes on record is removed again; the others are rewritten with what
    // they held before.
    static void undo(const File& f)
    {
        if (!f.had) {
            QFile::remove(f.target);
            return;
        }
        QFile out(f.target);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(f.old);
    }
    QList<File> m_files;
};

// Checks everything first (images, widths), asks its questions, then writes
// the style sheet, its stripe, the template and the images it brings into
// "cmn" as one set: all of them or none.
static bool writeSet(const QString& sSiteFd, SiteDesign& d, bool preview, QString& sErr,
                     const std::function<bool(const QString&)>& askOverwrite,
                     const std::function<bool(const QString&)>& askWork)
{
    // Puts the general "template was not created" line before the reason. bImagesThere writes its
    // own full message into sErr and does not pass through here.
    const auto fail = [&](const QString& why) {
        sErr = why.isEmpty() ? kFail : kFail + "\r" + why;
        return false;
    };
    QString why;
    // The order matters: images and widths are checked before the user is asked anything, so no
    // question is put for a creation that these checks refuse.
    if (!preview && !bImagesThere(d, sErr))
        return false;
    if (!bChkWidth(d, why))
        return fail(why);
    if (!preview && !bAskWork(sSiteFd, d, askWork)) {
        // An empty sErr with a false result lets the caller tell a declined question from an
        // error.
        sErr.clear();
        return false;
    }
    ImgPlan title, logo;
    if (!planImage(sSiteFd, d, true, !preview, title, why, askOverwrite)
        || !planImage(sSiteFd, d, false, !preview, logo, why, askOverwrite))
        return fail(why);
    int total = 0, left = 0;
    Widths(d, total, left);
    const QByteArray stripe = SiteGif::Encode(MakeBack(left, total - left, d.frLogo, d.frMain));
    const QString cmn = QDir(sSiteFd).filePath("cmn/"), tplFd = QDir(sSiteFd).filePath("Template/");
    FileSet set;
    // The tail comes from the published sheet even for a preview, so the preview shows those rules
    // too and a creation does not lose them.
    set.add(preview ? cmn + "navi_wrk.css" : sCssPath(sSiteFd, d),
            utfBytes(sCssText(d, sCssTail(sReadUtf(sCssPath(sSiteFd, d))), preview)));
    set.add(preview ? cmn + "back_wrk.gif" : sBackPath(sSiteFd, d), stripe);
    set.add(preview ? tplFd + "tpl_wrk.htm" : sTplPath(sSiteFd, d), utfBytes(sTplText(d, logo.name, title.name)));
    // The pictures are read into memory now, so one that cannot be read ends the run before any
    // file is written. Images without a dst are already in place.
    for (const ImgPlan* p : {&title, &logo}) {
        if (p->dst.isEmpty())
            continue;
        QByteArray bytes;
        if (RegularFile::read(p->src, bytes, kMaxPicture) != RegularFile::Result::Read)
            return fail(p->src + QStringLiteral(" を読めませんでした"));
        set.add(p->dst, bytes);
    }
    if (stripe.isEmpty() || !set.commit(why))
        return fail(why);
    // The design points to the copies only after the whole set is in place; after a failed commit
    // it still names the source images.
    if (!title.dst.isEmpty())
        d.sTitleFL = title.dst;
    if (!logo.dst.isEmpty())
        d.sLogoFL = logo.dst;
    sErr.clear();
    return true;
}

bool bWritePair(const QString& sSiteFd, SiteDesign& d, QString& sErr,
                const std::function<bool(const QString&)>& askOverwrite,
                const std::function<bool(const QString&)>& askWork)
{
    if (!writeSet(sSiteFd, d, false, sErr, askOverwrite, askWork))
        return false;
    // The published images become the old ones, so a later creation that puts a new work image in
    // their place asks first.
    d.sLogoOld = d.sLogoFL;
    d.sTitleOld = d.sTitleFL;
    return true;
}

bool bWritePreview(const QString& sSiteFd, SiteDesign& d, QString& sErr,
                   const std::function<bool(const QString&)>& askOverwrite)
{
    // The old image paths stay as they are. The work question can be left empty because writeSet
    // does not ask it for a preview.
    return writeSet(sSiteFd, d, true, sErr, askOverwrite, {});
}

// Applies a label's lookups: a value sets its target only when present.
static void readLabel(SiteDesignText& t, const QString& sel, SiteLabel& lb, bool fg, bool bg, bool bold)
{
    const auto set = [&](const char* key, auto apply) {
        const QString v = t.sCssVL(key, sel);
        if (!v.isEmpty())
            apply(v);
    };
    if (fg)
        set("c", [&](const QString& v) { lb.fg = SiteDesignText::nClrVL(v); });
    if (bg)
        set("b", [&](const QString& v) { lb.bg = SiteDesignText::nClrVL(v); });
    // Every weight other than "normal" counts as bold, "600" included.
    if (bold)
        set("f", [&](const QString& v) { lb.bold = v.trimmed() != "normal"; });
}

static void readImage(SiteDesignText& t, const QString& sSiteFd, const QString& tag, QString& path, QString& old,
                      int& wd, int& hi)
{
    // A path below "../cmn/" (seven characters) becomes a full path with its URL escapes undone,
    // the reverse of urlName. Other paths are taken as they stand. If the picture cannot be read,
    // the previous size stays.
    path = t.sTagVL("src", tag);
    if (path.startsWith("../cmn/"))
        path = QDir(sSiteFd).filePath("cmn/" + Esc::fromUrlPath(path.mid(7)));
    old = path;
    const QImage img = imgRead(path);
    if (!path.isEmpty() && !img.isNull()) {
        wd = img.width();
        hi = img.height();
    }
}

// Returns true without reading anything when there is no style sheet, so a new id starts from the
// design as given. On an error only the id in d0 may have changed, by its leading "_".
bool bReadPair(const QString& sSiteFd, SiteDesign& d0, QString& sErr)
{
    sErr.clear();
    // Accepts the id with or without its underscore: "blue" becomes "_blue". The cleaned copy
    // below serves only to test it.
    if (!d0.sTpId.isEmpty() && !d0.sTpId.startsWith('_'))
        d0.sTpId = "_" + d0.sTpId;
    QString cleaned;
    if (!bTpId(d0.sTpId.mid(1), cleaned)) {
        sErr = QStringLiteral("ﾃﾝﾌﾟﾚｰﾄの名前(") + d0.sTpId + QStringLiteral(")は使えません");
        return false;
    }
    // Read into a copy: a style sheet that cannot be read leaves the design as it was.
    SiteDesign d = d0;
    SiteDesignText t(sReadUtf(sCssPath(sSiteFd, d)));
    if (t.sStyle.isEmpty())
        return true;
    // Later lookups need exact spacing, such as "a {" and "background-color:". One pass over a
    // long run of blanks can leave "  {" again, hence the loop; it ends because each pass shortens
    // the text.
    while (t.sStyle.contains("  {") || t.sStyle.contains(" :"))
        t.sStyle.replace("  {", " {").replace(" :", ":");
    d.bDrop = t.bHasTx("ul.sub");
    if (d.sLout == "-fx") {
        const QString w = t.sCssVL("w", "div#vBase");
        if (!w.isEmpty())
            d.txWide = w;
    } else {
        // The elastic sheet has no total width; the pair's stripe is that wide.
        const QImage back = imgRead(sBackPath(sSiteFd, d));
        if (!back.isNull())
            d.txWide = QString::number(back.width());
    }
    const auto colour = [&](const char* key, const QString& sel, QColor& target) {
        const QString v = t.sCssVL(key, sel);
        if (!v.isEmpty())
            target = SiteDesignText::nClrVL(v);
    };
    const auto size = [&](const char* key, const QString& sel, QString& target) {
        const QString v = t.sCssVL(key, sel);
        if (!v.isEmpty())
            target = SiteDesignText::sPxVL(v);
    };
    colour("b", "div#dTitle", d.frTitle);
    // The empty selector means the rule found last, so this must stay right after the div#dTitle
    // lookup.
    size("h", "", d.txTitle);
    colour("b", "div#dTop", d.frTop);
    readLabel(t, "ul#uTop li a", d.lbTop, true, false, false);
    readLabel(t, "ul#uTop li a:hover", d.lbTop_h, true, true, true);
    readLabel(t, "ul#uTop li.now a", d.lbTop_n, true, true, true);
    if (d.bDrop) {
        size("w", "ul#uTop li", d.txTpW);
        readLabel(t, "ul#uTop ul.sub li a", d.lbDrop, true, true, false);
        readLabel(t, "ul#uTop ul.sub li a:hover", d.lbDrop_h, true, true, true);
    }
    readLabel(t, "div#dPan a", d.lbPan, true, false, false);
    readLabel(t, "div#dPan a:hover", d.lbPan_h, true, true, true);
    // The column colours exist only in the CSS comments written by cssFrame, so these two lookups
    // use the comment form of sCssVL.
    colour("b", "/* vRight", d.frMain);
    colour("b", "/* vLeft", d.frLogo);
    size("w", "div#vLeft", d.txLogo);
    readLabel(t, "ul#uLeft li a", d.lbLeft, true, false, false);
    readLabel(t, "ul#uLeft li a:hover", d.lbLeft_h, true, true, true);
    // The "{" belongs to the selector: without it the search would stop at the earlier "li.lp_now
    // a:hover" rule and read the hover values.
    readLabel(t, "ul#uLeft li.lp_now a {", d.lbLeft_n, true, false, true);
    // Tested once after all lookups, as sCssVL just notes a broken rule and returns nothing. The
    // values read so far are in the copy and are dropped with it.
    if (!t.sBadRule.isEmpty()) {
        sErr = QStringLiteral("ｽﾀｲﾙｼｰﾄ(") + sCssPath(sSiteFd, d) + QStringLiteral(")の ") + t.sBadRule
            + QStringLiteral(" の指定が読めません(\"{\" がありません)\rﾃﾝﾌﾟﾚｰﾄとｽﾀｲﾙｼｰﾄは変更していません");
        return false;
    }

    // The same reader now searches the template instead of the sheet. If the template is missing
    // or empty, the images and switches stay as they were while the style values are still taken
    // over.
    t.sStyle = sReadUtf(sTplPath(sSiteFd, d));
    if (!t.sStyle.isEmpty()) {
        d.bTopMenu = t.sStyle.contains("uTop", Qt::CaseInsensitive);
        d.bCrumbs = t.bHasTx("</a> &gt;");
        readImage(t, sSiteFd, "img id='iTitle'", d.sTitleFL, d.sTitleOld, d.nTitleWd, d.nTitleHi);
        readImage(t, sSiteFd, "img id='iLogo'", d.sLogoFL, d.sLogoOld, d.nLogoWd, d.nLogoHi);
    }
    // Only here do the values read reach the caller's design.
    d0 = d;
    return true;
}

// Follows the page upwards until one names a template, otherwise tries the first top page. nDno is
// changed on the way: on success it is the page that holds the template. False means no template
// was found or its id is not usable.
bool FindTpl(qint64& nDno, SiteDesign& d)
{
    auto& svr = zSvr::inst();
    const auto tplOf = [&](qint64 no) {
        return svr.R_Val(QStringLiteral("Select saTpl From tbHtm Where noDoc = ?"), QString(), {no})
            .toString()
            .trimmed();
    };
    d.sTpId.clear();
    QString tpl;
    QSet<qint64> seen; // placements can form a cycle
    for (qint64 no = nDno; no != 0 && !seen.contains(no);) {
        seen.insert(no);
        nDno = no;
        tpl = tplOf(no);
        if (!tpl.isEmpty())
            break;
        // Up along the page's original placement, not whichever row comes first.
        no = svr.R_Val(QStringLiteral("Select noLfP From tbTree Where noLfC = ? Order By COALESCE(boLnk, 0), inSrt"), 0,
                       {no})
                 .toLongLong();
    }
    if (tpl.isEmpty()) {
        nDno =
            svr.R_Val(QStringLiteral("Select Top 1 noLfC From tbTree Where noLfP = 0 Order By inSrt"), 0).toLongLong();
        if (nDno > 0)
            tpl = tplOf(nDno);
    }
    if (tpl.isEmpty())
        return false;
    // "tpl-fx_blue.htm" has "_" at 6 and "." at 11, so the four characters "blue" are taken and
    // give "_blue". Without an underscore the id stays empty, and without a dot after it the id
    // runs to the end.
    const qsizetype us = tpl.lastIndexOf('_'), dot = tpl.lastIndexOf('.');
    if (us >= 0 && !bTpId(tpl.mid(us + 1, (dot > us ? dot : tpl.size()) - us - 1), d.sTpId))
        return false; // a name that cannot be a pair of ours
    // Any name without "tpl-el" is taken as the fixed layout.
    d.sLout =
        tpl.contains(QStringLiteral("tpl-el"), Qt::CaseInsensitive) ? QStringLiteral("-el") : QStringLiteral("-fx");
    return true;
}

} // namespace SiteDesignFiles

// Finds the first place the selector text occurs and returns the property's value from that rule,
// or an empty string. Keys outside the short list are used as property names themselves. Only a
// successful rule lookup changes sLastSel; the comment form leaves it alone.
QString SiteDesignText::sCssVL(const QString& key, const QString& selector)
{
    static const QHash<QString, QString> names{
        {"c", "color"}, {"b", "background-color"}, {"f", "font-weight"}, {"h", "height"}, {"w", "width"}};
    const QString prop = names.value(key, key);
    if (selector.startsWith("/*")) {
        const qsizetype at = sStyle.indexOf(selector + " " + prop + ":");
        if (at < 0)
            return {};
        const qsizetype from = at + selector.size() + prop.size() + 2;
        const qsizetype end = sStyle.indexOf("*/", from);
        return sStyle.mid(from, end < 0 ? -1 : end - from).trimmed();
    }
    const QString sel = selector.isEmpty() ? sLastSel : selector;
    const qsizetype at = sel.isEmpty() ? -1 : sStyle.indexOf(sel);
    if (at < 0)
        return {};
    // Only inside this rule's braces, and only the whole property name, so that
    // a missing "color" never reads the "background-color" of this or a later rule.
    const qsizetype open = sStyle.indexOf('{', at);
    const qsizetype close = open < 0 ? -1 : sStyle.indexOf('}', open);
    const qsizetype end = sStyle.indexOf('}', at);
    // A rule without its "{" would lend this one the next rule's values.
    if (open < 0 || (end >= 0 && end < open)) {
        // Keeps the first broken rule only, which is the one bReadPair names in its message.
        if (sBadRule.isEmpty())
            sBadRule = sel;
        return {};
    }
    if (close < 0)
        return {};
    const QString body = sStyle.mid(open + 1, close - open - 1);
    // The property must start the body or follow a blank, ";" or "{", and its value must end with
    // ";". The value comes back untrimmed; nClrVL, sPxVL and the weight test trim it themselves.
    const QRegularExpression re("(?:^|[\\s;{])" + QRegularExpression::escape(prop) + "\\s*:([^;]*);",
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(body);
    if (!m.hasMatch())
        return {};
    sLastSel = sel;
    return m.captured(1);
}

// Callers write the tag with single quotes for readability; they are turned into the double quotes
// of the page. The attribute is searched from the tag text onwards, so it has to come after the
// id. Each failed step passes -1 on and the result is empty.
QString SiteDesignText::sTagVL(const QString& attribute, const QString& tag) const
{
    QString t = tag;
    t.replace('\'', '"');
    const qsizetype at = sStyle.indexOf(t);
    const qsizetype attr = at < 0 ? -1 : sStyle.indexOf(attribute, at, Qt::CaseInsensitive);
    const qsizetype q1 = attr < 0 ? -1 : sStyle.indexOf('"', attr);
    const qsizetype q2 = q1 < 0 ? -1 : sStyle.indexOf('"', q1 + 1);
    if (q2 < 0)
        return {};
    return sStyle.mid(q1 + 1, q2 - q1 - 1);
}

// Accepts exactly "#" and six hex digits; "red" or "#FFF" gives white.
QColor SiteDesignText::nClrVL(const QString& value)
{
    const QString v = value.trimmed();
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(v).hasMatch())
        return Qt::white;
    return QColor(v);
}

// " 900px" gives "900", ready for the width box; a value without "px", such as "10em", is only
// trimmed.
QString SiteDesignText::sPxVL(const QString& value)
{
    QString v = value.trimmed();
    const qsizetype at = v.indexOf(QStringLiteral("px"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        v.remove(at, 2);
    return v;
}
