// The template designer's menu styles and design options: a click on a style
// sample pops up its items (text colour, background, bold); a change of a top
// menu style may be carried over to the matching styles of the other menus.
#include "sitetools/sbCss.h"

#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

// The two lists run in parallel, so a new style needs an entry at the same position in both. An
// unknown key gives index -1 and falls back to the first entry, the "top" style. The result is a
// reference into the design, so callers edit it in place.
SiteLabel& sbCss::label(const QString& key)
{
    SiteLabel* all[] = {&m.lbTop,    &m.lbTop_h, &m.lbTop_n,  &m.lbLeft, &m.lbLeft_h,
                        &m.lbLeft_n, &m.lbDrop,  &m.lbDrop_h, &m.lbPan,  &m.lbPan_h};
    static const QStringList keys{"top",    "top_h", "top_n",  "left", "left_h",
                                  "left_n", "drop",  "drop_h", "pan",  "pan_h"};
    const qsizetype i = keys.indexOf(key);
    return *all[i < 0 ? 0 : i];
}

QList<int> sbCss::StyleItems(const QString& key, bool bold, QString& boldCaption)
{
    // "drop" counts as a hover style although it lacks the suffix. So "top" offers {0}, "top_n"
    // {0, 2}, and "top_h" and "drop" {0, 1, 2}.
    const bool hover = key == "drop" || key.endsWith("_h"), now = key.endsWith("_n");
    boldCaption = bold ? QStringLiteral("太文字にしない") : QStringLiteral("太い文字にする");
    QList<int> items{0};
    if (hover)
        items << 1;
    if (hover || now)
        items << 2;
    return items;
}

void sbCss::EdtStyle(const QString& key)
{
    QString boldCap;
    const QList<int> items = StyleItems(key, label(key).bold, boldCap);
    QMenu pop(this);
    // The captions are indexed by the item numbers of StyleItems, the same numbers ApplyStyle
    // branches on, so all three must change together.
    const QString caps[] = {QStringLiteral("文字色の指定"), QStringLiteral("背景色の指定"), boldCap};
    for (int i : items)
        pop.addAction(caps[i])->setData(i);
    // Reset first: a pop-up dismissed without a choice leaves -1, and nothing is applied.
    iFnt = -1;
    if (QAction* a = Prompt::PopUp(&pop, QCursor::pos()))
        iFnt = a->data().toInt();
    if (iFnt >= 0)
        ApplyStyle(key, iFnt);
}

bool sbCss::pickColour(QColor& c)
{
    QColorDialog dlg(c, this);
    if (Prompt::Exec(&dlg) != QDialog::Accepted || !dlg.selectedColor().isValid())
        return false;
    // Written only after acceptance, so a cancelled dialog leaves the caller's colour as it was.
    c = dlg.selectedColor();
    return true;
}

void sbCss::ApplyStyle(const QString& key, int item)
{
    SiteLabel& lb = label(key);
    const bool top = key.left(3) == "top";
    const auto carry = [](const QString& q) { return Prompt::MsgBox(q, Prompt::YesNo) == Prompt::Yes; };
    if (item == 0) {
        QColor c = lb.fg;
        if (pickColour(c)) {
            lb.fg = c;
            // The key is tested before the question is put, so a change to a left, drop or pan
            // style never asks about carrying over.
            if (key == "top" && carry(QStringLiteral("Left ﾊﾟﾝ屑の文字色も同様にしますか"))) {
                m.lbLeft.fg = m.lbPan.fg = c;
            } else if (key == "top_h" && carry(QStringLiteral("Left Drop ﾊﾟﾝ屑のﾎﾊﾞｰ時の文字色も同様にしますか"))) {
                m.lbLeft_h.fg = m.lbPan_h.fg = m.lbDrop_h.fg = c;
            } else if (key == "top_n" && carry(QStringLiteral("Left:nowの文字色も同様にしますか"))) {
                m.lbLeft_n.fg = c;
            }
        }
    } else if (item == 1) {
        QColor c = lb.bg;
        if (pickColour(c)) {
            lb.bg = c;
            if (top && carry(QStringLiteral("Left  Drop ﾊﾟﾝ屑の背景色も同様にしますか")))
                m.lbLeft_h.bg = m.lbPan_h.bg = m.lbDrop_h.bg = c;
        }
    } else if (item == 2) {
        lb.bold = !lb.bold;
        if (top && carry(QStringLiteral("Left:nowのFont.Boldも同様にしますか")))
            m.lbLeft_n.bold = lb.bold;
    }
    bChg = true;
    paintAreas();
}

void sbCss::chMnu_Click(int index)
{
    (index == 0 ? m.bTopMenu : m.bCrumbs) = chMnu[index]->isChecked();
    // The click came from the box itself, so ShwMnu is told to leave the box alone and only show
    // or hide the area.
    ShwMnu(index, chMnu[index]->isChecked(), true);
    bChg = true;
}

void sbCss::ShwMnu(int index, bool shown, bool keepBox)
{
    if (!keepBox)
        chMnu[index]->setChecked(shown);
    (index == 0 ? frTop : frPan)->setVisible(shown);
}

void sbCss::opLout_Click(int index)
{
    m.sLout = index == 0 ? QStringLiteral("-fx") : QStringLiteral("-el");
    // The width box can be edited only with the "-fx" layout.
    txWide->setEnabled(index == 0);
    bChg = true;
}

void sbCss::chDrop_Click()
{
    m.bDrop = chDrop->isChecked();
    showDrop();
}

void sbCss::showDrop()
{
    // The list needs one common pointer type, hence the casts. The visibility is read from
    // m.bDrop, so the design must be set before this is called.
    for (QWidget* w :
         {static_cast<QWidget*>(styleLabel("drop")), static_cast<QWidget*>(styleLabel("drop_h")),
          static_cast<QWidget*>(txTpW), static_cast<QWidget*>(m_tpwCaps[0]), static_cast<QWidget*>(m_tpwCaps[1])})
        w->setVisible(m.bDrop);
}
