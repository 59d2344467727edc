// View modes, zoom, mouse modes and the drawing toolbar.
#include "imageedit/uPcE.h"
#include "imageedit/ImgToolBar.h"
#include "platform/image/ImgEngine.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"

#include <QFileInfo>
#include <QHash>

// Sets the view mode by name and redraws. "Refresh" redraws in the current mode, and does nothing
// without a picture or before a mode was set.
void uPcE::pcView(const QString& name, double zoom)
{
    static const QHash<QString, int> modes = {{"ｽｹｰﾙ", 1},  {"ｽﾄﾚｯﾁ", 2},    {"実寸", 3},
                                              {"実寸B", 3}, {"横合わせ", 4}, {"縦合わせ", 5}};
    if (name == "Refresh") {
        if (!hasImage() || m_view == 0)
            return;
    } else if (modes.contains(name)) {
        m_view = modes.value(name);
        // "実寸B" shares mode 3 but leaves the zoom alone; MouseMd relies on this to enter zooming
        // at the present scale. For "実寸" a zoom of 0 stands for 1.0.
        if (name == "実寸") {
            ikImg->ZoomX = ikImg->ZoomY = zoom == 0 ? 1.0 : zoom;
        }
    } else
        Prompt::MsgBox("Err pcView");
    m_ret = ikImg->Draw(m_view);
    if (!m_ret)
        return;
    if ((m_view == 1 || m_view == 2) && m_pan)
        m_pan->hide();
    // A refresh leaves the mode as it was, so there is no change to announce.
    if (name != "Refresh")
        emit eChgViewMode(m_view);
}

// A text of "150" becomes the factor 1.5.
void uPcE::pcZoom(const QString& text) { pcView("実寸", Vb::val(text) / 100.0); }

void uPcE::MouseMd(const QString& item)
{
    // Both flags are set from the item before it is recognised, so zooming and an unknown item
    // switch both off.
    ikImg->RectSelect = item == "矩形選択";
    ikImg->DragMove = item == "位置移動";
    if (item == "矩形選択")
        m_mouse = 0;
    else if (item == "位置移動")
        m_mouse = 1;
    else if (item == "拡大縮小") {
        pcView("実寸B", 0);
        m_mouse = 2;
    } else {
        ikImg->Pointer = 0; // an unknown item only resets the pointer
        emit ikImg->changed();
        return;
    }
    applyPointer();
}

// The pointer of the mouse mode: a cross to select, the hand to move, the magnifier to zoom.
void uPcE::applyPointer()
{
    // Indexed by m_mouse. Entry 0 is empty because selecting uses a numbered pointer and no file.
    const QStringList cursors = {QString(), "Hand.cur", "Magnify.cur"};
    ikImg->CursorFile.clear();
    if (m_mouse == 0)
        ikImg->Pointer = 17;
    else {
        ikImg->Pointer = 15;
        const QString f = gApFd + cursors.value(m_mouse);
        // Without the cursor file, the numbered pointer set above stays in use.
        if (!gApFd.isEmpty() && QFileInfo::exists(f))
            ikImg->CursorFile = f;
    }
    emit ikImg->changed();
}

void uPcE::ShwTBar(bool show)
{
    m_tbar = show;
    emit eShwTBar(show);
    if (show) {
        // m_tbar is already true here, so bRngSel also answers for a drawn four-point figure, not
        // just for the engine's selection.
        if (bRngSel())
            ClrRng();
        if (!m_toolbar) {
            m_toolbar = new ImgToolBar(ikImg, m_viewW, window());
            connect(m_toolbar, &ImgToolBar::toolChanged, this, &uPcE::onTool);
            connect(m_toolbar, &ImgToolBar::closed, this, &uPcE::onToolBarClosed);
            // Runs ahead of a toolbar edit. Only the first edit takes an undo copy; m_tdrawn holds
            // back further ones until it is reset, as UndoPop does while older copies remain.
            m_toolbar->beforeEdit = [this] {
                if (m_tdrawn)
                    return;
                SetEdtMode("編集");
                UndoPush();
                m_tdrawn = true;
            };
        }
        // Beside the owner window, moving the window right when there is no room.
        QWidget* owner = m_frm ? m_frm.data() : window();
        const QRect g = owner->geometry();
        const int top = std::max(0, g.y());
        int left = g.x() - 68;
        if (left < 0 && owner->isWindow()) {
            if (owner->isMaximized()) {
                owner->showNormal();
                const QRect n = owner->geometry();
                // The window gives up on the right what it is shifted by, so its right edge stays
                // put. In the other branch, x 40 and width 1000 become x 68 and width 972, both
                // ending at 1040.
                owner->setGeometry(n.x() + 71, n.y(), n.width() - 71, n.height());
            } else
                owner->setGeometry(68, g.y(), g.width() - (68 - g.x()), g.height());
            left = 0;
        }
        m_toolbar->move(left, top);
        m_toolbar->setWindowTitle("ToolBar");
        m_toolbar->show();
        return;
    }
    if (m_toolbar && m_toolbar->isVisible())
        m_toolbar->hide();
    // The copy must be taken before the figures are burned in, so that undoing brings back the
    // picture without them.
    UndoPush();
    // What was drawn becomes part of the picture; the figure layer is emptied.
    if (m_toolbar)
        m_toolbar->BurnFigures();
    ikImg->Figures.clear();
    emit ikImg->figuresChanged();
    m_tool = 0;
    if (m_toolbar)
        m_toolbar->SelectTool(0);
    ikImg->RectSelect = true;
    ikImg->Refresh();
}
