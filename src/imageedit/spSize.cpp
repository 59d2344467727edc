// The dialog of named selection sizes.
#include "imageedit/spSize.h"
#include "core/shared/Vb.h"
#include "imageedit/spImgFrm.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace {
// A desktop calculator, the first one installed.
QString calculator()
{
    // The order of the names is the preference. An empty result means none of them was found, and
    // the constructor then disables the button.
    for (const char* c : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString p = QStandardPaths::findExecutable(c);
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

// English grouping whatever the user's locale, so 1920 becomes 1,920. ApplyPreset strips only
// commas from a preset row, so another separator would break its parsing.
QString grouped(int v) { return QLocale(QLocale::English).toString(v); }
} // namespace

spSize::spSize(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("選択･切取ｻｲｽﾞの登録");
    auto* g = new QGridLayout(this);
    lsHani = new QListWidget(this);
    g->addWidget(lsHani, 0, 0, 6, 1);
    const char* caps[5] = {"↑", "↓", "削除", "←修正", "←追加"};
    auto* btns = new QVBoxLayout;
    // The index is the command that cmLst_Click receives: 0 up, 1 down, 2 delete, 3 modify, 4 add.
    for (int i = 0; i < 5; ++i) {
        cmLst[i] = new QPushButton(caps[i], this);
        // Push buttons in a dialog are auto-default, so Enter in a field could otherwise press one
        // of these and change the list. Enter in a size or percentage field is handled by
        // eventFilter.
        cmLst[i]->setAutoDefault(false);
        if (i >= 3)
            cmLst[i]->setToolTip("既存の登録名が存在すれば､上書きとなります");
        btns->addWidget(cmLst[i]);
        connect(cmLst[i], &QPushButton::clicked, this, [this, i] { cmLst_Click(i); });
    }
    btns->addStretch();
    g->addLayout(btns, 0, 1, 6, 1);
    g->addWidget(new QLabel("指定ｻｲｽﾞの登録名", this), 0, 2);
    txCap = new QLineEdit(this);
    g->addWidget(txCap, 0, 3, 1, 2);
    lbCap = new QLabel(this);
    g->addWidget(lbCap, 1, 2, 1, 3);
    const char* opt[2] = {"画像ｻｲｽﾞをﾋﾟｸｾﾙで指定する", "印刷ｻｲｽﾞをｾﾝﾁで指定する"};
    for (int u = 0; u < 2; ++u) {
        auto* box = new QGroupBox(this);
        auto* b = new QGridLayout(box);
        opSize[u] = new QRadioButton(opt[u], box);
        lsSize[u] = new QListWidget(box);
        txPsnt[u] = new QLineEdit("100", box);
        chXY[u] = new QCheckBox("縦横入替", box);
        txSizeX[u] = new QLineEdit("0", box);
        txSizeY[u] = new QLineEdit("0", box);
        b->addWidget(opSize[u], 0, 0, 1, 3);
        b->addWidget(lsSize[u], 1, 0, 3, 1);
        b->addWidget(new QLabel("%", box), 1, 1);
        b->addWidget(txPsnt[u], 1, 2);
        b->addWidget(chXY[u], 2, 1, 1, 2);
        b->addWidget(txSizeX[u], 3, 1);
        b->addWidget(txSizeY[u], 3, 2);
        g->addWidget(box, 2 + u * 2, 2, 2, 3);
        // itemClicked comes only from the user, so the setCurrentRow(-1) calls in SlcItem do not
        // apply a preset.
        connect(lsSize[u], &QListWidget::itemClicked, this, [this, u] {
            opSize[u]->setChecked(true);
            ApplyPreset(u);
        });
        connect(chXY[u], &QCheckBox::clicked, this, [this, u] { ApplyPreset(u); });
        // Typing only colours the field, red outside 0 < v <= 100. The value is applied later,
        // when eventFilter sees Enter, Tab or the loss of focus.
        connect(txPsnt[u], &QLineEdit::textChanged, this, [this, u] {
            if (m_quiet)
                return;
            const double v = Vb::val(txPsnt[u]->text());
            txPsnt[u]->setStyleSheet(v > 0 && v <= 100 ? QString() : "color: red");
        });
        for (QLineEdit* t : {txPsnt[u], txSizeX[u], txSizeY[u]})
            t->installEventFilter(this);
    }
    // The two unit options sit in separate frames but exclude each other.
    auto* units = new QButtonGroup(this);
    units->addButton(opSize[0]);
    units->addButton(opSize[1]);
    opSize[0]->setChecked(true);
    g->addWidget(new QLabel("ｽｸﾘｰﾝｻｲｽﾞは現在のﾀｽｸﾊﾞｰを除く表示域", this), 6, 2, 1, 3);
    ssCom = new QPushButton("電卓", this);
    ssCom->setToolTip("電卓を起動します");
    ssCom->setEnabled(!calculator().isEmpty());
    connect(ssCom, &QPushButton::clicked, this, [] { QProcess::startDetached(calculator(), {}); });
    cmClose = new QPushButton("閉じる", this);
    connect(cmClose, &QPushButton::clicked, this, &QDialog::accept);
    g->addWidget(ssCom, 6, 0);
    g->addWidget(cmClose, 6, 1);
    connect(lsHani, &QListWidget::itemClicked, this, [this] {
        if (!m_quiet)
            SlcItem(lsHani->currentRow(), false);
    });
    // A name typed by the user or set by ApplyPreset re-evaluates the modify and add buttons. Act
    // and SlcItem set the name under m_quiet, which keeps SetBtn out.
    connect(txCap, &QLineEdit::textChanged, this, [this] {
        if (!m_quiet)
            SetBtn();
    });
}

void spSize::ScrnSz(int& nWd, int& nHi)
{
    // Without a primary screen the null rectangle gives 0 for both values.
    const QRect r = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    nWd = r.width();
    nHi = r.height();
}

QString spSize::ShowForm(const QString& entry)
{
    // An entry is "name,width,height,unit". value() yields an empty string for a missing field,
    // and a unit other than cm counts as px: "Temporary,640,480,px" is shown as Temporary(640*480
    // px).
    const QStringList f = entry.split(',');
    const QString unit = f.value(3).toLower() == "cm" ? "cm" : "px";
    return f.value(0) + "(" + Vb::numText(Vb::val(f.value(1))) + "*" + Vb::numText(Vb::val(f.value(2))) + " " + unit
        + ")";
}

void spSize::Act(QString& sHani, int nWd, int nHi)
{
    // The pixel fields must be filled before ShwLst(true), because SlcItem builds the size caption
    // from them. m_quiet keeps the handlers from reacting while the dialog is being set up.
    m_quiet = true;
    txSizeX[0]->setText(QString::number(nWd));
    txSizeY[0]->setText(QString::number(nHi));
    txCap->setText("Temporary");
    m_list = sHani;
    // The selection goes in front as a new entry: 300 x 200 with "A4,21,29.7,cm" gives
    // "Temporary,300,200,px:A4,21,29.7,cm". If a Temporary entry is already there it keeps its
    // stored numbers, and only the fields show the new size. An empty list leaves a trailing ":",
    // which the readers of m_list skip.
    if (!m_list.contains("Temporary,"))
        m_list = "Temporary," + QString::number(nWd) + "," + QString::number(nHi) + ",px:" + sHani;
    ShwLst(true);
    SetPreset();
    m_quiet = false;
    spImgFrm::CentreOnMain(this);
    Prompt::Exec(this);
    // The list goes back however the dialog was closed. There is no cancel, so every change made
    // in it stands.
    sHani = m_list;
}

void spSize::ShwLst(bool first)
{
    // The previous state is put back rather than false, because Act and cmLst_Click call this
    // while they are already quiet.
    const bool was = m_quiet;
    m_quiet = true;
    lsHani->clear();
    for (const QString& e : m_list.split(':'))
        if (!e.isEmpty())
            lsHani->addItem(ShowForm(e));
    m_quiet = was;
    if (first) {
        lsHani->setCurrentRow(0);
        SlcItem(0, true);
    } else {
        // After an edit no row is selected, and SlcItem(-1) disables all five buttons but leaves
        // the name and size fields as they are.
        lsHani->setCurrentRow(-1);
        SlcItem(-1, false);
    }
}

void spSize::SlcItem(int pos, bool first)
{
    const bool was = m_quiet;
    m_quiet = true;
    const int n = lsHani->count();
    cmLst[0]->setEnabled(pos > 0);
    cmLst[1]->setEnabled(pos >= 0 && pos < n - 1);
    cmLst[2]->setEnabled(pos >= 0);
    // On opening, modify is offered at once, so the first row can take the selection's size. After
    // a click the fields equal the entry, so modify and add wait until SetBtn sees an edit.
    cmLst[3]->setEnabled(first);
    cmLst[4]->setEnabled(false);
    if (pos >= 0 && first) {
        opSize[0]->setChecked(true);
        lbCap->setText(txSizeX[0]->text() + " x " + txSizeY[0]->text() + "px");
    } else if (pos >= 0) {
        QStringList entries = m_list.split(':');
        // ShwLst skips empty entries, so they must go here too, or pos would point at a different
        // entry than the row shown.
        entries.removeAll(QString());
        const QStringList f = entries.value(pos).split(',');
        txCap->setText(f.value(0));
        const int u = f.value(3).toLower() == "cm" ? 1 : 0;
        opSize[u]->setChecked(true);
        txSizeX[u]->setText(Vb::numText(Vb::val(f.value(1))));
        txSizeY[u]->setText(Vb::numText(Vb::val(f.value(2))));
        lbCap->setText(Vb::numText(Vb::val(f.value(1))) + " x " + Vb::numText(Vb::val(f.value(2))) + (u ? "cm" : "px"));
    }
    // Without a current preset ApplyPreset returns early, so leaving the percentage field later
    // cannot overwrite the name and size of the entry just chosen.
    if (pos >= 0) {
        lsSize[0]->setCurrentRow(-1);
        lsSize[1]->setCurrentRow(-1);
    }
    m_quiet = was;
}

QString spSize::MkItem() const
{
    // The checked unit decides which pair of fields is stored. The name goes in as typed, so
    // nameOk has to run first, as cmLst_Click does for modify and add.
    const int u = opSize[0]->isChecked() ? 0 : 1;
    return txCap->text() + "," + txSizeX[u]->text() + "," + txSizeY[u]->text() + (u ? ",cm" : ",px");
}

// "," and ":" separate the stored list: a name holding them would break every
// entry after it.
bool spSize::nameOk()
{
    if (!txCap->text().contains(',') && !txCap->text().contains(':'))
        return true;
    Prompt::MsgBox("登録名に \",\" と \":\" は使えません", Prompt::Exclamation);
    return false;
}

void spSize::cmLst_Click(int index)
{
    if (index >= 3 && !nameOk())
        return;
    m_quiet = true;
    const int p = lsHani->currentRow();
    QStringList e = m_list.split(':');
    e.removeAll(QString());
    // The row to highlight afterwards. Moving up row 2 of a, b, c gives a, c, b and sel 1. Modify
    // replaces the current row, or creates the first entry of an empty list. Add inserts before
    // the current row, or at the front when there is none (max(0, -1) = 0), so with a current row
    // the new entry is the one highlighted.
    int sel = p;
    if (index == 0 && p > 0) {
        e.swapItemsAt(p, p - 1);
        sel = p - 1;
    } else if (index == 1 && p >= 0 && p < e.size() - 1) {
        e.swapItemsAt(p, p + 1);
        sel = p + 1;
    } else if (index == 2 && p >= 0) {
        e.removeAt(p);
        sel = -1;
    } else if (index == 3 && p >= 0 && p < e.size())
        e[p] = MkItem();
    else if (index == 3 && e.isEmpty())
        e << MkItem();
    else if (index == 4)
        e.insert(std::max(0, p), MkItem());
    m_list = e.join(':');
    ShwLst(false);
    m_quiet = true;
    // This only highlights the row and emits no itemClicked, so the buttons stay disabled until a
    // row is clicked or a field or the name is changed.
    lsHani->setCurrentRow(sel);
    m_quiet = false;
}

void spSize::SetBtn()
{
    cmLst[3]->setEnabled(lsHani->currentRow() >= 0);
    const QString name = txCap->text();
    // The leading ":" and trailing "," make the whole name match, not a part of it: with
    // "Temporary,300,200,px" stored, "temp" can be added but "temporary" cannot. An empty name
    // leaves the button as it was.
    if (!name.isEmpty())
        cmLst[4]->setEnabled(!(":" + m_list).contains(":" + name + ",", Qt::CaseInsensitive));
}

void spSize::ShwSize(int u)
{
    // The checked unit must follow the field last used, since MkItem stores the pair that belongs
    // to it.
    opSize[u]->setChecked(true);
    lbCap->setText(txSizeX[u]->text() + " x " + txSizeY[u]->text() + (u ? " cm" : " px"));
    SetBtn();
}

void spSize::ApplyPreset(int u)
{
    const bool swap = chXY[u]->isChecked();
    const double pct = Vb::val(txPsnt[u]->text());
    if (!(pct > 0 && pct <= 100) || !lsSize[u]->currentItem())
        return;
    // The row is cut into name, width, separator and height. " XGA 1,024 x   768" becomes XGA,
    // 1024, x, 768, and at 50% gives the name "XGA 50%" with 512 and 384. Results are not rounded
    // to whole pixels: VGA at 33% gives 211.2 x 158.4.
    QString t = lsSize[u]->currentItem()->text().trimmed().remove(',');
    t.replace(QRegularExpression(" +"), " ");
    const QStringList parts = t.split(' ');
    if (parts.size() < 4)
        return;
    txCap->setText(parts[0] + " " + Vb::numText(pct) + "%");
    const float w = float(Vb::val(parts[1]) * pct / 100), h = float(Vb::val(parts[3]) * pct / 100);
    // Single precision, written as the short number it stands for ("8.9").
    const QString ws = QString::number(double(w), 'g', 7), hs = QString::number(double(h), 'g', 7);
    txSizeX[u]->setText(swap ? hs : ws);
    txSizeY[u]->setText(swap ? ws : hs);
    ShwSize(u);
}

void spSize::SetPreset()
{
    lsSize[0]->clear();
    // ApplyPreset parses these texts, so a row needs a name without inner blanks, then width,
    // separator and height with blanks between them. The padding is only for alignment.
    lsSize[0]->addItems({"QVGA   320 x   240", " VGA   640 x   480", "SVGA   800 x   600", " XGA 1,024 x   768",
                         "SXGA 1,280 x 1,024", "UXGA 1,600 x 1,200"});
    int w = 0, h = 0;
    ScrnSz(w, h);
    lsSize[0]->addItem("ｽｸﾘｰﾝ " + grouped(w) + " * " + grouped(h));
    lsSize[1]->clear();
    lsSize[1]->addItems({"A4   21.0 x 29.7", "B5   18.2 x 25.7", "A5   14.8 x 21.0", "A6   10.5 x 14.8",
                         "ﾊｶﾞｷ 10.0 x 14.8", "ﾌｫﾄ  10.2 x 15.2", "L判   8.9 x 12.7"});
}

bool spSize::eventFilter(QObject* o, QEvent* e)
{
    auto* t = qobject_cast<QLineEdit*>(o);
    if (!t || m_quiet)
        return QDialog::eventFilter(o, e);
    // The filter is installed on just the six percentage and size fields, so whatever is not in
    // the second set belongs to the first.
    const int u = (t == txPsnt[1] || t == txSizeX[1] || t == txSizeY[1]) ? 1 : 0;
    const bool pct = t == txPsnt[u];
    bool run = e->type() == QEvent::FocusOut;
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        run = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab;
    }
    // Deferred until the current event is done, because the mouse press that gave the focus would
    // otherwise place the cursor and drop the selection.
    if (e->type() == QEvent::FocusIn && !pct)
        QTimer::singleShot(0, t, &QLineEdit::selectAll);
    // Tab runs this twice, on the key and again on the loss of focus, with the same result. The
    // event is still passed on, so the field handles the key itself.
    if (run)
        pct ? ApplyPreset(u) : ShwSize(u);
    return QDialog::eventFilter(o, e);
}
