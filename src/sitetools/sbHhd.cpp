/*
 * Edits the site-wide output settings and the settings of single pages in one modal window. Load
 * fills the site controls from the settings row and LdPage shows the page picked in the tree,
 * keeping the row as read in m_base. SvPage compares the controls with that copy to decide whether
 * to save and which written pages to rewrite or mark for output, so m_base must hold the old
 * values until this is done. m_loading silences the tree and the site controls while they are
 * being filled. Grid cells are addressed as column and row counted from 1, while the table itself
 * counts from 0.
 */
#include "sitetools/sbHhd.h"
#include "core/shared/SiteFd.h"

#include "core/HomeSettings.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "publish/site/SiteFolders.h"
#include "publish/converter/yHtm.h"
#include "sitetools/SiteText.h"
#include "tree/uTrX.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kImages = QStringLiteral("Images"); // the one default of the shared picture folder

// Adding a widget to the layout also makes the box its parent, so the box owns everything passed
// in.
QGroupBox* group(const QString& title, const QList<QWidget*>& ws, bool across = false)
{
    auto* g = new QGroupBox(title);
    QBoxLayout* l = across ? static_cast<QBoxLayout*>(new QHBoxLayout(g)) : new QVBoxLayout(g);
    for (QWidget* w : ws)
        l->addWidget(w);
    return g;
}

// The explicit group keeps the buttons exclusive even when they sit in different parent widgets,
// as the two opPic buttons do; Qt's automatic exclusion covers only siblings.
void radios(QObject* owner, QRadioButton** op, int n)
{
    auto* grp = new QButtonGroup(owner);
    for (int k = 0; k < n; ++k)
        grp->addButton(op[k], k);
}

// Gives -1 when nothing is checked, which the caller has to turn into a usable value.
int checkedIndex(QRadioButton* const* op, int n)
{
    for (int k = 0; k < n; ++k)
        if (op[k]->isChecked())
            return k;
    return -1;
}

// The plain text of a page for reference: no picture marks or paragraph
// breaks, runs of line breaks made one.
QString refText(QString s)
{
    s.remove(QChar(1));
    s.remove(QChar(10));
    s.remove(QChar(13));
    const QString two(2, QChar(11));
    // Each pass replaces pairs by single breaks and the loop repeats until none is left: a run of
    // five becomes three, then two, then one.
    while (s.contains(two))
        s.replace(two, QString(QChar(11)));
    // Character 11 counts as white space for trimmed(), so breaks at both ends disappear before
    // the rest become real line feeds.
    return s.trimmed().replace(QChar(11), QChar(10));
}

} // namespace

sbHhd::sbHhd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sbHhd"));
    setWindowTitle(QStringLiteral("サイト出力時の指定"));
    // The order matters: layOut places and wire connects the widgets that the first two steps
    // create.
    makeControls();
    makePageGrid();
    layOut();
    wire();
}

// The controls of the site and the page settings, and the buttons.
void sbHhd::makeControls()
{
    tree = new uTrX(this);
    txHome = new QLineEdit;
    chWeb = new QCheckBox(QStringLiteral("代替URL"));
    // The position in this list is the number stored as HiType, so the order must not change.
    const char* types[] = {"HTML 4.01 Transitional", "HTML 4.01 Strict", "XHTML 1.0 Transitional", "XHTML 1.0 Strict"};
    for (int k = 0; k < 4; ++k)
        opDocTyp[k] = new QRadioButton(QString::fromLatin1(types[k]));
    radios(this, opDocTyp, 4);
    cbNst = new QComboBox;
    opPic[0] = new QRadioButton(QStringLiteral("htmﾌｧｲﾙ毎にﾌｫﾙﾀﾞ (?_files) を作成しその中に保存する"));
    opPic[1] = new QRadioButton(QStringLiteral("画像用のﾌｫﾙﾀﾞ"));
    radios(this, opPic, 2);
    txPcfd = new QLineEdit;
    chRobots = new QCheckBox(QStringLiteral("noindex nofollow"));
    chTable = new QCheckBox(QStringLiteral("表の巾をPage巾に合わせる"));
    opPng[0] = new QRadioButton(QStringLiteral("Jpeg (*.jpg)"));
    opPng[1] = new QRadioButton(QStringLiteral("Png (*.png)"));
    opPng[2] = new QRadioButton(QStringLiteral("上位ﾍﾟｰｼﾞの指定に合わせる"));
    radios(this, opPng, 3);
    lbMsg = new QLabel;
    txHtm = new QPlainTextEdit;
    txHtm->setReadOnly(true);
    cmRet[0] = new QPushButton(QStringLiteral("更新(&U)"));
    cmRet[1] = new QPushButton(QStringLiteral("更新(&U)"));
    cmRet[2] = new QPushButton(QStringLiteral("削除(&D)"));
    cmRet[3] = new QPushButton(QStringLiteral("閉じる"));
    for (int i = 0; i < 4; ++i)
        connect(cmRet[i], &QPushButton::clicked, this, [this, i] { cmRet_Click(i); });
    // Stays disabled until siteChanged sees an edit of a site control.
    cmRet[0]->setEnabled(false);
}

// The page grid: labels, value cells, two button cells and the root check cell.
void sbHhd::makePageGrid()
{
    vSpr = new QTableWidget(6, 7);
    vSpr->horizontalHeader()->hide();
    vSpr->verticalHeader()->hide();
    const QStringList labels = {"Title", "copyright", "Keywords", "Description", "Template", "Sub Pages"};
    // Every cell gets an item up front, because setCell and the root check functions use the item
    // without testing for null.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 7; ++c)
            vSpr->setItem(r - 1, c - 1, new QTableWidgetItem);
    // Setting only the enabled flag takes away editing and selection, which turns the cell into a
    // label.
    auto fixed = [this](int c, int r, const QString& t) {
        QTableWidgetItem* it = vSpr->item(r - 1, c - 1);
        it->setText(t);
        it->setFlags(Qt::ItemIsEnabled);
    };
    for (int r = 1; r <= 6; ++r)
        fixed(1, r, labels[r - 1]);
    fixed(4, 5, QStringLiteral("File Name"));
    fixed(6, 5, QStringLiteral("ﾙｰﾄに配置"));
    // This is column 6, row 5. The label helper has just removed the check flag, so it is given
    // back here, after that call.
    vSpr->item(4, 5)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    vSpr->item(4, 5)->setCheckState(Qt::Unchecked);
    // Column 3 of row 5 chooses the template and column 7 of row 6 the sub pages; ButtonCell tells
    // them apart by these numbers. The captures are written as c = c because C++17 does not let a
    // lambda capture structured bindings by name.
    for (const auto& [c, r] : {std::pair{3, 5}, std::pair{7, 6}}) {
        auto* b = new QPushButton(QStringLiteral("..."));
        vSpr->setCellWidget(r - 1, c - 1, b);
        connect(b, &QPushButton::clicked, this, [this, c = c, r = r] { ButtonCell(c, r); });
    }
    // In rows 1 to 4 the value cell covers columns 2 to 7. Row 6 stops at column 6, so that its
    // button in column 7 remains visible.
    for (int r = 1; r <= 4; ++r)
        vSpr->setSpan(r - 1, 1, 1, 6);
    vSpr->setSpan(5, 1, 1, 5);
    // The signal counts from 0, LabelHint from 1.
    connect(vSpr, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { LabelHint(c + 1, r + 1); });
    // As tall as its six rows, its value columns taking the width left: every
    // cell shows without scrolling, whatever the window's size.
    QHeaderView* cols = vSpr->horizontalHeader();
    cols->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise overwrite these two.
    cols->setSectionResizeMode(1, QHeaderView::Stretch);
    cols->setSectionResizeMode(4, QHeaderView::Stretch);
    vSpr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vSpr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vSpr->setFixedHeight(vSpr->verticalHeader()->length() + 2 * vSpr->frameWidth());
}

// The tree on the left; on the right the site box, the page box, the page
// text and the close button.
void sbHhd::layOut()
{
    auto* site = new QGridLayout;
    site->addWidget(new QLabel(QStringLiteral("Home")), 0, 0);
    site->addWidget(txHome, 0, 1);
    site->addWidget(chWeb, 0, 2);
    site->addWidget(group(QStringLiteral("ﾄﾞｷｭﾒﾝﾄの型宣言"), {opDocTyp[0], opDocTyp[1], opDocTyp[2], opDocTyp[3]}), 1,
                    0, 1, 2);
    // The group helper takes widgets only, so a caption and its control are first put side by side
    // in a plain widget.
    auto* nst = new QWidget;
    auto* nstL = new QHBoxLayout(nst);
    nstL->addWidget(new QLabel(QStringLiteral("ｻｲﾄﾏｯﾌﾟの階層(深さ)")));
    nstL->addWidget(cbNst);
    site->addWidget(group(QStringLiteral("ｻｲﾄﾏｯﾌﾟ"), {nst}), 1, 2);
    auto* pcfd = new QWidget;
    auto* pcfdL = new QHBoxLayout(pcfd);
    pcfdL->addWidget(opPic[1]);
    pcfdL->addWidget(txPcfd);
    pcfdL->addWidget(new QLabel(QStringLiteral("に､htm名+連番の名をつけて保存")));
    site->addWidget(group(QStringLiteral("HTM一括出力時の画像ﾌｧｲﾙの保存場所"), {opPic[0], pcfd}), 2, 0, 1, 3);
    site->addWidget(cmRet[0], 3, 2);
    auto* siteBox = new QGroupBox(QStringLiteral("ｻｲﾄ全体の指定"));
    siteBox->setLayout(site);

    auto* pageBtns = new QHBoxLayout;
    pageBtns->addWidget(chRobots);
    pageBtns->addWidget(chTable);
    pageBtns->addStretch();
    pageBtns->addWidget(cmRet[1]);
    pageBtns->addWidget(cmRet[2]);
    auto* page = new QVBoxLayout;
    page->addWidget(lbMsg);
    page->addWidget(vSpr);
    page->addWidget(group(QStringLiteral("画像の保存形式"), {opPng[0], opPng[1], opPng[2]}, true));
    page->addLayout(pageBtns);
    auto* pageBox = new QGroupBox(QStringLiteral("個々のPageの指定"));
    pageBox->setLayout(page);

    auto* right = new QVBoxLayout;
    right->addWidget(siteBox);
    right->addWidget(pageBox);
    right->addWidget(group(QStringLiteral("Page Text (参照用)"), {txHtm}));
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(cmRet[3]);
    right->addLayout(close);
    auto* all = new QHBoxLayout(this);
    all->addWidget(tree, 2);
    all->addLayout(right, 5);
}

void sbHhd::wire()
{
    // Load moves the tree to the page and then calls LdPage itself, so selections signalled in the
    // meantime are ignored.
    connect(tree, &uTrX::eSetDoc, this, [this](const QString&, const QString& sNo, const QString&, int, bool) {
        if (!m_loading)
            LdPage(sNo.toLongLong());
    });
    connect(chWeb, &QCheckBox::toggled, this, [this] { siteChanged(); });
    for (QRadioButton* o : opDocTyp)
        connect(o, &QRadioButton::toggled, this, [this] { siteChanged(); });
    for (QRadioButton* o : opPic)
        connect(o, &QRadioButton::toggled, this, [this] { siteChanged(); });
    connect(cbNst, &QComboBox::currentIndexChanged, this, [this] { siteChanged(); });
    connect(txPcfd, &QLineEdit::textChanged, this, [this] { siteChanged(); });
    connect(txHome, &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        // When no address was stored at opening, typing one also ticks the alternate address box.
        // m_homeAtOpen does not change while typing, so this holds for each further edit as well.
        if (!txHome->text().isEmpty() && m_homeAtOpen.isEmpty())
            chWeb->setChecked(true);
        siteChanged();
    });
}

// Filling the controls fires the same signals as the user does; the flag keeps that from enabling
// the update button.
void sbHhd::siteChanged()
{
    if (!m_loading)
        cmRet[0]->setEnabled(true);
}

QString sbHhd::tplFolder() const { return SiteFd() + "/Template/"; }

QString sbHhd::cell(int col, int row) const
{
    const QTableWidgetItem* it = vSpr->item(row - 1, col - 1);
    return it ? it->text() : QString();
}

void sbHhd::setCell(int col, int row, const QString& s) { vSpr->item(row - 1, col - 1)->setText(s); }
bool sbHhd::rootChecked() const { return vSpr->item(4, 5)->checkState() == Qt::Checked; }
void sbHhd::setRootChecked(bool on) { vSpr->item(4, 5)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

void sbHhd::Act(qint64 nNo)
{
    // The template chooser starts in the site's template folder, so it must be there.
    SiteFolders::SetSiteFld();
    sbHhd d(gFmWnd);
    d.Load(nNo);
    // The window opens at its natural size, but no smaller than 1000 by 720.
    d.resize(d.sizeHint().expandedTo(QSize(1000, 720)));
    SiteText::CentreOver(&d);
    Prompt::Exec(&d);
}

// The loading flag is held from the first control to the last. It is released only after the
// update button has been disabled, so the window opens with nothing to save.
void sbHhd::Load(qint64 nNo)
{
    m_loading = true;
    cbNst->clear();
    cbNst->addItems({" 3", " 4", " 5", " 6"});
    tree->ClearItem(true);
    tree->SetNodes(QStringLiteral("0"));
    tree->SetLeaf(QString::number(nNo));
    int type = 0, pops = 0, pfold = 0;
    QString pfd;
    zSvr::inst().R_PAry(QStringLiteral("Select HsHome2, HiHome, HiType , HiPopS, HiPfold, HsPfold From kaUsr"), gHmUrl,
                        gHmMd, type, pops, pfold, pfd);
    // Where pictures go to a shared folder but no name is stored, the default name is shown, as
    // SvSite would store it.
    if (pfd.isEmpty() && pfold == 1)
        pfd = kImages;
    gHmUrl = SiteText::WithSlash(gHmUrl);
    m_homeAtOpen = gHmUrl;
    txHome->setText(gHmUrl);
    chWeb->setChecked(gHmMd == 2);
    // A stored type outside 0 to 3 checks none of the four buttons; SvSite then saves 3.
    for (int k = 0; k < 4; ++k)
        opDocTyp[k]->setChecked(k == type);
    for (int k = 0; k < 2; ++k)
        opPic[k]->setChecked(k == pfold);
    txPcfd->setText(pfd);
    // The entries start at depth 3, so a stored 5 selects index 2 and SvSite adds the 3 again. A
    // value outside 3 to 6 falls back to the first entry.
    cbNst->setCurrentIndex(pops >= 3 && pops <= 6 ? pops - 3 : 0);
    // Must be known before LdPage, which compares the page with it to decide whether deleting is
    // allowed.
    m_top = SiteOut::TopPage();
    LdPage(nNo);
    tree->StSize();
    tree->SetFrame(-1);
    cmRet[0]->setEnabled(false);
    m_loading = false;
}

void sbHhd::LdPage(qint64 nNo)
{
    // The earlier state is restored at the end, so a call from within Load does not lift the guard
    // too soon.
    const bool wasLoading = m_loading;
    m_loading = true;
    m_no = nNo;
    txHtm->setPlainText(
        refText(zSvr::inst().R_Val(QStringLiteral("Select txDoc From msDoc Where noDoc=?"), {}, {nNo}).toString()));
    SiteOut::PageRow r;
    const bool has = SiteOut::ReadRow(nNo, r);
    lbMsg->setText(QStringLiteral("文書No ") + QString::number(nNo)
                   + (has ? QString() : QStringLiteral(" 登録がありません　上位の文書から継承されます")));
    // Only a page with a row of its own can be reset, and never the top page, which has no page
    // above it to inherit from.
    cmRet[2]->setEnabled(has && nNo != m_top);
    setCell(2, 1, r.szTtl);
    setCell(2, 2, r.szCpy);
    setCell(2, 3, r.szKwd);
    setCell(2, 4, r.szDsc);
    setCell(2, 5, r.saTpl);
    setCell(5, 5, r.saFnm);
    setCell(2, 6, r.saSbP);
    setRootChecked(r.boRoot == 1);
    chRobots->setChecked(r.boNnx == 1);
    chTable->setChecked(r.boTbF == 1);
    // 1 selects Jpeg, 2 Png, and any other value the setting of the page above; fromControls maps
    // them back to 1, 2 and 0.
    opPng[r.inPng == 1 ? 0 : r.inPng == 2 ? 1 : 2]->setChecked(true);
    // The row as read, not as shown, becomes the baseline. Since fromControls cleans some texts, a
    // stored value that cleaning alters counts as a change even without an edit.
    m_base = r;
    m_loading = wasLoading;
}

void sbHhd::cmRet_Click(int index)
{
    switch (index) {
    case 0:
        SvSite();
        break;
    case 1:
        SvPage();
        break;
    case 2:
        DelPage();
        break;
    case 3:
        // Closing by this button is refused while the top page has no template stored.
        if (ClsChk())
            accept();
        break;
    default:
        break;
    }
}

void sbHhd::SvSite()
{
    const QString url = SiteText::WithSlash(txHome->text());
    // A ticked box gives mode 2. Unticked, a former 2 becomes 0, while other values are kept, so
    // mode 1 from the HTM output survives.
    int mode = gHmMd;
    if (chWeb->isChecked())
        mode = 2;
    else if (gHmMd == 2)
        mode = 0;
    const int k = checkedIndex(opDocTyp, 4);
    // With no type checked, the last one, XHTML 1.0 Strict, is stored.
    const int type = k < 0 ? 3 : k;
    const int pfold = opPic[0]->isChecked() ? 0 : 1;
    QString pfd = txPcfd->text();
    if (pfd.isEmpty() && pfold == 1) {
        pfd = kImages;
        // The default is put into the box as well, so the window shows what is saved.
        txPcfd->setText(pfd);
    }
    const int pops = cbNst->currentIndex() + 3;
    if (!SiteText::PutKaUsr({{"HsHome2", url},
                             {"HiHome", mode},
                             {"HiType", type},
                             {"HiPopS", pops},
                             {"HiPfold", pfold},
                             {"HsPfold", pfd}}))
        return;
    Prompt::MsgBox(QStringLiteral("ｻｲﾄ全体の設定を保存しました") + '\r'
                       + QStringLiteral("設定の変更は次回出力時に有効です") + '\r'
                       + QStringLiteral("今回の設定を全てに反映させるには、一括出力を指定して下さい"),
                   Prompt::OkOnly);
}

SiteOut::PageRow sbHhd::fromControls() const
{
    SiteOut::PageRow r;
    r.szTtl = cell(2, 1);
    r.szCpy = SiteText::T_ClnHd(cell(2, 2), false);
    r.szKwd = SiteText::T_ClnHd(cell(2, 3), true);
    r.szDsc = SiteText::T_ClnHd(cell(2, 4), false);
    r.saTpl = cell(2, 5).trimmed();
    r.saFnm = cell(5, 5);
    r.saSbP = cell(2, 6);
    r.boRoot = rootChecked() ? 1 : 0;
    r.boNnx = chRobots->isChecked() ? 1 : 0;
    r.boTbF = chTable->isChecked() ? 1 : 0;
    r.inPng = opPng[0]->isChecked() ? 1 : opPng[1]->isChecked() ? 2 : 0;
    return r;
}

// All refusals come before the row is written, so a rejected input changes nothing. After writing,
// the old values in m_base decide which pages are affected, and only then is it replaced.
void sbHhd::SvPage()
{
    if (m_no == 0) {
        Prompt::MsgBox(QStringLiteral("対象ﾍﾟｰｼﾞを指定して下さい"), Prompt::OkOnly);
        return;
    }
    const SiteOut::PageRow r = fromControls();
    // An empty template is allowed here, since the page then inherits one. Otherwise it has to be
    // an existing file, not a folder, inside the template folder; an empty result of InsideOf
    // stands for a path outside it.
    if (!r.saTpl.isEmpty()
        && (SiteText::InsideOf(tplFolder(), tplFolder() + r.saTpl).isEmpty()
            || !QFileInfo(tplFolder() + r.saTpl).isFile())) {
        Prompt::MsgBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙの指定が不正です"), Prompt::OkOnly);
        return;
    }
    // The page's own name becomes a file of the site: a bare name only.
    if (!r.saFnm.isEmpty() && !SiteText::bBareName(r.saFnm)) {
        Prompt::MsgBox(QStringLiteral("ﾌｧｲﾙ名の指定が不正です　ﾌｫﾙﾀﾞを含まない名前を指定して下さい"), Prompt::OkOnly);
        return;
    }
    if (!bFileNameFree(r))
        return;
    if (r == m_base) {
        Prompt::MsgBox(QStringLiteral("更新の必要はありません"), Prompt::OkOnly);
        return;
    }
    // Other pages may leave title and template empty and take them from above; the top page has
    // nothing above it.
    if (m_no == m_top) {
        if (r.szTtl.isEmpty()) {
            Prompt::MsgBox(QStringLiteral("ﾄｯﾌﾟﾍﾟｰｼﾞのﾀｲﾄﾙは必須です"), Prompt::OkOnly);
            return;
        }
        if (r.saTpl.isEmpty()) {
            Prompt::MsgBox(QStringLiteral("ﾄｯﾌﾟﾍﾟｰｼﾞのﾃﾝﾌﾟﾚｰﾄの指定は必須です"), Prompt::OkOnly);
            return;
        }
    }
    // If the write fails, m_base keeps the old values, so a second attempt still sees the changes.
    if (!SiteText::PutRow(QStringLiteral("tbHtm"), {{"noDoc", m_no}},
                          {{"szTtl", r.szTtl},
                           {"szCpy", r.szCpy},
                           {"szKwd", r.szKwd},
                           {"szDsc", r.szDsc},
                           {"saTpl", r.saTpl},
                           {"saFnm", r.saFnm},
                           {"boRoot", r.boRoot},
                           {"saSbP", r.saSbP},
                           {"boNnx", r.boNnx},
                           {"boTbF", r.boTbF},
                           {"inPng", r.inPng}}))
        return;
    const SiteOut::PageRow& b = m_base;
    QList<qint64> set = SiteOut::HeadSet(m_no, m_top);
    int nFiles = 0;
    // These values appear only in the head of a page, so files already written can be corrected in
    // place. This runs before the set grows below, so that only the pages of HeadSet are touched.
    if (r.szTtl != b.szTtl || r.szCpy != b.szCpy || r.szKwd != b.szKwd || r.szDsc != b.szDsc || r.boNnx != b.boNnx)
        nFiles = SiteOut::ReHead(set, r);
    // These values affect the body, the name or the place of a file, so correcting the head is not
    // enough and the pages are marked for a new output.
    if (r.saTpl != b.saTpl || r.saSbP != b.saSbP || r.saFnm != b.saFnm || r.boRoot != b.boRoot || r.boTbF != b.boTbF
        || r.inPng != b.inPng) {
        // A changed picture format reaches further pages. Those already in the list are skipped,
        // because its numbers are shown to the user: 12, 15 joined with 15, 18 gives 12,15,18.
        if (r.inPng != b.inPng)
            for (const qint64 p : SiteOut::PngSet(m_no, m_top))
                if (!set.contains(p))
                    set << p;
        SiteOut::MarkOut(set);
        QStringList list;
        for (const qint64 p : set)
            list << QString::number(p);
        Prompt::MsgBox(QStringLiteral("文書No ") + list.join(',') + '\r'
                           + QStringLiteral("以上が再出力が必要です　ｻｲﾄの同期を実行して下さい"),
                       Prompt::OkOnly);
    } else {
        // The head sentence only for files really rewritten, with their number.
        Prompt::MsgBox(
            QStringLiteral("このﾍﾟｰｼﾞの設定を更新しました")
                + (nFiles > 0 ? QStringLiteral("出力済みのHtmのﾍｯﾀﾞ部も変更しました(%1ﾌｧｲﾙ)").arg(nFiles) : QString()),
            Prompt::OkOnly);
    }
    // From here on the saved values are the baseline, so pressing update again reports that
    // nothing needs saving.
    m_base = r;
    if (r.saFnm != cell(5, 5))
        setCell(5, 5, r.saFnm);
    // Written without the remark about inheriting, because the page now has a row; for the same
    // reason it can now be deleted, unless it is the top page.
    lbMsg->setText(QStringLiteral("文書No ") + QString::number(m_no));
    cmRet[2]->setEnabled(m_no != m_top);
}

// A page's own name must stay one address of its own: characters that end or
// escape a path in a link are refused, and so is another page's file.
bool sbHhd::bFileNameFree(const SiteOut::PageRow& r) const
{
    // Without a name of its own the page has nothing to compare.
    if (r.saFnm.isEmpty())
        return true;
    if (r.saFnm.contains('#') || r.saFnm.contains('?') || r.saFnm.contains('%')) {
        Prompt::MsgBox(QStringLiteral("ﾌｧｲﾙ名に # ? % は使えません　別の名前を指定して下さい"), Prompt::OkOnly);
        return false;
    }
    // The result is the number of the page already using that file, or 0 when there is none; the
    // message names that page.
    const qint64 other = SiteOut::FileTaken(m_no, r.saFnm, r.boRoot);
    if (other != 0) {
        Prompt::MsgBox(QStringLiteral("ﾌｧｲﾙ名 ") + r.saFnm + QStringLiteral(" は文書No ") + QString::number(other)
                           + QStringLiteral(" のﾌｧｲﾙと同じです　別の名前を指定して下さい"),
                       Prompt::OkOnly);
        return false;
    }
    return true;
}

void sbHhd::DelPage()
{
    if (m_no == 0) {
        Prompt::MsgBox(QStringLiteral("対象ﾍﾟｰｼﾞが指定されていません"), Prompt::OkOnly);
        return;
    }
    if (Prompt::MsgBox(QStringLiteral("属性指定を削除すると、直近上位の指定が適用されます") + '\r'
                           + QStringLiteral("削除しますか"),
                       Prompt::OkCancel | Prompt::Question)
        != Prompt::Ok)
        return;
    // When the deletion fails, no page is marked and the window stays as it is.
    if (!zSvr::inst().D_ExeSqB(QStringLiteral("Delete From tbHtm Where noDoc=?"), {m_no}))
        return;
    // The written pages carried the deleted row's values: they are written again.
    QList<qint64> set = SiteOut::HeadSet(m_no, m_top);
    // Both sets are always joined here, without comparing values first: the deleted row may have
    // set the picture format too. Pages found in both are listed once.
    for (const qint64 p : SiteOut::PngSet(m_no, m_top))
        if (!set.contains(p))
            set << p;
    SiteOut::MarkOut(set);
    // Shows the page without its row, renews the baseline and disables the delete button.
    LdPage(m_no);
}

// Asks the stored row, not the grid, so a template chosen but not yet saved with the page does not
// count.
bool sbHhd::ClsChk()
{
    const QString tpl =
        zSvr::inst().R_Val(QStringLiteral("Select saTpl From tbHtm Where noDoc=?"), {}, {m_top}).toString();
    if (!tpl.isEmpty())
        return true;
    Prompt::MsgBox(QStringLiteral("ﾄｯﾌﾟﾍﾟｰｼﾞのﾃﾝﾌﾟﾚｰﾄ指定は必須です"), Prompt::OkOnly);
    // Lets the selection made by RootSelect get through to LdPage, so that the top page is shown
    // for the user to complete.
    m_loading = false;
    tree->RootSelect();
    return false;
}

void sbHhd::ButtonCell(int col, int row)
{
    const QString fd = tplFolder();
    const QString filter = QStringLiteral("HTML Document(*.htm *.html)");
    if (col == 3 && row == 5) {
        const QString f = Prompt::OpenFile(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ HTM"), fd, filter);
        if (f.isEmpty())
            return;
        // The path is kept relative to the template folder, the form SvPage later checks; an empty
        // result means the file lies outside. The cell alone changes here, and saving is left to
        // the page's update button.
        const QString rel = SiteText::InsideOf(fd, f);
        if (rel.isEmpty()) {
            Prompt::MsgBox(QStringLiteral("指定のﾌｫﾙﾀﾞ内 ") + fd + QStringLiteral(" にﾃﾝﾌﾟﾚｰﾄは配置して下さい"),
                           Prompt::OkOnly);
            return;
        }
        setCell(2, 5, rel);
    } else if (col == 7 && row == 6) {
        const QStringList fs = Prompt::OpenFiles(QStringLiteral("ｻﾌﾞﾍﾟｰｼﾞ HTM"), fd, filter);
        if (fs.isEmpty())
            return;
        QStringList names;
        for (const QString& f : fs) {
            const QString rel = SiteText::InsideOf(fd, f);
            // Unlike the template, a sub page may not lie in a subfolder either. One unsuitable
            // file rejects the whole selection, and the cell keeps its text.
            if (rel.isEmpty() || rel.contains('/')) {
                Prompt::MsgBox(QStringLiteral("指定のﾌｫﾙﾀﾞ内 ") + fd + QStringLiteral(" にｻﾌﾞﾍﾟｰｼﾞは配置して下さい"),
                               Prompt::OkOnly);
                return;
            }
            names << rel;
        }
        QString s = cell(2, 6);
        // New names are appended to the existing ones: "a.htm" with b.htm and c.htm chosen becomes
        // "a.htm ,b.htm,c.htm". A text that already ends in the separator gets no second one.
        if (!s.isEmpty() && !s.endsWith(" ,"))
            s += " ,";
        setCell(2, 6, s + names.join(','));
    }
}

void sbHhd::LabelHint(int col, int row)
{
    // Hints belong to the label column only; a double click on a value cell is for editing. Rows
    // without a hint leave the text empty, and no message appears.
    if (col >= 2)
        return;
    QString t;
    if (row == 2)
        t = QStringLiteral(
            "現在の日本の著作権法上では特に明記しなくとも著作物が創られたときから権利が発生することになっています");
    else if (row == 3)
        t = QStringLiteral("ｷｰワードは多くても１００文字　１０語位に留めて下さい") + '\r'
            + QStringLiteral("本文に存在しない多量のキーワードはスパムとみなされる危険があります");
    else if (row == 4)
        t = QStringLiteral("Googleでは、検索結果一覧には80文字までしか表示されません") + '\r'
            + QStringLiteral("descriptionの文字数は､４０文字から８０文字位に留めて下さい");
    if (!t.isEmpty())
        Prompt::MsgBox(t, Prompt::OkOnly);
}
