// The selection and the commands that reshape the image by it: trim, join and
// shrink; named selection sizes.
#include "imageedit/uPcE.h"
#include "imageedit/spSize.h"
#include "core/shared/Globals.h"
#include "platform/image/ImgEngine.h"
#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"

#include <cmath>

namespace {
// The drawn four-point figure, when the figure layer holds exactly that.
bool fourPoints(const ImgEngine* e, QPoint& a, QPoint& c)
{
    int n = 0;
    for (const auto& f : e->Figures)
        n += f.kind == 4 ? int(f.pts.size()) : f.kind == 3 ? int(f.pts.size()) : 2;
    if (n != 4 || e->Figures.size() != 1 || e->Figures[0].kind != 4)
        return false;
    a = e->Figures[0].pts[0];
    c = e->Figures[0].pts[2];
    return true;
}
} // namespace

bool uPcE::GetRng(int& l, int& r, int& t, int& b)
{
    l = r = t = b = 0;
    if (!hasImage())
        return false;
    l = ikImg->SelLeft;
    r = ikImg->SelRight;
    t = ikImg->SelTop;
    b = ikImg->SelBottom;
    bool sel = l > 0 || r > 0 || t > 0 || b > 0;
    QPoint a, c;
    if (!sel && m_tbar && fourPoints(ikImg, a, c)) {
        l = a.x();
        t = a.y();
        r = c.x();
        b = c.y();
        sel = true;
    }
    if (sel && m_tbar && !ikImg->Figures.isEmpty()) {
        ikImg->Figures.clear(); // the rectangle has been taken over
        emit ikImg->figuresChanged();
    }
    return sel;
}

void uPcE::ClrRng()
{
    ikImg->ClearSelection();
    ikImg->Refresh();
}

bool uPcE::RngCorner()
{
    int l, r, t, b;
    const bool sel = GetRng(l, r, t, b);
    m_x = {l, r, r, l};
    m_y = {t, t, b, b};
    return sel;
}

bool uPcE::bRngSel() const
{
    if (m_tbar && ikImg->SelLeft < 1 && ikImg->SelTop < 1 && ikImg->SelRight < 1 && ikImg->SelBottom < 1) {
        QPoint a, c;
        return fourPoints(ikImg, a, c);
    }
    return ikImg->SelLeft > 0 || ikImg->SelTop > 0 || ikImg->SelRight > 0 || ikImg->SelBottom > 0;
}

QPolygon uPcE::cornerPoly() const
{
    QPolygon p;
    for (int i = 0; i < 4; ++i)
        p << QPoint(m_x[size_t(i)], m_y[size_t(i)]);
    return p;
}

void uPcE::SetRect(double gWd, double gHI)
{
    if (!hasImage())
        return;
    ikImg->InfoRefresh();
    const double right = std::min(gWd + 10, double(ikImg->Width()));
    const double bottom = std::min(gHI + 10, double(ikImg->Height()));
    if (right <= 0 || bottom <= 0)
        return;
    ClrRng();
    ikImg->SetSelection(10, 10, Vb::toInt32(right), Vb::toInt32(bottom));
    RngCorner();
    ikImg->Refresh();
}

bool uPcE::TrimRng()
{
    int l, r, t, b;
    if (!hasImage() || !GetRng(l, r, t, b))
        return false;
    UndoPush();
    m_ret = ikImg->Crop(l, t, r, b);
    if (!m_ret)
        return false;
    ClrRng();
    AftEdit(true);
    return true;
}

bool uPcE::JoinImg(int dir)
{
    int L, R, T, B;
    if (!hasImage() || !GetRng(L, R, T, B))
        return false;
    UndoPush();
    // Our engine crops and pastes at any depth, so palette images need no detour
    // through 16 bits; the depth stays as it was.
    ikImg->InfoRefresh();
    const int W = ikImg->Width(), H = ikImg->Height();
    const ImgHandle restCopy = ikImg2->WorkCopy(ikImg->Image());
    const bool rest = dir == 0 ? ikImg2->Crop(R + 1, 0, W, H) : ikImg2->Crop(0, B + 1, W, H);
    if (rest) {
        if (dir == 0)
            ikImg->Paste(ikImg2->Image(), W / 2 - 1 - L, H / 2 - 1);
        else
            ikImg->Paste(ikImg2->Image(), W / 2 - 1, H / 2 - 1 - T);
    }
    m_ret = dir == 0 ? ikImg->Crop(0, 0, W - (R - L) - 2, H - 1) : ikImg->Crop(0, 0, W - 1, H - (B - T) - 2);
    AftEdit(true);
    return m_ret;
}

bool uPcE::ShrinkRng(int mode)
{
    if (!hasImage())
        return false;
    UndoPush();
    if (!RngCorner()) {
        Prompt::MsgBox("先に範囲を指定し､そのｻｲｽﾞに合わせて縮小します");
        return false;
    }
    ikImg->InfoRefresh();
    const double W = ikImg->Width(), H = ikImg->Height();
    const double w = m_x[1] - m_x[0], h = m_y[2] - m_y[0];
    double nw = w, nh = h;
    if (mode == 0)
        nh = H * w / W;
    else if (mode == 1)
        nw = h / H * W;
    if (!QString(".80.16.24.32.").contains("." + m_bit) && !ikImg->ChangeDepth(16, false, true, 128))
        return false;
    m_ret = ikImg->Resize(Vb::toInt32(nw), Vb::toInt32(nh), true);
    if (!m_ret)
        return false;
    ClrRng();
    AftEdit(true);
    return true;
}

// ---- named selection sizes ----

QString uPcE::HaniCap(const QString& item)
{
    const QStringList f = item.split(',');
    if (f.size() < 4)
        return QString();
    const double w = Vb::val(f[1]), h = Vb::val(f[2]);
    if (w == 0 || h == 0 || f[0].isEmpty())
        return QString();
    const QString unit = f[3].toLower() == "cm" ? "cm" : "px";
    return f[0] + "(" + Vb::numText(w) + " * " + Vb::numText(h) + " " + unit + ")";
}

void uPcE::setUsrHani(const QString& s)
{
    QStringList keep, caps;
    for (const QString& item : s.split(':')) {
        const QString cap = HaniCap(item);
        if (!cap.isEmpty()) {
            keep << item;
            caps << cap;
        }
    }
    m_usrHani = keep.join(':');
    // The host's menu follows the list, emptied too when nothing valid is left.
    emit eHaniList(caps);
}

QStringList uPcE::HaniCaptions() const
{
    QStringList out;
    for (const QString& item : m_usrHani.split(':', Qt::SkipEmptyParts))
        out << HaniCap(item);
    return out;
}

void uPcE::HaniSlct(const QString& text)
{
    double w = 0, h = 0;
    if (text.left(10) == "User.Range") {
        const int a = int(text.indexOf('(')), s = int(text.indexOf('*', a + 1)), p = int(text.indexOf("px", s + 1));
        if (a >= 0 && s > a && p > s) {
            w = Vb::val(text.mid(a + 1, s - a - 1));
            h = Vb::val(text.mid(s + 1, p - s - 1));
        }
    } else if (!m_usrHani.isEmpty()) {
        // The entry of that name, compared whole: "VGA 50%" is not "SVGA 50%".
        const QString name = text.section('(', 0, 0);
        QStringList f;
        for (const QString& item : m_usrHani.split(':'))
            if (item.section(',', 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
                f = item.split(',');
                break;
            }
        if (!f.isEmpty()) {
            w = Vb::val(f.value(1));
            h = Vb::val(f.value(2));
            // A picture without a resolution is measured at 96 dpi; choosing a
            // range does not write one into it.
            ikImg->InfoRefresh();
            const bool none = ikImg->DpiX() == 0 || ikImg->DpiY() == 0;
            const int dx = none ? 96 : ikImg->DpiX(), dy = none ? 96 : ikImg->DpiY();
            if (f.value(3) == "cm") {
                w = w / 2.54 * dx;
                h = h / 2.54 * dy;
            }
        }
    }
    if (w > 0 && h > 0)
        SetRect(w, h);
}

// Registers the current selection's size in the list of named sizes.
void uPcE::HaniReg()
{
    int l = 0, r = 0, t = 0, b = 0;
    GetRng(l, r, t, b);
    QString list = m_usrHani;
    spSize dlg(gFmWnd);
    dlg.Act(list, r - l, b - t);
    if (list != m_usrHani)
        setUsrHani(list);
}

// Swaps the selection's width and height, keeping its top-left corner.
void uPcE::HaniXY()
{
    const int L = ikImg->SelLeft, T = ikImg->SelTop, R = ikImg->SelRight, B = ikImg->SelBottom;
    if (!(qint64(L) * R * T * B > 0 && R - L > 0))
        return;
    ikImg->SetSelection(L, T, L + (B - T), T + (R - L));
    ikImg->Refresh();
}

// Emphasises the selection: a highlighter tint on it ("ﾏｰｶｰ"), or everything
// around it paled and greyed ("相対").
void uPcE::HaniEmph(bool marker)
{
    m_ret = false;
    if (!hasImage())
        return;
    UndoPush();
    BusyPtr(true);
    int l = 0, r = 0, t = 0, b = 0;
    if (GetRng(l, r, t, b)) {
        const QPolygon p({QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b)});
        const bool converted = !QString(".16.24.32.").contains("." + m_bit);
        m_ret = !converted || ikImg->ChangeDepth(16, false, true, 128);
        if (m_ret) {
            ikImg->Mode = 2;
            if (marker) {
                ikImg->Side = 1;
                m_ret = ikImg->Invert(p, false, false, true);
            } else {
                ikImg->Side = 0;
                m_ret = ikImg->Brightness(p, 55, 55, 55) && ikImg->Saturation(p, -100);
            }
            restoreDepth(converted);
        }
        ClrRng();
        AftEdit(false);
    }
    BusyPtr(false);
}

// Brings a picture converted to 16 bits for an edit back to its own depth.
bool uPcE::restoreDepth(bool converted)
{
    if (!converted)
        return true;
    if (m_bit == "40.")
        return ikImg->ChangeDepth(80, false, false, 128) && ikImg->ChangeDepth(40, false, true, 128);
    return ikImg->ChangeDepth(int(Vb::val(m_bit)), false, false, 128);
}
