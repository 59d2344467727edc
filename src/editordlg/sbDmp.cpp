/*
 * Shows many document pages in one window, in one of two modes held in iMode. ActT (mode 1) joins
 * all texts into a single read-through that can be copied to the clipboard. ActP (mode 2) shows
 * one page at a time from the list aNos, moved by buttons, keys or a timer, which all end in
 * ShowPg, and returns the page the user picked. ShowPg keeps the following page ready in yDoc and
 * sTitle so that stepping forward needs no wait. Set iMode before layoutControls and RwSetting, as
 * both choose controls and stored values by it. Closing goes through done, which saves the
 * window's place.
 */
#include "editordlg/sbDmp.h"
#include "platform/base/Esc.h"

#include "core/Frmt.h"
#include "core/zSvr.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"
#include "editordlg/TxSettings.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {
// Twips to whole pixels, with halves going to the even neighbour; at 15 twips per pixel a button
// width of 345 gives 23. The two axes have separate factors, so heights must use pxY.
int px(double tw) { return int(Vb::roundEven(tw / Usr::TwipsPerPixelX())); }
int pxY(double tw) { return int(Vb::roundEven(tw / Usr::TwipsPerPixelY())); }
double twX(int p) { return p * Usr::TwipsPerPixelX(); }
double twY(int p) { return p * Usr::TwipsPerPixelY(); }
// Character 11 breaks a line within a paragraph, and character 10 ends the paragraph.
const QChar kLine(11), kPara(10);
} // namespace

// Builds the controls for both modes at once; layoutControls later shows those the mode needs and
// places them. The lists are filled before their signals are connected, because adding the first
// item already changes the current index.
sbDmp::sbDmp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sbDmp"));
    setWindowTitle(QStringLiteral("一括表示"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(px(9720), pxY(5595));
    m_eng = new ptext::TxEngine(this);
    m_view = new ptext::TxView(m_eng, this);
    m_view->setObjectName(QStringLiteral("tTxt"));
    auto button = [this](const QString& name, const QString& cap, double w) {
        auto* b = new QPushButton(cap, this);
        b->setObjectName(name);
        b->resize(px(w), pxY(360));
        return b;
    };
    m_exit[1] = button(QStringLiteral("cmExit1"), QStringLiteral("閉じる(&C)"), 900);
    m_exit[0] = button(QStringLiteral("cmExit0"), QStringLiteral("ｸﾘｯﾌﾟ"), 900);
    m_ret[3] = button(QStringLiteral("cmRet3"), QStringLiteral(">|"), 345);
    m_ret[2] = button(QStringLiteral("cmRet2"), QString(), 555);
    m_ret[2]->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_ret[1] = button(QStringLiteral("cmRet1"), QString(), 555);
    m_ret[1]->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    m_ret[0] = button(QStringLiteral("cmRet0"), QStringLiteral("|<"), 345);
    m_time = new QComboBox(this);
    m_time->setObjectName(QStringLiteral("cbTime"));
    m_time->addItems({QStringLiteral("１秒"), QStringLiteral("２秒"), QStringLiteral("３秒"), QStringLiteral("４秒"),
                      QStringLiteral("５秒")});
    // A list is at least as wide as its longest item: the form's widths cut the Japanese ones.
    const auto fit = [](QComboBox* c, int width) {
        c->resize(std::max(width, c->minimumSizeHint().width()), c->sizeHint().height());
    };
    fit(m_time, px(825));
    m_auto = new QCheckBox(QStringLiteral("自動頁"), this);
    m_auto->setObjectName(QStringLiteral("chPage"));
    m_auto->setToolTip(QStringLiteral("指定の秒数で、自動的に頁を進めます"));
    m_auto->resize(px(945), m_auto->sizeHint().height());
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    for (int z = 100; z <= 200; z += 10)
        m_zoom->addItem(QStringLiteral("%1%").arg(z));
    fit(m_zoom, px(795));
    m_lbZoom = new QLabel(QStringLiteral("ｽﾞｰﾑ"), this);
    m_lbZoom->resize(px(435), pxY(285));
    m_page = new QComboBox(this);
    m_page->setObjectName(QStringLiteral("cbPage"));
    m_page->addItems({QStringLiteral("ﾉｰﾏﾙ "), QStringLiteral("ﾍﾟｰｼﾞ(境界線)"), QStringLiteral("ﾍﾟｰｼﾞ･ｾﾝﾀﾘﾝｸﾞ"),
                      QStringLiteral("ﾌﾛｰﾃｨﾝｸﾞ")});
    fit(m_page, px(1275));
    m_lbPage = new QLabel(QStringLiteral("ﾍﾟｰｼﾞ"), this);
    m_lbPage->resize(px(435), pxY(285));

    for (int i = 0; i < 4; ++i)
        connect(m_ret[i], &QPushButton::clicked, this, [this, i] { cmRetClick(i); });
    for (int i = 0; i < 2; ++i)
        connect(m_exit[i], &QPushButton::clicked, this, [this, i] { cmExitClick(i); });
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { cbZoomClick(); });
    connect(m_page, &QComboBox::currentIndexChanged, this, [this] { cbPageClick(); });
    connect(m_auto, &QCheckBox::toggled, this, [this] { SetAuto(); });
    connect(&m_timer1, &QTimer::timeout, this, &sbDmp::Timer1Tick);
    // The delay lets the view handle a Page Up or Down key first. If it scrolls, the scroll bar's
    // signal below sets iPend to 0 and no page is turned.
    m_timer2.setSingleShot(true);
    m_timer2.setInterval(1);
    connect(&m_timer2, &QTimer::timeout, this, [this] {
        if (iPend != 0)
            cmRetClick(iPend);
    });
    // Scrolling inside the page cancels a pending page turn by Page Up or Down.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { iPend = 0; });
    // The window sees the navigation keys before its controls do.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // Must stay after the creation of all controls, since findChildren sees only those that exist
    // by now. A control added later would keep the navigation keys to itself.
    installEventFilter(this);
}

sbDmp::~sbDmp() = default;

// ---- text mode ------------------------------------------------------------------------------

void sbDmp::ActT(const QString& sKys, const QString& sNos)
{
    Frmt::WaitCur(true);
    iMode = 1;
    m_eng->setViewMode(0);
    layoutControls();
    RwSetting(false);
    MakeTxt(sKys, sNos);
    Frmt::WaitCur(false);
    Prompt::Exec(this);
}

// Matches labels to keys from the end: with three keys and labels A, B the result is empty, A, B.
// With more labels than keys, the surplus at the front is ignored.
QStringList sbDmp::PairLabels(int keys, const QStringList& labels)
{
    QStringList out;
    for (int k = 0; k < keys; ++k) {
        const int l = int(labels.size()) - (keys - k);
        out << (l >= 0 ? labels[l] : QString());
    }
    return out;
}

// Ends in exactly one added line break, or the caption's own, and not in a paragraph end, so the
// heading and the body after it form one paragraph.
QString sbDmp::Heading(const QString& label, const QString& caption)
{
    QString cap = caption;
    if (!cap.endsWith(kLine))
        cap += kLine;
    return QStringLiteral("■ ") + Esc::wide(label) + QLatin1Char(' ') + cap;
}

// Turns all kinds of line end into line breaks and closes the page with a single paragraph end.
// Two blank-separated lines "a", "b" come out as a, break, b, break, paragraph end.
QString sbDmp::Body(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QString(kLine)).replace(kPara, kLine).replace(QLatin1Char('\r'), kLine);
    const QString two(2, kLine);
    // One pass only halves a run: four breaks become two, then one. That is why this loops.
    while (t.contains(two))
        t.replace(two, QString(kLine));
    if (!t.endsWith(kLine))
        t += kLine;
    return t + kPara;
}

// Each key has the form parent-child: "12-34" takes the caption from the tree row with parent 12
// and child 34, and the text from document 34. A row that isn't found gives an empty text, so each
// key still gets its heading.
void sbDmp::MakeTxt(const QString& sKys, const QString& sNos)
{
    const QStringList keys = sKys.split(QLatin1Char(','));
    const QStringList labels =
        PairLabels(int(keys.size()), sNos.isEmpty() ? QStringList() : sNos.split(QLatin1Char(',')));
    m_eng->clear();
    m_eng->setFontSize(10);
    zSvr& db = zSvr::inst();
    for (int k = 0; k < keys.size(); ++k) {
        const int dash = int(keys[k].indexOf(QLatin1Char('-')));
        const qint64 p = qint64(Vb::val(keys[k].left(dash))), c = qint64(Vb::val(keys[k].mid(dash + 1)));
        const QString cap =
            db.R_Val(QStringLiteral("Select szDoc From tbTree Where noLfP=? And noLfC=?"), QString(), {p, c})
                .toString();
        const QString text =
            db.R_Val(QStringLiteral("Select txDoc From msDoc Where noDoc=?"), QString(), {c}).toString();
        // Bold applies to what is inserted next, so it is switched around each heading. The final
        // selection at 0 puts the reader back at the start.
        m_eng->setBold(true);
        m_eng->setSelText(Heading(labels[k], cap));
        m_eng->setBold(false);
        m_eng->setSelText(Body(text));
    }
    m_eng->setSelection(0, 0);
}

// ---- page mode ------------------------------------------------------------------------------

QStringList sbDmp::PageList(const QString& sKys)
{
    QStringList out;
    for (const QString& k : sKys.split(QLatin1Char(','))) {
        const int dash = int(k.indexOf(QLatin1Char('-')));
        if (dash < 0)
            continue;
        const QString n = k.mid(dash + 1).trimmed();
        if (Vb::val(n) > 0 && !out.contains(n))
            out << n;
    }
    return out;
}

// Opens page mode and sets nNo to the picked page, or to 0 if the window closes without a choice.
// All per-run state is reset first, because the same window object can be opened again.
void sbDmp::ActP(const QString& sKys, qint32& nNo)
{
    Frmt::WaitCur(true);
    iMode = 2;
    bAuto = false;
    nRet = 0;
    m_auto->setChecked(false);
    aNos = PageList(sKys);
    // With no usable key this is -1, which keeps the first page from being loaded and makes
    // cmRetClick do nothing.
    iMax = int(aNos.size()) - 1;
    layoutControls();
    if (iMax >= 0)
        ShowPg(0, false);
    RwSetting(false);
    Frmt::WaitCur(false);
    Prompt::Exec(this);
    m_timer1.stop();
    nNo = nRet;
    yDoc.clear();
    aNos.clear();
}

// The result array is addressed by column, then row: a(1, 0) is the title of the first row.
// Without a row the document is emptied and the page number serves as the title.
bool sbDmp::readPage(int pos, QByteArray& doc, QString& title) const
{
    const zAry a = zSvr::inst().R_Ary(QStringLiteral("Select obDoc, szDoc From msDoc Where noDoc=?"),
                                      {qint64(Vb::val(aNos.value(pos)))});
    if (a.isEmpty()) {
        doc.clear();
        title = aNos.value(pos);
        return false;
    }
    doc = a(0, 0).toByteArray();
    title = a(1, 0).toString();
    return true;
}

// Shows page iPg and reads the one after it. bPre says that yDoc already holds iPg, which is true
// only for a step forward by one; any other move has to read both pages. From page 0 to 1 of
// three, page 1 comes from yDoc and page 2 is then read into it.
void sbDmp::ShowPg(int iPg, bool bPre)
{
    if (!bAuto)
        Frmt::WaitCur(true);
    iCur = iPg;
    m_ret[1]->setEnabled(iCur > 0);
    // Forward stays disabled until the page ahead has been read; the timer checks this button
    // before it steps on.
    m_ret[2]->setEnabled(false);
    // Copies are taken because yDoc and sTitle are overwritten with the next page further down.
    QByteArray doc = yDoc;
    QString title = sTitle;
    if (!bPre)
        readPage(iCur, doc, title);
    // A page without a row, or without a document, shows empty under its own caption.
    if (doc.isEmpty() || !m_eng->load(doc, 9))
        m_eng->clear();
    setWindowTitle(title);
    if (iCur < iMax) {
        m_aheadFound = readPage(iCur + 1, yDoc, sTitle);
        m_ret[2]->setEnabled(true);
    }
    m_ret[0]->setEnabled(iCur != 0);
    m_ret[3]->setEnabled(iCur != iMax);
    if (!bAuto) {
        SetAuto();
        Frmt::WaitCur(false);
    }
    // The focus returns to the view, as eventFilter turns pages by Page Up and Down only for keys
    // that arrive there.
    m_view->setFocus();
}

// The index is shared by the buttons, the key table in eventFilter and iPend: 0 first, 1 back, 2
// forward, 3 last. Only 2 may use the page read ahead.
void sbDmp::cmRetClick(int i)
{
    if (iMode != 2 || iMax < 0)
        return;
    if (i == 0 && iCur != 0)
        ShowPg(0, false);
    else if (i == 1 && iCur > 0)
        ShowPg(iCur - 1, false);
    else if (i == 2 && iCur < iMax)
        ShowPg(iCur + 1, true);
    else if (i == 3 && iCur != iMax)
        ShowPg(iMax, false);
}

void sbDmp::SetAuto()
{
    bAuto = m_auto->isChecked();
    if (bAuto) {
        // List positions 0 to 4 stand for 1 to 5 seconds, so position 2 gives 3000 ms.
        m_timer1.start((m_time->currentIndex() + 1) * 1000);
    } else {
        m_timer1.stop();
    }
}

// Steps forward until the last page, then asks whether to close. Answering no unticks the box, and
// its toggled signal stops the timer through SetAuto.
void sbDmp::Timer1Tick()
{
    if (m_asking || iMode != 2)
        return;
    if (iCur != iMax) {
        if (m_ret[2]->isEnabled())
            ShowPg(iCur + 1, true);
        return;
    }
    // The timer keeps firing while the question is open; without this flag each tick would put up
    // another one.
    m_asking = true;
    const int a = Prompt::MsgBox(QStringLiteral("最後頁です　この画面を閉じて良いですか"), Prompt::YesNo);
    m_asking = false;
    if (a == Prompt::Yes) {
        nRet = 0;
        reject();
    } else {
        m_auto->setChecked(false);
    }
}

void sbDmp::cbZoomClick()
{
    if (iMode != 2)
        return;
    m_eng->setZoom(int(Vb::val(m_zoom->currentText())));
    m_view->viewport()->update();
}

// The list position is the engine's view mode number. The first entry also sets the zoom back to
// 100%, and the last one locks the zoom list.
void sbDmp::cbPageClick()
{
    if (iMode != 2)
        return;
    const int i = m_page->currentIndex();
    if (i == 0)
        m_zoom->setCurrentIndex(0);
    m_zoom->setEnabled(i != 3);
    m_eng->setViewMode(i);
    m_view->viewport()->update();
}

// In text mode button 0 copies and leaves the window open. In page mode it picks the current page
// as the result, which must happen before ActP clears aNos.
void sbDmp::cmExitClick(int i)
{
    if (i == 0 && iMode == 1) {
        QApplication::clipboard()->clear();
        // Line breaks inside a page's paragraph become plain line ends.
        QApplication::clipboard()->setText(m_eng->plainText().replace(kLine, kPara));
        Prompt::MsgBox(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰしました"), Prompt::OkOnly);
        return;
    }
    if (iMode == 2)
        nRet = i == 0 ? qint32(Vb::val(aNos.value(iCur))) : 0;
    i == 0 ? accept() : reject();
}

// Home, Left, Right and End are consumed in page mode whichever control has the focus, so they
// don't move within the lists. Page Up and Down are only noted in iPend and passed on.
bool sbDmp::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || (!isAncestorOf(qobject_cast<QWidget*>(o)) && o != this))
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    static const QHash<int, int> nav = {{Qt::Key_Home, 0}, {Qt::Key_Left, 1}, {Qt::Key_Right, 2}, {Qt::Key_End, 3}};
    if (iMode == 2 && nav.contains(key)) {
        cmRetClick(nav.value(key));
        return true;
    }
    if (iMode == 2 && o == m_view && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // The view scrolls first; only when it could not does the page turn.
        iPend = key == Qt::Key_PageUp ? 1 : 2;
        m_timer2.start();
    }
    return false;
}

// ---- layout and settings -------------------------------------------------------------------

void sbDmp::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    layoutControls();
}

// Sets captions and visibility for the mode first, then places the controls from the window size.
// Below 7000 twips of width it stops in between and positions stay as they were.
void sbDmp::layoutControls()
{
    m_exit[0]->setText(iMode == 2 ? QStringLiteral("頁選択") : QStringLiteral("ｸﾘｯﾌﾟ"));
    const bool pages = iMode == 2;
    for (QWidget* w : {static_cast<QWidget*>(m_ret[0]), static_cast<QWidget*>(m_ret[1]),
                       static_cast<QWidget*>(m_ret[2]), static_cast<QWidget*>(m_ret[3]), static_cast<QWidget*>(m_time),
                       static_cast<QWidget*>(m_auto), static_cast<QWidget*>(m_zoom), static_cast<QWidget*>(m_lbZoom),
                       static_cast<QWidget*>(m_page), static_cast<QWidget*>(m_lbPage)})
        w->setVisible(pages);
    const double W = Vb::roundEven(twX(width())), H = Vb::roundEven(twY(height()));
    if (W < 7000)
        return;
    const double h = twY(m_exit[1]->height());
    // With buttons 360 high the view ends at H - 540 and the button row starts at H - 420, leaving
    // 120 between them and 60 under the row.
    m_view->setGeometry(px(60), pxY(60), px(W - 120), pxY(H - h - 240));
    const double T = H - h - 60;
    struct Row {
        QWidget* w;
        double top;
    };
    QList<Row> rows = {{m_exit[1], T}, {m_exit[0], T}};
    if (pages)
        rows += QList<Row>{{m_ret[3], T},    {m_ret[2], T}, {m_ret[1], T},      {m_ret[0], T},    {m_time, T + 30},
                           {m_auto, T + 50}, {m_zoom, T},   {m_lbZoom, T + 80}, {m_page, T + 30}, {m_lbPage, T + 80}};
    // The row is filled from the right edge, so the list order is right to left: with both buttons
    // 900 wide, close lands at W - 960 and the next at W - 1920.
    double left = W;
    for (const Row& r : rows) {
        left = left - 60 - twX(r.w->width());
        r.w->move(px(left), pxY(r.top));
    }
}

// Saves or restores the window's place for the current mode, and in page mode the three list
// positions as well.
void sbDmp::RwSetting(bool bSave)
{
    if (bSave) {
        const QRect g = frameGeometry();
        TxSettings::Viewer v;
        v.left = qint32(Vb::roundEven(twX(g.left())));
        v.top = qint32(Vb::roundEven(twY(g.top())));
        v.width = qint32(Vb::roundEven(twX(g.width())));
        v.height = qint32(Vb::roundEven(twY(g.height())));
        if (iMode == 2) {
            v.zoom = m_zoom->currentIndex();
            v.page = m_eng->viewMode();
            v.timer = m_time->currentIndex();
        }
        v.Write(iMode);
        yIni::inst().SetTxt();
        return;
    }
    TxSettings::Viewer v = TxSettings::Viewer::Read(iMode);
    Usr::FitWkArea(v.left, v.top, v.width, v.height);
    // Without a stored size the window keeps the one set in the constructor.
    if (v.width > 0 && v.height > 0)
        setGeometry(px(v.left), pxY(v.top), px(v.width), pxY(v.height));
    if (iMode != 2)
        return;
    // Values outside the lists read as the first entry.
    const auto index = [](int v, int count) { return v >= 0 && v < count ? v : 0; };
    // The limits 11, 4 and 5 are the lengths of the lists filled in the constructor. The handlers
    // are called directly because setting an index that is already current sends no signal, and
    // the engine would miss the value. Page comes after zoom since its first entry resets the
    // zoom.
    m_zoom->setCurrentIndex(index(v.zoom, 11));
    cbZoomClick();
    m_page->setCurrentIndex(index(v.page, 4));
    cbPageClick();
    m_time->setCurrentIndex(index(v.timer, 5));
}

// accept, reject and the close box all end here, so the settings are saved on each of them. Saving
// comes before the base call, while the window is still up.
void sbDmp::done(int r)
{
    m_timer1.stop();
    RwSetting(true);
    QDialog::done(r);
}
