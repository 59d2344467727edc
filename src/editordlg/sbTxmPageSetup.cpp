// The page setup page ("PG"): paper size and margins of the bound document in
// centimetres, a list of papers, the orientation, a small preview, and the
// default page of new editors (settings group TX_PAGE).
#include "editordlg/sbTxmPageKit.h"

#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"
#include "editordlg/TxSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>

namespace {
using namespace sbTxmKit;

// Sizes are in twips, 567 to the centimetre: A4 is 11900 wide, and 11900 / 567 = 20.99 cm. The
// largest value here, 20160, still fits the qint16. The captions are UTF-8 and are read with
// QString::fromUtf8.
struct Paper {
    const char* caption;
    qint16 width, height;
};
// Stored sizes, not conversions of the millimetres; the reply card is wider than high.
constexpr Paper kPapers[15] = {
    {"A4   210 * 297 mm", 11900, 16838}, {"A5   148 * 210 mm", 8300, 11900},  {"B5   182 * 257 mm", 10318, 14581},
    {"A6   105 * 148 mm", 5949, 8380},   {"ﾌｫﾄ  102 * 152 mm", 5779, 8612},   {"ﾊｶﾞｷ 100 * 148 mm", 5666, 8386},
    {"往復   200*148 mm", 11332, 8386},  {"ﾚﾀ-   8.5 * 11 in", 12240, 15840}, {"ﾘ-ｶﾞﾙ 8.5 * 14 in", 12240, 20160},
    {"長形3号 120*235mm", 6799, 13315},  {"長形4号  90*205mm", 5099, 11615},  {"洋形1号 120*176mm", 6799, 9972},
    {"洋形2号 114*162mm", 6459, 9179},   {"洋形3号  98*148mm", 5553, 8386},   {"洋形4号 105*235mm", 5949, 13315}};
// The list entry behind the last paper, for sizes of the user's own. Open adds it after the 15
// papers and PaperRow returns it when nothing matches, so it must stay equal to the length of
// kPapers.
constexpr int kUserRow = 15;
// In twips: 16840 / 567 = 29.70 cm and 33680 / 567 = 59.40 cm. PgFault writes these centimetres
// out in its messages, so change both together.
constexpr qint32 kMaxWidth = 16840, kMaxHeight = 33680;

// "###0.00" of a length in centimetres.
QString cmText(double cm) { return QString::number(cm, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint()); }

// The six boxes hold the state of the page: Open fills them from the engine and Ok reads them
// back. The other controls follow them: PgPaper writes a chosen paper into them and draws the
// preview, PgMatch finds the list row for a typed size, and PgChk enables the OK button.
class PageSetupPage : public sbTxmPage {
public:
    // The six boxes in the order the checks name them.
    enum Box { Lft, Top, Rgh, Btm, Wd, Hi, BoxCount };

    PageSetupPage(sbTxm& dlg, QWidget* parent) : sbTxmPage(parent), m_dlg(dlg)
    {
        // Laid out, not placed in twips: the captions and boxes take the room
        // their font needs.
        auto* paper = new QGroupBox(QStringLiteral("用紙(&P)"), this);
        paper->setObjectName(QStringLiteral("Frame1_3"));
        auto* pg = new QGridLayout(paper);
        m_paper = new QComboBox(paper);
        m_paper->setObjectName(QStringLiteral("cbPage"));
        pg->addWidget(m_paper, 0, 0, 1, 6);
        m_vh = new QButtonGroup(this);
        for (int i = 0; i < 2; ++i) {
            auto* r = new QRadioButton(i == 0 ? QStringLiteral("縦") : QStringLiteral("横"), paper);
            r->setObjectName(QStringLiteral("OpVH%1").arg(i));
            m_vh->addButton(r, i);
            pg->addWidget(r, 1, 3 * i, 1, 3);
        }
        m_vh->button(0)->setChecked(true);
        m_box[Wd] = lengthBox(pg, QStringLiteral("txPgWd"), QStringLiteral("幅(&W):"), 2, 0);
        m_box[Hi] = lengthBox(pg, QStringLiteral("txPgHi"), QStringLiteral("高さ(&H):"), 2, 3);

        auto* margins = new QGroupBox(QStringLiteral("ﾍﾟｰｼﾞ余白"), this);
        margins->setObjectName(QStringLiteral("Frame1_4"));
        auto* mg = new QGridLayout(margins);
        m_box[Lft] = lengthBox(mg, QStringLiteral("txLftMrg"), QStringLiteral("左"), 0, 0);
        m_box[Rgh] = lengthBox(mg, QStringLiteral("txRghMrg"), QStringLiteral("右"), 0, 3);
        m_box[Top] = lengthBox(mg, QStringLiteral("txTopMrg"), QStringLiteral("上"), 1, 0);
        m_box[Btm] = lengthBox(mg, QStringLiteral("txBtmMrg"), QStringLiteral("下"), 1, 3);

        // The paper drawn to scale inside the preview, placed in twips.
        auto* preview = new QGroupBox(this);
        preview->setObjectName(QStringLiteral("Frame1_0"));
        preview->setMinimumSize(px(2900), px(1500));
        m_shape = new QFrame(preview);
        m_shape->setObjectName(QStringLiteral("Shape1"));
        m_shape->setFrameShape(QFrame::Box);
        m_shape->setAutoFillBackground(true);
        m_shape->setBackgroundRole(QPalette::Base);

        m_default = new QPushButton(QStringLiteral("規定値として設定"), this);
        m_default->setObjectName(QStringLiteral("cmPage"));

        auto* lay = new QGridLayout(this);
        lay->setContentsMargins(px(60), 0, px(60), px(60));
        lay->addWidget(paper, 0, 0);
        lay->addWidget(margins, 1, 0);
        lay->addWidget(preview, 0, 1);
        lay->addWidget(m_default, 1, 1, Qt::AlignCenter);

        // activated and idClicked answer the user, not setCurrentIndex or setChecked, so PgMatch
        // and checkId do not start these handlers. textChanged does fire on setText, which is why
        // code that fills the boxes sets m_busy first.
        QObject::connect(m_paper, &QComboBox::activated, this, [this] { PgPaper(false); });
        QObject::connect(m_vh, &QButtonGroup::idClicked, this, [this] { orientationChanged(); });
        for (QLineEdit* b : m_box)
            QObject::connect(b, &QLineEdit::textChanged, this, [this] { PgChk(); });
        QObject::connect(m_default, &QPushButton::clicked, this, [this] { StoreDefault(); });
    }

    void Open(const QString&, bool) override
    {
        // Keeps PgChk from judging half filled boxes during the setText calls below.
        m_busy = true;
        m_paper->clear();
        for (const Paper& p : kPapers)
            m_paper->addItem(QString::fromUtf8(p.caption));
        m_paper->addItem(QStringLiteral("ﾕｰｻﾞｰ定義"));
        ptext::TxPage pg;
        // With no bound engine the boxes show a default TxPage.
        if (ptext::TxEngine* e = m_dlg.BoundTx())
            pg = e->page();
        const double v[BoxCount] = {pg.left, pg.top, pg.right, pg.bottom, pg.width, pg.height};
        for (int i = 0; i < BoxCount; ++i)
            m_box[i]->setText(sbTxm::sTwpsDlg(float(std::round(v[i]))));
        // Needs the filled boxes, and must come before PgMatch, which reads m_landscape. A square
        // page counts as upright.
        m_landscape = number(Hi) < number(Wd);
        checkId(m_vh, m_landscape ? 1 : 0);
        for (QLineEdit* b : m_box)
            b->setSelection(0, 6);
        PgMatch();
        m_busy = false;
        // Only draws the preview; true keeps the boxes as the document gave them. It has to follow
        // the reset of m_busy, or PgPaper would return at once.
        PgPaper(true);
    }

    // Nothing reaches the engine unless all six values pass; a fault is shown to the user and
    // false is returned. Without a bound engine it returns false with no message.
    bool Ok(QString&) override
    {
        qint32 tw[BoxCount];
        if (!readChecked(tw, true))
            return false;
        ptext::TxEngine* e = m_dlg.BoundTx();
        if (!e)
            return false;
        ptext::TxPage pg;
        pg.left = tw[Lft];
        pg.top = tw[Top];
        pg.right = tw[Rgh];
        pg.bottom = tw[Btm];
        pg.width = tw[Wd];
        pg.height = tw[Hi];
        e->setPage(pg);
        return true;
    }

    QWidget* FocusTarget() override { return m_paper; }

protected:
    // Watches the boxes made by lengthBox. A margin box selects its text when it gets the focus;
    // the width and height boxes look up the matching paper when they lose it, so the list does
    // not jump about during typing.
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        auto* b = qobject_cast<QLineEdit*>(o);
        if (b && ev->type() == QEvent::FocusIn && b != m_box[Wd] && b != m_box[Hi]) {
            // After the focus change, or the click that brought it would drop the selection.
            QTimer::singleShot(0, b, &QLineEdit::selectAll);
        } else if (b && ev->type() == QEvent::FocusOut && (b == m_box[Wd] || b == m_box[Hi]) && !m_busy) {
            PgMatch();
        }
        // The events are only watched; the box must still get them to handle its focus.
        return false;
    }

private:
    // A caption, its box and "cm" in a row of the grid, from column col on.
    QLineEdit* lengthBox(QGridLayout* g, const QString& name, const QString& caption, int row, int col)
    {
        // The group box that owns the grid, so the grid has to be installed on it before this
        // call.
        QWidget* parent = g->parentWidget();
        auto* b = new QLineEdit(parent);
        b->setObjectName(name);
        b->setMinimumWidth(px(600));
        auto* lb = new QLabel(caption, parent);
        lb->setBuddy(b); // "&W" jumps to the box instead of showing an "&"
        g->addWidget(lb, row, col);
        g->addWidget(b, row, col + 1);
        g->addWidget(new QLabel(QStringLiteral("cm"), parent), row, col + 2);
        b->installEventFilter(this);
        return b;
    }

    // The box as centimetres, by way of twips: 11900 gives 20.99.
    double number(Box b) const { return sbTxm::nDlgTwps(m_box[b]->text()) / 567.0; }

    // Puts the chosen paper into the boxes, unless skip is set or the user row is chosen, and then
    // redraws the preview from the boxes in either case.
    void PgPaper(bool skip)
    {
        if (m_busy)
            return;
        const int row = m_paper->currentIndex();
        if (!skip && row >= 0 && row < kUserRow) {
            const Paper& p = kPapers[row];
            // Six boxes change one after the other; the check runs once, after the last of them.
            m_busy = true;
            m_box[Wd]->setText(sbTxm::sTwpsDlg(m_landscape ? p.height : p.width));
            m_box[Hi]->setText(sbTxm::sTwpsDlg(m_landscape ? p.width : p.height));
            // A tenth of the table's width and height, whatever the orientation.
            m_box[Lft]->setText(cmText((p.width + 0.0005) / 567 / 10));
            // For A4 the left and right margins are 11900 / 567 / 10, shown as 2.10, and the top
            // and bottom ones 16838 / 567 / 10, shown as 2.97.
            m_box[Rgh]->setText(cmText((p.width + 0.0005) / 567 / 10));
            m_box[Top]->setText(cmText((p.height + 0.0005) / 567 / 10));
            m_box[Btm]->setText(cmText((p.height + 0.0005) / 567 / 10));
            m_busy = false;
            PgChk();
        }
        // Vb::val wants a point, so a decimal comma is replaced first. The scale is 1000 / 37,
        // about 27 twips for a centimetre: 21 x 29.7 cm is drawn 568 wide and 803 high.
        const double w = Vb::val(m_box[Wd]->text().replace(QLatin1Char(','), QLatin1Char('.'))) * 1000 / 37;
        const double h = Vb::val(m_box[Hi]->text().replace(QLatin1Char(','), QLatin1Char('.'))) * 1000 / 37;
        // Keeps the sheet centred on the point 1750, 500 whatever its size.
        place(m_shape, (3500 - w) / 2, (1000 - h) / 2, w, h);
    }

    // Swaps width and height. With a listed paper chosen, PgPaper then fills the boxes from the
    // table again, margins included; with the user row the swapped values stay.
    void orientationChanged()
    {
        if (m_busy)
            return;
        m_busy = true;
        const QString w = m_box[Wd]->text();
        m_box[Wd]->setText(m_box[Hi]->text());
        m_box[Hi]->setText(w);
        m_busy = false;
        // Must be set before PgPaper, which picks width and height by it.
        m_landscape = m_vh->checkedId() == 1;
        PgChk();
        PgPaper(false);
    }

    // Sets the list to the paper whose size the boxes show, or to the user row if none fits or a
    // box cannot be read.
    void PgMatch()
    {
        bool okW = false, okH = false;
        const qint32 wd = sbTxm::nDlgTwps(m_box[Wd]->text(), &okW);
        const qint32 hi = sbTxm::nDlgTwps(m_box[Hi]->text(), &okH);
        // The sizes are turned back to upright before the search: A4 across, 16838 by 11900, is
        // looked up as 11900 by 16838 and gives row 0.
        const int row = okW && okH ? sbTxm::PaperRow(m_landscape ? hi : wd, m_landscape ? wd : hi) : kUserRow;
        // Open calls this with the flag already set, so the old value is put back rather than
        // false.
        const bool was = m_busy;
        m_busy = true;
        m_paper->setCurrentIndex(row);
        m_busy = was;
    }

    // Runs on each change of a box and stays silent; messages are left to Ok and StoreDefault.
    void PgChk()
    {
        if (m_busy)
            return;
        qint32 tw[BoxCount];
        m_dlg.OkButton()->setEnabled(readChecked(tw, false));
    }

    // Reads the six boxes and checks them. OK also needs the page within the
    // largest paper; with bTell the first fault is named in a message and its
    // box takes the focus.
    bool readChecked(qint32 (&tw)[BoxCount], bool bTell, bool bLimits = true)
    {
        for (int i = 0; i < BoxCount; ++i) {
            bool ok = false;
            tw[i] = sbTxm::nDlgTwps(m_box[i]->text(), &ok);
            if (!ok)
                return fault(Box(i), QStringLiteral("数値が大きすぎます"), bTell);
        }
        int box = Wd;
        // PgFault numbers the boxes 0 to 5 in the order of the Box enum, so its result can be cast
        // to Box.
        const QString text = sbTxm::PgFault(tw[Lft], tw[Top], tw[Rgh], tw[Btm], tw[Wd], tw[Hi], bLimits, &box);
        return text.isEmpty() || fault(Box(box), text, bTell);
    }

    // Returns false in every case, so that readChecked can pass the result straight on.
    bool fault(Box b, const QString& text, bool bTell)
    {
        if (bTell) {
            Prompt::MsgBox(text, Prompt::OkOnly);
            m_box[b]->setFocus();
            m_box[b]->selectAll();
        }
        return false;
    }

    // Writes the boxes to the settings and leaves the bound document alone. The upper paper limits
    // are not applied here.
    void StoreDefault()
    {
        qint32 tw[BoxCount];
        if (!readChecked(tw, true, false))
            return;
        // The order differs from the Box enum: width and height come first, and left and top are
        // stored as double.
        TxSettings::Page{int(tw[Wd]), int(tw[Hi]), double(tw[Lft]), double(tw[Top]), int(tw[Rgh]), int(tw[Btm])}
            .Write();
    }

    sbTxm& m_dlg;
    QComboBox* m_paper;
    QButtonGroup* m_vh;
    QLineEdit* m_box[BoxCount];
    QFrame* m_shape;
    QPushButton* m_default;
    // Set while code writes to the boxes or the list; PgPaper, orientationChanged and PgChk return
    // at once then.
    bool m_busy = false;
    // Changed by Open and the orientation buttons only; typing a width above the height does not
    // turn it.
    bool m_landscape = false;
};
} // namespace

sbTxmPage* sbTxmKit::makePageSetupPage(sbTxm& dlg, QWidget* parent) { return new PageSetupPage(dlg, parent); }

// Returns false for the user row and for rows out of range, and leaves the three results untouched
// then.
bool sbTxm::GtPaper(int row, QString& caption, qint16& width, qint16& height)
{
    if (row < 0 || row >= kUserRow)
        return false;
    caption = QString::fromUtf8(kPapers[row].caption);
    width = kPapers[row].width;
    height = kPapers[row].height;
    return true;
}

// Finds the first paper within 4 twips in both directions. The play is needed because lengths pass
// through centimetre text: 20.99 cm is 11901 twips, not the 11900 of A4. The differences are taken
// in 64 bits so that extreme input cannot overflow.
int sbTxm::PaperRow(qint32 w, qint32 h)
{
    for (int row = 0; row < kUserRow; ++row)
        if (std::abs(qint64(w) - kPapers[row].width) < 5 && std::abs(qint64(h) - kPapers[row].height) < 5)
            return row;
    return kUserRow;
}

// Returns the text of the first fault, or an empty string. Width and height are checked before the
// margins, whose sums are compared with them. box may be null; it is written only when there is a
// fault.
QString sbTxm::PgFault(qint32 l, qint32 t, qint32 r, qint32 b, qint32 w, qint32 h, bool bLimits, int* box)
{
    // Boxes in the order left, top, right, bottom, width, height.
    const auto at = [box](int i, const char* text) {
        if (box)
            *box = i;
        return QString::fromUtf8(text);
    };
    if (w <= 0 || (bLimits && w > kMaxWidth))
        return at(4,
                  bLimits ? "用紙の幅は 0 より大きく 29.70 cm 以下にして下さい" : "用紙の幅は 0 より大きくして下さい");
    if (h <= 0 || (bLimits && h > kMaxHeight))
        return at(
            5, bLimits ? "用紙の高さは 0 より大きく 59.40 cm 以下にして下さい" : "用紙の高さは 0 より大きくして下さい");
    if (l < 0)
        return at(0, "左の余白は 0 以上にして下さい");
    if (r < 0)
        return at(2, "右の余白は 0 以上にして下さい");
    // The sum is taken in 64 bits, as two large qint32 could overflow. It must stay below the
    // width: 5950 + 5950 on a width of 11900 is refused. The left box is the one reported.
    if (qint64(l) + r >= w)
        return at(0, "左と右の余白の合計は、用紙の幅より小さくして下さい");
    if (t < 0)
        return at(1, "上の余白は 0 以上にして下さい");
    if (b < 0)
        return at(3, "下の余白は 0 以上にして下さい");
    if (qint64(t) + b >= h)
        return at(1, "上と下の余白の合計は、用紙の高さより小さくして下さい");
    return QString();
}
