#pragma once
// The site design pair: an HTML template "Template/tpl{-fx|-el}{_id}.htm" and its
// navigation style sheet "cmn/navi{-fx|-el}{_id}.css". The design settings live
// only in these files: the writer builds both from a SiteDesign, the reader
// fills a SiteDesign back from them.
#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

// One menu label's look: text colour, background and bold.
struct SiteLabel {
    QColor fg = Qt::black;
    QColor bg = Qt::white;
    bool bold = false;
    bool operator==(const SiteLabel&) const = default;
};

struct SiteDesign {
    QString sLout = QStringLiteral("-fx"); // "-fx" fixed width, "-el" elastic
    QString sTpId; // empty or "_" + the ID
    QString txWide = QStringLiteral("900"); // total width (fixed layout), box text
    QString txLogo = QStringLiteral("170"); // left column width
    QString txTitle = QStringLiteral("40"); // title area height
    QString txTpW = QStringLiteral("120"); // top-menu item width (drop-down)
    bool bTopMenu = true;
    bool bCrumbs = true;
    bool bDrop = false;
    QColor frLogo = Qt::white, frMain = Qt::white, frTitle = Qt::white, frTop = Qt::white;
    SiteLabel lbTop, lbTop_h, lbTop_n, lbLeft, lbLeft_h, lbLeft_n, lbDrop, lbDrop_h, lbPan, lbPan_h;
    QString sLogoFL, sTitleFL; // full paths of the images
    QString sLogoOld, sTitleOld; // what the opened template named
    int nLogoWd = 0, nLogoHi = 0, nTitleWd = 0, nTitleHi = 0;
};

namespace SiteDesignFiles {

// The ID typed by the user as the file-name suffix ("" or "_id"): lower-cased;
// anything but a-z, 0-9, "_" and "-" is refused (false) because it ends up in
// file names.
bool bTpId(const QString& txID, QString& sTpId);

QString sTplPath(const QString& sSiteFd, const SiteDesign& d); // ".../Template/tpl-fx_id.htm"
QString sCssPath(const QString& sSiteFd, const SiteDesign& d); // ".../cmn/navi-fx_id.css"

QString sHexClr(const QColor& c); // "RRGGBB"
QString sBold(bool b); // "bold" / "normal"

// The style sheet text for the design; `tail` (from "/* 追加指定 */" on) is
// appended unchanged. Raises txTpW to 100 in the drop-down variant. The preview
// names the work stripe "back_wrk.gif" so the published stripe stays as it is.
QString sCssText(SiteDesign& d, const QString& tail, bool preview = false);
// The template text naming the logo and title files of "cmn".
QString sTplText(const SiteDesign& d, const QString& logoName, const QString& titleName);
// The user's own rules of a style sheet: from the marker to the end, or empty.
QString sCssTail(const QString& css);

// Total width (0 or empty gives 900) and left column width (at least 150) in
// pixels, as the writers take them from the boxes.
void Widths(const SiteDesign& d, int& total, int& left);
// Each box must hold a value in its range and the total width must leave the
// main column some room: false with the message naming the value.
bool bChkWidth(const SiteDesign& d, QString& sErr);
// The background stripe: left pixels in the left colour, the rest of the total
// width in the main colour, 5 rows, a two-colour palette image.
QImage MakeBack(int left, int main, const QColor& leftC, const QColor& mainC);
QString sBackPath(const QString& sSiteFd, const SiteDesign& d); // ".../cmn/back_id.gif"

// The preview pair "Template/tpl_wrk.htm", "cmn/navi_wrk.css" and its stripe
// "cmn/back_wrk.gif": the pair's own files and stripe stay untouched.
bool bWritePreview(const QString& sSiteFd, SiteDesign& d, QString& sErr,
                   const std::function<bool(const QString&)>& askOverwrite = {});

// Writes the pair. Everything is checked first: both images exist and can be
// used, the widths are in range. Then the questions: `askWork` whether freshly
// edited work images ("logo_wrk.*", "title_wrk.*" of the image editor) may
// replace the image the opened template used (they go to the pair's names
// "cmn/logo_id.*", "cmn/title_id.*"), `askOverwrite` whether an image chosen
// elsewhere may replace one of the same name in "cmn" (no function: no). Only
// then are the style sheet, its stripe, the template and the images written
// together (temporary names renamed into place), so a failure or a No leaves
// the old pair and its images whole. A missing style sheet is created. The
// design then names the images in "cmn". On failure sErr holds the message
// (empty after a No).
bool bWritePair(const QString& sSiteFd, SiteDesign& d, QString& sErr,
                const std::function<bool(const QString&)>& askOverwrite = {},
                const std::function<bool(const QString&)>& askWork = {});

// Reads the pair named by d.sLout and d.sTpId into d; settings the files do not
// carry keep their values, and so do all when the style sheet is missing. False
// (d unchanged, sErr the message) when the name is unusable or a rule of the
// style sheet cannot be read as written.
bool bReadPair(const QString& sSiteFd, SiteDesign& d, QString& sErr);

// The template of page nDno, or of its nearest ancestor along the original
// placements, else of the first top page. Sets d.sLout/d.sTpId and nDno to the
// page where it was found. False when there is none or its name is unusable.
bool FindTpl(qint64& nDno, SiteDesign& d);

// Text file helpers of the site: UTF-8 with a byte-order mark. Reads take
// only regular files (no FIFO or device) within a bound; others read as empty.
QString sReadUtf(const QString& path);
// A picture of the site read as sReadUtf reads; null when it cannot be.
QImage imgRead(const QString& path);
QByteArray utfBytes(const QString& text);

} // namespace SiteDesignFiles

// Plain text lookups over a written style sheet or template, tuned to what the
// writer produces.
class SiteDesignText {
public:
    explicit SiteDesignText(QString text) : sStyle(std::move(text)) { }
    // Value of a property ("c", "b", "f", "h", "w" or a name) inside the rule of
    // `selector`; a selector starting with "/*" names a marker comment. An empty
    // selector means the one of the last successful lookup.
    QString sCssVL(const QString& key, const QString& selector);
    // Value of `attribute` in the first `tag` ("'" in the tag stands for '"').
    QString sTagVL(const QString& attribute, const QString& tag) const;
    bool bHasTx(const QString& text) const { return sStyle.contains(text); }
    static QColor nClrVL(const QString& value);
    static QString sPxVL(const QString& value);
    QString sStyle;
    // The first selector whose rule has no "{" of its own, empty when none.
    QString sBadRule;

private:
    QString sLastSel;
};
