// uTxm settings and layout: the settings groups, the band layout text of the
// cool bar, the placement of bars, rulers, title row and engine, and the display
// toggles of the bars.
#include "editor/uTxm.h"

#include <QSet>

#include "core/shared/Globals.h"
#include "core/shared/Usr.h"
#include "editordlg/TxSettings.h"
#include "editordlg/sbTxm.h"
#include "platform/ui/CoolBar.h"
#include "platform/ui/TxBars.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QFrame>
#include <algorithm>

namespace {
// A name's place plus one is its bar number, 1 to 4. That number indexes m_bar and, less one, the
// children array in StBand and the display menu items, so the three orders must agree. The bars'
// object names must match these texts too, since sGtBand writes them and StSize looks them up.
const QStringList kBandNames = {QStringLiteral("tlBar"), QStringLiteral("frFmt"), QStringLiteral("vButton"),
                                QStringLiteral("vStatus")};
double twPerPx() { return Usr::TwipsPerPixelX(); }
// Rounds to the nearest pixel: at 15 twips per pixel, 280 twips give 18.67 and so 19 pixels.
int px(double tw) { return qRound(tw / twPerPx()); }
} // namespace

// Mode 2 leaves the engine's page alone; mode 0 also restores the bars and the user settings. The
// display settings and the input method state are applied in every mode.
void uTxm::LdTxSet(int mode)
{
    m_pageViewPic.clear();
    if (mode != 2) {
        const TxSettings::Page page = TxSettings::Page::Read();
        ptext::TxPage pg;
        pg.width = page.width;
        pg.height = page.height;
        pg.left = page.left;
        pg.top = page.top;
        pg.right = page.right;
        pg.bottom = page.bottom;
        m_eng->setPage(pg);
    }
    const TxSettings::Display disp = TxSettings::Display::Read(m_sfx, m_iTy >= 0);
    m_eng->setViewMode(disp.mode);
    m_eng->setZoom(disp.zoom);
    m_eng->setControlChars(disp.controlChars);
    m_eng->setGridLines(true);
    if (mode == 0) {
        const bool editable = m_eng->editMode() == 0;
        m_clBar->setVisible(editable);
        if (editable) {
            const TxSettings::Bars bars = TxSettings::Bars::Read(m_sfx);
            m_ruler = bars.ruler;
            m_sb->item(sbTxm::mnDisp, 4)->setChecked(m_ruler);
            // Sets the bands and the m_bar flags but places nothing; positions follow with the
            // next StSize.
            StBand(bars.bands);
        }
        const TxSettings::User user = TxSettings::User::Read(m_frAlign);
        m_ime = user.ime;
        m_savePrompt = user.savePrompt;
        m_wmfFd = user.wmfFolder;
        m_frAlign = user.frameAlign;
        m_pcClr = user.pasteReduce;
    }
    // Must come after the user settings, because mode 0 has just replaced m_ime.
    txIME(m_ime == QLatin1String("ON"));
}

// Writes the bars, display and user groups that LdTxSet reads back; the page group is only read
// there.
void uTxm::SvTxSet()
{
    TxSettings::Bars{m_ruler, sGtBand()}.Write(m_sfx);
    TxSettings::Display{m_eng->viewMode(), m_eng->zoom(), m_eng->controlChars()}.Write(m_sfx);
    TxSettings::User{m_ime, m_savePrompt, m_wmfFd, m_frAlign, m_pcClr}.Write();
}

// ---- band layout text ---------------------------------------------------------------

int uTxm::iBandNo(const QString& name) { return int(kBandNames.indexOf(name)) + 1; }

// Writes one entry per band that has a child, as number-width-row-name, for example
// "1-300-R-tlBar:2-0-N-frFmt:". N starts a new row, R stays in the row.
QString uTxm::sGtBand() const
{
    QString s;
    for (int k = 1; k <= pui::CoolBar::kBands; ++k) {
        QWidget* child = m_clBar->bandChild(k);
        if (!child)
            continue;
        // Width 0 is the mark of a hidden band, so its real width is not kept; StBand gives it 500
        // instead.
        const int width = m_clBar->bandVisible(k) ? m_clBar->bandWidth(k) : 0;
        s += QStringLiteral("%1-%2-%3-%4:")
                 .arg(k)
                 .arg(width)
                 .arg(m_clBar->bandNewRow(k) ? QStringLiteral("N") : QStringLiteral("R"))
                 .arg(child->objectName());
    }
    return s;
}

void uTxm::StBand(const QString& sBand)
{
    auto clearMarks = [this] {
        for (int i = 0; i <= 3; ++i)
            m_sb->item(sbTxm::mnDisp, i)->setChecked(false);
    };
    // An empty text only clears the four check marks; the bands and the m_bar flags stay as they
    // are.
    if (sBand.isEmpty()) {
        clearMarks();
        return;
    }
    QString t = sBand;
    // Left in place, the last colon would yield an empty entry, which sorts before "1" and shifts
    // every band by one.
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    QStringList entries = t.split(QLatin1Char(':'));
    // Compares the first character only, which is enough for one-digit band numbers. From here an
    // entry counts by its position, not by its number.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString& a, const QString& b) { return a.left(1) < b.left(1); });
    QWidget* children[] = {m_tlBar, m_frFmt, m_vButton, m_vStatus};
    // A bar named twice stays in its first band; its second band takes a bar the
    // text does not name, hidden, so every bar keeps exactly one band.
    QList<int> unnamed = {1, 2, 3, 4};
    for (const QString& e : entries)
        unnamed.removeAll(iBandNo(e.section(QLatin1Char('-'), 3)));
    QSet<int> placed;
    for (int k = 1; k <= 4; ++k) {
        // A missing entry reads as an empty text and splits into one part, so the check below ends
        // the loop. Bands handled before it keep their new settings.
        const QStringList part = entries.value(k - 1).split(QLatin1Char('-'));
        if (part.size() != 4) {
            clearMarks();
            return;
        }
        int width = part[1].toInt();
        int bar = iBandNo(part[3]);
        // With tlBar in bands 1 and 2, vButton in 3 and vStatus in 4, only frFmt (2) is unnamed,
        // so band 2 takes it with width 0, hidden.
        if (bar >= 1 && placed.contains(bar)) {
            if (unnamed.isEmpty())
                continue;
            bar = unnamed.takeFirst();
            width = 0;
        }
        // An unknown name gives bar 0: the band keeps its child, and its visibility goes through
        // slot 0, which StSize works out anew.
        placed.insert(bar);
        if (bar >= 1)
            m_clBar->setBandChild(k, children[bar - 1]);
        m_bar[size_t(bar)] = width > 0;
        if (bar >= 1)
            m_sb->item(sbTxm::mnDisp, bar - 1)->setChecked(m_bar[size_t(bar)]);
        m_clBar->setBandVisible(k, m_bar[size_t(bar)]);
        m_clBar->setBandWidth(k, width > 0 ? width : 500);
        if (k > 1)
            m_clBar->setBandNewRow(k, part[2] == QLatin1String("N"));
    }
}

// ---- layout -----------------------------------------------------------------------------

void uTxm::StSize(bool bApplyBands)
{
    // Positions are summed in twips and turned into pixels only when a widget is placed, so
    // rounding does not add up.
    const double W = width() * twPerPx();
    const double H = height() * twPerPx();
    if (W < 100 || H < 100)
        return;
    // Slot 0 says whether at least one bar is shown, and so whether the cool bar appears at all.
    m_bar[0] = m_bar[1] || m_bar[2] || m_bar[3] || m_bar[4];
    if (bApplyBands) {
        for (int k = 1; k <= pui::CoolBar::kBands; ++k)
            if (QWidget* c = m_clBar->bandChild(k))
                m_clBar->setBandVisible(k, m_bar[size_t(iBandNo(c->objectName()))]);
    }
    const bool bar = m_bar[0];
    m_clBar->setVisible(bar);
    double T = 0;
    if (bar) {
        const int h = m_clBar->heightFor(width());
        m_clBar->setGeometry(0, 0, width(), h);
        T = h * twPerPx();
    }
    m_vRuler->setVisible(m_ruler);
    m_vRulerV->setVisible(m_ruler);
    const double rh = m_vRuler->thicknessTw();
    if (m_ruler) {
        m_vRuler->setGeometry(0, px(T), width(), px(rh));
        T += rh + 10;
    }
    T += 20;
    double R = H - T;
    if (R < 0)
        return;
    m_title->setVisible(m_titleShown);
    m_pnStatus->setVisible(m_titleShown);
    if (m_titleShown) {
        // For W = 12000 the title ends at 10450 and the status panel runs from 10460 to 11950. The
        // row takes 325 twips, 280 for the fields and 45 as a gap.
        m_title->setGeometry(0, px(T), px(W - 1550), px(280));
        m_pnStatus->setGeometry(px(W - 1540), px(T), px(1490), px(280));
        T += 325;
        R -= 325;
    }
    if (m_ruler) {
        if (W < rh + 30)
            return;
        m_vRulerV->setGeometry(0, px(T), px(rh), px(R));
        m_view->setGeometry(px(rh + 30), px(T), px(W - (rh + 30)), px(R));
    } else {
        m_view->setGeometry(0, px(T), px(W), px(R));
    }
    m_clBar->update();
    // Reached only after a full layout; the early returns for a window that is too small leave the
    // flag as it was.
    m_layoutPending = false;
}

// The sign of n switches on or off and its size picks the target: 1 to 4 a bar, 5 the ruler. 7
// shows everything and -8 hides everything, so -2 hides frFmt. Other values change no flag but
// still lay out again.
void uTxm::txShwBar(int n)
{
    const bool on = n > 0;
    const int a = std::abs(n);
    if (n == 7 || n == -8) {
        for (int i = 1; i <= 4; ++i)
            m_bar[size_t(i)] = on;
        m_ruler = on;
    } else if (a >= 1 && a <= 4) {
        m_bar[size_t(a)] = on;
    } else if (a == 5) {
        m_ruler = on;
    }
    syncDispMarks();
    StSize(true);
}

// The check marks of the display menu follow the bar and ruler flags.
void uTxm::syncDispMarks()
{
    if (!m_sb)
        return;
    // Menu items 0 to 3 stand for bars 1 to 4, as slot 0 of m_bar is the sum of the others; item 4
    // is the ruler.
    for (int i = 0; i <= 3; ++i)
        m_sb->item(sbTxm::mnDisp, i)->setChecked(m_bar[size_t(i) + 1]);
    m_sb->item(sbTxm::mnDisp, 4)->setChecked(m_ruler);
}
