// The pages of the settings dialog by mode, and the helpers they share. A page
// that is not written yet shows a notice and changes nothing (its OK gives no
// answer).
#include "editordlg/sbTxmPageKit.h"
#include "editordlg/sbTxmFind.h"

#include "core/shared/Usr.h"

#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kNotReady = QStringLiteral("この設定ページは、まだ用意されていません。");

// Stands in for a page by showing kNotReady, either as a single label or once on each of three
// tabs. Its Ready returns false, which is what PageReady passes on to its caller.
class NoticePage : public sbTxmPage {
public:
    NoticePage(bool tabs, QWidget* parent) : sbTxmPage(parent)
    {
        auto* lay = new QVBoxLayout(this);
        if (!tabs) {
            lay->addWidget(new QLabel(kNotReady, this));
            return;
        }
        auto* tab = new QTabWidget(this);
        tab->setObjectName(QStringLiteral("srTab"));
        for (const QString& t : {QStringLiteral("検索"), QStringLiteral("置換"), QStringLiteral("ｼﾞｬﾝﾌﾟ")})
            tab->addTab(new QLabel(kNotReady, tab), t);
        lay->addWidget(tab);
    }
    bool Ready() const override { return false; }
};
} // namespace

namespace sbTxmKit {
// Rounds to the nearest pixel: at 15 twips a pixel, 250 twips are 16.67 and give 17.
int px(double twips) { return qRound(twips / Usr::TwipsPerPixelX()); }

// The result can be larger than the rectangle asked for, so neighbours need some room between
// them. A height of 250 twips is 17 pixels, but a control whose minimum hint is 20 gets 20.
void place(QWidget* w, double left, double top, double width, double height)
{
    // Never below the control's own minimum: the fonts and styles here are not
    // the ones the twips were measured with. Views keep the size they are given.
    QSize min(0, 0);
    // A widget without a hint reports -1 by -1; expandedTo raises that to 0, so the maximum below
    // is never negative.
    if (!qobject_cast<QAbstractScrollArea*>(w))
        min = w->minimumSizeHint().expandedTo(QSize(0, 0));
    w->setGeometry(px(left), px(top), std::max(px(width), min.width()), std::max(px(height), min.height()));
}

// Takes no object name, unlike the other helpers; callers set it on the returned label.
QLabel* label(QWidget* parent, const QString& text, double l, double t, double w, double h)
{
    auto* lb = new QLabel(text, parent);
    place(lb, l, t, w, h);
    return lb;
}

QGroupBox* group(QWidget* parent, const QString& name, const QString& caption, double l, double t, double w, double h)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    place(g, l, t, w, h);
    return g;
}

QRadioButton* option(QWidget* parent, QButtonGroup* g, int id, const QString& name, const QString& caption, double l,
                     double t, double w, double h)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    place(r, l, t, w, h);
    // The id is what checkedId and checkId work with. Do not pass -1: Qt then picks a negative id
    // of its own. The group does not own the button; parent does.
    g->addButton(r, id);
    return r;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, double l, double t, double w, double h)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    place(c, l, t, w, h);
    return c;
}

QLineEdit* box(QWidget* parent, const QString& name, double l, double t, double w, double h)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    place(e, l, t, w, h);
    return e;
}

int checkedId(const QButtonGroup* g) { return g->checkedButton() ? g->id(g->checkedButton()) : -1; }

// Selects by id, and clears the whole group when the id is unknown, so that a later checkedId
// gives -1.
void checkId(QButtonGroup* g, int id)
{
    if (QAbstractButton* b = g->button(id)) {
        b->setChecked(true);
        return;
    }
    // No option of that id: none stays checked.
    const bool ex = g->exclusive();
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // the loop and then put back as it was.
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons())
        b->setChecked(false);
    g->setExclusive(ex);
}
} // namespace sbTxmKit

// Modes are compared exactly, and a mode not listed gets the notice page. LK_OBJ and RP are not
// known here; PageReady maps them to LK and FD before it looks for a page.
sbTxmPage* sbTxm::CreatePage(const QString& mode, sbTxm& dlg, QWidget* parent)
{
    using namespace sbTxmKit;
    if (mode == QLatin1String("TB"))
        return makeTablePage(dlg, parent);
    if (mode == QLatin1String("PG"))
        return makePageSetupPage(dlg, parent);
    if (mode == QLatin1String("US"))
        return makeUserStylesPage(dlg, parent);
    if (mode == QLatin1String("DP"))
        return makeDisplayPage(dlg, parent);
    if (mode == QLatin1String("IM"))
        return makeStartPage(dlg, parent);
    if (mode == QLatin1String("TF"))
        return makePictureLayoutPage(dlg, parent);
    if (mode == QLatin1String("LK"))
        return makeLinkPage(dlg, parent);
    if (mode == QLatin1String("FD"))
        return new sbTxmFind(dlg, parent);
    return new NoticePage(false, parent);
}

bool sbTxm::PageReady(const QString& mode)
{
    // Comes before the lookup in m_pages, so that asking for a page does not depend on the dialog
    // having been opened.
    buildDialog();
    const QString m = mode == QLatin1String("LK_OBJ") ? QStringLiteral("LK")
        : mode == QLatin1String("RP")                 ? QStringLiteral("FD")
                                                      : mode;
    // A mode without an entry gives a null pointer, which counts as not ready.
    const sbTxmPage* p = m_pages.value(m);
    return p && p->Ready();
}
