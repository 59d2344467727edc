/*
 * Shows and edits the properties of one placement of a page, the pair of parent and page number in
 * tbTree, together with the page's own node type in msDoc. Act runs the dialog modally after Load
 * has filled the controls and kept the stored values as a baseline. OK compares the controls with
 * that baseline, writes the differences in one transaction and only then brings the tree up to
 * date. The page button opens the output file of the placement as it was loaded.
 */
#include "tree/sbProp.h"
#include "core/shared/SiteFd.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "publish/converter/yHtm.h"
#include "tree/TreeDb.h"
#include "tree/uTrX.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

zSvr& db() { return zSvr::inst(); }

const char* const kHelp =
    "ﾍﾟｰｼﾞは複数の親の下に置けるため、ﾍﾟｰｼﾞ名 (置き場所ごとの名前で、ｻｲﾄのﾅﾋﾞｹﾞｰｼｮﾝﾒﾆｭｰに使われます) と"
    "文書名は異なることがあります。\n\n"
    "ﾉｰﾄﾞ (既定は部・章・節型): 時系列型にすると、下位のﾍﾟｰｼﾞは出力で新しい順に並び、ﾉｰﾄﾞやﾒﾆｭｰの項目には"
    "なりません。孫ﾍﾟｰｼﾞを持つﾍﾟｰｼﾞは時系列型にできません。\n\n"
    "Htmﾍﾟｰｼﾞの保護 (既定はなし): 手作業で手直ししたﾍﾟｰｼﾞを、ｻｲﾄ出力 (同期・更新) で上書きしないようにします。\n\n"
    "非出力ノード (第1階層のﾍﾟｰｼﾞで有効): ｻｲﾄのﾒﾆｭｰとは別の分類を置けます。例えば部署のﾉｰﾄﾞに原本を置き、"
    "そのﾘﾝｸを公開します。\n\n"
    "ﾘﾝｸ (既定はｵﾘｼﾞﾅﾙ): ﾍﾟｰｼﾞは複数の親の下に置け、その一つがｵﾘｼﾞﾅﾙ、他はﾘﾝｸです。ｵﾘｼﾞﾅﾙの置き場所を"
    "削除しても文書はﾃﾞｰﾀｰﾍﾞｰｽに残り、最も早く登録されたﾘﾝｸがｵﾘｼﾞﾅﾙになります。ここでﾘﾝｸをｵﾘｼﾞﾅﾙにすると、"
    "それまでのｵﾘｼﾞﾅﾙはﾘﾝｸになります。";

// "A > B > X": the captions from the top down to the page's original placement.
QString originPath(qint32 c)
{
    QVariantList r = db().R_Row(QStringLiteral("Select noLfP, szDoc From tbTree Where noLfC = ? And boLnk = 0"), {c});
    if (r.isEmpty())
        return QString();
    QString s = r[1].toString();
    QSet<qint32> seen{c};
    // Parent 0 is the top level and ends the climb. A parent without an original placement ends it
    // too, and the captions gathered so far are returned.
    qint32 p = r[0].toInt();
    // Placements can form cycles: each page is climbed once.
    while (p != 0 && !seen.contains(p)) {
        seen.insert(p);
        r = db().R_Row(QStringLiteral("Select noLfP, szDoc From tbTree Where noLfC = ? And boLnk = 0"), {p});
        if (r.isEmpty())
            break;
        s = r[1].toString() + QStringLiteral(" > ") + s;
        p = r[0].toInt();
    }
    return s;
}

// Adding the widgets to the layout makes the group box their parent, so they are deleted with it;
// the box itself belongs to the caller until it is put into a layout.
QGroupBox* box(const QString& title, QList<QWidget*> ws)
{
    auto* g = new QGroupBox(title);
    auto* l = new QHBoxLayout(g);
    for (QWidget* w : ws)
        l->addWidget(w);
    return g;
}

} // namespace

void sbProp::Act(const QString& sNp, const QString& sNc, qint32 nTp, uTrX* tree)
{
    sbProp d(tree, gFmWnd);
    d.Load(sNp, sNc);
    if (QWidget* o = gFmWnd) {
        const QRect g = o->frameGeometry();
        // The size must be settled before the move, since centring uses it: an owner at x 100 and
        // 800 wide puts a dialog 400 wide at x 300.
        d.adjustSize();
        d.move(g.x() + (g.width() - d.width()) / 2, g.y() + (g.height() - d.height()) / 2);
    }
    Prompt::Exec(&d);
}

sbProp::sbProp(uTrX* tree, QWidget* parent) : QDialog(parent), m_tree(tree)
{
    setObjectName(QStringLiteral("sbProp"));
    setWindowTitle(QStringLiteral("ﾍﾟｰｼﾞのﾌﾟﾛﾊﾟﾃｨ"));
    lbPage = new QLabel;
    lbDoc = new QLabel;
    lbLink = new QLabel;
    opLink[0] = new QRadioButton(QStringLiteral("ｵﾘｼﾞﾅﾙ"));
    opLink[1] = new QRadioButton(QStringLiteral("ﾘﾝｸ"));
    opNode[0] = new QRadioButton(QStringLiteral("部・章・節型"));
    opNode[1] = new QRadioButton(QStringLiteral("時系列型"));
    // Each pair has its own group, so choosing one link state clears the other and leaves the node
    // type alone.
    for (QRadioButton** g : {opLink, opNode}) {
        auto* grp = new QButtonGroup(this);
        grp->addButton(g[0]);
        grp->addButton(g[1]);
    }
    chHogo = new QCheckBox(QStringLiteral("出力済みのHtmを上書きしない"));
    chHide = new QCheckBox(QStringLiteral("ｻｲﾄ・HTM出力対象外"));
    // The grey state (hidden through an ancestor) is only shown, never chosen.
    connect(chHide, &QCheckBox::clicked, this, [this] { chHide->setTristate(false); });
    ssCom = new QPushButton(QStringLiteral("ﾍﾟｰｼﾞを表示"));
    cmOk[0] = new QPushButton(QStringLiteral("&OK"));
    cmOk[1] = new QPushButton(QStringLiteral("&Cancel"));
    Rtex = new QTextEdit;
    Rtex->setReadOnly(true);
    Rtex->setPlainText(QString::fromUtf8(kHelp));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ﾍﾟｰｼﾞ名"), lbPage);
    form->addRow(QStringLiteral("文書名"), lbDoc);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(box(QStringLiteral("ﾘﾝｸ"), {opLink[0], opLink[1]}));
    auto* link = new QFormLayout;
    link->addRow(QStringLiteral("ﾘﾝｸ先"), lbLink);
    main->addLayout(link);
    main->addWidget(box(QStringLiteral("ﾉｰﾄﾞ"), {opNode[0], opNode[1]}));
    main->addWidget(box(QStringLiteral("Htmﾍﾟｰｼﾞの保護"), {chHogo}));
    main->addWidget(box(QStringLiteral("非出力ノード(枝)"), {chHide}));
    auto* row = new QHBoxLayout;
    row->addWidget(ssCom);
    row->addStretch();
    row->addWidget(cmOk[0]);
    row->addWidget(cmOk[1]);
    main->addLayout(row);
    main->addWidget(new QLabel(QStringLiteral("説明")));
    main->addWidget(Rtex);
    connect(cmOk[0], &QPushButton::clicked, this, [this] { cmOk_Click(0); });
    connect(cmOk[1], &QPushButton::clicked, this, [this] { cmOk_Click(1); });
    connect(ssCom, &QPushButton::clicked, this, &sbProp::ssCom_Click);
}

void sbProp::Load(const QString& sNp, const QString& sNc)
{
    m_p = sNp.toInt();
    m_c = sNc.toInt();
    QString caption, title;
    // When no row is found, value() yields empty variants, so the caption is empty and the three
    // flags are 0.
    const QVariantList t = db().R_Row(QStringLiteral("Select szDoc, boLnk, boHide, boHogo From tbTree"
                                                     " Where noLfP = ? And noLfC = ?"),
                                      {m_p, m_c});
    caption = t.value(0).toString();
    m_lnk = t.value(1).toInt();
    m_hide = t.value(2).toInt();
    m_hogo = t.value(3).toInt();
    if (m_lnk == 1) {
        lbLink->setText(QStringLiteral("  ") + originPath(m_c));
    } else {
        // A page's only placement stays its original.
        const bool more =
            db().R_Val(QStringLiteral("Select Count(noLfP) From tbTree Where noLfC = ?"), 0, {m_c}).toInt() > 1;
        opLink[0]->setEnabled(more);
        opLink[1]->setEnabled(more);
        lbLink->clear();
    }
    const QVariantList d = db().R_Row(QStringLiteral("Select szDoc, boCod From msDoc Where noDoc = ?"), {m_c});
    title = d.value(0).toString();
    m_cod = d.value(1).toInt();
    // Only a page that is not yet a dated list is tested; one that already is can still be
    // switched back. The count joins the page's children (T1) to their children (T2): page 5 over
    // 8 over 9 gives 1, which disables both buttons.
    if (m_cod == 0) {
        // A page with grandchildren cannot become a dated list.
        const int g = db().R_Val(QStringLiteral("Select Count(T2.noLfC) From tbTree T1, tbTree T2"
                                                " Where T1.noLfC = T2.noLfP And T1.noLfP = ?"),
                                 0, {m_c})
                          .toInt();
        opNode[0]->setEnabled(g == 0);
        opNode[1]->setEnabled(g == 0);
    }
    lbPage->setText(caption);
    lbDoc->setText(title);
    // A disabled button still takes the loaded state, so OK reads back the same value and finds no
    // change.
    opNode[m_cod == 0 ? 0 : 1]->setChecked(true);
    chHogo->setChecked(m_hogo == 1);
    // The third state is on only for a stored 2. The first click on the grey box moves it to
    // checked, and the clicked handler then switches the third state off, so the user cannot get
    // back to grey. Setting the state here does not emit clicked.
    chHide->setTristate(m_hide == 2);
    chHide->setCheckState(m_hide == 2 ? Qt::PartiallyChecked : m_hide == 1 ? Qt::Checked : Qt::Unchecked);
    opLink[m_lnk == 0 ? 0 : 1]->setChecked(true);
}

void sbProp::cmOk_Click(int index)
{
    if (index != 0) {
        reject();
        return;
    }
    const int lnk = opLink[1]->isChecked() ? 1 : 0;
    // Grey must be tested first because isChecked() is also true for a partly checked box.
    // Otherwise OK on an untouched grey box would store 1 in place of 2.
    const int hide = chHide->checkState() == Qt::PartiallyChecked ? 2 : chHide->isChecked() ? 1 : 0;
    const int hogo = chHogo->isChecked() ? 1 : 0;
    const int cod = opNode[1]->isChecked() ? 1 : 0;
    const QDateTime now = QDateTime::currentDateTime();
    bool ok = true;
    {
        // The block ends the transaction object's life before any message box opens, so it is not
        // held while the user reads. Each step runs only if the ones before it succeeded, and a
        // failed step skips the commit.
        TreeDb::Tran t;
        if (hogo != m_hogo || hide != m_hide || lnk != m_lnk) {
            // The three flags are written together even if only one differs. This comes before the
            // call that settles the original, so the row already carries its new boLnk by then.
            ok = db().D_ExeSqB(QStringLiteral("Update tbTree Set boLnk = ?, boHide = ?, boHogo = ?, dyUdt = ?"
                                              " Where noLfP = ? And noLfC = ?"),
                               {lnk, hide, hogo, now, m_p, m_c});
            // The page keeps exactly one original placement.
            if (ok && lnk != m_lnk)
                ok = lnk == 0 ? TreeDb::SetOrigin(m_p, m_c) : TreeDb::HandOnOrigin(m_p, m_c);
        }
        // The node type belongs to the page, not to this placement, so it is marked by page number
        // alone and holds wherever the page stands.
        if (ok && cod != m_cod) {
            zDocRow::Cols c;
            c.boCod = cod;
            c.dyUdt = now;
            ok = zDocRow::Mark(db(), m_c, c);
        }
        ok = ok && t.commit();
    }
    if (!ok) {
        if (!TreeDb::ReadOnly())
            Prompt::MsgBox(QStringLiteral("ﾍﾟｰｼﾞのﾌﾟﾛﾊﾟﾃｨを保存できませんでした"), Prompt::Exclamation);
        // The dialog stays open with the user's choices, and the baseline is unchanged, so another
        // OK tries the same differences again.
        return;
    }
    // The tree is touched only after a successful commit, so it never shows a state that was not
    // stored. Each call is made only for a value that changed.
    if (m_tree) {
        if (cod != m_cod)
            m_tree->CngCod(cod == 1);
        if (hogo != m_hogo)
            m_tree->HogoNode(hogo == 1);
        // A changed value is 0 or 1 here, since grey can only be the state that was loaded.
        if (hide != m_hide)
            m_tree->HideNode(hide == 1);
        if (lnk != m_lnk)
            m_tree->SyncOrigin(m_c);
    }
    accept();
}

QString sbProp::PagePath() const
{
    // The name is built from the loaded link state, not from a choice still unsaved in the dialog.
    QString f = yHtm::inst().HsFName(QString::number(m_p), QString::number(m_c), m_lnk, false);
    f.replace('\\', '/');
    const QString site = QDir::cleanPath(SiteFd());
    // A name starting with "../" is taken from the site folder, others from its pub folder:
    // "../a/b.htm" becomes site/a/b.htm and "b.htm" becomes site/pub/b.htm. Backslashes are turned
    // first so that the prefix is recognised. cleanPath resolves any further "..", so
    // "../../x.htm" ends outside the site and fails the test below, whose added slash also keeps
    // out a sibling folder such as site2.
    const QString path = QDir::cleanPath(f.startsWith(QLatin1String("../")) ? site + f.mid(2) : site + "/pub/" + f);
    // Only a file inside the site folder is opened.
    if (!path.startsWith(site + '/'))
        return QString();
    return path;
}

void sbProp::ssCom_Click()
{
    const QString path = PagePath();
    // An empty path means the file would lie outside the site folder, and the click then has no
    // effect.
    if (path.isEmpty())
        return;
    yIni::inst().W_ExpFd(path, true);
}
