/*
 * Shows a text engine's document page by page in a modal window and prints it. cAct and cPrint go
 * through bind, which must come first because the paper code, the record path and the view mode
 * are set there, and both finish with EndPageMode. cSetPrn leaves the view mode alone and only
 * runs page setup and saves the record. On screen, fit or mnZoom chooses a rectangle in twips,
 * MovePage places the widgets and paintBox draws the current page. For printing, the document's
 * own paper replaces whatever paper a stored record names.
 */
#include "editordlg/sbTvw.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/zClt.h"
#include "platform/text/TxEngine.h"

#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// In twips, not pixels: MovePage converts it together with the page rectangle.
constexpr int kShadow = 100;
// Indexed directly by zoom menu items 0 to 5, so the count must agree with buildMenus and mnZoom.
constexpr int kZoomSteps[6] = {50, 75, 100, 150, 200, 300};
int rnd(double v) { return int(Vb::roundEven(v)); }
int px(double tw) { return int(Vb::roundEven(tw / Usr::TwipsPerPixelX())); }
int pxY(double tw) { return int(Vb::roundEven(tw / Usr::TwipsPerPixelY())); }
} // namespace

// The page box: the optional picture stretched under the page, then the page.
class sbTvwBox : public QWidget {
public:
    sbTvwBox(sbTvw& v, QWidget* parent) : QWidget(parent), m_v(v) { setObjectName(QStringLiteral("pcTxt")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_v.paintBox(p);
    }

private:
    // The box is a descendant of the viewer and goes with it, so a plain reference is enough.
    sbTvw& m_v;
};

// One viewer is made on first use and kept, so the chosen printer and the record carry over from
// call to call.
sbTvw& sbTvw::inst()
{
    static sbTvw* v = nullptr;
    if (!v)
        v = new sbTvw;
    return *v;
}

sbTvw::sbTvw() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("sbTvw"));
    setWindowTitle(QStringLiteral("ﾍﾟｰｼﾞﾋﾞｭｰ"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    lay->setMenuBar(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new QWidget;
    m_scroll->setWidget(m_canvas);
    m_scroll->viewport()->installEventFilter(this);
    lay->addWidget(m_scroll);
    m_box = new sbTvwBox(*this, m_canvas);
    for (QFrame*& s : m_shadow) {
        s = new QFrame(m_canvas);
        s->setAutoFillBackground(true);
        // Set, not inherited: the scroll area's canvas has the dark role.
        s->setBackgroundRole(QPalette::Window);
        QPalette pal = s->palette();
        pal.setColor(QPalette::Window, QColor(64, 64, 64));
        s->setPalette(pal);
    }
    m_shadow[0]->setObjectName(QStringLiteral("Shape1_0"));
    m_shadow[1]->setObjectName(QStringLiteral("Shape1_1"));
    buildMenus();
}

sbTvw::~sbTvw() = default;

void sbTvw::buildMenus()
{
    auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
    // Stores each action under its menu name and index for item(). Separators use up an index
    // without an entry: mnFile has 0 and 2, mnZoom has 0 to 5 and 7.
    auto add = [this](QMenu* m, const QString& arr, int i, const QString& cap, std::function<void()> fn) {
        QAction* a = m->addAction(cap);
        m_items[arr][i] = a;
        connect(a, &QAction::triggered, this, fn);
    };
    QMenu* file = bar->addMenu(QStringLiteral("操作(&F)"));
    add(file, QStringLiteral("mnFile"), 0, QStringLiteral("印刷"), [this] { PrintDoc(false); });
    file->addSeparator();
    add(file, QStringLiteral("mnFile"), 2, QStringLiteral("閉じる(&X)"), [this] { reject(); });
    QMenu* page = bar->addMenu(QStringLiteral("ﾍﾟ-ｼﾞ(&P)"));
    const QStringList pc = {QStringLiteral("最初(&F)"), QStringLiteral("前(&P)"), QStringLiteral("次(&N)"),
                            QStringLiteral("最後(&L)")};
    for (int i = 0; i < 4; ++i)
        add(page, QStringLiteral("mnPage"), i, pc[i], [this, i] { mnPage(i); });
    QMenu* zoom = bar->addMenu(QStringLiteral("ｽﾞｰﾑ(&Z)"));
    for (int i = 0; i < 6; ++i)
        add(zoom, QStringLiteral("mnZoom"), i, QStringLiteral("%1%").arg(kZoomSteps[i]), [this, i] { mnZoom(i); });
    zoom->addSeparator();
    add(zoom, QStringLiteral("mnZoom"), 7, QStringLiteral("ﾍﾟｰｼﾞ全体"), [this] { mnZoom(7); });
}

// Gives null for an index that has no action, such as mnZoom 6.
QAction* sbTvw::item(const QString& menu, int index) const { return m_items.value(menu).value(index); }
QWidget* sbTvw::PageBox() const { return m_box; }
QRect sbTvw::PageBoxTw() const { return m_boxTw; }

// Binds the control and makes ready for the page view and for printing:
// the document's paper code, the record file and page view mode.
bool sbTvw::bind(ptext::TxEngine* vTx, const QString& sFL)
{
    m_tx = vTx;
    if (!m_tx)
        return false;
    SetPaperCd();
    SetPrnFL(sFL, false);
    PageMode();
    return true;
}

// ---- entry procedures -------------------------------------------------------------------

void sbTvw::cAct(ptext::TxEngine* vTx, const QString& sImgFL, const QString& sFL)
{
    if (!bind(vTx, sFL))
        return;
    // 13/15 of the main window, centred on it.
    const QRect main = gFmWnd ? gFmWnd->frameGeometry() : QRect(0, 0, 1000, 750);
    setGeometry(main.left() + main.width() / 15, main.top() + main.height() / 15, main.width() * 13 / 15,
                main.height() * 13 / 15);
    // Clears a zoom left from an earlier call, which would keep eventFilter from refitting the
    // page.
    m_zoomed = false;
    // Forces the layout now so that fit measures a viewport that already has its size.
    layout()->activate();
    fit();
    iPages = m_tx->pageCount();
    iPage = 1;
    m_bPic = false;
    m_pic = QImage();
    SetPageMn();
    if (!sImgFL.isEmpty()) {
        QImageReader r(sImgFL);
        m_pic = r.read();
        // A picture that cannot be read leaves m_bPic false, and paintBox then fills the page
        // white.
        m_bPic = !m_pic.isNull();
    }
    unsetCursor();
    Prompt::Exec(this);
    m_pic = QImage();
    m_bPic = false;
    EndPageMode();
}

void sbTvw::cPrint(ptext::TxEngine* vTx, bool bRet, const QString& sFL)
{
    if (!bind(vTx, sFL))
        return;
    SetPaperCd();
    PrintDoc(bRet);
    EndPageMode();
}

void sbTvw::cSetPrn(ptext::TxEngine* vTx, const QString& sFL)
{
    m_tx = vTx;
    if (!m_tx)
        return;
    SetPaperCd();
    SetPrnFL(sFL, !sFL.isEmpty());
    int first = 1, last = 1;
    // 0x40 selects the page setup dialog; first and last are filled in but not needed here.
    PrnDlg(0x40, first, last);
    SavePrn();
}

// ---- view mode --------------------------------------------------------------------------

void sbTvw::PageMode()
{
    // Remembers whether the switch was made here. If mode 2 was already on, EndPageMode leaves it
    // on.
    m_bMode = m_tx->viewMode() != 2;
    if (m_bMode)
        m_tx->setViewMode(2);
}

// The editor's view lays itself out again on the mode change; no reload needed.
void sbTvw::EndPageMode()
{
    if (!m_bMode || !m_tx)
        return;
    m_tx->setViewMode(0);
    m_bMode = false;
}

// ---- page box -----------------------------------------------------------------------------

QSize sbTvw::clientTw() const
{
    // Measures the viewport, not the window, so menu bar and scroll bars do not count as room for
    // the page.
    const QSize v = m_scroll->viewport()->size();
    return QSize(rnd(v.width() * Usr::TwipsPerPixelX()), rnd(v.height() * Usr::TwipsPerPixelY()));
}

// Scales the page to nine tenths of the tighter side and centres it. A client of 9000 by 9000 and
// a page of 10000 by 15000 give f = 0.6 * 0.9 = 0.54, a box of 5400 by 8100 at 1800, 450, and
// zoomFit 54. zoomFit is at least 1 because mnZoom divides by it. A page without size gives a null
// rectangle and leaves zoomFit alone.
QRect sbTvw::FitRect(const QSize& client, double PW, double PH, int& zoomFit)
{
    if (PW <= 0 || PH <= 0)
        return QRect();
    const double f = std::min(client.width() / PW, client.height() / PH) * 0.9;
    const int w = rnd(PW * f), h = rnd(PH * f);
    zoomFit = std::max(1, std::min(rnd(h * 100.0 / PH), rnd(w * 100.0 / PW)));
    return QRect(rnd((client.width() - w) / 2.0), rnd((client.height() - h) / 2.0), w, h);
}

void sbTvw::fit()
{
    // The viewport can be resized before an engine is bound.
    if (!m_tx)
        return;
    int z = 100;
    const QRect r = FitRect(clientTw(), m_tx->page().width, m_tx->page().height, z);
    // Keeps the last rectangle and zoom when the page has no size.
    if (r.isNull())
        return;
    m_fit = r;
    iZmFit = z;
    MovePage(m_fit, kShadow);
    m_zoom = iZmFit;
}

// Places the page and its drop shadow, two bars shifted by s. A page of 5400 by 8100 at 1800, 450
// with s = 100 gets a right bar at 7200, 550 and a lower bar at 1900, 8550.
void sbTvw::MovePage(const QRect& tw, int s)
{
    m_boxTw = tw;
    const int x = tw.left(), y = tw.top(), w = tw.width(), h = tw.height();
    m_box->setGeometry(px(x), pxY(y), px(w), pxY(h));
    m_shadow[0]->setGeometry(px(x + w), pxY(y + s), px(s), pxY(h));
    m_shadow[1]->setGeometry(px(x + s), pxY(y + h), px(w), pxY(s));
    // A page larger than the window scrolls.
    const QSize vp = m_scroll->viewport()->size();
    m_canvas->resize(std::max(vp.width(), px(x + w + s)), std::max(vp.height(), pxY(y + h + s)));
    m_box->update();
}

void sbTvw::paintBox(QPainter& p)
{
    if (m_bPic)
        p.drawImage(QRect(QPoint(0, 0), m_box->size()), m_pic);
    else
        p.fillRect(m_box->rect(), Qt::white);
    // The page count is asked again at each paint, as iPages is taken once in cAct; a page past
    // the end leaves the background alone.
    if (m_tx && iPage <= m_tx->pageCount())
        m_tx->renderPage(p, iPage, m_zoom, !m_bPic);
}

// The fit follows the visible area, whose size is known only once the window
// is laid out and shown (not when the window itself is resized).
bool sbTvw::eventFilter(QObject* o, QEvent* e)
{
    // m_zoomed protects a zoom step picked from the menu; without it, any viewport resize would
    // put the fitted size back.
    if (e->type() == QEvent::Resize && o == m_scroll->viewport() && !m_zoomed)
        fit();
    return QDialog::eventFilter(o, e);
}

// Call after iPage or iPages changes. On page 1 of 3, only the previous item is disabled.
void sbTvw::SetPageMn()
{
    item(QStringLiteral("mnPage"), 0)->setEnabled(true);
    item(QStringLiteral("mnPage"), 1)->setEnabled(iPage >= 2);
    item(QStringLiteral("mnPage"), 2)->setEnabled(iPage < iPages);
    item(QStringLiteral("mnPage"), 3)->setEnabled(iPage < iPages);
}

void sbTvw::mnPage(int i)
{
    if (i == 0)
        iPage = 1;
    else if (i == 1)
        --iPage;
    else if (i == 2)
        ++iPage;
    else if (i == 3)
        iPage = iPages;
    // The inner max keeps the upper bound from falling below 1 in a document without pages, which
    // std::clamp does not allow.
    iPage = std::clamp(iPage, 1, std::max(1, iPages));
    SetPageMn();
    m_box->update();
}

void sbTvw::mnZoom(int i)
{
    if (i == 7) {
        // Cleared before MovePage: if the scroll bars vanish and the viewport grows, eventFilter
        // can fit again, and m_zoom then takes the new iZmFit.
        m_zoomed = false;
        MovePage(m_fit, kShadow);
        m_zoom = iZmFit;
    } else if (i >= 0 && i < 6) {
        const int z = kZoomSteps[i];
        const QSize c = clientTw();
        // Scales from the fitted box, not from the page. With a fit of 54 and 5400 by 8100, step
        // 150 gives 15000 by 22500; in a client 9000 wide the left edge would be -3000 and is held
        // at 0.
        const int w = rnd(double(z) / iZmFit * m_fit.width()), h = rnd(double(z) / iZmFit * m_fit.height());
        // Set before MovePage, since growing the canvas may bring up scroll bars, and the viewport
        // resize would otherwise trigger fit.
        m_zoomed = true;
        MovePage(QRect(std::max(0, rnd((c.width() - w) / 2.0)), std::max(0, rnd((c.height() - h) / 2.0)), w, h),
                 kShadow);
        m_zoom = z;
    }
    m_box->update();
}

// ---- printing -------------------------------------------------------------------------------

bool sbTvw::PrintDoc(bool bUseStored)
{
    if (!m_tx)
        return false;
    // The whole document once, unless the dialog changes it; the stored record path asks nothing.
    int copies = 1, first = 1, last = m_tx->pageCount();
    if (bUseStored && QFile::exists(sPrnFL)) {
        // A record that cannot be read leaves the current printer as it is.
        if (!LoadPrn(sPrnFL))
            SetPrnSet();
    } else {
        copies = PrnDlg(0, first, last);
    }
    // PrnDlg returns 0 copies when its dialog is cancelled.
    if (copies <= 0)
        return false;
    QPrinter& pr = *m_printer;
    // Only native output needs a real device; a printer set to write a PDF file passes without
    // one.
    if (pr.outputFormat() == QPrinter::NativeFormat && (pr.printerName().isEmpty() || !pr.isValid())) {
        Prompt::MsgBox(QStringLiteral("印刷できるﾌﾟﾘﾝﾀｰがありません"), Prompt::OkOnly | Prompt::Exclamation);
        return false;
    }
    // The copies go out one after another, collated, in one job of ours.
    pr.setCopyCount(1);
    first = std::max(1, first);
    last = std::min(last, m_tx->pageCount());
    QPainter p;
    if (!p.begin(&pr)) {
        Prompt::MsgBox(QStringLiteral("印刷できませんでした"), Prompt::OkOnly | Prompt::Exclamation);
        return false;
    }
    // 100 percent stands for 96 dots per inch, so a 600 dpi printer gets 625.
    const double zoom = pr.resolution() / 96.0 * 100.0;
    bool started = false;
    // Two copies of pages 1 to 3 come out as 1 2 3 1 2 3.
    for (int c = 0; c < copies; ++c) {
        for (int pg = first; pg <= last; ++pg) {
            // begin already opened the first sheet, so newPage is asked for before each later one
            // only.
            if (started && !pr.newPage()) {
                p.end();
                Prompt::MsgBox(QStringLiteral("印刷できませんでした"), Prompt::OkOnly | Prompt::Exclamation);
                return false;
            }
            started = true;
            // Gives each page the same painter state, whatever renderPage changes.
            p.save();
            m_tx->renderPage(p, pg, zoom);
            p.restore();
        }
    }
    const bool ok = p.end();
    if (!ok)
        Prompt::MsgBox(QStringLiteral("印刷できませんでした"), Prompt::OkOnly | Prompt::Exclamation);
    m_box->update();
    return ok;
}

// ---- the record ---------------------------------------------------------------------------

void sbTvw::SetPrnFL(const QString& sFL, bool bAsGiven)
{
    sPrnDef = gUsrFd + QStringLiteral("Page.prndt");
    if (bAsGiven)
        sPrnFL = sFL;
    else
        sPrnFL = !sFL.isEmpty() && zClt::inst().FbExFile(sFL) ? sFL : sPrnDef;
}

// LoadPrn, PrnDlg and SetPrnSet read nPaperCd, so this must run before them and again when another
// document is bound.
void sbTvw::SetPaperCd()
{
    const ptext::TxPage pg = m_tx->page();
    nPaperCd = PrinterSetupRecord::PaperCode(pg.width, pg.height, pg.landscape());
}

void sbTvw::SetPrnSet()
{
    const ptext::TxPage pg = m_tx->page();
    m_rec.SetPrnSet(*m_printer, nPaperCd, pg.width, pg.height, pg.landscape());
}

bool sbTvw::LoadPrn(const QString& sFL)
{
    // A file shorter than a record is refused and kept as it is.
    if (!m_rec.load(sFL))
        return false;
    const ptext::TxPage pg = m_tx->page();
    m_rec.dmPaperSize = nPaperCd;
    if (nPaperCd == PrinterSetupRecord::kUserPaper) {
        // Width and length are stored as for upright paper: a landscape page 15000 wide and 10000
        // high has 10000 as width and 15000 as length before conversion, with orientation 2.
        m_rec.dmPaperWidth = PrinterSetupRecord::TenthsMm(pg.landscape() ? pg.height : pg.width);
        m_rec.dmPaperLength = PrinterSetupRecord::TenthsMm(pg.landscape() ? pg.width : pg.height);
    }
    m_rec.dmOrientation = pg.landscape() ? 2 : 1;
    // The stored name is a prefix: the field holds 32 bytes.
    const QString n = m_rec.deviceName().toUpper();
    if (!n.isEmpty() && m_printer->printerName().left(n.size()).toUpper() != n) {
        // The first printer whose name starts with the stored one wins, ignoring case; with no
        // match the current printer stays.
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            if (info.printerName().left(n.size()).toUpper() == n) {
                m_printer->setPrinterName(info.printerName());
                break;
            }
    }
    SetPrnSet();
    return true;
}

// Prepares record and printer, runs the dialog and returns the number of copies, 0 on cancel.
// first and last come back as the whole document unless the user picks a range.
int sbTvw::PrnDlg(qint32 flags, int& first, int& last)
{
    first = 1;
    last = m_tx->pageCount();
    bool loaded = false;
    if (QFile::exists(sPrnFL))
        loaded = LoadPrn(sPrnFL);
    else if (sPrnFL != sPrnDef && QFile::exists(sPrnDef))
        loaded = LoadPrn(sPrnDef);
    if (!loaded)
        GetPrnSet();
    const ptext::TxPage pg = m_tx->page();
    m_rec.dmPaperSize = nPaperCd;
    const bool user = nPaperCd == PrinterSetupRecord::kUserPaper;
    // Standard paper gets zero sizes, so no measurements from a loaded record linger beside the
    // new paper code.
    m_rec.dmPaperWidth = user ? PrinterSetupRecord::TenthsMm(pg.landscape() ? pg.height : pg.width) : 0;
    m_rec.dmPaperLength = user ? PrinterSetupRecord::TenthsMm(pg.landscape() ? pg.width : pg.height) : 0;
    m_rec.dmOrientation = pg.landscape() ? 2 : 1;
    m_rec.dmSize = PrinterSetupRecord::kStoredSize;
    m_rec.dmDriverExtra = 0;
    SetPrnSet();

    int copies = 0;
    if (flags & 0x40) {
        QPageSetupDialog dlg(m_printer.get(), this);
        if (Prompt::Exec(&dlg) == QDialog::Accepted) {
            GetPrnSet();
            copies = std::max(1, m_printer->copyCount());
        }
    } else {
        QPrintDialog dlg(m_printer.get(), this);
        dlg.setMinMax(1, last);
        // The printer object outlives the call, so the range and copy count of the last run are
        // reset before the dialog opens.
        m_printer->setFromTo(1, last);
        m_printer->setCopyCount(1);
        if (Prompt::Exec(&dlg) == QDialog::Accepted) {
            GetPrnSet();
            copies = std::max(1, m_printer->copyCount());
            m_rec.dmCopies = qint16(copies);
            if (m_printer->printRange() == QPrinter::PageRange && m_printer->fromPage() > 0) {
                first = m_printer->fromPage();
                // A range of 5 to 3 becomes page 5 alone; PrintDoc applies the upper limit.
                last = std::max(first, m_printer->toPage());
            }
        }
    }
    SetPrnSet();
    return copies;
}

void sbTvw::SavePrn()
{
    GetPrnSet();
    if (sPrnFL.isEmpty())
        sPrnFL = sPrnDef;
    if (!m_rec.save(sPrnFL))
        return;
    // The first record saved elsewhere also becomes the default that PrnDlg falls back on; an
    // existing default is not overwritten.
    if (sPrnFL != sPrnDef && !QFile::exists(sPrnDef))
        QFile::copy(sPrnFL, sPrnDef);
}
