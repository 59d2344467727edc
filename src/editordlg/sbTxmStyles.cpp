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
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {
using namespace sbTxmKit;
using ptext::TxAttr::Alignment;

const QStringList kWords = {QStringLiteral("見出１"), QStringLiteral("見出２"), QStringLiteral("見出３"),
                            QStringLiteral("本文"),   QStringLiteral("強調"),   QStringLiteral("補足")};
const QStringList kLabels = {QStringLiteral("見出1"), QStringLiteral("見出2"), QStringLiteral("見出3"),
                             QStringLiteral("本文"),  QStringLiteral("強調"),  QStringLiteral("補足")};
const QString kSample = QStringLiteral("見出１\n見出２\n見出３\n本文 強調 補足");
// Attributes 6 to 10 of a format by the engine's paragraph members.
constexpr int kMembers[5] = {ptext::TxAttr::IndentLeft, ptext::TxAttr::SpaceBefore, ptext::TxAttr::SpaceAfter,
                             ptext::TxAttr::IndentRight, ptext::TxAttr::IndentFirst};
// Alignment list index <-> attribute 2.
constexpr int kListToAlign[3] = {0, 2, 1};
int alignToList(int a) { return a == 0 ? 0 : a == 2 ? 1 : a == 1 ? 2 : -1; }

class Pane {
public:
    Pane(QWidget* parent, const QString& name, double l, double t, double w, double h)
        : eng(new ptext::TxEngine(parent)), view(new ptext::TxView(eng, parent))
    {
        view->setObjectName(name);
        place(view, l, t, w, h);
    }
    ptext::TxEngine* eng;
    ptext::TxView* view;
};

void setLook(ptext::TxEngine& e, const UserTextFormat& f)
{
    e.setFontName(f.font);
    e.setFontSize(f.size);
    e.setTextColor(f.colour);
    e.setBold(f.attr[0] != 0);
    e.setBackColor(f.background);
}

void readLook(const ptext::TxEngine& e, UserTextFormat& f)
{
    f.font = e.fontName();
    f.size = qint16(Vb::roundEven(e.fontSize()));
    f.colour = e.textColor();
    // A sample without a background shows white.
    f.background = e.backColor() < 0 ? 0xFFFFFF : e.backColor();
    f.attr[0] = e.bold() ? 1 : 0;
}

class UserStylesPage : public sbTxmPage {
public:
    explicit UserStylesPage(QWidget* parent) : sbTxmPage(parent), m_txt(this, QStringLiteral("tTxt"), 60, 60, 1900, 1750),
                                               m_head(this, QStringLiteral("tHead"), 3700, 60, 1300, 330),
                                               m_foot(this, QStringLiteral("tFoot"), 3700, 800, 1300, 330)
    {
        for (int i = 0; i < 6; ++i) {
            label(this, kLabels[i], 2050, 60 + i * 300, 600, 280)->setObjectName(QStringLiteral("Label2_%1").arg(i));
            button(QStringLiteral("cmFont%1").arg(i), QStringLiteral("ﾌｫﾝﾄ"), 2600, 40 + i * 300,
                   [this, i] { styleDialog(i, false); });
            if (i < 4)
                button(QStringLiteral("cmPrg%1").arg(i), QStringLiteral("段落"), 3100, 40 + i * 300,
                       [this, i] { styleDialog(i, true); });
        }
        button(QStringLiteral("cmHead"), QStringLiteral("ﾌｫﾝﾄ"), 5050, 60, [this] { paneFont(m_head); });
        button(QStringLiteral("cmFoot"), QStringLiteral("ﾌｫﾝﾄ"), 5050, 800, [this] { paneFont(m_foot); });
        m_cbHead = alignList(QStringLiteral("cbHead"), 420, m_head);
        m_cbFoot = alignList(QStringLiteral("cbFoot"), 1160, m_foot);
        label(this, QStringLiteral("行間隔"), 60, 1900, 600, 280)->setObjectName(QStringLiteral("Label1_6"));
        m_line = new QComboBox(this);
        m_line->setObjectName(QStringLiteral("cbLine"));
        m_line->setEditable(true);
        place(m_line, 650, 1870, 800, 300);
        m_line->addItem(QStringLiteral("1"));
        for (int k = 1; k <= 10; ++k)
            m_line->addItem(QString::number(1 + k / 10.0, 'f', 1));
        m_dtp = check(this, QStringLiteral("ckLF0"), QStringLiteral("最初は見出1"), 1600, 1900, 1300, 280);
        m_ent = check(this, QStringLiteral("ckLF1"), QStringLiteral("本文はEnter= <br>"), 3000, 1900, 2900, 280);
        m_ent->setToolTip(QStringLiteral("見出し以外では、Enter入力で、ﾊﾟﾗｸﾞﾗﾌは区切らずに <br>"));
        for (Pane* p : {&m_txt, &m_head, &m_foot})
            p->eng->setGridLines(false);
    }

    void Open(const QString&, bool) override
    {
        m_txt.eng->setText(kSample);
        for (int i = 0; i < 6; ++i) {
            UsSlct(i);
            const UserTextFormat& f = gUsFmt[size_t(i)];
            if (i < 3)
                for (int k = 0; k < 4; ++k)
                    m_txt.eng->setAttr(Alignment + k, f.attr[size_t(1 + k)]);
            for (int k = 0; k < 5; ++k)
                m_txt.eng->setAttr(kMembers[k], f.attr[size_t(5 + k)]);
            setLook(*m_txt.eng, f);
            m_txt.eng->setUnderline(false);
        }
        m_txt.eng->setSelLength(0);
        openPane(m_head, QStringLiteral("Header"), gUsFmt[6], m_cbHead);
        openPane(m_foot, QStringLiteral("Footer"), gUsFmt[7], m_cbFoot);
        m_dtp->setChecked(gUsDtp);
        m_ent->setChecked(gUsEnt);
        m_line->setEditText(gUsLsp >= 1 && gUsLsp <= 2 ? QString::number(double(gUsLsp), 'g', 6) : QStringLiteral("1.2"));
    }

    // The formats reach the program and the database only after the size rules
    // pass; a failed store puts the former formats back and keeps the page open.
    bool Ok(QString&) override
    {
        std::array<UserTextFormat, 8> f = gUsFmt;
        for (int i = 0; i < 6; ++i) {
            UsSlct(i);
            UserTextFormat& r = f[size_t(i)];
            for (int k = 0; k < 4; ++k)
                r.attr[size_t(1 + k)] = i < 3 ? qint16(m_txt.eng->attr(Alignment + k)) : qint16(k == 3 ? 7936 : 0);
            for (int k = 0; k < 5; ++k)
                r.attr[size_t(5 + k)] = qint16(m_txt.eng->attr(kMembers[k]));
            readLook(*m_txt.eng, r);
        }
        readPane(m_head, f[6]);
        readPane(m_foot, f[7]);
        const double lsp = Vb::val(m_line->currentText());
        if (sbTxm::UsChk(f) == 1)
            return false;

        const auto before = gUsFmt;
        const float lspBefore = gUsLsp;
        const bool dtpBefore = gUsDtp, entBefore = gUsEnt;
        gUsFmt = f;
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

    QWidget* FocusTarget() override { return findChild<QPushButton*>(QStringLiteral("cmFont0")); }

private:
    template <class F>
    void button(const QString& name, const QString& caption, double l, double t, F fn)
    {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        place(b, l, t, 500, 280);
        QObject::connect(b, &QPushButton::clicked, this, fn);
    }

    QComboBox* alignList(const QString& name, double top, Pane& pane)
    {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->addItems({QStringLiteral("左寄せ"), QStringLiteral("中央合わせ"), QStringLiteral("右寄せ")});
        place(c, 3700, top, 1300, 300);
        QObject::connect(c, &QComboBox::activated, this, [&pane](int i) {
            if (i < 0 || i > 2)
                return;
            pane.eng->setSelection(0, -1);
            pane.eng->setAlignment(kListToAlign[i]);
            pane.eng->setSelLength(0);
        });
        return c;
    }

    void UsSlct(int i)
    {
        m_txt.eng->setSelection(int(kSample.indexOf(kWords[i])), int(kWords[i].size()));
        m_txt.view->setFocus();
    }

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
}  // namespace

sbTxmPage* sbTxmKit::makeUserStylesPage(sbTxm&, QWidget* parent) { return new UserStylesPage(parent); }

int sbTxm::UsChk(std::array<UserTextFormat, 8>& f)
{
    qint16 &s0 = f[0].size, &s1 = f[1].size, &s2 = f[2].size, &sB = f[3].size, &sE = f[4].size;
    int result = 0;
    if ((sB != 10 && sB != 12 && sB != 14) || sB != sE) {
        Prompt::MsgBox(QStringLiteral("HTMに対応の場合､本文のﾌｫﾝﾄｻｲｽﾞは 10(x_small) 12(small) 14(medium)のいずれかとし\n"
                                      "本文と強調は同じｻｲｽﾞにしてさい"),
                       Prompt::OkOnly);
        return 1;
    }
    if (!(s0 > s1 && s1 > s2 && s2 >= sB && s2 >= sE && s2 >= 10)) {
        Prompt::MsgBox(QStringLiteral("見出しのﾌｫﾝﾄｻｲｽﾞ順に変えます"), Prompt::OkOnly);
        sB = std::min<qint16>(sB, 12);
        sE = std::min<qint16>(sE, 12);
        if (sE < sB)
            sB = sE;
        const qint16 d = std::max<qint16>(qint16(sB + 1), 12);
        s2 = d;
        s1 = qint16(d + 1);
        s0 = qint16(d + 2);
        result = 2;
    }
    f[5].font = f[3].font;
    f[5].background = 0xFFFFFF;
    return result;
}
