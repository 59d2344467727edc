/*
 * Builds three tabs and runs find, replace, replace all and undo on the editor engine that tx()
 * returns. An opening goes through FdIni, which takes over the editor's selection as find text,
 * resets the formatted pane and restarts the search state. That state, m_lastPos and m_lastFound,
 * is shared by all tabs and carries the result of one click to the next: a single replace touches
 * the selection only when both agree with it. The plain tab inserts the string of a fourth box,
 * the formatted tab the text and look of m_fmt through FdRepFmt. With no editor bound, find
 * reports -1 and replace and undo do nothing.
 */
#include "editordlg/sbTxmFind.h"

#include "core/UserTextFormat.h"
#include "platform/base/StrConv.h"
#include "platform/text/TxDialogs.h"
#include "platform/text/TxView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Search options are added together, so they must stay separate bits, each added once: a backward
// search that respects case is 16 + 4 + 1 = 21.
constexpr int kAlways = 16, kCase = 4, kBackward = 1;

QComboBox* findBox(QWidget* parent, int i)
{
    auto* cb = new QComboBox(parent);
    cb->setEditable(true);
    // Pressing Enter must not add entries by itself; FdHist fills the list and keeps duplicates
    // out.
    cb->setInsertPolicy(QComboBox::NoInsert);
    cb->setObjectName(QStringLiteral("cbFnd%1").arg(i));
    cb->setMinimumWidth(260);
    return cb;
}
} // namespace

sbTxmFind::sbTxmFind(sbTxm& dlg, QWidget* parent) : sbTxmPage(parent), m_dlg(dlg) { build(); }

void sbTxmFind::build()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("srTab"));
    m_tab->addTab(buildFindTab(), QStringLiteral("検索"));
    m_tab->addTab(buildReplaceTab(false), QStringLiteral("置換え"));
    m_tab->addTab(buildReplaceTab(true), QStringLiteral("置換え(書式付)"));
    lay->addWidget(m_tab);
    // Connected after the tabs are in, because adding the first tab makes it current and would
    // already call onTab.
    connect(m_tab, &QTabWidget::currentChanged, this, &sbTxmFind::onTab);
}

QWidget* sbTxmFind::buildFindTab()
{
    auto* fr = new QWidget(this);
    fr->setObjectName(QStringLiteral("frFnd0"));
    auto* g = new QGridLayout(fr);
    g->addWidget(new QLabel(QStringLiteral("検索文字"), fr), 0, 0);
    m_cbFnd[0] = findBox(fr, 0);
    g->addWidget(m_cbFnd[0], 0, 1, 1, 3);
    m_chMatch[0] = new QCheckBox(QStringLiteral("大文字･小文字を区別する"), fr);
    m_chMatch[0]->setObjectName(QStringLiteral("chMatch0"));
    g->addWidget(m_chMatch[0], 1, 1, 1, 3);
    const QString caps[3] = {QStringLiteral("   先頭から"), QStringLiteral("  前を探す"), QStringLiteral("  次を探す")};
    for (int i = 0; i < 3; ++i) {
        m_ssCom[size_t(i)] = new QPushButton(caps[i], fr);
        m_ssCom[size_t(i)]->setObjectName(QStringLiteral("ssCom%1").arg(i));
        g->addWidget(m_ssCom[size_t(i)], 2, 1 + i);
        connect(m_ssCom[size_t(i)], &QPushButton::clicked, this, [this, i] { onFind(i); });
    }
    return fr;
}

// Builds either replace tab; k is its index in m_cbFnd and m_chMatch, and k - 1 its index in
// m_ssUndo. The formatted one creates m_fmt and the plain one m_cbFnd[3], so FdIni and onConvert
// rely on both having been built.
QWidget* sbTxmFind::buildReplaceTab(bool formatted)
{
    const int k = formatted ? 2 : 1;
    auto* fr = new QWidget(this);
    fr->setObjectName(QStringLiteral("frFnd%1").arg(k));
    auto* g = new QGridLayout(fr);
    g->addWidget(new QLabel(QStringLiteral("検索文字"), fr), 0, 0);
    m_cbFnd[size_t(k)] = findBox(fr, k);
    g->addWidget(m_cbFnd[size_t(k)], 0, 1, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("置換後の文字"), fr), 2, 0);
    if (formatted) {
        m_fmt = new ptext::TxEngine(this);
        m_txFndR = new ptext::TxView(m_fmt, fr);
        m_txFndR->setObjectName(QStringLiteral("txFndR"));
        m_txFndR->setFixedHeight(48);
        g->addWidget(m_txFndR, 2, 1, 1, 4);
        auto* font = new QPushButton(QStringLiteral("ﾌｫﾝﾄ"), fr);
        font->setObjectName(QStringLiteral("cmFmt"));
        g->addWidget(font, 2, 5);
        connect(font, &QPushButton::clicked, this, &sbTxmFind::onFont);
    } else {
        const QString conv[5] = {QStringLiteral("↓全角"), QStringLiteral("↓半角"), QStringLiteral("↓大文字"),
                                 QStringLiteral("↓小文字"), QStringLiteral("↓Proper")};
        for (int i = 0; i < 5; ++i) {
            auto* b = new QPushButton(conv[i], fr);
            b->setObjectName(QStringLiteral("cmStrCnv%1").arg(i));
            g->addWidget(b, 1, 1 + i);
            connect(b, &QPushButton::clicked, this, [this, i] { onConvert(i); });
        }
        m_cbFnd[3] = findBox(fr, 3);
        g->addWidget(m_cbFnd[3], 2, 1, 1, 5);
    }
    m_chMatch[size_t(k)] = new QCheckBox(QStringLiteral("大文字･小文字を区別する"), fr);
    m_chMatch[size_t(k)]->setObjectName(QStringLiteral("chMatch%1").arg(k));
    g->addWidget(m_chMatch[size_t(k)], 3, 1, 1, 2);
    const QString caps[3] = {QStringLiteral(" 置換"), QStringLiteral(" 全て置換"), QStringLiteral("  次を探す")};
    const QString name = formatted ? QStringLiteral("ssRpf%1") : QStringLiteral("ssRep%1");
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(caps[i], fr);
        b->setObjectName(name.arg(i));
        g->addWidget(b, 4, 1 + i);
        connect(b, &QPushButton::clicked, this, [this, formatted, i] { onReplace(formatted, i); });
    }
    auto* undo = new QToolButton(fr);
    undo->setObjectName(QStringLiteral("ssUndo%1").arg(k - 1));
    undo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    undo->setToolTip(QStringLiteral("置換えを一つ元に戻します"));
    // Stays disabled until onReplace has run and the engine reports something to undo.
    undo->setEnabled(false);
    g->addWidget(undo, 4, 5);
    connect(undo, &QToolButton::clicked, this, [this, k] { onUndo(k - 1); });
    m_ssUndo[size_t(k - 1)] = undo;
    return fr;
}

// The clamp covers an index of -1 and keeps out box 3, which holds replacement text and is not a
// tab's find box.
QWidget* sbTxmFind::FocusTarget() { return m_cbFnd[size_t(std::clamp(m_tab->currentIndex(), 0, 2))]; }

// Prepares the page for an opening, on the plain replace tab if bReplace is set and on the find
// tab otherwise.
void sbTxmFind::FdIni(bool bReplace)
{
    const QString sel = tx() ? tx()->selText() : QString();
    const int k = bReplace ? 1 : 0;
    // setCurrentIndex sends no signal when the tab is already current, so onTab is called directly
    // to set the focus in that case.
    if (m_tab->currentIndex() == k)
        onTab(k);
    else
        m_tab->setCurrentIndex(k);
    // Without a selection the boxes keep their last text. Box 3, the plain replacement, is not
    // touched either way.
    if (!sel.isEmpty())
        for (int i = 0; i < 3; ++i)
            m_cbFnd[size_t(i)]->setEditText(sel);
    const UserTextFormat& body = gUsFmt[3];
    m_fmt->clear();
    m_fmt->setFontName(body.font);
    m_fmt->setFontSize(body.size);
    m_fmt->setTextColor(body.colour);
    m_fmt->setBackColor(body.background);
    // Position 0 with an empty m_lastFound lets the first single replace act on text selected
    // before the opening: onReplace then takes the selection as the last match, and 0 passes its
    // test for a hit.
    m_lastPos = 0;
    m_lastFound.clear();
}

void sbTxmFind::onTab(int k)
{
    if (k >= 0 && k < 3)
        m_cbFnd[size_t(k)]->setFocus();
}

// Puts the box's text at the top of its list. The comparison ignores case, so "abc" is not added
// when "ABC" is there, and the older entry keeps its spelling and place.
void sbTxmFind::FdHist(int i)
{
    QComboBox* cb = m_cbFnd[size_t(i)];
    const QString t = cb->currentText();
    for (int n = 0; n < cb->count(); ++n)
        if (cb->itemText(n).compare(t, Qt::CaseInsensitive) == 0)
            return;
    cb->insertItem(0, t);
    cb->setEditText(t);
}

// Callers pass 0 to search from the top and -1 to go on from the present selection. A result of -1
// means no match or no editor.
int sbTxmFind::find(const QString& text, int start, int options)
{
    return tx() ? tx()->find(text, start, options) : -1;
}

// Button 0 searches from the top, 1 backward and 2 forward. A miss leaves m_lastFound alone but
// sets m_lastPos to -1, which is enough to keep a following single replace from changing the
// selection.
void sbTxmFind::onFind(int i)
{
    const QString text = m_cbFnd[0]->currentText();
    FdHist(0);
    int opt = kAlways;
    if (m_chMatch[0]->isChecked())
        opt += kCase;
    if (i == 1)
        opt += kBackward;
    m_lastPos = find(text, i == 0 ? 0 : -1, opt);
    if (m_lastPos >= 0) {
        m_lastFound = text;
        // After a hit from the top the focus moves to the "next" button, so the keyboard can carry
        // on from there.
        if (i == 0)
            m_ssCom[2]->setFocus();
    }
}

// Button 0 replaces the current match and finds the next, 1 replaces throughout the text and 2
// just finds the next. These searches run forward.
void sbTxmFind::onReplace(bool formatted, int i)
{
    ptext::TxEngine* e = tx();
    if (!e)
        return;
    const int k = formatted ? 2 : 1;
    const QString F = m_cbFnd[size_t(k)]->currentText();
    FdHist(k);
    QString R;
    if (formatted) {
        R = m_fmt->text();
    } else {
        R = m_cbFnd[3]->currentText();
        FdHist(3);
    }
    const int opt = kAlways + (m_chMatch[size_t(k)]->isChecked() ? kCase : 0);
    auto replaceSel = [&] {
        if (formatted)
            FdRepFmt();
        else
            e->setSelText(R);
    };
    auto findNext = [&] {
        m_lastPos = find(F, -1, opt);
        if (m_lastPos >= 0)
            m_lastFound = F;
    };
    if (i == 0) {
        // The find text must equal the last one exactly, so changing it makes this click search
        // first. The selection is compared without case, since a search for "abc" may have stopped
        // on "ABC".
        if (m_lastFound.isEmpty())
            m_lastFound = e->selText();
        // An empty find text matches nothing, so nothing is replaced at the caret.
        if (!F.isEmpty() && F == m_lastFound && m_lastPos >= 0
            && e->selText().compare(m_lastFound, Qt::CaseInsensitive) == 0)
            replaceSel();
        findNext();
    } else if (i == 1) {
        // Every search continues after the text just put in, so a replacement
        // that holds the find text ends; an empty find text replaces nothing.
        if (!F.isEmpty()) {
            int pos = find(F, 0, opt);
            while (pos >= 0) {
                replaceSel();
                // Start plus length gives the end of the inserted text whether or not the engine
                // leaves it selected.
                const int after = e->selStart() + e->selLength();
                e->setSelection(after, 0);
                const int next = find(F, -1, opt);
                // Ends the loop both on -1 and on a hit before the caret, as a search that wraps
                // round would give. Replacing "a" with "aa" in "ba" puts the caret at 3; the next
                // search returns -1, so the new text is not searched again.
                if (next < after)
                    break;
                pos = next;
            }
        }
        // Makes a following single replace search first instead of acting on whatever is selected.
        m_lastPos = -1;
    } else {
        findNext();
    }
    m_ssUndo[size_t(k - 1)]->setEnabled(e->canUndo());
}

// Replaces the selection with the pane's text and look. The text goes in first and is then
// selected again, because the setters work on the selection: with a start of 10 and 3 characters
// that is 10 to 13, and the caret ends at 13, where the next search goes on.
void sbTxmFind::FdRepFmt()
{
    ptext::TxEngine* e = tx();
    if (!e)
        return;
    // The look at the pane's caret (its start after the font button) for the whole text.
    const int s = e->selStart();
    const QString text = m_fmt->text();
    e->setSelText(text);
    e->setSelection(s, int(text.size()));
    e->setTextColor(m_fmt->textColor());
    e->setBackColor(m_fmt->backColor());
    e->setFontName(m_fmt->fontName());
    e->setFontSize(m_fmt->fontSize());
    e->setBold(m_fmt->bold());
    e->setItalic(m_fmt->italic());
    e->setStrike(m_fmt->strike());
    e->setUnderline(m_fmt->underline());
    e->setSelection(s + int(text.size()), 0);
}

// Both replace tabs work on the same engine, so the button's index makes no difference.
void sbTxmFind::onUndo(int)
{
    if (ptext::TxEngine* e = tx())
        e->undo();
}

// Converts the find text of the plain tab into its replacement box. The flags must stay in the
// order of the button captions in buildReplaceTab. The half-width button also asks for katakana,
// as hiragana has no half-width forms.
void sbTxmFind::onConvert(int i)
{
    static const int flags[5] = {StrConv::Wide, StrConv::Katakana | StrConv::Narrow, StrConv::Upper, StrConv::Lower,
                                 StrConv::Proper};
    m_cbFnd[3]->setEditText(StrConv::conv(m_cbFnd[1]->currentText(), flags[i]));
}

// Selects the whole text so that the font dialog applies to all of it, then collapses the
// selection to its start, where FdRepFmt reads the look.
void sbTxmFind::onFont()
{
    m_fmt->setSelection(0, -1);
    ptext::TxDialogs::font(*m_fmt, this);
    m_fmt->setSelLength(0);
}
