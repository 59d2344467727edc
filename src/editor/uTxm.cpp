// uTxm: construction, switching on and off, the engine hand-out, and the few
// handlers of its own controls (toolbar, colour lists, title box, engine changes).
#include "editor/uTxm.h"

#include "core/UserTextFormat.h"
#include "core/zClt.h"
#include "core/shared/Globals.h"
#include "editordlg/sbTxm.h"
#include "platform/ui/ColorCombo.h"
#include "platform/ui/CoolBar.h"
#include "platform/ui/TxBars.h"
#include "publish/converter/yHtm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace {
// The colour lists: key, caption, colour (blue*65536 + green*256 + red).
struct ColorEntry {
    const char* key;
    const char* caption;
    int color;
};
constexpr ColorEntry kColors[] = {{"Bk", "Black", 0x000000}, {"Gy", "Gray", 0x808080},   {"Br", "Brown", 0x000080},
                                  {"Nv", "Navy", 0x800000},  {"Bl", "Blue", 0xFFFF00},   {"Rd", "Red", 0x0000FF},
                                  {"Gr", "Green", 0x00FF00}, {"Yw", "Yellow", 0x00FFFF}, {"Pr", "Purple", 0xFF00FF},
                                  {"Wh", "White", 0xFFFFFF}};

// Editors switched on, in the order they were switched on. They share the one
// HTML converter: it is bound to the latest and lives while any is on.
QList<QPointer<uTxm>>& liveEditors()
{
    // An entry turns null when its editor is destroyed; htmBind and htmRelease sweep such entries
    // out before they use the list.
    static QList<QPointer<uTxm>> list;
    return list;
}

// A toolbar button's standard icon, read from the style when it is first drawn:
// reading it probes every picture format the program can load, which an editor
// that only converts pages (a site build, an export) never needs.
class StandardIconEngine : public QIconEngine {
public:
    StandardIconEngine(QWidget* owner, QStyle::StandardPixmap sp) : m_owner(owner), m_sp(sp) { }
    void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(p, r, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QIconEngine* clone() const override { return new StandardIconEngine(*this); }
    QString key() const override { return QStringLiteral("uTxmStandard"); }
    // Answers without loading: asking m_icon would read the picture as soon as the icon is tested,
    // not when it is drawn.
    bool isNull() override { return false; }

private:
    const QIcon& icon()
    {
        // Read once and kept, so a later change of style does not reach it. When the owner is
        // already destroyed the application's style is asked.
        if (m_icon.isNull())
            m_icon = (m_owner ? m_owner->style() : QApplication::style())->standardIcon(m_sp);
        return m_icon;
    }
    QPointer<QWidget> m_owner;
    QStyle::StandardPixmap m_sp;
    QIcon m_icon;
};
} // namespace

uTxm::uTxm(QWidget* parent) : QWidget(parent)
{
    // Held to the end of the constructor: signals of the parts being built must not pass for edits
    // by the user.
    Busy busy(*this);
    ensureMenuHost();
    // Comes before the bars: bBusy, which their handlers call, reads the engine's mode without a
    // null test.
    m_eng = new ptext::TxEngine(this);
    m_view = new ptext::TxView(m_eng, this);
    m_view->setObjectName(QStringLiteral("mTxt"));
    m_edited = false;
    buildBars();
    // The position marker of the picture-frame drawing lives inside the engine.
    m_marker = new QFrame(m_view->viewport());
    m_marker->setFrameShape(QFrame::Box);
    m_marker->setGeometry(0, 0, 1, 1);
    m_marker->hide();
    wireEngine();
    wireView();
    WordCopyPath = [this](qint32 n) { return defaultWordCopyPath(n); };
}

// Runs while the child engine still exists, so the shared converter is taken off it before it
// goes. After a cOff, the release here finds the editor no longer listed and returns at once.
uTxm::~uTxm()
{
    if (m_on)
        cOff();
    htmRelease();
}

// cOff deletes the menu host, so cOn and cTyp come through here to have one before they use it.
// That is also why the entry is hidden at each creation and not once in the constructor.
void uTxm::ensureMenuHost()
{
    if (m_sb)
        return;
    m_sb = new sbTxm(this);
    m_sb->setObjectName(QStringLiteral("sbTxm"));
    // Graph and chart have no command: their menu entry stays hidden.
    m_sb->item(sbTxm::mnLocal, 7)->setVisible(false);
}

void uTxm::buildBars()
{
    m_clBar = new pui::CoolBar(this);
    m_clBar->setObjectName(QStringLiteral("clBar"));
    buildToolBar();
    buildFormatFrame();
    m_vButton = new pui::TxButtonBar(m_clBar);
    m_vStatus = new pui::TxStatusBar(m_clBar);
    m_clBar->setBandChild(1, m_tlBar);
    m_clBar->setBandChild(2, m_frFmt);
    m_clBar->setBandChild(3, m_vButton);
    m_clBar->setBandChild(4, m_vStatus);
    // As designed every band is hidden until the settings or the user show it;
    // the button bar begins the second row.
    for (int k = 1; k <= pui::CoolBar::kBands; ++k) {
        m_clBar->setBandVisible(k, false);
        m_clBar->setBandWidth(k, int(m_clBar->bandChild(k)->sizeHint().width() * 15));
    }
    m_clBar->setBandNewRow(3, true);
    m_clBar->hide();
    connect(m_clBar, &pui::CoolBar::heightChanged, this, [this] {
        if (!bBusy())
            StSize(false);
    });
    m_vRuler = new pui::TxRuler(Qt::Horizontal, this);
    m_vRulerV = new pui::TxRuler(Qt::Vertical, this);
    m_vRuler->hide();
    m_vRulerV->hide();
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("txTitle"));
    m_pnStatus = new QLabel(this);
    m_pnStatus->setObjectName(QStringLiteral("pnStatus"));
    m_pnStatus->setFrameShape(QFrame::Panel);
    m_pnStatus->setFrameShadow(QFrame::Sunken);
    m_pnTip = new QLabel(this);
    m_pnTip->setObjectName(QStringLiteral("pnTip"));
    m_pnTip->setFrameShape(QFrame::Box);
    // A tooltip's text comes from pages and databases of others: never markup.
    m_pnTip->setTextFormat(Qt::PlainText);
    m_pnTip->hide();
    // textChanged also fires when the program sets the title, so a title set outside the busy
    // state marks the page as edited.
    connect(m_title, &QLineEdit::textChanged, this, [this] { txChg(); });
}

void uTxm::buildToolBar()
{
    m_tlBar = new QToolBar(m_clBar);
    m_tlBar->setObjectName(QStringLiteral("tlBar"));
    m_tlBar->setIconSize(QSize(16, 16));
    struct Btn {
        const char* key;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    // The keys here are looked up in ToolCode; a button added without an entry there would send
    // command 0.
    const Btn btns[] = {{"New", "新規", QStyle::SP_FileIcon},
                        {"Open", "開く", QStyle::SP_DialogOpenButton},
                        {"Save", "保存", QStyle::SP_DialogSaveButton},
                        {"Print", "印刷", QStyle::SP_FileDialogDetailedView},
                        {"Preview", "ﾍﾟｰｼﾞ表示", QStyle::SP_FileDialogContentsView},
                        {"Cut", "切り取り", QStyle::SP_TrashIcon},
                        {"Copy", "ｺﾋﾟｰ", QStyle::SP_FileDialogListView},
                        {"Paste", "貼り付け", QStyle::SP_ArrowDown},
                        {"Undo", "元に戻す", QStyle::SP_ArrowBack},
                        {"Redo", "やり直し", QStyle::SP_ArrowForward},
                        {"Find", "検索", QStyle::SP_FileDialogInfoView}};
    for (const Btn& b : btns) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = m_tlBar->addAction(QIcon(new StandardIconEngine(this, b.icon)), QString::fromUtf8(b.tip));
        a->setObjectName(key);
        connect(a, &QAction::triggered, this, [this, key] { onToolButton(key); });
    }
}

void uTxm::buildFormatFrame()
{
    m_frFmt = new QFrame(m_clBar);
    m_frFmt->setObjectName(QStringLiteral("frFmt"));
    auto* lay = new QHBoxLayout(m_frFmt);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(2);
    m_imFcr = new pui::ColorCombo(m_frFmt);
    m_imFcr->setObjectName(QStringLiteral("imFcr"));
    m_imFcr->setPlaceholderText(QStringLiteral("文字色"));
    m_imFcr->setToolTip(QStringLiteral("文字色を設定します"));
    m_imBcr = new pui::ColorCombo(m_frFmt);
    m_imBcr->setObjectName(QStringLiteral("imBcr"));
    m_imBcr->setPlaceholderText(QStringLiteral("背景色"));
    m_imBcr->setToolTip(QStringLiteral("文字背景色を設定します"));
    m_cmFcr = new QPushButton(QStringLiteral("A"), m_frFmt);
    m_cmFcr->setObjectName(QStringLiteral("cmFcr"));
    m_cmBcr = new QPushButton(QStringLiteral("A"), m_frFmt);
    m_cmBcr->setObjectName(QStringLiteral("cmBcr"));
    m_cmTfm = new QPushButton(QStringLiteral("Aあ"), m_frFmt);
    m_cmTfm->setObjectName(QStringLiteral("cmTfm"));
    for (QPushButton* b : {m_cmFcr, m_cmBcr, m_cmTfm}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoFillBackground(true);
    }
    // Nothing is chosen yet. onColorList enables a button once its list has a current entry, and
    // the button then applies that colour again without opening the list.
    m_cmFcr->setEnabled(false);
    m_cmBcr->setEnabled(false);
    lay->addWidget(m_imFcr);
    lay->addWidget(m_cmFcr);
    lay->addWidget(m_imBcr);
    lay->addWidget(m_cmBcr);
    lay->addWidget(m_cmTfm);
    lay->addStretch(1);
    for (QPushButton* b : {m_cmFcr, m_cmBcr})
        b->setFixedWidth(28);
    connect(m_imFcr, &pui::ColorCombo::entryClicked, this, [this] { onColorList(true); });
    connect(m_imBcr, &pui::ColorCombo::entryClicked, this, [this] { onColorList(false); });
    connect(m_cmFcr, &QPushButton::clicked, this, [this] { onColorList(true); });
    connect(m_cmBcr, &QPushButton::clicked, this, [this] { onColorList(false); });
    connect(m_cmTfm, &QPushButton::clicked, this, [this] { rtAct(TxCmd::FmtPaste); });
}

// Appends without clearing, so a second call would show each colour twice; cOn calls it only while
// both lists are empty.
void uTxm::fillColorLists()
{
    for (pui::ColorCombo* c : {m_imFcr, m_imBcr})
        for (const ColorEntry& e : kColors)
            c->addEntry(QString::fromLatin1(e.key), QString::fromLatin1(e.caption), e.color);
}

void uTxm::wireEngine()
{
    connect(m_eng, &ptext::TxEngine::changed, this, [this] { txChg(); });
    // A tip belongs to the page it was shown over: it goes when another page comes.
    connect(m_eng, &ptext::TxEngine::documentReplaced, this, [this] {
        m_pnTip->hide();
        m_tipCount = 0;
    });
    connect(m_eng, &ptext::TxEngine::selectionMoved, this, [this] { StyName(); });
    connect(m_eng, &ptext::TxEngine::frameActivated, this, [this](int id) {
        if (!bBusy())
            m_curFrame = id;
    });
    // Unlike an activation, which is ignored while busy, this counts at any time, so m_curFrame
    // does not keep a frame that is no longer active. 0 stands for no frame.
    connect(m_eng, &ptext::TxEngine::frameDeactivated, this, [this] { m_curFrame = 0; });
    connect(m_eng, &ptext::TxEngine::headerFooterActivated, this,
            [this](int kind) { StHdFtFmt(kind == 1 || kind == 2, 0); });
}

// ---- switching on and off ----------------------------------------------------------

void uTxm::cOn(QWidget* nHnd, qint16 iTy, std::optional<bool> vShwTt, const QString& vFmGrp)
{
    // An editor can be switched on again after cOff, which deleted its menu host, so the host is
    // made first. The engine, the view and the bars stay from the constructor and are only
    // connected anew.
    ensureMenuHost();
    m_on = true;
    if (QScreen* s = (gFmWnd ? gFmWnd->screen() : screen()))
        m_dpi = qRound(s->logicalDotsPerInchX());
    m_owner = nHnd;
    m_iTy = iTy;
    m_frAlign = 1;
    // Has to follow the setting of m_iTy, which the binding passes to the converter.
    htmBind();
    m_titleShown = vShwTt.value_or(m_eng->editMode() == 0);
    // Null and empty differ here: a null group keeps the earlier suffix, while an empty string
    // that is not null replaces it.
    if (!vFmGrp.isNull())
        m_sfx = vFmGrp;
    m_sb->cTyp(iTy);

    Busy busy(*this);
    LdTxSet(0);
    m_vButton->setEngine(m_eng);
    m_vStatus->setEngine(m_eng);
    m_vRuler->setEngine(m_eng);
    m_vRulerV->setEngine(m_eng);
    m_sb->cOn(m_eng);
    // The rest is done at the first switching on only, and filled colour lists tell that it has
    // been. A later cOn ends here, with the settings loaded and the bars connected.
    if (m_imFcr->entryCount() > 0 || m_imBcr->entryCount() > 0)
        return;
    fillColorLists();
    StSize(false);
    if (!gDbNm.isEmpty()) {
        bool ok = false;
        Frmt::LdFrmt(ok);
        if (ok)
            txFmtCpy(0);
    }
    RfrTlBar();
    // The guard is still held, so button clicks and text changes delivered here are dropped by
    // their handlers.
    QCoreApplication::processEvents();
}

void uTxm::cOff()
{
    m_on = false;
    m_snap.clear();
    if (m_sb) {
        m_sb->cOff();
        delete m_sb.data();
    }
    // Only the pictures this editor received: another open editor keeps its own.
    for (const QString& f : std::as_const(m_workPics))
        QFile::remove(f);
    // Emptied so that a later cOff cannot delete a file made since then under the same name.
    m_workPics.clear();
    // The page browser of "view another page" is not built yet: nothing to unload.
    htmRelease();
    SvTxSet();
    m_curFile.clear();
}

void uTxm::cTyp(qint16 iTy)
{
    m_iTy = iTy;
    // gUsDtp is global: a negative type turns it off for other editors too, and a type of 0 or
    // more does not turn it on again.
    if (iTy < 0)
        gUsDtp = false;
    m_frAlign = 1;
    ensureMenuHost();
    m_sb->cTyp(iTy);
}

// Lends the engine for direct work and must be paired with EndObj. Until then the editor counts as
// busy, so txChg ignores changes and the toolbar does not act. The editor still owns the engine.
void uTxm::GetObj(ptext::TxEngine*& xTxt)
{
    StBusy(true);
    xTxt = m_eng;
}

void uTxm::EndObj() { StBusy(false); }

// One cause is enough: an engine in an edit mode other than 0, work of this editor, or the
// program-wide flag. So in another edit mode txChg does not mark the page as edited.
bool uTxm::bBusy() const { return m_eng->editMode() != 0 || m_sup || gBusy; }

// cOff deletes the files listed here, so a path must not be one that another open editor still
// needs.
void uTxm::NoteWorkPic(const QString& path)
{
    if (!m_workPics.contains(path))
        m_workPics << path;
}

// ---- the shared HTML converter ------------------------------------------------------

void uTxm::htmBind()
{
    auto& live = liveEditors();
    // The editor's own entry is taken out and appended again, so that the last one is the editor
    // the converter is bound to: with A and B on, cOn of A gives B, A.
    live.removeAll(QPointer<uTxm>(this));
    live.removeAll(QPointer<uTxm>());
    live.append(this);
    yHtm::inst().cOn(m_iTy, m_eng, gWkFd);
}

void uTxm::htmRelease()
{
    auto& live = liveEditors();
    if (!live.contains(QPointer<uTxm>(this)))
        return;
    live.removeAll(QPointer<uTxm>(this));
    live.removeAll(QPointer<uTxm>());
    if (live.isEmpty()) {
        yHtm::inst().cOff();
        yHtm::release();
        return;
    }
    // The converter was bound to this editor's engine: hand it to the latest other one.
    yHtm& h = yHtm::inst();
    // With A and B on and B the latest, switching off A leaves the converter on B's engine;
    // switching off B gives it to A. Null entries were swept out above, so last() is a live
    // editor.
    if (h.xTx.isNull() || h.xTx == m_eng) {
        uTxm* other = live.last();
        h.cOn(other->m_iTy, other->m_eng, gWkFd);
    }
}

// ---- handlers of the control's own parts ----------------------------------------------

void uTxm::txChg()
{
    // Changes made under a Busy guard, or between GetObj and EndObj, come from the program and do
    // not count as edits.
    if (bBusy())
        return;
    bDcEdt(true);
    m_snapFlag = false;
    RfrTlBar();
}

qint32 uTxm::ToolCode(const QString& key)
{
    static const QHash<QString, qint32> codes = {
        {QStringLiteral("New"), TxCmd::New},          {QStringLiteral("Open"), TxCmd::OpenFile},
        {QStringLiteral("Save"), TxCmd::Save},        {QStringLiteral("Print"), TxCmd::Print},
        {QStringLiteral("Preview"), TxCmd::PageView}, {QStringLiteral("Cut"), TxCmd::Cut},
        {QStringLiteral("Copy"), TxCmd::Copy},        {QStringLiteral("Paste"), TxCmd::PasteAs},
        {QStringLiteral("Undo"), TxCmd::Undo},        {QStringLiteral("Redo"), TxCmd::Redo},
        {QStringLiteral("Find"), TxCmd::Find}};
    return codes.value(key, 0);
}

void uTxm::onToolButton(const QString& key)
{
    if (bBusy())
        return;
    // The button pastes as the menu's paste does (the engine's own paste).
    if (key == QLatin1String("Paste"))
        rtAct(TxCmd::PasteAs, QStringLiteral("OBJ"));
    else
        rtAct(ToolCode(key));
}

// A click in a colour list (or on the button beside it) gives the selection that colour.
void uTxm::onColorList(bool text)
{
    if (bBusy())
        return;
    // Under the guard the engine's change signal ends in txChg without effect, so the edit mark
    // and the toolbar are brought up to date by hand at the end.
    Busy busy(*this);
    pui::ColorCombo* list = text ? m_imFcr : m_imBcr;
    QPushButton* btn = text ? m_cmFcr : m_cmBcr;
    btn->setEnabled(list->currentIndex() >= 0);
    const int color = list->selectedColor();
    if (color < 0)
        return;
    QPalette pal = btn->palette();
    if (text) {
        // The engine takes the number as the list gives it; only the palette needs it converted.
        // The text button shows the colour in its letter, the other one on its face.
        pal.setColor(QPalette::ButtonText, ptext::winToColor(color));
        btn->setToolTip(QStringLiteral("文字色(") + list->text() + QStringLiteral(")を設定します"));
    } else {
        pal.setColor(QPalette::Button, ptext::winToColor(color));
        btn->setToolTip(QStringLiteral("文字背景色(") + list->text() + QStringLiteral(")を設定します"));
    }
    btn->setPalette(pal);
    txSnap(false);
    text ? m_eng->setTextColor(color) : m_eng->setBackColor(color);
    // Returns the keyboard to the text, so that typing can go on after a click in the list.
    m_view->setFocus();
    bDcEdt(true);
    RfrTlBar();
}

void uTxm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!m_layoutPending)
        StSize(false);
    m_view->viewport()->update();
}
