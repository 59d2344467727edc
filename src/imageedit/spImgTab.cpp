// The base-and-preview scheme of the corrections and effects dialogs.
#include "imageedit/spImgTab.h"
#include "imageedit/ImgWait.h"
#include "core/shared/Globals.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"
#include "platform/base/Background.h"
#include "platform/base/PromptRun.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QThreadPool>
#include <QVBoxLayout>

int spImgTab::PreviewSide = 1600;

spImgTab::spImgTab(const QString& caption, const QStringList& tabs, QWidget* parent)
    : spImgFrm(caption, parent), m_alive(std::make_shared<bool>(true))
{
    // Holds the base each preview starts from, while the inherited ikImg holds what is shown.
    ikImg2 = new ImgEngine(this);
    TabS = new QTabBar(this);
    for (const QString& t : tabs)
        TabS->addTab(t);
    frImg = new QStackedWidget(this);
    auto* rect = new QGroupBox("範囲が指定された場合の対象が内側か外側かの指定", this);
    auto* rl = new QHBoxLayout(rect);
    opRect[0] = new QRadioButton("内側", rect);
    opRect[1] = new QRadioButton("外側", rect);
    opRect[0]->setChecked(true);
    rl->addWidget(opRect[0]);
    rl->addWidget(opRect[1]);
    opDisp[0] = new QRadioButton("実寸", this);
    opDisp[1] = new QRadioButton("ｽｹｰﾙ", this);
    ssRbn = new QPushButton("Draw", this);
    ssRbn->setCheckable(true);
    ssRbn->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(lbCom[0]);
    row->addWidget(lbCom[1]);
    row->addWidget(ssRbn);
    row->addStretch();
    row->addWidget(opDisp[0]);
    row->addWidget(opDisp[1]);
    auto* v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addWidget(TabS);
    v->addWidget(frImg);
    v->addWidget(rect);
    v->addWidget(m_view, 1);
    // Fires for switching off as well; DrawPrv then returns at once.
    connect(ssRbn, &QPushButton::toggled, this, [this] { DrawPrv(); });
    for (QRadioButton* o : opRect)
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            // A change of side toggles both buttons, one off and one on; reacting only to the one
            // switched on starts a single preview.
            if (on)
                DrawPrv();
        });
    // The two buttons exclude each other, so this one signal covers both directions.
    connect(opDisp[1], &QRadioButton::toggled, this, [this](bool scaledView) {
        if (gBusy)
            return;
        waitPreview();
        setViewMode(scaledView ? 1 : 3);
    });
    connect(TabS, &QTabBar::currentChanged, this, [this] {
        if (gBusy)
            return;
        // The operation shown becomes part of the base: the next tab stacks on it.
        waitPreview();
        // Recorded so that MenuResult can repeat it on the full-size picture.
        if (Applied())
            m_done.push_back(m_cur);
        m_cur = Step();
        // The old base is freed only after the engine has moved to the new one.
        const int oldBase = ikImg2->Image();
        ikImg2->SetImage(ikImg2->Copy(ikImg->Image()));
        ImgEngine::Free(oldBase);
        // With the shown handle remembered, Applied is false again and the new tab starts with
        // nothing to commit.
        m_remember = ikImg->Image();
        SetTab();
    });
}

spImgTab::~spImgTab()
{
    // A running preview reads the base by its handle, so the base may be freed only after this
    // wait.
    waitPreview();
    *m_alive = false;
    const int b = ikImg2->Image();
    ikImg2->SetImage(0);
    ImgEngine::Free(b);
}

// Compares handles, not pixels: a finished preview brings a new handle, and that alone counts as
// applied.
bool spImgTab::Applied() const { return ikImg->Image() != m_remember; }

void spImgTab::addPage(QWidget* page) { frImg->addWidget(page); }

bool spImgTab::gBusyNow() { return gBusy; }

void spImgTab::Act(ImgEngine* xImg, int& iDmd, const std::array<int, 4>& vPs, bool& bOkC)
{
    gBusy = true;
    m_ok = false;
    m_caller = xImg;
    // The base: the picture itself, or a reduced copy of a large one.
    const int base = ikImg2->Copy(xImg->Image());
    ikImg2->SetImage(base);
    ikImg2->InfoRefresh();
    const int side = std::max(ikImg2->Width(), ikImg2->Height());
    // A 4000 x 3000 picture gets 1600 / 4000 = 0.4 and a 1600 x 1200 base; a side of 1600 or less
    // keeps 1.0.
    m_scale = side > PreviewSide ? double(PreviewSide) / side : 1.0;
    // The lower limit of 1 matters for thin pictures: 5000 x 1 at 0.32 would otherwise round to a
    // height of 0.
    if (m_scale < 1.0)
        ikImg2->Resize(std::max(1, qRound(ikImg2->Width() * m_scale)), std::max(1, qRound(ikImg2->Height() * m_scale)),
                       true);
    takeCopy(ikImg2->Image());
    m_remember = ikImg->Image();
    m_iDmd = m_prvMode = iDmd;
    (iDmd == 3 ? opDisp[0] : opDisp[1])->setChecked(true);
    m_rng = vPs;
    // gBusy is still set, so the tab signal does nothing and SetTab has to be called by hand.
    TabS->setCurrentIndex(0);
    SetTab();
    gBusy = false;
    SetRng();
    runModal();
    waitPreview();
    bOkC = m_ok;
}

// Puts gBusy back to its earlier value because Act calls this with it already set. Draw is
// switched off, so the new tab's operation waits until the user asks for it.
void spImgTab::SetTab()
{
    const bool was = gBusy;
    gBusy = true;
    m_tab = TabS->tabText(TabS->currentIndex());
    SetPage();
    ssRbn->setChecked(false);
    gBusy = was;
}

// m_rng is left, right, top, bottom. With 100, 300, 50, 150 and s = 0.4 the corners are (40,20),
// (120,20), (120,60), (40,60).
QPolygon spImgTab::polygon(double s) const
{
    auto f = [s](int v) { return qRound(v * s); };
    const int l = f(m_rng[0]), r = f(m_rng[1]), t = f(m_rng[2]), b = f(m_rng[3]);
    return QPolygon({QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b)});
}

void spImgTab::SetRng()
{
    auto f = [this](int v) { return qRound(v * m_scale); };
    // SetSelection takes left, top, right, bottom, hence the index order 0, 2, 1, 3.
    ikImg->SetSelection(f(m_rng[0]), f(m_rng[2]), f(m_rng[1]), f(m_rng[3]));
    ikImg->Refresh();
}

// A pool of their own: Qt's painting of a large view waits on its global
// pool, which a running preview must never hold.
QThreadPool& spImgTab::PreviewPool()
{
    static QThreadPool pool;
    return pool;
}

// Takes the control values on the window thread, computes on a copy of the base in the pool, and
// hands the result back to finished. At most one run is under way for a dialog.
void spImgTab::DrawPrv()
{
    if (!ssRbn->isChecked())
        return;
    if (m_running) { // the newest values follow once the running preview is in
        m_again = true;
        return;
    }
    Step st;
    // The operation carries its values with it, so the worker has no need to read the widgets.
    st.op = CurrentOp();
    st.side = opRect[0]->isChecked() ? 1 : 0;
    // A right or bottom edge above 0 means there is a selection, which sets mode 2; otherwise it
    // is 1.
    st.mode = (m_rng[1] > 0 || m_rng[3] > 0) ? 2 : 1;
    if (!st.op)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_running = true;
    // Only the handle is passed on, so whoever replaces or frees the base must call waitPreview
    // first.
    const int base = ikImg2->Image();
    const QPolygon poly = polygon(m_scale);
    const double s = m_scale;
    QPointer<spImgTab> self(this);
    std::shared_ptr<bool> alive = m_alive;
    Background::Hold(PreviewPool());
    PreviewPool().start([=] {
        ImgEngine e;
        const int h = e.Copy(base);
        e.SetImage(h);
        e.Side = st.side;
        e.Mode = st.mode;
        const bool ok = h && st.op(&e, poly, s);
        e.SetImage(0);
        // Posted to qApp rather than the dialog, so it still runs on the window thread, and frees
        // h, if the dialog is gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [=] {
                if (*alive && self)
                    self->finished(h, ok, st);
                else
                    ImgEngine::Free(h);
            },
            Qt::QueuedConnection);
    });
}

// Takes over h: it becomes the preview or is freed. The cursor restored here is the one DrawPrv
// set.
void spImgTab::finished(int h, bool ok, const Step& st)
{
    m_running = false;
    QApplication::restoreOverrideCursor();
    if (ok) {
        setPreview(h);
        m_cur = st;
        drawPreview();
    } else {
        ImgEngine::Free(h);
        if (!ikImg->Image()) {
            takeCopy(ikImg2->Image());
            m_remember = ikImg->Image();
        } else
            ikImg->Refresh();
    }
    SetRng();
    // However many changes came in meanwhile, one more run is enough, since DrawPrv reads the
    // controls afresh.
    if (m_again) {
        m_again = false;
        DrawPrv();
    }
}

void spImgTab::waitPreview()
{
    // A run of the prompt seam: the end of a session runs once the preview is
    // in, not under this wait (it would take away the dialog and its window).
    const Prompt::Nested run({});
    // The thread sleeps until an event comes (the preview's own among them);
    // with a time limit the wait would not sleep at all.
    while (m_running || m_again)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Copies the base back and empties m_cur, so the dropped operation cannot be committed by a later
// tab change; m_done is untouched.
void spImgTab::resetPreview()
{
    waitPreview();
    if (!Applied())
        return;
    takeCopy(ikImg2->Image());
    m_remember = ikImg->Image();
    m_cur = Step();
    drawPreview();
}

// Closes the dialog for every entry, but writes to the picture only for the update entry. A
// full-size preview already contains all steps and is written as it is; a reduced one is replaced
// by a replay on a copy.
void spImgTab::MenuResult(const QString& cap)
{
    waitPreview();
    if (cap == MenuUpdate()) {
        if (m_scale == 1.0)
            writeBack();
        else {
            // The preview was reduced: the stacked operations run on the picture itself.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            std::vector<Step> steps = m_done;
            // The operation on the current tab was never committed by a tab change, so it is added
            // last.
            if (Applied())
                steps.push_back(m_cur);
            // Off the window thread with the wait display; a cancel applies nothing.
            ImgEngine e;
            ImgWait::Attach(&e, this);
            const int h = e.Copy(m_caller->Image());
            e.SetImage(h);
            bool ok = h != 0;
            // Each step brings back its own side and mode, which may differ between tabs. Once one
            // fails, ok stays false, the remaining operations are skipped and nothing is written.
            for (const Step& st : steps) {
                e.Side = st.side;
                e.Mode = st.mode;
                ok = ok && st.op(&e, polygon(1.0), 1.0);
            }
            e.SetImage(0);
            if (ok)
                writeBack(h);
            ImgEngine::Free(h);
            QApplication::restoreOverrideCursor();
        }
    }
    setPreview(0);
    const int b = ikImg2->Image();
    ikImg2->SetImage(0);
    ImgEngine::Free(b);
    done(m_ok ? Accepted : Rejected);
}
