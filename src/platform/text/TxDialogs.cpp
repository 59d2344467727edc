/*
 * Shows modal forms that edit the formatting held by a TxEngine. Each function fills a Form with
 * the engine's present values, runs it, and writes the fields back only after OK, so Cancel leaves
 * the engine as it was. The form lives on the function's stack and owns its fields, which is why
 * they are read before the function returns. Colours are edited as text, with -1 standing for no
 * colour. table and object first look at what is current in the engine and return false without a
 * form when it is not theirs.
 */
#include "platform/text/TxDialogs.h"

#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ptext::TxDialogs {

namespace {
// A small form dialog: rows are added, OK and Cancel close it.
class Form : public QDialog {
public:
    Form(QWidget* parent, const QString& title) : QDialog(parent)
    {
        setWindowTitle(title);
        auto* v = new QVBoxLayout(this);
        m_form = new QFormLayout;
        v->addLayout(m_form);
        auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
        v->addWidget(bb);
    }
    // Gives the field its object name and its row, and returns it with its own type so that the
    // caller can set it up and read it later. The field comes without a parent; the layout hands
    // it to the dialog, which deletes it.
    template<class W> W* add(const QString& label, const char* name, W* w)
    {
        w->setObjectName(name);
        m_form->addRow(label, w);
        return w;
    }
    QSpinBox* number(const QString& label, const char* name, int value, int lo = -31680, int hi = 31680)
    {
        auto* s = add(label, name, new QSpinBox);
        // The range has to come before the value: a new spin box stops at 99, so an indent of 720
        // set first would be cut to 99. A value outside lo to hi is moved to the nearer limit, and
        // OK then writes that limit back.
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    }
    QComboBox* choice(const QString& label, const char* name, const QStringList& items, int index)
    {
        auto* c = add(label, name, new QComboBox);
        c->addItems(items);
        // An index the list has no entry for is moved to the nearest one, so something is selected
        // even for an unexpected engine value: 7 in a list of three selects entry 2. The list must
        // not be empty, or the upper bound would fall below the lower.
        c->setCurrentIndex(std::clamp(index, 0, int(items.size()) - 1));
        return c;
    }
    QLineEdit* colour(const QString& label, const char* name, int winColor)
    {
        // A negative colour, the engine's "none", shows as an empty field; others show as #RRGGBB
        // in capitals. colourOf is the way back.
        return add(label, name, new QLineEdit(winColor < 0 ? QString() : winToColor(winColor).name().toUpper()));
    }
    // Closing the window counts as Cancel, since only Accepted gives true.
    bool run() { return Prompt::Exec(this) == QDialog::Accepted; }

private:
    QFormLayout* m_form;
};

int colourOf(const QLineEdit* e)
{
    // QColor also takes colour names, so "red" works as well as "#FF0000". Empty or unreadable
    // text gives -1, so clearing the field removes the colour.
    QColor c(e->text().trimmed());
    return e->text().trimmed().isEmpty() || !c.isValid() ? -1 : colorToWin(c);
}
} // namespace

bool font(TxEngine& e, QWidget* parent)
{
    Form f(parent, QStringLiteral("フォント"));
    auto* family = f.add(QStringLiteral("フォント名:"), "family", new QFontComboBox);
    // Editable, so that the name of a font that is not installed can be shown and kept.
    // setEditText puts the name in as text, without looking for it in the list.
    family->setEditable(true);
    family->setEditText(e.fontName());
    auto* size = f.add(QStringLiteral("サイズ:"), "size", new QDoubleSpinBox);
    size->setRange(1, 1638);
    // One decimal keeps half sizes such as 10.5. Range and decimals are set before the value
    // because the box limits and rounds whatever it is given by the settings of that moment.
    size->setDecimals(1);
    size->setValue(e.fontSize());
    auto* bold = f.add(QString(), "bold", new QCheckBox(QStringLiteral("太字")));
    bold->setChecked(e.bold());
    auto* italic = f.add(QString(), "italic", new QCheckBox(QStringLiteral("斜体")));
    italic->setChecked(e.italic());
    auto* under = f.add(QString(), "underline", new QCheckBox(QStringLiteral("下線")));
    under->setChecked(e.underline());
    auto* strike = f.add(QString(), "strike", new QCheckBox(QStringLiteral("取り消し線")));
    strike->setChecked(e.strike());
    if (!f.run())
        return false;
    // A blank name leaves the font as it is, while the other settings are still applied.
    if (!family->currentText().trimmed().isEmpty())
        e.setFontName(family->currentText().trimmed());
    e.setFontSize(size->value());
    e.setBold(bold->isChecked());
    e.setItalic(italic->isChecked());
    e.setUnderline(under->isChecked());
    e.setStrike(strike->isChecked());
    return true;
}

bool paragraph(TxEngine& e, QWidget* parent)
{
    Form f(parent, QStringLiteral("段落"));
    // The order of the entries is the engine's numbering of the alignment: the index is stored as
    // it stands, so the entries must not be rearranged.
    auto* align = f.choice(
        QStringLiteral("配置:"), "align",
        {QStringLiteral("左揃え"), QStringLiteral("右揃え"), QStringLiteral("中央揃え"), QStringLiteral("両端揃え")},
        e.attr(TxAttr::Alignment));
    auto* left = f.number(QStringLiteral("左インデント (twip):"), "left", e.attr(TxAttr::IndentLeft));
    auto* right = f.number(QStringLiteral("右インデント (twip):"), "right", e.attr(TxAttr::IndentRight));
    auto* first = f.number(QStringLiteral("1行目 (twip):"), "first", e.attr(TxAttr::IndentFirst));
    // The spacings start at 0, unlike the indents above, which may be negative (a hanging first
    // line, for example).
    auto* before = f.number(QStringLiteral("段落前 (twip):"), "before", e.attr(TxAttr::SpaceBefore), 0);
    auto* after = f.number(QStringLiteral("段落後 (twip):"), "after", e.attr(TxAttr::SpaceAfter), 0);
    // The field holds twips, which is what the value means under rule 0. Under any other rule it
    // starts at 0, the standard spacing.
    auto* line =
        f.number(QStringLiteral("行間 (twip, 0 = 標準):"), "line", e.lineSpacingRule() == 0 ? e.lineSpacing() : 0, 0);
    if (!f.run())
        return false;
    e.setAttr(TxAttr::Alignment, align->currentIndex());
    e.setAttr(TxAttr::IndentLeft, left->value());
    e.setAttr(TxAttr::IndentRight, right->value());
    e.setAttr(TxAttr::IndentFirst, first->value());
    e.setAttr(TxAttr::SpaceBefore, before->value());
    e.setAttr(TxAttr::SpaceAfter, after->value());
    e.setLineSpacing(0, line->value());
    return true;
}

bool list(TxEngine& e, QWidget* parent)
{
    Form f(parent, QStringLiteral("箇条書きと段落番号"));
    // List settings count from 1 and the entries from 0: setting 3 shows entry 2, and OK turns
    // entry 2 into 3 again. A setting below 1 shows as the first entry, no list.
    int cur = std::max(1, e.listSetting());
    auto* kind = f.choice(QStringLiteral("種類:"), "list",
                          {QStringLiteral("なし"), QStringLiteral("箇条書き"), QStringLiteral("段落番号")}, cur - 1);
    if (!f.run())
        return false;
    e.setListSetting(kind->currentIndex() + 1);
    return true;
}

bool table(TxEngine& e, QWidget* parent)
{
    // Zero or less means that the input position is in no table; there is nothing to edit then,
    // and no form appears.
    int t = e.tableAtInput();
    if (t <= 0)
        return false;
    Form f(parent, QStringLiteral("表のプロパティ"));
    auto* bg = f.colour(QStringLiteral("背景色 (#RRGGBB):"), "background", e.cellBackground());
    auto* va = f.choice(QStringLiteral("縦位置:"), "valign",
                        {QStringLiteral("上"), QStringLiteral("中央"), QStringLiteral("下")}, e.cellVerticalAlign());
    auto* border = f.number(QStringLiteral("罫線の幅 (twip):"), "border", e.cellBorderWidth(), 0, 300);
    auto* pad = f.number(QStringLiteral("セル内の余白 (twip):"), "padding", e.cellPadding(), 0, 1440);
    // The width belongs to the whole column, so it needs the table's id and column number, while
    // the cell settings above go by the engine's own selection.
    auto* width = f.number(QStringLiteral("列の幅 (twip):"), "width", e.columnWidth(t, e.currentColumn()), 100, 31680);
    if (!f.run())
        return false;
    e.setCellBackground(colourOf(bg));
    e.setCellVerticalAlign(va->currentIndex());
    e.setCellBorderWidth(border->value());
    e.setCellPadding(pad->value());
    e.setColumnWidth(t, e.currentColumn(), width->value());
    return true;
}

bool object(TxEngine& e, QWidget* parent)
{
    // The kind decides the form: 32 is a text frame and 2 a picture. Any other kind returns false
    // without a form.
    int id = e.currentObject();
    int kind = e.objectKind(id);
    if (kind == 32) {
        // A copy of the whole frame: settings the form does not show go back unchanged with
        // setFrame.
        TxFrame s = e.frame(id);
        Form f(parent, QStringLiteral("テキストフレームのプロパティ"));
        auto* w = f.number(QStringLiteral("幅 (twip):"), "widthTw", s.widthTw, 100);
        auto* h = f.number(QStringLiteral("高さ (twip):"), "heightTw", s.heightTw, 100);
        auto* bg = f.colour(QStringLiteral("背景色 (#RRGGBB):"), "background", s.background);
        auto* gap = f.number(QStringLiteral("文字との間隔 (twip):"), "gap", s.gapL, 0, 1440);
        if (!f.run())
            return false;
        s.widthTw = w->value();
        s.heightTw = h->value();
        s.background = colourOf(bg);
        // The one gap field shows the left side's value and, on OK, sets all four sides alike.
        s.gapL = s.gapT = s.gapR = s.gapB = gap->value();
        // The engine's answer is passed on, so a confirmed form can still give false.
        return e.setFrame(id, s);
    }
    if (kind != 2)
        return false;
    // As with the frame, a copy is changed and written back whole, which keeps the picture's other
    // settings.
    TxPicture p = e.picture(id);
    Form f(parent, QStringLiteral("画像のプロパティ"));
    auto* w = f.number(QStringLiteral("幅 (twip):"), "widthTw", p.widthTw, 15);
    auto* h = f.number(QStringLiteral("高さ (twip):"), "heightTw", p.heightTw, 15);
    // Any positive position mode selects the second entry.
    auto* mode = f.choice(QStringLiteral("配置:"), "mode", {QStringLiteral("行内"), QStringLiteral("位置を指定")},
                          p.positionMode > 0 ? 1 : 0);
    auto* al =
        f.choice(QStringLiteral("横位置:"), "objAlign",
                 {QStringLiteral("なし"), QStringLiteral("左"), QStringLiteral("右"), QStringLiteral("中央")}, p.align);
    auto* flow = f.number(QStringLiteral("文字の回り込み:"), "flow", p.textFlow, 0, 8);
    auto* gap = f.number(QStringLiteral("文字との間隔 (twip):"), "gap", p.gapL, 0, 1440);
    if (!f.run())
        return false;
    p.widthTw = w->value();
    p.heightTw = h->value();
    p.positionMode = mode->currentIndex();
    p.align = al->currentIndex();
    p.textFlow = flow->value();
    p.gapL = p.gapT = p.gapR = p.gapB = gap->value();
    return e.setPicture(id, p);
}

bool page(TxEngine& e, QWidget* parent)
{
    // Kept unchanged beside the form, because the fields hold whole twips and the exact values are
    // needed again after OK.
    TxPage pg = e.page();
    Form f(parent, QStringLiteral("ページ設定"));
    auto* w = f.number(QStringLiteral("用紙の幅 (twip):"), "pageWidth", int(pg.width), 1440, 31680);
    auto* h = f.number(QStringLiteral("用紙の高さ (twip):"), "pageHeight", int(pg.height), 1440, 31680);
    auto* l = f.number(QStringLiteral("左余白 (twip):"), "marginLeft", int(pg.left), 0, 15840);
    auto* t = f.number(QStringLiteral("上余白 (twip):"), "marginTop", int(pg.top), 0, 15840);
    auto* r = f.number(QStringLiteral("右余白 (twip):"), "marginRight", int(pg.right), 0, 15840);
    auto* b = f.number(QStringLiteral("下余白 (twip):"), "marginBottom", int(pg.bottom), 0, 15840);
    if (!f.run())
        return false;
    // The values go in by position: width, height, left, top, right, bottom.
    TxPage n{double(w->value()), double(h->value()), double(l->value()),
             double(t->value()), double(r->value()), double(b->value())};
    // Some room for text must remain: on a width of 1440, margins of 720 and 720 are refused
    // because nothing is left between them. The engine keeps its old page then, and the form is
    // not shown again.
    if (n.left + n.right >= n.width || n.top + n.bottom >= n.height) {
        Prompt::MsgBox(QStringLiteral("余白が大きすぎます。"), Prompt::OkOnly);
        return false;
    }
    // an unchanged field keeps its exact value (margins like 850.5 twips)
    if (w->value() == int(pg.width))
        n.width = pg.width;
    if (h->value() == int(pg.height))
        n.height = pg.height;
    if (l->value() == int(pg.left))
        n.left = pg.left;
    if (t->value() == int(pg.top))
        n.top = pg.top;
    if (r->value() == int(pg.right))
        n.right = pg.right;
    if (b->value() == int(pg.bottom))
        n.bottom = pg.bottom;
    // Set in one call, so the engine never holds a new width with old margins.
    e.setPage(n);
    return true;
}

} // namespace ptext::TxDialogs
