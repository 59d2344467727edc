/*
 * Runs the tooltip dictionary window: Act fills the boxes, LdList loads the phrases, and the
 * window then reacts to typing, list choices and menu commands until mnTip_Click sets the answer.
 * A phrase typed or picked leads to lsDic_Click, which fetches its description; each description
 * is passed through TipText. Three pieces of state tie this together: m_sel is the selected row,
 * m_loaded its stored description, and m_new says that the typed phrase is not in the list. StMenu
 * derives the enabled commands from them, so it has to run after each change. m_busy is raised
 * while the code itself alters a control, to keep the signal handlers from answering.
 */
#include "editordlg/sbDic.h"

#include "platform/base/StrConv.h"
#include "core/shared/Usr.h"
#include "core/zSvr.h"
#include "platform/base/Prompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

namespace {
// Positions are written in twips, 1440 to the inch; at 15 twips per pixel the window width of 5400
// becomes 360 pixels.
int px(double tw) { return qRound(tw / Usr::TwipsPerPixelX()); }

// Signs a tooltip description never carries (the double quote as well).
const QString kDropped = QStringLiteral("@?>=<;:/.-,+*)('&%$#![\\]^_`{|}~｡｢｣､･ﾞﾟ\"");

// Covers the half-width katakana letters from ｦ to ﾝ; the two voice marks follow directly after
// and are tested by voiceMark.
bool halfKana(QChar c) { return c.unicode() >= 0xFF66 && c.unicode() <= 0xFF9D; }
bool voiceMark(QChar c) { return c.unicode() == 0xFF9E || c.unicode() == 0xFF9F; }
} // namespace

// Works on narrow forms so that one list of signs catches both widths, then widens what is left.
// "ガ-1" becomes "ｶﾞ-1", the pair is composed to ガ, the hyphen is dropped and the result is "ガ１".
QString sbDic::TipText(const QString& s)
{
    const QString narrow = StrConv::conv(s, StrConv::Narrow);
    QString kept;
    for (qsizetype i = 0; i < narrow.size(); ++i) {
        const QChar c = narrow[i];
        // A voiced half-width katakana is a letter and its mark: compose the two
        // first, so that ガ stays ガ when the marks are dropped below.
        if (halfKana(c) && i + 1 < narrow.size() && voiceMark(narrow[i + 1])) {
            // A letter and mark that don't combine stay two characters here; then the letter is
            // kept by the test below and the mark is dropped on the next round. A composed pair
            // uses up both characters, hence the extra ++i.
            const QString pair = StrConv::conv(narrow.mid(i, 2), StrConv::Wide);
            if (pair.size() == 1) {
                kept += pair;
                ++i;
                continue;
            }
        }
        if (!kDropped.contains(c, Qt::CaseInsensitive))
            kept += c;
    }
    return StrConv::conv(kept, StrConv::Wide);
}

// Creates all controls at fixed positions below the menu bar, whose height is added to each of
// them because no layout is used. The signals of the list and boxes are connected last, when
// everything their handlers touch exists.
sbDic::sbDic(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ﾂｰﾙﾁｯﾌﾟ語句の選択と登録"));
    setModal(true);
    auto* bar = new QMenuBar(this);
    QMenu* dic = bar->addMenu(QStringLiteral("DIC登録"));
    // The order of these captions fixes the index that mnDic_Click switches on and StMenu enables
    // by; moving one means changing all three places.
    const char* dicCaps[4] = {"新規", "修正登録", "追加登録", "削除"};
    for (int i = 0; i < 4; ++i) {
        mnDic[i] = dic->addAction(QString::fromUtf8(dicCaps[i]));
        connect(mnDic[i], &QAction::triggered, this, [this, i] { mnDic_Click(i); });
    }
    QMenu* tip = bar->addMenu(QStringLiteral("TIP指定"));
    const char* tipCaps[2] = {"&OK", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        mnTip[i] = tip->addAction(QString::fromLatin1(tipCaps[i]));
        connect(mnTip[i], &QAction::triggered, this, [this, i] { mnTip_Click(i); });
        cmOk[i] = new QPushButton(QString::fromLatin1(tipCaps[i]), this);
        cmOk[i]->setObjectName(QStringLiteral("cmOk%1").arg(i));
        connect(cmOk[i], &QPushButton::clicked, this, [this, i] { mnTip_Click(i); });
    }
    for (QMenu* m : {dic, tip})
        connect(m, &QMenu::aboutToShow, this, &sbDic::StMenu);

    const int top = bar->sizeHint().height();
    auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, this);
        l->setGeometry(px(120), y, px(5000), px(250));
    };
    label(QStringLiteral("登録済 DIC"), top + px(60));
    lsDic = new QListWidget(this);
    lsDic->setObjectName(QStringLiteral("lsDic"));
    lsDic->setGeometry(px(120), top + px(330), px(5000), px(2300));
    label(QStringLiteral("Caption"), top + px(2700));
    txSK = new QLineEdit(this);
    txSK->setObjectName(QStringLiteral("txSK"));
    txSK->setMaxLength(50);
    txSK->setGeometry(px(120), top + px(2970), px(5000), px(330));
    label(QStringLiteral("Discription"), top + px(3380));
    txSZ = new QLineEdit(this);
    txSZ->setObjectName(QStringLiteral("txSZ"));
    txSZ->setGeometry(px(120), top + px(3650), px(5000), px(330));
    cmOk[0]->setGeometry(px(2500), top + px(4150), px(1200), px(380));
    cmOk[1]->setGeometry(px(3900), top + px(4150), px(1200), px(380));
    resize(px(5400), px(5400));

    // The right button on the list or the phrase box offers the dictionary menu.
    for (QWidget* w : {static_cast<QWidget*>(lsDic), static_cast<QWidget*>(txSK)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [dic, w](const QPoint& p) { dic->popup(w->mapToGlobal(p)); });
    }
    // The list reports row -1 when it loses its current row, as on clear(), and lsDic_Click needs
    // a real row.
    connect(lsDic, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_busy && row >= 0)
            lsDic_Click(row);
    });
    connect(txSK, &QLineEdit::textChanged, this, [this] {
        if (!m_busy)
            txSK_Change();
    });
    connect(txSZ, &QLineEdit::textChanged, this, [this] {
        if (!m_busy)
            txSZ_Change();
    });
}

// The window lives on the stack for one call. Both arguments are overwritten at the end, and since
// m_ansSK and m_ansSZ are filled only by OK, every other way out leaves them empty.
void sbDic::Act(QString& sSK, QString& sSZ)
{
    sbDic d(QApplication::activeWindow());
    if (QWidget* owner = d.parentWidget()) {
        const QRect g = owner->frameGeometry();
        d.move(g.left() + (g.width() - d.width()) / 2, g.top() + (g.height() - d.height()) / 2);
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        d.move(g.left() + (g.width() - d.width()) / 2, g.top() + (g.height() - d.height()) / 2);
    }
    // Setting the texts already fires the change handlers while m_keys is still empty, so the
    // phrase counts as new at first. LdList then selects it if it is stored, and the stored
    // description replaces the one passed in. m_new is worked out again afterwards from the real
    // list.
    d.txSK->setText(sSK);
    d.txSZ->setText(sSZ);
    d.LdList(sSK, true);
    d.m_new = !d.txSK->text().isEmpty() && d.m_sel < 0;
    d.StMenu();
    Prompt::Exec(&d);
    sSK = d.m_ansSK;
    sSZ = d.m_ansSZ;
}

QString sbDic::selectedPhrase() const
{
    return m_sel >= 0 && m_sel < lsDic->count() ? lsDic->item(m_sel)->text() : QString();
}

// Rebuilds the list and m_keys and selects sSK if it is there. With bLoad the entry's description
// goes into the box; without it the user's texts stay, as needed after a store or delete.
void sbDic::LdList(const QString& sSK, bool bLoad)
{
    const zAry rows = zSvr::inst().R_Ary(QStringLiteral("Select skDic From msDic Order By skDic"));
    m_busy = true;
    lsDic->clear();
    // Dots around each phrase allow a search for whole phrases: in ".ab.cd." the text ".ab." is
    // found but ".a." is not.
    m_keys = QStringLiteral(".");
    int found = -1;
    for (int r = 0; r < rows.count(); ++r) {
        const QString k = rows(0, r).toString();
        lsDic->addItem(k);
        m_keys += k + QLatin1Char('.');
        if (found < 0 && k == sSK)
            found = r;
    }
    m_sel = -1;
    m_loaded.clear();
    if (found >= 0) {
        lsDic->setCurrentRow(found);
        m_sel = found;
        if (bLoad) {
            m_busy = false;
            lsDic_Click(found);
        } else {
            // The boxes keep their texts; the entry's stored description is what
            // a later change is compared with.
            m_loaded = zSvr::inst()
                           .R_Val(QStringLiteral("Select szDic From msDic Where skDic=?"), QVariant(),
                                  zBinds(QVariantList{sSK}))
                           .toString();
        }
    }
    m_busy = false;
}

// Only the phrase box is filled under m_busy. The description is set with the handlers active so
// that txSZ_Change normalises it; if that alters the stored text, the box differs from m_loaded
// and the change command becomes available.
void sbDic::lsDic_Click(int row)
{
    m_sel = row;
    const QString phrase = lsDic->item(row)->text();
    m_busy = true;
    txSK->setText(phrase);
    m_busy = false;
    const zAry rows =
        zSvr::inst().R_Ary(QStringLiteral("Select szDic From msDic Where skDic=?"), zBinds(QVariantList{phrase}));
    // Anything but exactly one matching row gives an empty description.
    m_loaded = rows.count() == 1 ? rows(0, 0).toString() : QString();
    txSZ->setText(m_loaded);
    m_new = false;
    StMenu();
}

// Typing a stored phrase selects it and replaces the description box with its stored text. The
// search in m_keys ignores case but the list match doesn't: with "Tea" stored, typing "tea"
// selects nothing, yet it isn't counted as new, so it can't be added beside "Tea".
void sbDic::txSK_Change()
{
    const QString p = txSK->text();
    if (p.isEmpty())
        return;
    if (m_keys.contains(QLatin1Char('.') + p + QLatin1Char('.'), Qt::CaseInsensitive)) {
        for (int i = 0; i < lsDic->count(); ++i) {
            if (lsDic->item(i)->text() == p) {
                m_busy = true;
                lsDic->setCurrentRow(i);
                m_busy = false;
                lsDic_Click(i);
                break;
            }
        }
        m_new = false;
    } else {
        m_new = true;
    }
    StMenu();
}

// Rewrites the whole box after each change. Without m_busy the setText call would enter this
// handler again.
void sbDic::txSZ_Change()
{
    const QString d = txSZ->text();
    if (d.isEmpty())
        return;
    const QString t = TipText(d);
    m_busy = true;
    txSZ->setText(t);
    txSZ->setCursorPosition(int(t.size()));
    m_busy = false;
    StMenu();
}

// The old row stays selected while a new phrase is typed. With "ab" selected and "abc" in the box,
// both the change command, which renames "ab", and the add command are enabled.
void sbDic::StMenu()
{
    const QString p = txSK->text(), d = txSZ->text(), s = selectedPhrase();
    const bool both = !p.isEmpty() && !d.isEmpty();
    mnDic[0]->setEnabled(both);
    // A changed description of the selected phrase can be stored as well as a
    // changed phrase.
    mnDic[1]->setEnabled(m_sel >= 0 && both && (d != m_loaded || p != s));
    mnDic[2]->setEnabled(both && p != s && m_new);
    mnDic[3]->setEnabled(m_sel >= 0);
    mnTip[0]->setEnabled(both);
    cmOk[0]->setEnabled(both);
}

// Carries out a dictionary command, relying on StMenu to have enabled only those that fit the
// boxes and the selection. Commands 1 to 3 reload the list afterwards; command 0 just empties the
// boxes, and the selected row stays.
void sbDic::mnDic_Click(int index)
{
    zSvr& db = zSvr::inst();
    QString p = txSK->text();
    const QString d = txSZ->text(), s = selectedPhrase();
    switch (index) {
    case 0:
        m_busy = true;
        txSK->clear();
        txSZ->clear();
        m_busy = false;
        break;
    case 1:
        // The row is looked up by s, its phrase before the change, so p may rename it. The bound
        // values must follow the order of the question marks.
        db.D_ExeSqB(QStringLiteral("Update msDic Set skDic=?, szDic=? Where skDic=?"), zBinds(QVariantList{p, d, s}));
        break;
    case 2:
        db.D_ExeSqB(QStringLiteral("Insert Into msDic (skDic,szDic) Values (?,?)"), zBinds(QVariantList{p, d}));
        break;
    case 3:
        // The selected entry goes, after the user has confirmed it.
        if (s.isEmpty()
            || Prompt::MsgBox(QStringLiteral("ﾂｰﾙﾁｯﾌﾟ語句 %1 を削除します｡良いですか").arg(s), Prompt::OkCancel)
                != Prompt::Ok)
            return;
        db.D_ExeSqB(QStringLiteral("Delete From msDic Where skDic=?"), zBinds(QVariantList{s}));
        // Clearing p keeps the reload from looking for the deleted phrase; the boxes themselves
        // keep their texts.
        if (p == s)
            p.clear();
        break;
    default:
        return;
    }
    if (index >= 1)
        LdList(p, false);
    m_new = false;
    StMenu();
}

// OK asks first when the phrase is still new, since accepting hands it back without storing it.
// Declining returns with the window open and nothing changed.
void sbDic::mnTip_Click(int index)
{
    if (index == 0) {
        if (m_new
            && Prompt::MsgBox(QStringLiteral("修正･追加登録されてませんが良いですか"), Prompt::OkCancel) != Prompt::Ok)
            return;
        m_ansSK = txSK->text();
        m_ansSZ = txSZ->text();
        hide();
        accept();
        return;
    }
    m_ansSK.clear();
    m_ansSZ.clear();
    hide();
    reject();
}
