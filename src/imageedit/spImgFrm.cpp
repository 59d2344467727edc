// The shared frame of the adjustment dialogs.
#include "imageedit/spImgFrm.h"
#include "imageedit/ImgWait.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgView.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>

// Gives the adjustment dialogs a private preview engine and the way back to the editor's engine. A
// dialog loads the preview with takeCopy, works on it, and writeBack passes a further copy to the
// editor, so neither engine shares an image handle with the other. setPreview is where the
// preview's old handles are freed, and m_ok records that a result was accepted.
spImgFrm::spImgFrm(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    ikImg = new ImgEngine(this);
    m_view = new ImgView(this);
    m_view->setEngine(ikImg);
    m_view->setMinimumSize(320, 240);
    ImgWait::Attach(ikImg, this);
    lbCom[0] = new QPushButton("画像(&F)", this);
    lbCom[1] = new QPushButton("戻す(&U)", this);
    for (QPushButton* b : lbCom) {
        b->setFlat(true);
        b->setAutoDefault(false);
    }
    connect(lbCom[0], &QPushButton::clicked, this, [this] { MenuResult(popMenu()); });
    connect(lbCom[1], &QPushButton::clicked, this, [this] { resetPreview(); });
}

spImgFrm::~spImgFrm() { setPreview(0); }

QString spImgFrm::popMenu()
{
    QMenu m(this);
    QAction* upd = m.addAction("画像を更新して閉じる");
    QAction* cls = m.addAction("編集はｷｬﾝｾﾙして閉じる");
    QAction* got = Prompt::PopUp(&m, QCursor::pos());
    // A menu closed without a choice matches neither action and yields an empty caption.
    return got == upd ? MenuUpdate() : got == cls ? MenuClose() : QString();
}

void spImgFrm::MenuResult(const QString& cap)
{
    if (cap == MenuUpdate())
        writeBack();
    done(m_ok ? QDialog::Accepted : QDialog::Rejected);
}

void spImgFrm::reject()
{
    // Closing the window is a cancel: nothing goes back to the editor.
    QDialog::reject();
}

void spImgFrm::setPreview(int h)
{
    const int old = ikImg->Image();
    // The new handle goes in before the old one is freed, so the engine does not keep a freed
    // image; setting the same handle again frees nothing.
    ikImg->SetImage(h);
    if (old && old != h)
        ImgEngine::Free(old);
}

void spImgFrm::takeCopy(int h) { setPreview(h ? ikImg->Copy(h) : 0); }

bool spImgFrm::drawPreview() { return ikImg->Draw(m_prvMode); }

void spImgFrm::setViewMode(int mode)
{
    m_prvMode = mode;
    if (mode == 3)
        ikImg->ZoomX = ikImg->ZoomY = 1.0;
    drawPreview();
}

void spImgFrm::writeBack(int h)
{
    if (!m_caller)
        return;
    const int src = h ? h : ikImg->Image();
    const int n = src ? m_caller->Copy(src) : 0;
    // If the copy fails, the editor's picture and m_ok stay as they were.
    if (!n)
        return;
    const int old = m_caller->Image();
    m_caller->SetImage(n);
    if (old && old != n)
        ImgEngine::Free(old);
    m_caller->InfoRefresh();
    m_caller->Draw(m_iDmd);
    m_caller->Refresh();
    m_ok = true;
}

void spImgFrm::CentreOnMain(QDialog* dlg)
{
    dlg->adjustSize();
    if (QWidget* w = gFmWnd ? gFmWnd.data() : dlg->parentWidget()) {
        const QRect g = w->frameGeometry();
        // A dialog 1000 wide over an 800 wide window at 0 would start at -100; the limit makes it
        // 0.
        dlg->move(std::max(0, g.left() + (g.width() - dlg->width()) / 2),
                  std::max(0, g.top() + (g.height() - dlg->height()) / 2));
    }
}

int spImgFrm::runModal()
{
    CentreOnMain(this);
    // Handlers ignore changes while gBusy is set, so it must be down before the window takes
    // input.
    gBusy = false;
    return Prompt::Exec(this);
}
