/*
 * Runs one reusable editing window whose menus and keys drive its own uPcE editor. A menu choice
 * arrives as a (group, caption) pair in Command, which handles the detailed save and the end
 * itself and passes other pairs to pcAct, while the shortcuts of keyDown call pcAct directly.
 * Opening a menu calls Refresh, which sets its entries from the editor's and the clipboard's
 * state. Act creates, places and shows the window.
 */
#include "imageapp/sbPic.h"

#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "imageapp/ImgCmd.h"
#include "imageapp/MenuTable.h"
#include "imageapp/Usr.h"
#include "imageedit/uPcE.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "imageapp/UsrMain.h"
#include "imageapp/fmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QVBoxLayout>

// A QPointer turns null when the window is destroyed, so Act then makes a new one instead of using
// a dangling pointer.
QPointer<sbPic> sbPic::s_inst;

sbPic* sbPic::Instance() { return s_inst; }

sbPic::sbPic(QWidget* parent) : QWidget(parent)
{
    setObjectName("sbPic");
    // Closing only hides the window, and the next Act shows the same object again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_ed = new uPcE(this);
    m_bar = new QMenuBar(this);
    MenuTable::Built b = MenuTable::Build(MenuTable::Second, this, [this](QAction* a) {
        const QStringList d = a->data().toStringList();
        if (d.size() == 2)
            Command(d[0], d[1]);
    });
    m_menus = b.tops;
    m_index = b.indices;
    for (int i = 0; i < m_menus.size(); ++i) {
        // setParent without flags would clear the popup window flag and turn the menu into an
        // embedded child widget.
        m_menus[i]->setParent(this, m_menus[i]->windowFlags());
        m_bar->addMenu(m_menus[i]);
        // Captured by value, because Refresh needs the menu's table index and not its position i
        // in the list.
        const int idx = m_index[i];
        connect(m_menus[i], &QMenu::aboutToShow, this, [this, idx] { Refresh(idx); });
    }
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setMenuBar(m_bar);
    v->addWidget(m_ed);
    connect(m_ed, &uPcE::eStPcTyp, this,
            [this](const QString& f, const QString&, const QString&) { setWindowTitle(f); });
    connect(m_ed, &uPcE::ePopUp, this, [this] {
        if (QMenu* m = Menu(3))
            Prompt::PopUp(m, QCursor::pos());
    });
    connect(m_ed, &uPcE::eAskPcPh, this, [](QString& ph) {
        // The first folder of the picture-folder list is the one usable folder.
        if (fmMain* fm = Usr::MainWnd())
            ph = fm->PcFold().section(',', 0, 0);
    });
    // The filter sits on the application so that eventFilter also sees keys meant for child
    // controls such as the editor.
    qApp->installEventFilter(this);
}

// m_index and m_menus run in parallel; an index that is not in the list gives null.
QMenu* sbPic::Menu(int index) const
{
    const int at = int(m_index.indexOf(index));
    return at < 0 ? nullptr : m_menus[at];
}

sbPic* sbPic::Act()
{
    if (!s_inst)
        s_inst = new sbPic();
    sbPic* w = s_inst;
    if (QWidget* m = Usr::MainForm()) {
        const QRect g = m->geometry();
        // The offset of a tenth plus nine tenths of the size make the far edges meet: a main
        // window at left 100 and 1000 wide gives left 200 and width 900, both ending at 1100.
        w->setGeometry(g.left() + int(Vb::roundEven(g.width() * 0.1)), g.top() + int(Vb::roundEven(g.height() * 0.1)),
                       int(Vb::roundEven(g.width() * 0.9)), int(Vb::roundEven(g.height() * 0.9)));
    }
    // A window already open keeps its editor and picture.
    if (w->m_ed->WorkFolder().isEmpty())
        w->m_ed->cOn(w, gUsrFd + "Wrk/");
    w->show();
    w->raise();
    return w;
}

void sbPic::Refresh(int index)
{
    QMenu* m = Menu(index);
    if (!m)
        return;
    MenuTable::State st;
    m_ed->GtMnState(st.exPc, st.edtP, st.rect, st.undo, st.bit, st.pnW, st.tbar);
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    // The clipboard may have no mime data object, hence the null test first.
    st.clip = md && (md->hasImage() || md->hasFormat("image/svg+xml"));
    MenuTable::Apply(m, st, [](const QString& g, const QString& c) {
        if (g == "ﾌｧｲﾙ" && c == "終了")
            return true;
        // Enabled only while a handler is installed, the same condition Command tests before
        // calling it.
        if (g == "ﾌｧｲﾙ" && c == "別名保存(詳細指定)")
            return bool(ImgCmd::DetailSave());
        return ImgCmd::EditorDoes(g, c);
    });
}

void sbPic::Command(const QString& sGrp, const QString& sCap)
{
    const QString cap = MenuTable::Bare(sCap);
    if (sGrp.isEmpty() || cap.isEmpty())
        return;
    if (sGrp == "ﾌｧｲﾙ" && cap == "別名保存(詳細指定)") {
        if (ImgCmd::DetailSave())
            ImgCmd::DetailSave()(this, m_ed, QString());
        return;
    }
    if (sGrp == "ﾌｧｲﾙ" && cap == "終了") {
        // The question is asked here because close() called by the program is not spontaneous, so
        // closeEvent does not ask a second time.
        if (m_ed->vCheckSave() != Prompt::Cancel)
            close();
        return;
    }
    m_ed->pcAct(sGrp, cap);
}

// Returns true when the key was used up, which makes eventFilter stop its delivery.
bool sbPic::keyDown(QKeyEvent* k)
{
    // Other modifier bits, such as the keypad flag, are dropped so that they cannot spoil the
    // exact comparisons below.
    const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    struct Key {
        int key;
        const char* g;
        const char* c;
        // When set, pending events are processed after the command and before keyDown returns.
        bool settle;
    };
    static const Key ctrl[] = {
        {Qt::Key_O, "ﾌｧｲﾙ", "ﾌｧｲﾙを開く", true},
        {Qt::Key_S, "ﾌｧｲﾙ", "上書き保存", true},
        {Qt::Key_V, "画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから新規", true},
        {Qt::Key_C, "画像編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", true},
        {Qt::Key_T, "画像編集", "ﾄﾘﾐﾝｸﾞ", true},
        {Qt::Key_Z, "画像編集", "編集を一つ戻す", true},
        {Qt::Key_W, "ﾌｧｲﾙ", "連番をつけて作業ﾌｫﾙﾀﾞに複写", false},
        {Qt::Key_P, "ﾌｧｲﾙ", "印刷", false},
        {Qt::Key_R, "回転", "右90度", false},
        {Qt::Key_L, "回転", "左90度", false},
    };
    if (mods == Qt::NoModifier && k->key() == Qt::Key_F8) {
        m_ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        QCoreApplication::processEvents();
        return true;
    }
    // Ctrl must be the only modifier: Ctrl+Shift+S is left to the focused control.
    if (mods != Qt::ControlModifier)
        return false;
    for (const Key& c : ctrl)
        if (c.key == k->key()) {
            m_ed->pcAct(c.g, c.c);
            if (c.settle)
                QCoreApplication::processEvents();
            return true;
        }
    return false;
}

bool sbPic::eventFilter(QObject* o, QEvent* e)
{
    // The window sees its keys before its controls do.
    if (e->type() == QEvent::KeyPress) {
        // The application filter also sees the press on its way to the QWindow, which is no
        // QWidget; the cast leaves that delivery out.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->window() == this && w->isWindow() == (w == this) && keyDown(static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QWidget::eventFilter(o, e);
}

void sbPic::closeEvent(QCloseEvent* e)
{
    // The user's close asks about a changed picture; the program's end does not.
    if (e->spontaneous() && m_ed->vCheckSave() == Prompt::Cancel) {
        e->ignore();
        return;
    }
    // Comes after the question, since a refused close must leave the editor running.
    m_ed->cOff();
    e->accept();
}

void sbPic::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (gRun && !isMinimized())
        m_ed->StSize();
}
