/*
 * Runs a small modal picture editor whose one working image is `img`; the view, the menus and the
 * save code all read and replace that same member. Mouse work arrives in the view, which turns
 * widget positions into image pixels and either sets `sel`, paints a figure into `img` or hands a
 * Shift-click on as the transparent colour. Menu commands replace `img` and, when its size may
 * change, drop the selection and refresh the view. Saving first brings the image to a depth the
 * chosen format keeps, then applies the transparent colour and writes the work file. The caller
 * learns the outcome from `bWrkOk` and `sWrkFL` after the dialog has ended.
 */
#include "sitetools/sbLogoPic.h"

#include "platform/base/Codec.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "publish/site/HeadPicture.h"
#include "sitetools/SiteGif.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

// The picture view: paints the image scaled to the view or zoomed, draws the
// selection and the figures of the drawing toolbar, and reports Shift-clicks.
class PicView : public QWidget {
public:
    enum Figure { Select, Line, Box, Text };
    explicit PicView(sbLogoPic* pic) : m_pic(pic) { setMouseTracking(false); }
    Figure figure = Select;
    QColor pen = Qt::black;

    // Screen pixels per image pixel, used alike for painting and for mouse positions, so the two
    // cannot drift apart. Scaled display takes the smaller of the two ratios so the whole picture
    // fits: a 1400x400 picture in a 700x400 view gives min(0.5, 1.0) = 0.5. The lower bound of
    // 0.01 keeps the division in `toImage` away from zero.
    double scale() const
    {
        const QImage& img = m_pic->img;
        if (img.isNull())
            return 1.0;
        if (m_pic->nDisp == 1)
            return std::max(0.01, std::min(double(width()) / img.width(), double(height()) / img.height()));
        return m_pic->nZoom;
    }
    // Rounds down rather than towards zero, so a drag past the left or top edge gives a negative
    // pixel: at scale 2, x = -1 becomes -0.5 and then -1, not 0. The result is not limited to the
    // picture; callers clip or test it themselves.
    QPoint toImage(const QPoint& p) const
    {
        const double s = scale();
        return QPoint(int(std::floor(p.x() / s)), int(std::floor(p.y() / s)));
    }
    // The scroll area resizes this widget, so the minimum size alone decides whether scroll bars
    // appear. Zoomed display demands the full zoomed size; scaled display demands nothing and lets
    // the view shrink to the visible area. Call it after a change of image size, zoom or display
    // mode.
    void fit()
    {
        const QImage& img = m_pic->img;
        if (m_pic->nDisp == 3 && !img.isNull())
            setMinimumSize(int(img.width() * m_pic->nZoom), int(img.height() * m_pic->nZoom));
        else
            setMinimumSize(0, 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().dark());
        const QImage& img = m_pic->img;
        if (img.isNull())
            return;
        const double s = scale();
        p.drawImage(QRectF(0, 0, img.width() * s, img.height() * s), img);
        // The selection frame is left out while a line or box is being dragged, so only the
        // preview of that figure shows; `sel` itself is kept.
        QRect r = m_pic->sel;
        if (m_drag && figure != Select)
            r = QRect();
        if (!r.isEmpty()) {
            p.setPen(QPen(Qt::red, 1, Qt::DashLine));
            p.drawRect(QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s));
        }
        if (m_drag && figure != Select) {
            // The preview pen grows with the zoom, so a line one image pixel wide covers three
            // screen pixels at scale 3. It is painted on the widget only; the image changes on
            // release.
            p.setPen(QPen(pen, std::max(1.0, s)));
            const QRectF a(m_from * s, m_to * s);
            if (figure == Line)
                p.drawLine(a.topLeft(), a.bottomRight());
            else if (figure == Box)
                p.fillRect(a.normalized(), pen);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_pic->img.isNull())
            return;
        if (e->button() == Qt::RightButton) {
            Prompt::PopUp(m_pic->mnEdt, e->globalPosition().toPoint());
            return;
        }
        if (e->button() != Qt::LeftButton)
            return;
        const QPoint at = toImage(e->position().toPoint());
        // Only Shift alone counts, not Shift with Ctrl, and it goes before the chosen figure, so a
        // transparent colour can be picked whatever tool is active. The return leaves `m_drag`
        // false, so the following move and release do nothing.
        if (e->modifiers() == Qt::ShiftModifier) {
            m_pic->PickTrans(at.x(), at.y());
            return;
        }
        // Text needs one click and no drag: the position is fixed before the input box opens, and
        // cancelling or an empty entry leaves the picture as it was.
        if (figure == Text) {
            bool ok = false;
            const QString s = Prompt::InputBox(QStringLiteral("書き込む文字を入力して下さい"), QStringLiteral("文字"),
                                               QString(), &ok);
            if (ok && !s.isEmpty())
                drawText(at, s);
            return;
        }
        m_drag = true;
        m_from = m_to = at;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_drag)
            return;
        m_to = toImage(e->position().toPoint());
        if (figure == Select) {
            // Both corner pixels belong to the selection: a drag from (10,10) to (19,14) selects
            // 10x5 pixels. Clipping to the image rectangle keeps `sel` inside the picture, which
            // trimming relies on. As `sel` is set here and not on the press, a plain click keeps
            // the earlier selection.
            m_pic->sel = QRect(m_from, m_to).normalized() & m_pic->img.rect();
            m_pic->lbSize->setText(
                QStringLiteral("■Wide:%1px Height:%2px").arg(m_pic->sel.width()).arg(m_pic->sel.height()));
        }
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (!m_drag)
            return;
        // Ends the drag for each tool; a selection is already complete at this point, while a line
        // or box is now drawn into the image in image coordinates, independent of the zoom.
        m_drag = false;
        if (figure == Line)
            m_pic->img = HeadPicture::WithLine(m_pic->img, m_from, m_to, pen);
        else if (figure == Box)
            m_pic->img = HeadPicture::WithBox(m_pic->img, QRect(m_from, m_to).normalized(), pen);
        update();
    }

private:
    void drawText(const QPoint& at, const QString& s)
    {
        m_pic->img = HeadPicture::WithText(m_pic->img, at, s, pen, font());
        update();
    }
    sbLogoPic* m_pic;
    bool m_drag = false;
    QPoint m_from, m_to;
};

namespace {
// The formats of the work file: option, format name, depth codes kept as they are.
struct Fmt {
    const char* name;
    // Each code stands between two dots so that a search for ".4." cannot hit the 4 in "40".
    const char* keeps;
};
// The order must match the `opPic` buttons, since `sSaveFmt` uses the button's index here.
const Fmt kFmts[] = {{"GIF", ".1.4.40.8.80."}, {"PNG", ".1.4.40.8.80.24."}, {"JPG", ".80.24."}};

// Evenly spaced greys from black to white. For n = 16 the step is 255 / 15 = 17, so entry 1 is 17
// and entry 15 is 255; n = 1 is handled apart to avoid dividing by zero.
QList<QRgb> greys(int n)
{
    QList<QRgb> t;
    for (int i = 0; i < n; ++i) {
        const int v = n == 1 ? 0 : i * 255 / (n - 1);
        t << qRgb(v, v, v);
    }
    return t;
}

// The classic sixteen colours of a 4-bit picture.
QList<QRgb> sixteen()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}
} // namespace

// ---- depth -----------------------------------------------------------------------------

int sbLogoPic::DepthCode(const QImage& im)
{
    switch (im.format()) {
    case QImage::Format_Invalid:
        return 0;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    // Indexed images have 8 bits per pixel in memory whatever they hold, so the colour table
    // decides: up to 16 entries count as 4-bit, more as 8-bit, and a table of greys only gives 40
    // or 80. The sixteen-colour table therefore reports 4 and the table from `greys(16)` reports
    // 40.
    case QImage::Format_Indexed8: {
        const QList<QRgb> t = im.colorTable();
        const bool grey = std::all_of(t.begin(), t.end(), [](QRgb c) { return qIsGray(c); });
        return t.size() <= 16 ? (grey ? 40 : 4) : (grey ? 80 : 8);
    }
    case QImage::Format_Grayscale8:
        return 80;
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
        return 16;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
        return 32;
    // Formats not named above count as 24, among them RGB32, whose fourth byte carries no alpha.
    default:
        return 24;
    }
}

// Returns a converted copy and leaves the argument alone. A null image comes back null, and a code
// without a case, such as 1, gives the image back unchanged.
QImage sbLogoPic::ToDepth(const QImage& im, int code)
{
    if (im.isNull())
        return im;
    // Going through RGB32 drops any alpha before colours are reduced. Code 32 starts from the
    // original image instead, so its alpha survives.
    const QImage rgb = im.convertToFormat(QImage::Format_RGB32);
    switch (code) {
    case 4:
        return rgb.convertToFormat(QImage::Format_Indexed8, sixteen(), Qt::DiffuseDither);
    case 40: {
        const QImage g = rgb.convertToFormat(QImage::Format_Grayscale8);
        QImage out(g.size(), QImage::Format_Indexed8);
        out.setColorTable(greys(16));
        for (int y = 0; y < g.height(); ++y) {
            const uchar* from = g.constScanLine(y);
            uchar* to = out.scanLine(y);
            // Maps 0..255 to the nearest of 16 levels: 128 gives (1920 + 127) / 255 = 8, shown as
            // grey 136, and 255 gives 15. The index therefore stays inside the 16-entry table.
            for (int x = 0; x < g.width(); ++x)
                to[x] = uchar((from[x] * 15 + 127) / 255);
        }
        return out;
    }
    case 8:
        return rgb.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    case 80:
        return rgb.convertToFormat(QImage::Format_Grayscale8);
    case 16:
        return rgb.convertToFormat(QImage::Format_RGB16);
    case 24:
        return rgb.convertToFormat(QImage::Format_RGB888);
    case 32:
        return im.convertToFormat(QImage::Format_ARGB32);
    default:
        return im;
    }
}

// ---- opening ----------------------------------------------------------------------------

void sbLogoPic::Act(bool& bLg, QString& sPh, QString& sFL, bool& bOk)
{
    sbLogoPic w(bLg, sPh, QApplication::activeWindow());
    // The size is already known before the dialog is shown, because `build` has set it; without an
    // active window the system places the dialog.
    if (QWidget* owner = w.parentWidget()) // lower right corner on the designer's
        w.move(owner->geometry().right() - w.width(), owner->geometry().bottom() - w.height());
    Prompt::Exec(&w);
    // Taken from the flag and not from the dialog's result, so a saved file still counts when the
    // user closes the window by its frame afterwards. `sFL` keeps the caller's value if nothing
    // was saved.
    bOk = w.bWrkOk;
    if (bOk)
        sFL = w.sWrkFL;
}

sbLogoPic::sbLogoPic(bool bLg, const QString& sPh, QWidget* parent) : QDialog(parent), bLgImg(bLg), sPicFd(sPh)
{
    setObjectName(QStringLiteral("sbLogoPic"));
    const QString what = bLg ? QStringLiteral("ロゴ") : QStringLiteral("タイトル");
    setWindowTitle(what + "画像");
    build();
}

void sbLogoPic::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can receive this event more than once, for instance when it is hidden and shown
    // again; without the flag a second one would replace the user's drawing by a blank. The blank
    // is made here and not in the constructor because its size comes from the laid-out view.
    if (m_started)
        return;
    m_started = true;
    if (!bLgImg) { // a title starts on a blank picture with the drawing toolbar
        NewPic();
        ShowTool(true);
    }
}

void sbLogoPic::build()
{
    QHBoxLayout* top = buildOptions();
    lbSize = new QLabel;
    ikImg = new PicView(this);
    auto* scroll = new QScrollArea;
    scroll->setWidget(ikImg);
    // Lets the view fill the visible area and still grow to the minimum size it asks for in `fit`.
    scroll->setWidgetResizable(true);
    buildToolBar();

    auto* body = new QHBoxLayout;
    body->addWidget(tool);
    body->addWidget(scroll, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(lbSize);
    lay->addLayout(body, 1);

    auto* bar = new QMenuBar(this);
    buildFileMenu(bar);
    buildEditMenu(bar);
    lay->setMenuBar(bar);
    // Comes last on purpose: checking the button fires `opPic_Click`, which uses `chTrans`, so the
    // options must already exist.
    opPic[0]->setChecked(true);
    resize(720, 520);
}

QAction* sbLogoPic::menuItem(QMenu* menu, const QString& cap, const std::function<void()>& fn)
{
    QAction* a = menu->addAction(cap);
    connect(a, &QAction::triggered, this, fn);
    return a;
}

// The save format and the transparent colour.
QHBoxLayout* sbLogoPic::buildOptions()
{
    auto* top = new QHBoxLayout;
    auto* frFmt = new QGroupBox(QStringLiteral("保存形式"));
    auto* lf = new QHBoxLayout(frFmt);
    const char* caps[] = {"GIF", "PNG", "JPEG"};
    for (int i = 0; i < 3; ++i) {
        opPic[i] = new QRadioButton(QString::fromLatin1(caps[i]));
        lf->addWidget(opPic[i]);
        // `toggled` fires for the button switched off as well as for the one switched on; only the
        // latter is acted on.
        connect(opPic[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                opPic_Click(i);
        });
    }
    auto* frTr = new QGroupBox(QStringLiteral("透過色の指定(PNG GIF)"));
    auto* lt = new QHBoxLayout(frTr);
    chTrans = new QCheckBox(QStringLiteral("透過色を設定する"));
    chTrans->setChecked(true);
    lbColor = new QLabel(QStringLiteral("未設定"));
    lbColor->setAutoFillBackground(true);
    lbColor->setStyleSheet(QStringLiteral("background-color: rgb(192,192,192); padding: 2px 8px;"));
    lt->addWidget(chTrans);
    lt->addWidget(new QLabel(QStringLiteral("画像をShit + ｸﾘｯｸして、透過色を指定して下さい")));
    lt->addWidget(lbColor);
    top->addWidget(frFmt);
    top->addWidget(frTr);
    top->addStretch();
    return top;
}

// The drawing toolbar: the figure to draw and the pen colour; hidden at first.
void sbLogoPic::buildToolBar()
{
    tool = new QToolBar(QStringLiteral("ToolBar"));
    tool->setOrientation(Qt::Vertical);
    // An action group is exclusive by default, so choosing one figure unchecks the others.
    auto* figs = new QActionGroup(this);
    const QList<QPair<QString, PicView::Figure>> figures{{QStringLiteral("範囲"), PicView::Select},
                                                         {QStringLiteral("線"), PicView::Line},
                                                         {QStringLiteral("四角"), PicView::Box},
                                                         {QStringLiteral("文字"), PicView::Text}};
    for (const auto& [cap, fig] : figures) {
        QAction* a = tool->addAction(cap);
        a->setCheckable(true);
        a->setChecked(fig == PicView::Select);
        figs->addAction(a);
        // The figure is copied into the lambda under its own name because a structured binding
        // cannot be captured directly in C++17.
        connect(a, &QAction::triggered, this, [this, fig = fig] { ikImg->figure = fig; });
    }
    connect(tool->addAction(QStringLiteral("色")), &QAction::triggered, this, [this] {
        QColorDialog dlg(ikImg->pen, this);
        if (Prompt::Exec(&dlg) == QDialog::Accepted && dlg.selectedColor().isValid())
            ikImg->pen = dlg.selectedColor();
    });
    tool->hide();
}

void sbLogoPic::buildFileMenu(QMenuBar* bar)
{
    QMenu* file = bar->addMenu(QStringLiteral("ﾌｧｲﾙ"));
    menuItem(file, QStringLiteral("新規作成"), [this] { NewPic(); });
    if (bLgImg)
        menuItem(file, QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞから貼付"), [this] { PastePic(); });
    menuItem(file, QStringLiteral("ﾌｧｲﾙを開く(&O)"), [this] { OpenPic(); });
    file->addSeparator();
    menuItem(file, (bLgImg ? QStringLiteral("ロゴ") : QStringLiteral("タイトル")) + "画像として保存(&S)",
             [this] { SavePic(); });
    file->addSeparator();
    menuItem(file, QStringLiteral("終了(&X)"), [this] {
        // Clearing the flag before leaving makes `Act` report no file even after a successful
        // save. The written file itself stays in the folder.
        bWrkOk = false;
        reject();
    });
}

// 画像編集: trimming, resizing, rotating, colour depth, the toolbar, zoom and display.
void sbLogoPic::buildEditMenu(QMenuBar* bar)
{
    mnEdt = bar->addMenu(QStringLiteral("画像編集"));
    QAction* trim = menuItem(mnEdt, QStringLiteral("ﾄﾘﾐﾝｸﾞ"), [this] { TrimPic(); });
    QMenu* mnResize = mnEdt->addMenu(QStringLiteral("ﾘｻｲｽﾞ"));
    menuItem(mnResize, QStringLiteral("横方向を基準に縮小"), [this] { ResizePic(0); });
    menuItem(mnResize, QStringLiteral("縦方向を基準に縮小"), [this] { ResizePic(1); });
    mnResize->addSeparator();
    menuItem(mnResize, QStringLiteral("縦横比率を変えて縮小"), [this] { ResizePic(3); });
    // Checked each time the menu opens, since the selection comes and goes. The same menu also
    // opens by right click on the picture, so both ways show the same state.
    connect(mnEdt, &QMenu::aboutToShow, this, [this, trim, mnResize] {
        trim->setEnabled(bCanSel());
        mnResize->setEnabled(bCanSel());
    });
    QMenu* rot = mnEdt->addMenu(QStringLiteral("回転"));
    for (const char* c : {"左右反転", "上下反転", "-", "右90度", "右180度", "左90度", "左180度"}) {
        // The caption is also the key that `RotPic` compares, so a changed text has to be changed
        // there too.
        const QString cap = QString::fromUtf8(c);
        if (cap == "-")
            rot->addSeparator();
        else
            menuItem(rot, cap, [this, cap] { RotPic(cap); });
    }
    mnEdt->addSeparator();
    addDepthMenu();
    // Qt switches a checkable action before it emits `triggered`, so `isChecked` already gives the
    // new state here.
    acTool = menuItem(mnEdt, QStringLiteral("ﾂｰﾙﾊﾞｰを表示"), [this] { ShowTool(acTool->isChecked()); });
    acTool->setCheckable(true);
    addViewMenus();
}

// 色数: the depths, the picture's own checked as the menu opens.
void sbLogoPic::addDepthMenu()
{
    QMenu* col = mnEdt->addMenu(QStringLiteral("色数"));
    const QList<QPair<QString, int>> depths{{QStringLiteral("白黒"), 1},        {QStringLiteral("16色(4bit)"), 4},
                                            {QStringLiteral("ｸﾞﾚ-(4bit)"), 40}, {QStringLiteral("256色(8bit)"), 8},
                                            {QStringLiteral("ｸﾞﾚ-(8bit)"), 80}, {QStringLiteral("16ﾋﾞｯﾄ"), 16},
                                            {QStringLiteral("24ﾋﾞｯﾄ"), 24},     {QStringLiteral("32ﾋﾞｯﾄ"), 32}};
    for (const auto& [cap, code] : depths) {
        QAction* a = menuItem(col, cap, [this, code = code] { ChgDepth(code); });
        a->setCheckable(true);
        a->setData(code);
        a->setEnabled(code != 1); // black and white has no depth of its own here
    }
    connect(col, &QMenu::aboutToShow, this, [this, col] {
        // Worked out from the image each time, because opening, saving and picking a colour can
        // change the depth as well as this menu. With no picture the code is 0 and no entry is
        // checked.
        const int code = DepthCode(img);
        for (QAction* a : col->actions())
            a->setChecked(a->data().toInt() == code);
    });
}

// ｽﾞｰﾑ and 表示 (scaled to the view or actual size).
void sbLogoPic::addViewMenus()
{
    QMenu* zoom = mnEdt->addMenu(QStringLiteral("ｽﾞｰﾑ"));
    for (const char* c :
         {" 50%", " 60%", " 70%", " 80%", " 90%", "100%", "150%", "200%", "300%", "500%", "750%", "1000%"}) {
        const QString cap = QString::fromLatin1(c);
        // " 50%" loses its sign and blank and becomes 50 / 100 = 0.5.
        menuItem(zoom, cap, [this, cap] { SetZoom(QString(cap).remove('%').trimmed().toDouble() / 100); });
    }
    QMenu* disp = mnEdt->addMenu(QStringLiteral("表示"));
    QAction* scale = menuItem(disp, QStringLiteral("ｽｹｰﾙ"), [this] { SetDisp(true); });
    QAction* real = menuItem(disp, QStringLiteral("実寸"), [this] { SetDisp(false); });
    scale->setCheckable(true);
    real->setCheckable(true);
    connect(disp, &QMenu::aboutToShow, this, [this, scale, real] {
        scale->setChecked(nDisp == 1);
        real->setChecked(nDisp == 3);
    });
}

// ---- pictures ---------------------------------------------------------------------------

void sbLogoPic::changed()
{
    // Call after replacing `img`: the view gets its new size and the label shows the picture's
    // measures again in place of those of a selection.
    ikImg->fit();
    ShowSize();
}

void sbLogoPic::ShowSize()
{
    if (!img.isNull())
        lbSize->setText(QStringLiteral("Wide:%1px Height:%2px").arg(img.width()).arg(img.height()));
}

void sbLogoPic::ClrSel()
{
    sel = QRect();
    ikImg->update();
}

void sbLogoPic::NewPic()
{
    // The view's parent is the scroll area's viewport, so the blank takes 80 percent of the
    // visible area: 640x400 gives 512x320. At least 16 pixels each way keeps the blank usable in a
    // tiny window.
    const QSize view = ikImg->parentWidget() ? ikImg->parentWidget()->size() : ikImg->size();
    QImage blank(std::max(16, view.width() * 8 / 10), std::max(16, view.height() * 8 / 10), QImage::Format_RGB32);
    blank.fill(Qt::white);
    img = ToDepth(blank, 8);
    ClrSel();
    changed();
}

void sbLogoPic::PastePic()
{
    // A clipboard without an image leaves the picture and selection untouched. The pasted depth is
    // kept for now; `sSaveFmt` reduces it when needed.
    const QImage p = QApplication::clipboard()->image();
    if (p.isNull())
        return;
    img = p;
    ClrSel();
    changed();
}

void sbLogoPic::OpenPic(const QString& given)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ClrSel();
    const QString path = given.isEmpty()
        ? Prompt::OpenFile(
            QStringLiteral("画像ﾌｧｲﾙを開く"), sPicFd,
            QStringLiteral("画像ﾌｧｲﾙ (*.bmp *.jpg *.jpeg *.tif *.tiff *.pcx *.png *.gif *.BMP *.JPG *.JPEG "
                           "*.TIF *.TIFF *.PCX *.PNG *.GIF)"))
        : given;
    // Loaded into a separate image so that a cancelled dialog or an unreadable file keeps the
    // current picture; the selection is already gone by then.
    QImage loaded;
    if (!path.isEmpty() && loaded.load(path)) {
        // A picture for a palette format is reduced at once, so the user sees it as it will be stored.
        img = opPic[2]->isChecked() ? loaded : ToDepth(loaded, 8);
        changed();
    }
    QApplication::restoreOverrideCursor();
}

QString sbLogoPic::sSaveFmt()
{
    const int i = opPic[0]->isChecked() ? 0 : opPic[1]->isChecked() ? 1 : 2;
    const QString keeps = QString::fromLatin1(kFmts[i].keeps);
    // Changes the working image itself, not a copy, so the user sees the reduced colours. A 16-bit
    // picture goes to 8 for GIF and to 24 for PNG; a 32-bit one also goes to 24 for PNG and loses
    // its alpha, so transparency in the saved file comes from the picked colour.
    if (!keeps.contains("." + QString::number(DepthCode(img)) + "."))
        img = ToDepth(img, i == 0 ? 8 : 24);
    return QString::fromLatin1(kFmts[i].name);
}

// Encoded in memory and written beside the file, then renamed over it: on a
// full disk the save fails and the earlier picture stays.
static bool savePicture(const QImage& img, const QString& file, const char* fmt, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    // Each step runs only if the one before succeeded, so a failed encoding never touches the
    // file.
    return buf.open(QIODevice::WriteOnly) && img.save(&buf, fmt, quality) && Codec::writeFileAtomic(file, bytes);
}

void sbLogoPic::SavePic()
{
    if (img.isNull()) {
        Prompt::MsgBox(QStringLiteral("画像ﾃﾞｰﾀｰがありません"));
        return;
    }
    // Choosing JPEG disables the box but leaves its tick, so both states are tested; the question
    // of a transparent colour then does not arise.
    if (chTrans->isChecked() && chTrans->isEnabled() && !bTransSet) {
        Prompt::MsgBox(QStringLiteral(
            "透過色の指定がされていません\r画像の背景部分を Shitｷｰを押しながらｸﾘｯｸして、指定して下さい"));
        return;
    }
    // Must come before the format-dependent steps below: it may replace `img`, and its result
    // gives the file extension. The view is refreshed right after for the same reason.
    const QString fmt = sSaveFmt();
    ikImg->fit();
    const QString file = sPicFd + (bLgImg ? "logo_wrk." : "title_wrk.") + fmt.toLower();
    const bool trans = chTrans->isChecked() && fmt != "JPG";
    const QRgb key = qRgb(nTrR, nTrG, nTrB);
    bool ok = false;
    if (fmt == "GIF") {
        // Mono and Grayscale8 pictures pass `sSaveFmt` for GIF but are not Indexed8, so they are
        // converted here. The key is looked up in the palette by its exact opaque value; a colour
        // not found gives -1, the same as no transparency.
        QImage pal = img.format() == QImage::Format_Indexed8 ? img : img.convertToFormat(QImage::Format_Indexed8);
        const int index = trans ? int(pal.colorTable().indexOf(key)) : -1;
        ok = SiteGif::Save(pal, file, index);
    } else if (fmt == "PNG" && trans) {
        // Works on a copy, so the picture on screen keeps its background colour.
        QImage out = img;
        if (out.format() == QImage::Format_Indexed8) {
            QList<QRgb> t = out.colorTable();
            // With a palette only the table changes: each entry equal to the key gets alpha 0 and
            // the pixels stay as they are.
            for (QRgb& c : t)
                if (c == key)
                    c = qRgba(nTrR, nTrG, nTrB, 0);
            out.setColorTable(t);
        } else {
            out = out.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < out.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < out.width(); ++x)
                    if ((line[x] | 0xFF000000u) == key)
                        line[x] = 0;
            }
        }
        ok = savePicture(out, file, "PNG", -1);
    } else {
        ok = savePicture(img, file, fmt == "JPG" ? "JPG" : "PNG", fmt == "JPG" ? 90 : -1);
    }
    if (!ok) {
        Prompt::MsgBox(QStringLiteral("保存できませんでした"));
        // A failed save also withdraws an earlier successful one, so the caller is not handed a
        // path after a failure.
        bWrkOk = false;
        sWrkFL.clear();
        return;
    }
    // Recorded before the question, so answering Cancel keeps the editor open with the saved file
    // still valid for the caller.
    sWrkFL = file;
    bWrkOk = true;
    if (Prompt::MsgBox(file + "を保存しました\rこの画面を閉じて良いですか", Prompt::OkCancel) == Prompt::Ok)
        accept();
}

void sbLogoPic::PickTrans(int x, int y)
{
    // The view is often larger than the picture, so a click beside it has to be ignored here.
    if (!chTrans->isChecked() || !chTrans->isEnabled() || img.isNull() || !img.rect().contains(x, y))
        return;
    sSaveFmt(); // the colour as the picture will be stored
    ikImg->update();
    // Read after the reduction because dithering may alter this pixel, and saving compares
    // exactly: a colour taken earlier might match nothing.
    const QColor c = img.pixelColor(x, y);
    nTrR = c.red();
    nTrG = c.green();
    nTrB = c.blue();
    bTransSet = true;
    lbColor->setText(QString());
    lbColor->setStyleSheet(
        QStringLiteral("background-color: rgb(%1,%2,%3); padding: 2px 8px;").arg(nTrR).arg(nTrG).arg(nTrB));
}

// The tick survives the switch to JPEG, so going back to GIF or PNG restores the user's choice.
void sbLogoPic::opPic_Click(int index) { chTrans->setEnabled(index != 2); }

// ---- editing ----------------------------------------------------------------------------

void sbLogoPic::ChgDepth(int code)
{
    if (img.isNull())
        return;
    // Reductions add up on the working image: going from 24 bits to 16 colours and back to 24 does
    // not bring the lost colours back. The size stays, so the selection is kept.
    img = ToDepth(img, code);
    changed();
}

void sbLogoPic::RotPic(const QString& caption)
{
    if (img.isNull())
        return;
    // Smooth rotation mixes neighbouring pixels into new colours, which suits high depths; palette
    // pictures are turned without mixing.
    const bool smooth = IsHigh(DepthCode(img));
    if (caption == QStringLiteral("左右反転") || caption == QStringLiteral("上下反転")) {
        img = img.mirrored(caption == QStringLiteral("左右反転"), caption == QStringLiteral("上下反転"));
    } else {
        // Positive angles turn clockwise. A caption that matches none of those named is treated as
        // -180.
        const int deg = caption == QStringLiteral("右90度") ? 90
            : caption == QStringLiteral("右180度")          ? 180
            : caption == QStringLiteral("左90度")           ? -90
                                                            : -180;
        img = img.transformed(QTransform().rotate(deg), smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    ClrSel();
    changed();
}

bool sbLogoPic::bCanSel() const { return !img.isNull() && !sel.isEmpty(); }

void sbLogoPic::TrimPic()
{
    if (!bCanSel())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // `sel` lies inside the picture, since it is clipped while dragging and dropped when the size
    // changes, so no padding pixels are added.
    img = img.copy(sel);
    ClrSel();
    changed();
    QApplication::restoreOverrideCursor();
}

void sbLogoPic::ResizePic(int mode)
{
    if (!bCanSel())
        return;
    // The selection serves only as a measure; its position is ignored and the whole picture is
    // scaled. For an 800x600 picture and a 200x90 selection, mode 0 gives 200x150, mode 1 gives
    // 120x90 and mode 3 exactly 200x90.
    const int w = sel.width(), h = sel.height();
    // Smooth scaling needs in-between colours that a palette lacks, so low depths are raised to 16
    // bits first. Saving as GIF reduces them again.
    if (!IsHigh(DepthCode(img)))
        img = ToDepth(img, 16);
    QSize to(w, h);
    if (mode == 0)
        to = QSize(w, qRound(double(w) / img.width() * img.height()));
    else if (mode == 1)
        to = QSize(qRound(double(h) / img.height() * img.width()), h);
    // Rounding can reach zero: 1000x2 scaled to a width of 100 gives a height of 0.2, so one pixel
    // is the least.
    img =
        img.scaled(std::max(1, to.width()), std::max(1, to.height()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ClrSel();
    changed();
}

void sbLogoPic::SetZoom(double factor)
{
    // Text that does not parse gives 0 and ends up as actual size. Choosing a zoom also leaves the
    // scaled display.
    nZoom = factor <= 0 ? 1.0 : factor;
    nDisp = 3;
    ikImg->fit();
}

void sbLogoPic::SetDisp(bool bScale)
{
    nDisp = bScale ? 1 : 3;
    if (!bScale)
        nZoom = 1.0;
    ikImg->fit();
}

void sbLogoPic::ShowTool(bool bShow)
{
    bTool = bShow;
    tool->setVisible(bShow);
    // `setChecked` does not emit `triggered`, so the menu item follows the toolbar without calling
    // back into here.
    acTool->setChecked(bShow);
}
