/*
 * Hosts the editor control in a main window and passes traffic both ways: menu items go in as a
 * group and caption through pcAct, while the control's signals come back to set the title, the
 * labels and the menu states. Two of the signals are questions the window answers, one with Folder
 * and one with the edit menu as a pop-up. Closing runs the other way: the control may refuse,
 * otherwise its options are stored before it is switched off.
 */
#include "imageedit/ImgHostWin.h"
#include "imageedit/uPcE.h"
#include "imageedit/ImgSettings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

ImgHostWin::ImgHostWin(const QString& workFolder, QWidget* parent) : QMainWindow(parent)
{
    m_ed = new uPcE(this);
    setCentralWidget(m_ed);
    m_ed->cOn(this, workFolder);
    m_status = new QLabel(this);
    m_mode = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_mode);
    // One menu per group; each item sends its group and caption to the control.
    for (const auto& [group, items] : uPcE::Commands()) {
        QMenu* m = menuBar()->addMenu(group);
        // m_edit stays null when no group has this caption, which is why the pop-up handler tests
        // it.
        if (group == "画像編集")
            m_edit = m;
        for (const QString& item : items) {
            QAction* a = m->addAction(item);
            connect(a, &QAction::triggered, this, [this, group = group, item] { m_ed->pcAct(group, item); });
        }
    }
    connect(m_ed, &uPcE::eStPcTyp, this, [this](const QString& f, const QString&, const QString& t) {
        setWindowTitle(f.isEmpty() ? QStringLiteral("Fotrel") : f);
        m_status->setText(" " + t);
    });
    connect(m_ed, &uPcE::eEdtMode, this, [this](const QString& s) {
        m_mode->setText(s);
        updateMenus();
    });
    connect(m_ed, &uPcE::eChgViewMode, this, &ImgHostWin::updateMenus);
    // The answer goes back through the reference, so Folder has to be set before the control asks;
    // until then the answer is empty.
    connect(m_ed, &uPcE::eAskPcPh, this, [this](QString& ph) { ph = Folder; });
    connect(m_ed, &uPcE::ePopUp, this, [this] {
        if (m_edit)
            m_edit->popup(QCursor::pos());
    });
    connect(m_ed, &uPcE::notBuilt, this, [this](const QString& g, const QString& j) {
        LastNotBuilt = g + " / " + j;
        m_status->setText(" 未実装: " + LastNotBuilt);
    });
    m_ed->LoadPram("jpg");
    resize(800, 600);
    updateMenus();
}

ImgHostWin::~ImgHostWin() = default;

QString ImgHostWin::StatusText() const { return m_status->text(); }

void ImgHostWin::updateMenus()
{
    bool pic, edited, rng, undo, pan, tbar;
    int bits;
    m_ed->GtMnState(pic, edited, rng, undo, bits, pan, tbar);
    for (QAction* a : menuBar()->actions()) {
        const QString g = a->text();
        // Only the menus named here follow pic; the others keep the state they have.
        if (g == "色数" || g == "補正" || g == "効果" || g == "色反転" || g == "彩度" || g == "明度" || g == "回転"
            || g == "ﾘｻｲｽﾞ" || g == "綴じ込み")
            a->setEnabled(pic);
    }
}

void ImgHostWin::closeEvent(QCloseEvent* e)
{
    if (m_ed->vCheckSave() == 2) {
        e->ignore();
        return;
    }
    ImgOptions o;
    m_ed->PutPram(o);
    // o was not read from the store, so its folder-browser fields hold bare defaults; writing the
    // editor's keys alone keeps those defaults from replacing the stored choices.
    o.WriteEditor();
    m_ed->cOff();
    e->accept();
}
