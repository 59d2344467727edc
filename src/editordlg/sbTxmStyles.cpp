// The user styles page ("US"): the eight user text formats shown on samples in
// small word-processing panes, changed with the engine's own font and
// paragraph dialogs, checked by the size rules and stored through Frmt::SvFrmt.
#include "editordlg/sbTxmPageKit.h"

#include "platform/base/Prompt.h"
#include "core/shared/Vb.h"
#include "platform/text/TxDialogs.h"
#include "platform/text/TxView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {
using namespace sbTxmKit;
using ptext::TxAttr::Alignment;

// Must occur in kSample letter for letter, because UsSlct searches for them there. The digits are
// full width; those of kLabels are not, so the two lists cannot be exchanged. The index is also
// that of the format in gUsFmt.
const QStringList kWords = {QStringLiteral("見出１"), QStringLiteral("見出２"), QStringLiteral("見出３"),
                            QStringLiteral("本文"),   QStringLiteral("強調"),   QStringLiteral("補足")};
const QStringList kLabels = {QStringLiteral("見出1"), QStringLiteral("見出2"), QStringLiteral("見出3"),
                             QStringLiteral("本文"),  QStringLiteral("強調"),  QStringLiteral("補足")};
// The three headings have a line each, while the last three formats share one line.
const QString kSample = QStringLiteral("見出１\n見出２\n見出３\n本文 強調 補足");
// Attributes 6 to 10 of a format by the engine's paragraph members.
constexpr int kMembers[5] = {ptext::TxAttr::IndentLeft, ptext::TxAttr::SpaceBefore, ptext::TxAttr::SpaceAfter,
                             ptext::TxAttr::IndentRight, ptext::TxAttr::IndentFirst};
// Alignment list index <-> attribute 2.
constexpr int kListToAlign[3] = {0, 2, 1};
// The reverse of kListToAlign. Any other alignment gives -1, which leaves the list without a
// current entry.
int alignToList(int a) { return a == 0 ? 0 : a == 2 ? 1 : a == 1 ? 2 : -1; }

// A sample pane of the given least size in twips (a one-line pane keeps its height).
class Pane {
public:
    // Panes lower than 1000 twips count as one line and get a fixed height: the header and footer
    // panes, at 330, do; the sample, at 1750, can grow.
    Pane(QWidget* parent, const QString& name, double w, double h)
        : eng(new ptext::TxEngine(parent)), view(new ptext::TxView(eng, parent))
    {
        view->setObjectName(name);
        view->setMinimumSize(px(w), px(h));
        if (h < 1000)
            view->setFixedHeight(px(h));
    }
    // Must stay declared before view: members are built in this order, and the view is given the
    // engine.
    ptext::TxEngine* eng;
    ptext::TxView* view;
};

// Works on the current selection, so the caller has to select the text first. attr[0] is the bold
// flag.
void setLook(ptext::TxEngine& e, const UserTextFormat& f)
{
    e.setFontName(f.font);
    e.setFontSize(f.size);
    e.setTextColor(f.colour);
    e.setBold(f.attr[0] != 0);
    e.setBackColor(f.background);
}

// The counterpart of setLook, read at the current selection. Sizes become whole numbers, with
// halves going to the even one: 10.5 gives 10 and 11.5 gives 12.
void readLook(const ptext::TxEngine& e, UserTextFormat& f)
{
    f.font = e.fontName();
    f.size = qint16(Vb::roundEven(e.fontSize()));
    f.colour = e.textColor();
    // A sample without a background shows white.
    f.background = e.backColor() < 0 ? 0xFFFFFF : e.backColor();
    f.attr[0] = e.bold() ? 1 : 0;
}

// Edits the eight formats on live text: 0 to 5 are the words of the sample, 6 is the header and 7
// the footer. The dialogs change only the panes; Open copies gUsFmt into them, and Ok reads them
// back, checks the sizes and stores the result.
class UserStylesPage : public sbTxmPage {
public:
    // Laid out, not placed in twips: the buttons and lists take the room their
    // style and font need.
    explicit UserStylesPage(QWidget* parent)
        : sbTxmPage(parent), m_txt(this, QStringLiteral("tTxt"), 1900, 1750),
          m_head(this, QStringLiteral("tHead"), 1300, 330), m_foot(this, QStringLiteral("tFoot"), 1300, 330)
    {
        auto* g = new QGridLayout(this);
        g->setContentsMargins(px(60), px(60), px(60), px(60));
        g->addWidget(m_txt.view, 0, 0, 6, 1);
        for (int i = 0; i < 6; ++i) {
            auto* lb = new QLabel(kLabels[i], this);
            lb->setObjectName(QStringLiteral("Label2_%1").arg(i));
            g->addWidget(lb, i, 1);
            g->addWidget(
                button(QStringLiteral("cmFont%1").arg(i), QStringLiteral("ﾌｫﾝﾄ"), [this, i] { styleDialog(i, false); }),
                i, 2);
            // Only the first four have a paragraph button, since the last three words stand in the
            // same line.
            if (i < 4)
                g->addWidget(button(QStringLiteral("cmPrg%1").arg(i), QStringLiteral("段落"),
                                    [this, i] { styleDialog(i, true); }),
                             i, 3);
        }
        // The handler made in alignList keeps a reference to the pane, so the pane must be a
        // member and not a local object.
        m_cbHead = alignList(QStringLiteral("cbHead"), m_head);
        m_cbFoot = alignList(QStringLiteral("cbFoot"), m_foot);
        const std::pair<Pane*, QComboBox*> hf[2] = {{&m_head, m_cbHead}, {&m_foot, m_cbFoot}};
        for (int k = 0; k < 2; ++k) {
            Pane* pane = hf[k].first;
            // The header takes rows 0 and 1 and the footer rows 3 and 4, with the alignment list
            // below its pane.
            g->addWidget(pane->view, 3 * k, 4);
            g->addWidget(button(k == 0 ? QStringLiteral("cmHead") : QStringLiteral("cmFoot"), QStringLiteral("ﾌｫﾝﾄ"),
                                [this, pane] { paneFont(*pane); }),
                         3 * k, 5);
            g->addWidget(hf[k].second, 3 * k + 1, 4);
        }
        auto* foot = new QHBoxLayout;
        auto* lineLabel = new QLabel(QStringLiteral("行間隔"), this);
        lineLabel->setObjectName(QStringLiteral("Label1_6"));
        foot->addWidget(lineLabel);
        m_line = new QComboBox(this);
        m_line->setObjectName(QStringLiteral("cbLine"));
        m_line->setEditable(true);
        m_line->setMinimumWidth(px(800));
        foot->addWidget(m_line);
        m_line->addItem(QStringLiteral("1"));
        // Adds 1.1 to 2.0. The box can also be typed in, so Ok checks the range itself.
        for (int k = 1; k <= 10; ++k)
            m_line->addItem(QString::number(1 + k / 10.0, 'f', 1));
        m_dtp = new QCheckBox(QStringLiteral("最初は見出1"), this);
        m_dtp->setObjectName(QStringLiteral("ckLF0"));
        m_ent = new QCheckBox(QStringLiteral("本文はEnter= <br>"), this);
        m_ent->setObjectName(QStringLiteral("ckLF1"));
        foot->addWidget(m_dtp);
        foot->addWidget(m_ent);
        foot->addStretch();
        g->addLayout(foot, 6, 0, 1, 6);
        m_ent->setToolTip(QStringLiteral("見出し以外では、Enter入力で、ﾊﾟﾗｸﾞﾗﾌは区切らずに <br>"));
        for (Pane* p : {&m_txt, &m_head, &m_foot})
            p->eng->setGridLines(false);
    }

    void Open(const QString&, bool) override
    {
        // Sets the text before the loop, which finds and formats each word at its place in it.
        m_txt.eng->setText(kSample);
        for (int i = 0; i < 6; ++i) {
            UsSlct(i);
            const UserTextFormat& f = gUsFmt[size_t(i)];
            // Attributes 1 to 4 are applied to the headings only; Ok likewise reads them back for
            // these three alone.
            if (i < 3)
                for (int k = 0; k < 4; ++k)
                    m_txt.eng->setAttr(Alignment + k, f.attr[size_t(k) + 1]);
            for (int k = 0; k < 5; ++k)
                m_txt.eng->setAttr(kMembers[k], f.attr[size_t(k) + 5]);
            setLook(*m_txt.eng, f);
            m_txt.eng->setUnderline(false);
        }
        m_txt.eng->setSelLength(0);
        openPane(m_head, QStringLiteral("Header"), gUsFmt[6], m_cbHead);
        openPane(m_foot, QStringLiteral("Footer"), gUsFmt[7], m_cbFoot);
        m_dtp->setChecked(gUsDtp);
        m_ent->setChecked(gUsEnt);
        // Six digits hide the rest of the float: 1.2f is 1.2000000477 as a double and shows as
        // 1.2. A spacing outside 1 to 2 is shown as 1.2.
        m_line->setEditText(gUsLsp >= 1 && gUsLsp <= 2 ? QString::number(double(gUsLsp), 'g', 6)
                                                       : QStringLiteral("1.2"));
    }

    // The formats reach the program and the database only after the size rules
    // pass; a failed store puts the former formats back and keeps the page open.
    bool Ok(QString&) override
    {
        // Works on a copy, so that leaving after a failed check has changed none of the formats in
        // use.
        std::array<UserTextFormat, 8> f = gUsFmt;
        for (int i = 0; i < 6; ++i) {
            UsSlct(i);
            UserTextFormat& r = f[size_t(i)];
            // The formats of the last line get fixed values here, 0 three times and then 7936,
            // whatever the pane holds.
            for (int k = 0; k < 4; ++k)
                r.attr[size_t(k) + 1] = i < 3 ? qint16(m_txt.eng->attr(Alignment + k)) : qint16(k == 3 ? 7936 : 0);
            for (int k = 0; k < 5; ++k)
                r.attr[size_t(k) + 5] = qint16(m_txt.eng->attr(kMembers[k]));
            readLook(*m_txt.eng, r);
        }
        readPane(m_head, f[6]);
        readPane(m_foot, f[7]);
        const double lsp = Vb::val(m_line->currentText());
        // Only 1 stops the store. With 2, UsChk has changed the heading and body sizes in f, and
        // the changed sizes are what is stored below.
        if (sbTxm::UsChk(f) == 1)
            return false;

        // SvFrmt takes no arguments, so the new values must be in the globals before the call. All
        // four are kept here to be put back if it fails.
        const auto before = gUsFmt;
        const float lspBefore = gUsLsp;
        const bool dtpBefore = gUsDtp, entBefore = gUsEnt;
        gUsFmt = f;
        // A spacing out of range is not moved to the nearer limit: 2.5 and 0.5 both become 1.2.
        gUsLsp = lsp >= 1 && lsp <= 2 ? float(lsp) : 1.2f;
        gUsDtp = m_dtp->isChecked();
        gUsEnt = m_ent->isChecked();
        if (Frmt::SvFrmt())
            return true;
        gUsFmt = before;
        gUsLsp = lspBefore;
        gUsDtp = dtpBefore;
        gUsEnt = entBefore;
        Prompt::MsgBox(QStringLiteral("ﾕｰｻﾞｰ定義書式を文書ﾃﾞｰﾀｰﾍﾞｰｽに保存できませんでした"), Prompt::OkOnly);
        return false;
    }

    // Finds the button by the name given in the constructor; with another name there this would
    // return null.
    QWidget* FocusTarget() override { return findChild<QPushButton*>(QStringLiteral("cmFont0")); }

private:
    template<class F> QPushButton* button(const QString& name, const QString& caption, F fn)
    {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        QObject::connect(b, &QPushButton::clicked, this, fn);
        return b;
    }

    QComboBox* alignList(const QString& name, Pane& pane)
    {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->addItems({QStringLiteral("左寄せ"), QStringLiteral("中央合わせ"), QStringLiteral("右寄せ")});
        // Runs when the user picks an entry, not on the setCurrentIndex in openPane, so opening
        // the page does not write the alignment a second time.
        QObject::connect(c, &QComboBox::activated, this, [&pane](int i) {
            if (i < 0 || i > 2)
                return;
            pane.eng->setSelection(0, -1);
            pane.eng->setAlignment(kListToAlign[i]);
            pane.eng->setSelLength(0);
        });
        return c;
    }

    // Selects a word by its place in kSample, not in the pane, so both texts must agree. For 4 the
    // start is 15 and the length 2. It also moves the focus to the sample, in Open and Ok as well.
    void UsSlct(int i)
    {
        m_txt.eng->setSelection(int(kSample.indexOf(kWords[i])), int(kWords[i].size()));
        m_txt.view->setFocus();
    }

    // The dialog works on the selection made by UsSlct, so the word has to be selected first. Its
    // result stays in the sample until Ok reads it.
    void styleDialog(int i, bool paragraph)
    {
        UsSlct(i);
        if (paragraph)
            ptext::TxDialogs::paragraph(*m_txt.eng, this);
        else
            ptext::TxDialogs::font(*m_txt.eng, this);
        m_txt.eng->setSelLength(1);
    }

    void paneFont(Pane& p)
    {
        p.eng->setSelection(0, -1);
        ptext::TxDialogs::font(*p.eng, this);
        p.eng->setSelLength(0);
    }

    // Selects first, as alignment and look are set on the selection, and drops the selection at
    // the end.
    static void openPane(Pane& p, const QString& text, const UserTextFormat& f, QComboBox* list)
    {
        p.eng->setText(text);
        p.eng->setSelection(0, -1);
        p.eng->setAlignment(f.attr[1]);
        setLook(*p.eng, f);
        p.eng->setSelLength(0);
        list->setCurrentIndex(alignToList(f.attr[1]));
    }

    // Attributes 3 to 10 of the header and footer keep their values.
    static void readPane(Pane& p, UserTextFormat& f)
    {
        // Puts an empty selection behind the first character and reads the look there; one place
        // is enough, as the page formats the pane as a whole.
        p.eng->setSelection(1, 0);
        f.attr[1] = qint16(p.eng->alignment());
        readLook(*p.eng, f);
    }

    Pane m_txt, m_head, m_foot;
    QComboBox* m_cbHead;
    QComboBox* m_cbFoot;
    QComboBox* m_line;
    QCheckBox* m_dtp;
    QCheckBox* m_ent;
};
} // namespace

sbTxmPage* sbTxmKit::makeUserStylesPage(sbTxm&, QWidget* parent) { return new UserStylesPage(parent); }

// Returns 0 if the sizes are fine, 1 if they are refused and f is unchanged, and 2 if they were
// replaced in f. The user gets a message for 1 and 2.
int sbTxm::UsChk(std::array<UserTextFormat, 8>& f)
{
    qint16 &s0 = f[0].size, &s1 = f[1].size, &s2 = f[2].size, &sB = f[3].size, &sE = f[4].size;
    int result = 0;
    // Body and emphasis must be equal and be 10, 12 or 14: 12 and 12 pass, 12 and 14 do not, nor
    // do 11 and 11.
    if ((sB != 10 && sB != 12 && sB != 14) || sB != sE) {
        Prompt::MsgBox(
            QStringLiteral("HTMに対応の場合､本文のﾌｫﾝﾄｻｲｽﾞは 10(x_small) 12(small) 14(medium)のいずれかとし\n"
                           "本文と強調は同じｻｲｽﾞにしてさい"),
            Prompt::OkOnly);
        return 1;
    }
    // Each heading must be larger than the next, and the smallest at least as large as the body
    // and not below 10. So 16, 14, 12 over a body of 12 passes, and 14, 14, 12 does not.
    if (!(s0 > s1 && s1 > s2 && s2 >= sB && s2 >= sE && s2 >= 10)) {
        Prompt::MsgBox(QStringLiteral("見出しのﾌｫﾝﾄｻｲｽﾞ順に変えます"), Prompt::OkOnly);
        sB = std::min<qint16>(sB, 12);
        sE = std::min<qint16>(sE, 12);
        if (sE < sB)
            sB = sE;
        // Builds the headings up from the body. A body of 14 is first cut to 12, giving 13, 14 and
        // 15; a body of 10 stays and gives 12, 13 and 14.
        const qint16 d = std::max<qint16>(qint16(sB + 1), 12);
        s2 = d;
        s1 = qint16(d + 1);
        s0 = qint16(d + 2);
        result = 2;
    }
    // The last format takes its font from the body and a white background, whatever was chosen in
    // the sample. This is done for results 0 and 2.
    f[5].font = f[3].font;
    f[5].background = 0xFFFFFF;
    return result;
}
