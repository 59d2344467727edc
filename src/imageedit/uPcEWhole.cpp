// Whole-image commands, the adjustment-dialog dispatch, the after-edit refresh,
// and the one-click corrections, effects, inversions and turns.
#include "imageedit/uPcE.h"
#include "imageedit/ImgToolBar.h"
#include "platform/image/ImgEngine.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/Usr.h"

#include <QHash>
#include <QPainter>

// Converts to a depth code as depthCode writes it: 40 and 80 are grey at 4 and 8 bits, other codes
// are the plain bit count. UndoPush returns false only when saving the copy was cancelled, and
// then nothing is converted.
bool uPcE::CnvBit(int code)
{
    if (!UndoPush())
        return false;
    // Error diffusion for the deeper targets, a plain mapping for 1 and 4 bits.
    const bool diffuse = !(code == 1 || code == 4 || code == 40);
    // Grey at 4 bits is reached in two steps, through grey at 8 bits; the second step runs only if
    // the first succeeded.
    if (code == 40)
        m_ret = ikImg->ChangeDepth(80, false, diffuse, 128) && ikImg->ChangeDepth(40, false, diffuse, 128);
    else
        m_ret = ikImg->ChangeDepth(code, false, diffuse, 128);
    if (m_ret)
        AftEdit(true);
    else
        UndoDropCancelled();
    return m_ret;
}

// Opens an adjustment dialog; returns whether one was shown, bOk its answer.
bool uPcE::ActDlg(int choice, bool& bOk)
{
    // Stays false when no dialog appears. The return value is true for a cancelled dialog as well,
    // so callers need both answers.
    bOk = false;
    if (choice == 4)
        return DpiDlg(bOk);
    if ((choice == 1 || choice == 2) && !ChkEffBit())
        return false;
    int l = 0, r = 0, t = 0, b = 0;
    // The result is not needed: without a selection all four values are 0, and the dialog gets
    // them like that.
    GetRng(l, r, t, b);
    // The picture as it was, shared: its undo copy is written only when the
    // dialog's result is applied.
    const ImgHandle before(nullptr, ikImg->Share());
    // The dialog works on copies of the view mode and the depth code, so changes it makes to them
    // do not reach m_view or m_bit.
    QString code = m_bit;
    int v = m_view;
    bOk = runDialog(choice, ikImg, v, code, {l, r, t, b});
    if (bOk) {
        // By now ikImg holds the dialog's result, so the undo copy has to be written from the
        // shared handle. StStatus then brings m_bit up to date with the new depth.
        UndoPush(before.get());
        SetEdtMode("編集");
        StStatus();
    }
    return true;
}

// The resolution dialog gets "x,y" (0 shown as 72) and gives back the new pair.
bool uPcE::DpiDlg(bool& bOk)
{
    m_ret = ikImg->InfoRefresh();
    const int x = ikImg->DpiX() ? ikImg->DpiX() : 72, y = ikImg->DpiY() ? ikImg->DpiY() : 72;
    QString pair = QString::number(x) + "," + QString::number(y);
    int v = m_view;
    // The text goes both ways: "300,600" read back gives 300 for x and 600 for y.
    bOk = runDialog(4, ikImg, v, pair, {0, 0, 0, 0});
    if (!bOk)
        return true;
    ikImg->SetDpi(pair.section(',', 0, 0).toInt(), pair.section(',', 1, 1).toInt());
    m_ret = ikImg->ApplyDpi();
    SetEdtMode("編集");
    return true;
}

bool uPcE::ChkEffBit()
{
    // The dots on both sides make whole codes match: "8." is looked up as ".8." and found, while
    // "80." becomes ".80." and is not. The answer is only as fresh as m_bit, which StStatus sets.
    if (QString(".1.2.4.8.16.").contains("." + m_bit)) {
        Prompt::MsgBox("ｴﾌｪｸﾄ処理は 24Bit Color 以上必要です");
        return false;
    }
    return true;
}

bool uPcE::AddFrame()
{
    if (!hasImage())
        return false;
    UndoPush();
    // QPainter cannot draw on palette images, so the picture is worked on as RGB32, which also
    // drops its transparency.
    QImage q = ikImg->ToQImage().convertToFormat(QImage::Format_RGB32);
    const int W = q.width(), H = q.height();
    // Thin grey lines at the top and left, bands 34 times as thick at the bottom and right.
    const int thin = 1, thick = 34;
    QPainter p(&q);
    const QColor grey(128, 128, 128);
    p.fillRect(QRect(0, 0, W, thin), grey);
    // The bands are painted over the picture's own pixels and the size does not grow: at a height
    // of 100 this covers rows 66 to 99.
    p.fillRect(QRect(0, H - thick, W, thick), grey);
    p.fillRect(QRect(0, 0, thin, H), grey);
    p.fillRect(QRect(W - thick, 0, thick, H), grey);
    // The painter has to let go of the image before it is handed to the engine.
    p.end();
    const int old = ikImg->Image();
    m_ret = ikImg->Import(q) != 0;
    if (!m_ret)
        return false;
    // Freed only after Import has succeeded, as in TakeAcquired; on the failed path above the old
    // handle is left alone.
    ImgEngine::Free(old);
    ikImg->InfoRefresh();
    ikImg->SetDpi(96, 96);
    ikImg->ApplyDpi();
    // AftEdit is not called here, so the depth code is renewed by hand; the import may have
    // changed the depth.
    m_bit = QString::number(ikImg->Bits()) + ".";
    ikImg->Draw(m_view);
    return true;
}

void uPcE::ImgReset()
{
    m_edit = false;
    const int h = ikImg->Image();
    // The engine is detached from the picture first, so that it never holds a freed handle.
    ikImg->SetImage(0);
    ImgEngine::Free(h);
    ClrRng();
}

// Closing step of an edit. Commands that change the size or depth pass true, since the old
// selection may no longer fit. The redraw is skipped while there is no undo copy, but the status
// is renewed either way.
void uPcE::AftEdit(bool clear)
{
    if (clear)
        ClrRng();
    if (hasImage() && !m_undo.empty()) {
        ikImg->Draw(m_view);
        ikImg->Refresh();
    }
    StStatus();
}

// ---- one-click operations ----

bool uPcE::quickFrame(bool effect, const std::function<bool(const QPolygon&)>& op)
{
    // Common frame of the one-click commands: check, undo copy, region, operation, refresh. The
    // checks come before UndoPush so that a refused command leaves no copy behind.
    if (!hasImage())
        return false;
    if (effect && !ChkEffBit())
        return false;
    if (!UndoPush())
        return false;
    // Must run before cornerPoly, which reads the corners stored by this call.
    const bool sel = RngCorner();
    ikImg->Side = 1;
    // Mode 2 limits the operation to the selection, 1 takes the whole picture. In the second case
    // the four corners are all (0, 0).
    ikImg->Mode = sel ? 2 : 1;
    m_ret = op(cornerPoly());
    if (m_ret)
        AftEdit(false);
    else
        UndoDropCancelled();
    return m_ret;
}

bool uPcE::pcHosei(const QString& item)
{
    static const QHash<QString, std::function<bool(ImgEngine*, const QPolygon&)>> ops = {
        {"ﾉｲｽﾞの除去", [](ImgEngine* e, const QPolygon& p) { return e->NoiseRemove(p, true, 50); }},
        {"ぼかし", [](ImgEngine* e, const QPolygon& p) { return e->Blur(p, 2); }},
        {"ｼｬ-ﾌﾟ", [](ImgEngine* e, const QPolygon& p) { return e->Sharpen(p, 5); }},
        {"淵を滑らかに", [](ImgEngine* e, const QPolygon& p) { return e->SmoothEdges(p); }},
        {"ｽﾌﾟﾗｲﾝ補正",
         [](ImgEngine* e, const QPolygon& p) {
             return e->ToneCurve(p, true, {0, 64, 128, 192, 255}, {0, 30, 128, 225, 255}, true, true, true);
         }},
        {"ｴﾝﾎﾞｽ", [](ImgEngine* e, const QPolygon& p) { return e->Emboss(p, 0, 3, 100); }},
        {"ﾓｻﾞｲｸ", [](ImgEngine* e, const QPolygon& p) { return e->Mosaic(p, 10, 10); }},
        {"輪郭", [](ImgEngine* e, const QPolygon& p) { return e->Outline(p, 0, 0, 10); }},
        {"ﾓｰｼｮﾝ", [](ImgEngine* e, const QPolygon& p) { return e->Motion(p, 2, 30, 20); }},
        {"波", [](ImgEngine* e, const QPolygon& p) { return e->Wave(p, 0, 100, 10, 0.5); }},
        {"波紋", [](ImgEngine* e, const QPolygon& p) { return e->Ripple(p, 20.0, 10.0, 0.5, false); }},
        {"渦巻", [](ImgEngine* e, const QPolygon& p) { return e->Swirl(p, 360.0, 1.0); }},
        {"ﾚﾝｽﾞ", [](ImgEngine* e, const QPolygon& p) { return e->Lens(p, 3.0, false); }},
        {"ｷｬﾝﾊﾞｽ", [](ImgEngine* e, const QPolygon& p) { return e->Canvas(p, 1, 20); }},
    };
    // Looked up before quickFrame is entered, so an unknown item does not cost an undo copy.
    const auto it = ops.find(item);
    if (it == ops.end())
        return false; // an unknown item applies nothing
    const auto op = it.value();
    return quickFrame(true, [&](const QPolygon& p) { return op(ikImg, p); });
}

bool uPcE::ColRev(const QString& item)
{
    // Any text other than the three colour names inverts all three. "Green" alone gives the flags
    // false, true, false. Unlike the effects, this passes false to quickFrame and so also runs on
    // pictures of low depth.
    const bool all = item != "Red" && item != "Green" && item != "Blue";
    return quickFrame(false, [&](const QPolygon& p) {
        return ikImg->Invert(p, all || item == "Red", all || item == "Green", all || item == "Blue");
    });
}

bool uPcE::Saido(const QString& item)
{
    static const QHash<QString, int> amount = {{"鮮やか", 200}, {"やや鮮やか", 100}, {"やや淡く", -30}, {"淡く", -60}};
    // Checked first, because value() would answer 0 for an unknown item and an undo copy would be
    // written for nothing.
    if (!amount.contains(item))
        return false;
    const int a = amount.value(item);
    return quickFrame(true, [&](const QPolygon& p) { return ikImg->Saturation(p, a); });
}

bool uPcE::Meido(const QString& item)
{
    static const QHash<QString, int> amount = {{"明るく", 80}, {"やや明るく", 40}, {"やや暗く", -40}, {"暗く", -80}};
    if (!amount.contains(item))
        return false;
    const int a = amount.value(item);
    return quickFrame(true, [&](const QPolygon& p) { return ikImg->Brightness(p, a, a, a); });
}

bool uPcE::Rotate(const QString& item)
{
    // Angles are in hundredths of a degree, negative to the right: 90 degrees right is -9000.
    static const QHash<QString, int> angle = {
        {"右90度", -9000}, {"右180度", -18000}, {"左90度", 9000}, {"左180度", 18000}};
    const bool mirror = item == "左右反転", flip = item == "上下反転";
    if (!hasImage() || (!angle.contains(item) && !mirror && !flip))
        return false;
    if (!UndoPush())
        return false;
    // Depths outside this list are raised to 16 bits before turning. They are not brought back
    // afterwards as HaniEmph does; AftEdit records the new depth in m_bit.
    if (!QString(".80.16.24.32.").contains("." + m_bit)) {
        m_ret = ikImg->ChangeDepth(16, false, true, 128);
        if (!m_ret) {
            UndoDropCancelled();
            return false;
        }
    }
    ikImg->Side = 1;
    // The two mirror commands are not in the table, so their angle falls back to 0 and only the
    // flags act.
    m_ret = ikImg->Rotate(angle.value(item, 0), mirror, flip, Qt::white, false);
    if (m_ret)
        AftEdit(false);
    else
        UndoDropCancelled();
    return m_ret;
}

// ---- pan window ----

void uPcE::PanWin(const QString& item)
{
    // Any item but "表示" hides the window. It is kept for the next time, so it is built and
    // connected only once.
    if (item != "表示") {
        if (m_pan)
            m_pan->hide();
        return;
    }
    if (!m_pan) {
        m_pan = new ImgPanWin(ikImg, m_viewW, window());
        connect(m_pan, &ImgPanWin::shown, this, &uPcE::ePanWin);
    }
    int top = 0, left = 0;
    if (QWidget* w = gFmWnd ? gFmWnd.data() : window()) {
        top = std::max(0, w->y());
        // Placed 200 pixels left of the main window but not beyond the screen's zero: x 500 gives
        // 300, x 150 gives 0.
        left = std::max(0, w->x() - 200);
    }
    m_pan->move(left, top);
    m_pan->show();
}
