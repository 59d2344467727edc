/*
 * Runs a modal designer for a page template and its style sheet, drawn as a mock-up page whose
 * areas take the chosen colours, menu styles and images. The design m is the working copy:
 * handlers change it, and showDesign, paintAreas and paintImage carry it back to the widgets. Act
 * loads a pair before the window appears; MakeTpl and ViewTpl pass m to SiteDesignFiles for
 * writing. Two flags steer this: bChg decides whether closing asks first, and m_filling keeps
 * values set by the program from being taken for the user's edits.
 */
#include "sitetools/sbCss.h"
#include "core/shared/SiteFd.h"

#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "platform/base/Prompt.h"
#include "publish/converter/yHtm.h"
#include "sitetools/sbLogoPic.h"
#include "sitetools/ToolSettings.h"
#include "tree/WinPlace.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The leading number of a box text ("170px" gives 170; none gives 0).
double val(const QString& s)
{
    // Accepts leading blanks, a sign and decimals, so " 12.5px" gives 12.5; text before the
    // number, as in "w170", gives 0.
    static const QRegularExpression num(QStringLiteral("^\\s*[-+]?\\d*\\.?\\d+"));
    const auto m = num.match(s);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

// A menu-style sample: a label that edits its style when clicked.
class StyleLabel : public QLabel {
public:
    StyleLabel(const QString& text, std::function<void()> onClick) : QLabel(text), m_click(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setMargin(2);
    }

protected:
    // Acts on the press, not the release, and with whichever mouse button was used.
    void mousePressEvent(QMouseEvent*) override { m_click(); }

private:
    std::function<void()> m_click;
};

// Gives "#rrggbb" without the alpha part, ready for a style sheet.
QString css(const QColor& c) { return c.name(QColor::HexRgb); }

} // namespace

// ---- opening and closing ---------------------------------------------------------------

void sbCss::Act(qint64& nDno, const Host& h)
{
    // The dialog lives on the stack, so it and its design exist only until Exec returns. When Load
    // fails, the window is never shown.
    sbCss w(gFmWnd);
    w.host = h;
    if (!w.Load(nDno))
        return;
    w.StPos(false);
    Prompt::Exec(&w);
}

sbCss::sbCss(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sbCss"));
    setWindowTitle(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄの配色等"));
    build();
}

bool sbCss::Load(qint64& nDno)
{
    // The slash is added once here, since the later paths are joined straight on, as in sSiteFd +
    // "Template".
    sSiteFd = SiteFd() + "/";
    cbKyC->clear();
    cbKyC->addItems(KyCNames());
    // Filling an empty box selects its first entry; -1 shows that no key colour has been chosen.
    cbKyC->setCurrentIndex(-1);
    // Zero keeps the two arrow buttons without effect until a key colour is picked.
    nKyC = 0;
    ShowHelp();
    if (!SiteDesignFiles::FindTpl(nDno, m)) {
        Prompt::MsgBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄが指定されていません　Web出力時の指定を行って下さい"));
        return false;
    }
    SetLout();
    // A pair that cannot be read is not opened, so nothing can overwrite it.
    if (!ReadTpl())
        return false;
    // Comes after the reading, so that nothing the loading touched counts as an edit.
    bChg = false;
    return true;
}

void sbCss::reject()
{
    // Escape and the menu's close entry both arrive here. m_closing skips the question when
    // mnFile_Click has already asked it, and the window's place is stored only if it really
    // closes.
    if (m_closing || askClose()) {
        StPos(true);
        QDialog::reject();
    }
}

bool sbCss::askClose()
{
    // An unchanged design closes without a question; otherwise only Yes lets the window go.
    return !bChg
        || Prompt::MsgBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄとｽﾀｲﾙｼｰﾄは更新されていません\rこの画面を閉じて良いですか"),
                          Prompt::YesNo)
        == Prompt::Yes;
}

void sbCss::StPos(bool bSave)
{
    if (bSave) {
        CssSettings set;
        set.place = WinPlace::Place::Of(this);
        set.Write();
        return;
    }
    // A stored place wins; without one the dialog is centred on the main window, and without a
    // main window its position is left alone.
    if (const CssSettings set = CssSettings::Read(); set.place.sized()) {
        set.place.Apply(this);
    } else if (QWidget* fm = gFmWnd) {
        const QRect r = fm->geometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
    }
}

// ---- menus -----------------------------------------------------------------------------

void sbCss::mnFile_Click(int index)
{
    // The numbers are menu positions: 2 and 4 are the separators and have no case.
    switch (index) {
    case 0:
        OpenTpl(false);
        break;
    case 1:
        OpenTpl(true);
        break;
    case 3: {
        bool bOk = false;
        QString sMsg;
        MakeTpl(bOk, sMsg);
        // A refused or failed write leaves bChg as it was, so a later close still warns about
        // unsaved edits.
        if (!bOk)
            return;
        bChg = false;
        if (Prompt::MsgBox(sMsg + "\r\r必要に応じて、ｻｲﾄ出力の指定を再指定して下さい\r\rこの画面を閉じて良いですか",
                           Prompt::YesNo)
            == Prompt::Yes) {
            // The user has just agreed to close, so reject must not ask a second time.
            m_closing = true;
            reject();
        }
        break;
    }
    case 5:
        reject();
        break;
    default:
        break;
    }
}

void sbCss::mnTool_Click(int index)
{
    switch (index) {
    case 0:
    case 1:
        // The index passes on as the kind of image: 0 for the logo, 1 for the title.
        EditImg(index);
        break;
    case 3:
        ViewTpl();
        break;
    case 4:
        ShowRgb();
        break;
    default:
        break;
    }
}

// ---- the pair ---------------------------------------------------------------------------

// The ID box as the file-name suffix; false (message shown) when it cannot be one.
static bool takeId(const QString& txID, SiteDesign& d)
{
    // The ID box has no handler that copies its text into the design, so MakeTpl and ViewTpl call
    // this before any file path is built from m.
    if (SiteDesignFiles::bTpId(txID, d.sTpId))
        return true;
    Prompt::MsgBox(QStringLiteral("IDには半角の英数字と \"_\" \"-\" だけが使えます"));
    return false;
}

static bool askYesNo(const QString& q) { return Prompt::MsgBox(q, Prompt::YesNo) == Prompt::Yes; }

void sbCss::MakeTpl(bool& bOk, QString& sMsg)
{
    // Set at the start so that each early return reports failure; only the last line turns it
    // true.
    bOk = false;
    if (!takeId(txID->text(), m))
        return;
    // An empty ID is allowed once confirmed; the pair then has no suffix in its file names.
    if (m.sTpId.isEmpty()
        && Prompt::MsgBox(QStringLiteral("IDが指定されていませんが、続けて良いですか"), Prompt::OkCancel) != Prompt::Ok)
        return;
    QString sErr;
    const auto okCancel = [](const QString& q) { return Prompt::MsgBox(q, Prompt::OkCancel) == Prompt::Ok; };
    // The questions are handed in as functions, so the user can be asked in the middle of the
    // write. An empty sErr after a failure means that there is nothing more to tell.
    if (!SiteDesignFiles::bWritePair(sSiteFd, m, sErr, askYesNo, okCancel)) {
        if (!sErr.isEmpty())
            Prompt::MsgBox(sErr);
        return;
    }
    showDesign();
    sMsg = SiteDesignFiles::sTplPath(sSiteFd, m) + " と対応するｽﾀｲﾙｼｰﾄ\r" + SiteDesignFiles::sCssPath(sSiteFd, m)
        + " を作成しました";
    bOk = true;
}

void sbCss::ViewTpl()
{
    if (!takeId(txID->text(), m))
        return;
    QString sErr;
    // Writes a preview from the current design but leaves bChg alone: looking at a design does not
    // count as saving it.
    if (!SiteDesignFiles::bWritePreview(sSiteFd, m, sErr, askYesNo)) {
        if (!sErr.isEmpty())
            Prompt::MsgBox(sErr);
        return;
    }
    showDesign();
    // The host may leave this callback unset; the preview is then written but not opened from
    // here.
    if (host.fnCssVw)
        host.fnCssVw();
}

void sbCss::OpenTpl(bool bAsk)
{
    // ReadTpl works directly in m, so a copy is needed to return to the design shown if the chosen
    // pair cannot be read.
    const SiteDesign before = m;
    QString path;
    if (bAsk) {
        path = Prompt::OpenFile(QStringLiteral("既存のﾃﾝﾌﾟﾚｰﾄを開く"), sSiteFd + "Template",
                                QStringLiteral("htmﾃﾝﾌﾟﾚｰﾄ (*.htm)"));
        if (path.isEmpty())
            return;
        // The layout is the three characters after "Template/tpl", which is 12 long:
        // ".../Template/tpl-el_shop.htm" gives "-el". A name with another code keeps the present
        // layout.
        const qsizetype at = path.indexOf(QStringLiteral("Template/tpl"), 0, Qt::CaseInsensitive);
        const QString lout = at < 0 ? QString() : path.mid(at + 12, 3);
        if (lout == "-fx" || lout == "-el")
            m.sLout = lout;
    } else {
        // A new design starts from the plain fixed-width template, with no ID.
        path = sSiteFd + "Template/tpl-fx.htm";
        m.sLout = QStringLiteral("-fx");
        m.sTpId.clear();
    }
    SetLout();
    const QFileInfo fi(path);
    // ReadTpl gets only the site folder, layout and ID, never this path, so a file from another
    // folder could not be the one read. Comparing as QDir ignores mere differences of spelling,
    // such as a doubled slash.
    if (QDir(fi.absolutePath()) != QDir(sSiteFd + "Template")) {
        Prompt::MsgBox("ﾃﾝﾌﾞﾚｰﾄは既定のﾌｫﾙﾀﾞ(" + sSiteFd + "Template)に置いて下さい");
        return;
    }
    const QString name = fi.fileName().toLower();
    if (name == "tpl-fx.htm" || name == "tpl-el.htm") {
        m.sTpId.clear();
    } else {
        // The ID lies between the last "_" and the last dot: in "tpl-fx_shop.htm" these are at 6
        // and 11, so four characters from 7 give "shop". ReadTpl puts the "_" back in front.
        const qsizetype dot = name.lastIndexOf('.'), us = name.lastIndexOf('_');
        m.sTpId = us < 0 ? name.left(dot) : name.mid(us + 1, dot - us - 1);
    }
    lbTpl->setText(fi.fileName());
    // On failure the layout buttons, the fields and the file label are all set back, since SetLout
    // and the label had already moved to the new file.
    if (!ReadTpl()) {
        // The design shown stays the one of the pair it came from.
        m = before;
        SetLout();
        showDesign();
        lbTpl->setText("tpl" + m.sLout + m.sTpId);
        return;
    }
    bChg = true; // reading touched every control
}

bool sbCss::ReadTpl()
{
    // Within the design an ID carries its leading "_", because it is joined directly to the layout
    // in names such as "tpl-fx_shop"; an empty ID stays empty.
    if (!m.sTpId.isEmpty() && !m.sTpId.startsWith('_'))
        m.sTpId = "_" + m.sTpId;
    QString sErr;
    if (!SiteDesignFiles::bReadPair(sSiteFd, m, sErr)) {
        Prompt::MsgBox(sErr);
        return false;
    }
    // A template without its logo or title image tells so, as the reader finds it.
    if (QFileInfo(SiteDesignFiles::sTplPath(sSiteFd, m)).isFile()) {
        // A missing image tag only brings a message, one for each tag; the pair still counts as
        // read.
        const QString tpl = SiteDesignFiles::sReadUtf(SiteDesignFiles::sTplPath(sSiteFd, m));
        for (const char* id : {"id=\"iTitle\"", "id=\"iLogo\""})
            if (!tpl.contains(QLatin1String(id)))
                Prompt::MsgBox(QStringLiteral("Err stplVL"));
    }
    // The colours now come from the files, not from a key colour, so none is shown as selected.
    cbKyC->setCurrentIndex(-1);
    showDesign();
    lbTpl->setText("tpl" + m.sLout + m.sTpId);
    return true;
}

void sbCss::SetLout()
{
    // Checking a button fires its toggled signal; the flag stops that from running opLout_Click as
    // if the user had switched. The page width applies to the fixed layout only, so "-el" disables
    // its box.
    m_filling = true;
    opLout[m.sLout == "-el" ? 1 : 0]->setChecked(true);
    txWide->setEnabled(m.sLout != "-el");
    m_filling = false;
}

// ---- key colours ------------------------------------------------------------------------

const QStringList& sbCss::KyCNames()
{
    // The order sets the index the combo box reports, and each name is also the key looked up in
    // KyCSchemes, so the two lists must be changed together.
    static const QStringList names = QStringLiteral("Red,Blue,Green,Yellow,Orange,Pink,Black,Brown,Purple").split(',');
    return names;
}

QString sbCss::KyCSchemes(const QString& family)
{
    // Schemes are parted by "|" and each holds three short colours for title, logo and top menu,
    // in that order. An unknown name gives an empty text, which ApplyKyC turns away.
    static const QHash<QString, QString> schemes{
        {"Red", "F33,FF6,FFF|C33,F33,FFF|906,C69,F69|C00,F9C,FCC|660,966,600|933,F66,C66|C0C,F66,C33|C99,FCC,933"},
        {"Blue", "00C,FFC,09F|009,669,CCC|3CF,69F,FFF|36C,9CF,FFF|999,69C,369|9CF,9CC,FFF|36C,66C,FFF|069,036,009"},
        {"Green", "096,FF9,FFF|6C9,CFF,FFF|6C9,CFF,FFF|999,FFF,366|363,9CC,CCC|FFC,FFF,9C9|993,CC9,999|393,FFC,CFC"},
        {"Yellow", "FF0,CF3,FFF|C69,F96,FF0|CFC,CCF,FF9|FC9,FCC,FF9"},
        {"Orange", "F60,FF6,FFF|F60,C33,FFC|C60,C99,FC9|663,933,C63"},
        {"Pink", "F9C,FFC,FCC|F69,CFC,CFF|FC9,CFF,FCC|F99,FC9,FFC"},
        {"Black", "333,C33,FF6|333,666,CCC|039,366,003|000,036,666"},
        {"Brown", "C90,CC9,966|333,366,633|630,366,C93|C93,C99,FFF"},
        {"Purple", "609,636,FFF|939,606,639|606,C33,909|90C,F39,F6C"},
    };
    return schemes.value(family);
}

QColor sbCss::nShortClr(const QString& code)
{
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < code.size(); ++i) {
        // Doubles each hex digit as CSS does: "C" is 12, and 12 * 16 + 12 = 204. "F93" thus gives
        // 255, 153, 51; missing or invalid digits count as 0.
        const int v = QString(code[i]).toInt(nullptr, 16);
        rgb[i] = v * 16 + v;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

void sbCss::cbKyC_Click(int index)
{
    if (index < 0 || index >= KyCNames().size())
        return;
    aKyC = KyCSchemes(KyCNames()[index]).split('|');
    iKyC = 0;
    // Holds the last index, not the count: the eight schemes of Red give 7.
    nKyC = int(aKyC.size()) - 1;
    ApplyKyC();
    bChg = true;
}

void sbCss::cmKyC_Click(int index)
{
    if (nKyC == 0)
        return;
    // Wraps at both ends. Yellow has four schemes, so nKyC is 3: left from 0 goes to 3, and right
    // from 3 goes to 0.
    iKyC += index == 0 ? -1 : 1;
    if (iKyC < 0)
        iKyC = nKyC;
    else if (iKyC > nKyC)
        iKyC = 0;
    ApplyKyC();
    bChg = true;
}

void sbCss::ApplyKyC()
{
    // value gives an empty text for an index outside the list, which splits into one part and is
    // turned away by the size test.
    const QStringList c = aKyC.value(iKyC).split(',');
    if (c.size() < 3)
        return;
    // The main area is left out on purpose of the scheme: its colour changes only through its own
    // button or a loaded pair.
    m.frTitle = nShortClr(c[0]);
    m.frLogo = nShortClr(c[1]);
    m.frTop = nShortClr(c[2]);
    paintAreas();
}

// ---- area colours and the colour summary -----------------------------------------------

void sbCss::ChooseBack(const QString& area)
{
    // Points into the design itself, so the colour picked lands there without being copied back. A
    // name other than title, top or main means the logo.
    QColor* target = area == "title" ? &m.frTitle : area == "top" ? &m.frTop : area == "main" ? &m.frMain : &m.frLogo;
    pickColour(*target);
    paintAreas();
    bChg = true;
}

void sbCss::ClrTexts(const QColor& c, QString& rgb, QString& hex, QString& web)
{
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QChar('0')).toUpper(); };
    rgb = QStringLiteral("R=%1 G=%2 B=%3").arg(c.red()).arg(c.green()).arg(c.blue());
    // This form runs blue, green, red, the reverse of the web form: red 255, green 153, blue 51
    // give "&H3399FF" here and "#FF9933" below.
    hex = "&H" + two(c.blue()) + two(c.green()) + two(c.red());
    web = "#" + two(c.red()) + two(c.green()) + two(c.blue());
}

QString sbCss::ShowRgb()
{
    const QList<QPair<QString, QColor>> areas{{QStringLiteral("ﾀｲﾄﾙ部 ~"), m.frTitle},
                                              {QStringLiteral("ﾛｺﾞ部  ~"), m.frLogo},
                                              {QStringLiteral("上ﾒﾆｭｰ部~"), m.frTop},
                                              {QStringLiteral("本文部 ~"), m.frMain}};
    QStringList lines;
    for (const auto& [label, c] : areas) {
        QString rgb, hex, web;
        ClrTexts(c, rgb, hex, web);
        lines << label + rgb + "~(" + hex + ")~web:" + web;
    }
    // The "~" marks in the labels and lines become tabs in one go, so the columns line up when the
    // text is pasted.
    const QString text = lines.join('\r').replace('~', '\t');
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
    Prompt::MsgBox(text + "\r\t 上記の内容をｸﾘｯﾌﾟﾎﾞｰﾄﾞに貼り付けました");
    return text;
}

// ---- logo and title images ---------------------------------------------------------------

void sbCss::SetImg(bool bLogo, QString sPath)
{
    // An empty path means "ask the user"; still empty afterwards, it means the choice was
    // cancelled and nothing changes.
    if (sPath.isEmpty())
        sPath = Prompt::OpenFile(QStringLiteral("画像ﾌｧｲﾙを開く"), sSiteFd + "cmn",
                                 QStringLiteral("画像ﾌｧｲﾙ (*.JPG *.JPEG *.PNG *.GIF *.jpg *.jpeg *.png *.gif)"));
    if (sPath.isEmpty())
        return;
    // Read before the design is touched, so an unreadable file leaves the previous image in place.
    const QImage img = SiteDesignFiles::imgRead(sPath);
    if (img.isNull()) {
        Prompt::MsgBox(sPath + QStringLiteral(" は画像として読み込めませんでした"));
        return;
    }
    const int w = img.width(), h = img.height();
    lbMsg->clear();
    if (bLogo) {
        m.nLogoWd = w;
        m.nLogoHi = h;
        // Leaves 5 px of the column free: a width of 170 allows 165, and an image 166 wide or high
        // brings the warning. It is only a warning; the image is taken all the same.
        const int limit = qRound(val(txLogo->text()) - 5);
        if (w > limit || h > limit)
            lbMsg->setText("ﾛｺﾞの画像のｻｲｽﾞは全体巾(" + txLogo->text() + ")より 5px 以上少なめにして下さい");
        m.sLogoFL = sPath;
    } else {
        m.nTitleWd = w;
        m.nTitleHi = h;
        // Only the first warning that applies is shown. With a height of 40, an image 36 high is
        // reported and its width is not looked at.
        if (h > val(txTitle->text()) - 5)
            lbMsg->setText("ﾀｲﾄﾙの画像の高さは全体高(" + txTitle->text() + ")より 5px 以上少なめにして下さい");
        else if (w > 450)
            lbMsg->setText(QStringLiteral("ﾀｲﾄﾙの画像の巾は 450 px 以内にして下さい"));
        m.sTitleFL = sPath;
    }
    paintImage(bLogo);
    bChg = true;
}

void sbCss::EditImg(int index)
{
    QString sFL;
    bool bOk = false;
    bool bLg = index == 0;
    QString sPh = sSiteFd + "cmn/";
    sbLogoPic::Act(bLg, sPh, sFL, bOk);
    // A newly made image takes the same way as a chosen file, so it gets the same size check and
    // marks the design as changed.
    if (bOk)
        SetImg(index == 0, sFL);
}

// ---- the window ----------------------------------------------------------------------------

QGroupBox* sbCss::area(const QString& name, const QString& caption)
{
    auto* g = new QGroupBox(caption);
    g->setObjectName(name);
    // Needed for paintAreas: the palette colour it sets shows only if the box fills its own
    // background.
    g->setAutoFillBackground(true);
    return g;
}

// The key ties the label to its style: a click passes it to EdtStyle, and paintAreas looks up the
// style by it. The box must already have a layout, which is why the builders create one first.
QLabel* sbCss::addStyleLabel(QGroupBox* fr, const QString& key, const QString& caption, const QString& tip)
{
    auto* lb = new StyleLabel(caption, [this, key] { EdtStyle(key); });
    lb->setObjectName("lb" + key.left(1).toUpper() + key.mid(1));
    lb->setToolTip(tip);
    m_labels.insert(key, lb);
    fr->layout()->addWidget(lb);
    return lb;
}

QLabel* sbCss::styleLabel(const QString& key) const { return m_labels.value(key); }

namespace {

// Widgets side by side, left-aligned.
QWidget* row(std::initializer_list<QWidget*> ws)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // Adding a widget to this layout also makes it a child of the new row, which then owns it.
    for (QWidget* x : ws)
        l->addWidget(x);
    l->addStretch();
    return w;
}

QLabel* caption(const QString& s) { return new QLabel(s); }

const QString kTipHover = QStringLiteral("ｶｰｿﾙが乗った時のｽﾀｲﾙです");
const QString kTipNow = QStringLiteral("現在のﾍﾟｰｼﾞのｽﾀｲﾙです");

} // namespace

QLineEdit* sbCss::editBox(QLineEdit*& e, const QString& text, int width)
{
    e = new QLineEdit(text);
    e->setMaximumWidth(width);
    // textEdited fires for typing but not for setText, so only the user's input marks a change.
    // The handlers that copy a box into the design use textChanged instead, which fires for both.
    connect(e, &QLineEdit::textEdited, this, [this] {
        if (!m_filling)
            bChg = true;
    });
    return e;
}

QPushButton* sbCss::button(const QString& s, const std::function<void()>& fn)
{
    auto* b = new QPushButton(s);
    connect(b, &QPushButton::clicked, this, fn);
    return b;
}

void sbCss::build()
{
    // The builders create the widgets, layoutMockUp then places them, and showDesign comes last
    // because it touches controls from all the parts.
    buildWholePage();
    buildLeftColumn();
    buildTitle();
    buildTopNavi();
    buildBreadcrumbs();
    buildMainArea();
    auto* lay = layoutMockUp();
    lay->setMenuBar(buildMenuBar());
    resize(980, 640);
    showDesign();
}

// The whole page: layout, width, menus shown, key colours, template ID.
void sbCss::buildWholePage()
{
    frColor = area("frColor", QStringLiteral("全体"));
    auto* gc = new QGridLayout(frColor);
    opLout[0] = new QRadioButton(QStringLiteral("固定中央"));
    opLout[1] = new QRadioButton(QStringLiteral("可変"));
    opLout[0]->setChecked(true);
    for (int i = 0; i < 2; ++i)
        connect(opLout[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // One switch fires toggled on both buttons; only the one turned on acts, and not while
            // the program itself is filling the window.
            if (on && !m_filling)
                opLout_Click(i);
        });
    chMnu[0] = new QCheckBox(QStringLiteral("Top Navi"));
    chMnu[1] = new QCheckBox(QStringLiteral("ﾊﾟﾝ屑ﾘｽﾄ"));
    for (int i = 0; i < 2; ++i) {
        chMnu[i]->setChecked(true);
        connect(chMnu[i], &QCheckBox::clicked, this, [this, i] { chMnu_Click(i); });
    }
    // The text given here is only a start value: the handler is connected afterwards, so it does
    // not reach the design, and showDesign replaces it at the end of build.
    editBox(txWide, "900", 70);
    connect(txWide, &QLineEdit::textChanged, this, [this](const QString& s) { m.txWide = s; });
    editBox(txID, "", 110);
    txID->setToolTip(QStringLiteral("一つのｻｲﾄで複数のﾃﾝﾌﾟﾚｰﾄを使用する場合に設定します"));
    cbKyC = new QComboBox;
    cbKyC->setToolTip(QStringLiteral("基本配色をｾｯﾄします"));
    // activated reports only choices by the user, so setting the index to -1 during loading
    // applies no scheme.
    connect(cbKyC, &QComboBox::activated, this, &sbCss::cbKyC_Click);
    for (int i = 0; i < 2; ++i) {
        cmKyC[i] = new QToolButton;
        cmKyC[i]->setArrowType(i == 0 ? Qt::LeftArrow : Qt::RightArrow);
        cmKyC[i]->setToolTip(i == 0 ? QStringLiteral("前の配色") : QStringLiteral("次の配色"));
        connect(cmKyC[i], &QToolButton::clicked, this, [this, i] { cmKyC_Click(i); });
    }
    lbTpl = new QLabel;
    auto* ssPrv = button(QStringLiteral("PreView"), [this] { ViewTpl(); });
    ssPrv->setToolTip(QStringLiteral("現在のテンプレートでページを表示します"));
    auto* ssRgb = button(QStringLiteral("RGB配色"), [this] { ShowRgb(); });
    ssRgb->setToolTip(QStringLiteral("背景色をRGB形式　WebColorで表示します"));
    // Both layout buttons go into the same row because radio buttons exclude each other only under
    // a common parent.
    gc->addWidget(row({caption(QStringLiteral("・ﾚｲｱｳﾄ")), opLout[0], opLout[1], caption(QStringLiteral("全体巾")),
                       txWide, caption("px")}),
                  0, 0);
    gc->addWidget(row({caption(QStringLiteral("・ﾒﾆｭｰの表示")), chMnu[0], chMnu[1]}), 1, 0);
    gc->addWidget(row({caption(QStringLiteral("・配色")), caption(QStringLiteral("ｷｰｶﾗｰ")), cbKyC, cmKyC[0], cmKyC[1]}),
                  0, 1);
    gc->addWidget(row({caption("ID"), txID, lbTpl}), 1, 1);
    gc->addWidget(row({ssPrv, ssRgb}), 0, 2);
}

// The left column: logo and left menu.
void sbCss::buildLeftColumn()
{
    frLogo = area("frLogo", QStringLiteral("ロゴ"));
    auto* gl = new QVBoxLayout(frLogo);
    editBox(txLogo, "170", 60);
    connect(txLogo, &QLineEdit::textChanged, this, [this](const QString& s) { m.txLogo = s; });
    pcLogoSz = new QLabel(QStringLiteral("165*165px"));
    imLogo = new QLabel;
    imLogo->setMinimumSize(80, 60);
    imLogo->setAlignment(Qt::AlignCenter);
    gl->addWidget(row({caption(QStringLiteral("全体巾")), txLogo, caption("px")}));
    // The empty path makes SetImg open its file dialog.
    gl->addWidget(row({button(QStringLiteral("画像の指定"), [this] { SetImg(true, {}); }), pcLogoSz}));
    gl->addWidget(imLogo);
    gl->addWidget(button(QStringLiteral("背景色の指定"), [this] { ChooseBack("logo"); }));
    frLeft = area("frLeft", QStringLiteral("Left Navi"));
    new QVBoxLayout(frLeft);
    addStyleLabel(frLeft, "left", "Left", {});
    addStyleLabel(frLeft, "left_h", "Left hv", kTipHover);
    addStyleLabel(frLeft, "left_n", "Left nw", kTipNow);
    // Takes up the spare height, so the menu labels stay together at the top.
    frLeft->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// The right column's head: the title's height and image.
void sbCss::buildTitle()
{
    frTitle = area("frTitle", QStringLiteral("ﾀｲﾄﾙ・ﾘﾝｸ"));
    auto* gt = new QHBoxLayout(frTitle);
    editBox(txTitle, "40", 60);
    connect(txTitle, &QLineEdit::textChanged, this, [this](const QString& s) { m.txTitle = s; });
    pcTitleSz = new QLabel(QStringLiteral("165*165px"));
    imTitle = new QLabel;
    imTitle->setMinimumSize(120, 40);
    gt->addWidget(row({caption(QStringLiteral("高さ")), txTitle, caption("px")}));
    gt->addWidget(button(QStringLiteral("画像の指定"), [this] { SetImg(false, {}); }));
    gt->addWidget(pcTitleSz);
    gt->addWidget(imTitle, 1);
    gt->addWidget(button(QStringLiteral("背景色の指定"), [this] { ChooseBack("title"); }));
}

// The top menu with its drop-down.
void sbCss::buildTopNavi()
{
    frTop = area("frTop", QStringLiteral("Top Navi"));
    new QHBoxLayout(frTop);
    addStyleLabel(frTop, "top", "Top", {});
    addStyleLabel(frTop, "top_h", "Top hv", kTipHover);
    addStyleLabel(frTop, "top_n", "Top nw", kTipNow);
    chDrop = new QCheckBox(QStringLiteral("ﾄﾞﾛｯﾌﾟﾀﾞｳﾝﾒﾆｭｰ"));
    connect(chDrop, &QCheckBox::clicked, this, [this] { chDrop_Click(); });
    frTop->layout()->addWidget(chDrop);
    editBox(txTpW, "120", 50);
    connect(txTpW, &QLineEdit::textChanged, this, [this](const QString& s) { m.txTpW = s; });
    m_tpwCaps[0] = caption(QStringLiteral("巾"));
    m_tpwCaps[1] = caption("px");
    frTop->layout()->addWidget(m_tpwCaps[0]);
    frTop->layout()->addWidget(txTpW);
    frTop->layout()->addWidget(m_tpwCaps[1]);
    addStyleLabel(frTop, "drop", "Drop ", {});
    addStyleLabel(frTop, "drop_h", "Drop hv", kTipHover);
    // addStretch belongs to box layouts, not to QLayout; the cast holds because this method gave
    // the box a QHBoxLayout above.
    static_cast<QHBoxLayout*>(frTop->layout())->addStretch();
    frTop->layout()->addWidget(button(QStringLiteral("背景色の指定"), [this] { ChooseBack("top"); }));
}

void sbCss::buildBreadcrumbs()
{
    frPan = area("frPan", QStringLiteral("ﾊﾞﾝ屑ﾘｽﾄ"));
    new QHBoxLayout(frPan);
    addStyleLabel(frPan, "pan", "Bread", {});
    frPan->layout()->addWidget(caption(">"));
    addStyleLabel(frPan, "pan_h", "Bread hv", kTipHover);
    static_cast<QHBoxLayout*>(frPan->layout())->addStretch();
}

// The main area, where the designer's messages show.
void sbCss::buildMainArea()
{
    frMain = area("frMain", QStringLiteral("本文"));
    auto* gm = new QVBoxLayout(frMain);
    // SetImg writes its size warnings here and clears the old one whenever another image is read.
    lbMsg = new QLabel;
    lbMsg->setWordWrap(true);
    lbMsg->setStyleSheet("color: #C00000;");
    gm->addWidget(lbMsg);
    gm->addStretch();
    gm->addWidget(row({button(QStringLiteral("背景色の指定"), [this] { ChooseBack("main"); })}));
}

// The mock-up of a page beside the help pane; returns the window's layout.
QVBoxLayout* sbCss::layoutMockUp()
{
    rtRtx = new QTextEdit;
    rtRtx->setReadOnly(true);

    auto* page = new QWidget;
    auto* pg = new QGridLayout(page);
    pg->setSpacing(0);
    // Spans both columns, so the settings for the whole page stand above the mock-up.
    pg->addWidget(frColor, 0, 0, 1, 2);
    auto* left = new QWidget;
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    ll->addWidget(frLogo);
    // The stretch here and on frMain lets the left menu and the main area share out the spare
    // height, so both columns reach the bottom.
    ll->addWidget(frLeft, 1);
    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(frTitle);
    rl->addWidget(frTop);
    rl->addWidget(frPan);
    rl->addWidget(frMain, 1);
    pg->addWidget(left, 1, 0);
    pg->addWidget(right, 1, 1);
    pg->setColumnStretch(1, 1);
    pg->setRowStretch(1, 1);
    auto* split = new QSplitter;
    split->addWidget(page);
    split->addWidget(rtRtx);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(split);
    // Returned because a QDialog has no menu bar of its own; build attaches one through this
    // layout.
    return lay;
}

QMenuBar* sbCss::buildMenuBar()
{
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    const auto item = [this](QMenu* menu, const QString& cap, std::function<void()> fn) {
        QAction* a = menu->addAction(cap);
        // With the dialog as context, the connection ends when the dialog is destroyed.
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    item(file, QStringLiteral("新規作成(&N)"), [this] { mnFile_Click(0); });
    item(file, QStringLiteral("既存のﾃﾝﾌﾟﾚｰﾄを開く"), [this] { mnFile_Click(1); });
    file->addSeparator();
    item(file, QStringLiteral("ﾃﾝﾌﾟﾚｰﾄとｽﾀｲﾙｼｰﾄを更新"), [this] { mnFile_Click(3); });
    file->addSeparator();
    item(file, QStringLiteral("閉じる"), [this] { mnFile_Click(5); });
    QMenu* tool = bar->addMenu(QStringLiteral("ﾂｰﾙ(&T)"));
    item(tool, QStringLiteral("ﾛｺﾞ画像を作成"), [this] { mnTool_Click(0); });
    item(tool, QStringLiteral("ﾀｲﾄﾙ画像を作成"), [this] { mnTool_Click(1); });
    tool->addSeparator();
    item(tool, QStringLiteral("ﾌﾞﾗｳｻﾞでﾌﾟﾚﾋﾞｭｰ"), [this] { mnTool_Click(3); });
    item(tool, QStringLiteral("現在の配色をRGB形式で表示"), [this] { mnTool_Click(4); });
    QAction* help = bar->addAction(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    connect(help, &QAction::triggered, this, [] { yIni::inst().W_Help(QStringLiteral("pub/qztmplate.htm")); });
    yIni::inst().HelpItem(help);
    return bar;
}

void sbCss::ShowHelp()
{
    // Emptied first because AddHelp only appends; a second Load would otherwise show the help
    // twice.
    rtRtx->clear();
    AddHelp(QStringLiteral("ﾒﾆｭｰのhv nw"), QStringLiteral("hv(hover)はｶｰｿﾙが乗った時　nw(now)は現在のﾍﾟｰｼﾞのｽﾀｲﾙです"),
            false);
    AddHelp(QStringLiteral("ﾛｺﾞとﾀｲﾄﾙの画像"),
            QStringLiteral("透過GIF・PNG形式か、背景色を後ろに合わせた "
                           "Jpegを用意して下さい~RGB形式の背景色を確認する場合'RGB配色'をｸﾘｯｸして下さい"),
            true);
    AddHelp(QStringLiteral("ｷｰｶﾗｰ"), QStringLiteral("背景色配色の初期設定です　ここでの指定は必須ではありません"),
            false);
    AddHelp(QStringLiteral("ID"),
            QStringLiteral("ｻｲﾄで複数のﾃﾝﾌﾟﾚｰﾄを使うときに区別する場合に、指定して下さい~tpl**.htm navi**.css "
                           "のようにﾃﾝﾌﾟﾚｰﾄのhtmとｽﾀｲﾙｼｰﾄがｾｯﾄで生成されます"),
            false);
}

void sbCss::AddHelp(const QString& head, const QString& text, bool shortGap)
{
    // Inserting through a cursor on the document works although the pane is read-only for the
    // user.
    QTextCursor c(rtRtx->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat h;
    h.setFontPointSize(10);
    h.setFontWeight(QFont::Bold);
    h.setForeground(QColor(64, 0, 0));
    c.insertText(head + (shortGap ? "  " : "\t"), h);
    QTextCharFormat t;
    t.setFontPointSize(9);
    t.setFontWeight(QFont::Normal);
    t.setForeground(QColor(64, 64, 64));
    // Each "~" starts an indented line, so "A~B" is shown as A with B below it behind a tab.
    c.insertText(QString(text).replace("~", "\n\t") + "\n", t);
}

// ---- showing the design ----------------------------------------------------------------------

void sbCss::showDesign()
{
    // Covers only the controls set from m below. The text handlers still run, but write back the
    // same value they were given.
    m_filling = true;
    txWide->setText(m.txWide);
    txLogo->setText(m.txLogo);
    txTitle->setText(m.txTitle);
    txTpW->setText(m.txTpW);
    // Drops the leading "_" the design keeps, so "_shop" is shown as "shop"; an empty ID stays
    // empty.
    txID->setText(m.sTpId.mid(1));
    opLout[m.sLout == "-el" ? 1 : 0]->setChecked(true);
    txWide->setEnabled(m.sLout != "-el");
    chMnu[0]->setChecked(m.bTopMenu);
    chMnu[1]->setChecked(m.bCrumbs);
    chDrop->setChecked(m.bDrop);
    m_filling = false;
    ShwMnu(0, m.bTopMenu, true);
    ShwMnu(1, m.bCrumbs, true);
    showDrop();
    paintAreas();
    for (bool logo : {true, false})
        paintImage(logo);
}

void sbCss::paintAreas()
{
    const auto fill = [](QWidget* w, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
    };
    fill(frTitle, m.frTitle);
    fill(frLogo, m.frLogo);
    // The left menu shares the logo's colour, and the breadcrumb line below shares that of the
    // main area; neither has one of its own.
    fill(frLeft, m.frLogo);
    fill(frTop, m.frTop);
    fill(frMain, m.frMain);
    fill(frPan, m.frMain);
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        const SiteLabel& lb = label(it.key());
        // Hover styles and the drop-down have their own background: "top_h" and "drop" get one,
        // while "top" and "left_n" let the area's colour show through.
        const bool hasBg = it.key() == "drop" || it.key().endsWith("_h");
        it.value()->setStyleSheet(QStringLiteral("color: %1; %2 font-weight: %3;")
                                      .arg(css(lb.fg), hasBg ? "background-color: " + css(lb.bg) + ";" : QString(),
                                           lb.bold ? "bold" : "normal"));
    }
}

void sbCss::paintImage(bool bLogo)
{
    const QString path = bLogo ? m.sLogoFL : m.sTitleFL;
    QLabel* im = bLogo ? imLogo : imTitle;
    const QImage img = SiteDesignFiles::imgRead(path);
    if (img.isNull())
        return;
    // Only larger images are scaled, and in proportion: 320*200 is drawn as 160*100. The size
    // label gives the real measures.
    im->setPixmap(
        QPixmap::fromImage(img.width() > 160 || img.height() > 120 ? img.scaled(160, 120, Qt::KeepAspectRatio) : img));
    (bLogo ? pcLogoSz : pcTitleSz)->setText(QStringLiteral("%1*%2px").arg(img.width()).arg(img.height()));
}
