/*
 * Runs the modal window that asks how a batch of htm pages is to be written and reports the choice
 * to the caller. Act reads the stored settings from kaUsr, fills the window, and waits. The menu
 * entries and both buttons lead to mnRet_Click, which checks the input, records the chosen action
 * in m_act and closes the window. Act then reads the controls back, stores them, and turns m_act
 * and the frame choice into iRet. The site address mode is shared with the rest of the program
 * through gHmMd, so Act puts it back if storing fails.
 */
#include "sitetools/sbHtm.h"
#include "publish/site/SiteUpload.h"

#include "core/HomeSettings.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "sitetools/SiteText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const char* kHelp = "<b>ﾌﾚｰﾑの使用</b><br>"
                    "ﾌﾚｰﾑを使うと、検索ｴﾝｼﾞﾝからは個々のﾍﾟｰｼﾞがﾒﾆｭｰの無いﾍﾟｰｼﾞとして見つかります。"
                    "社内LANなど検索されない場所では、ﾒﾆｭｰが常に見える利点があります。<br><br>"
                    "<b>ﾍﾟｰｼﾞﾚｲｱｳﾄ</b><br>固定は表示巾を固定して中央に、可変はﾌﾞﾗｳｻﾞの巾いっぱいに、"
                    "ﾘｷｯﾄﾞは巾いっぱいに表示し表をﾍﾟｰｼﾞ巾に合わせます。<br><br>"
                    "<b>Home(url)と代替URL</b><br>公開先のURLです。代替URLにすると、ePub等に部分的に出力した時、"
                    "出力に含まれないﾍﾟｰｼﾞへのﾘﾝｸがこのURLの公開ﾍﾟｰｼﾞを指します。ｻｲﾄ出力のURLが優先されます。"
                    "ﾌﾚｰﾑを使う場合は指定できません。<br><br>"
                    "<b>FTP転送</b><br>出力後に転送ﾂｰﾙを同期名で起動します。Harrowinでは同期ﾊﾟﾀｰﾝの名前、"
                    "FFFTPではﾎｽﾄの設定名(ﾛｰｶﾙとﾎｽﾄの初期ﾌｫﾙﾀﾞを設定しておきます)を指定します。<br><br>"
                    "<b>最初のﾍﾟｰｼﾞ</b><br>最初のﾍﾟｰｼﾞのﾌｧｲﾙ名です(例 index.htm)。空の時は番号のﾌｧｲﾙ名になります。";

// The layout hands the widgets to the box as their parent; the box itself gets a parent once the
// caller adds it to a layout of the window.
QGroupBox* group(const QString& title, const QList<QWidget*>& ws)
{
    auto* g = new QGroupBox(title);
    auto* l = new QVBoxLayout(g);
    for (QWidget* w : ws)
        l->addWidget(w);
    return g;
}

// A stored text "0" means nothing was set.
QString noZero(const QString& s) { return s == "0" ? QString() : s; }

// Tests just the first n - 1 buttons, so the result is n - 1 both when the last one is checked and
// when none is.
int picked(QRadioButton* const* op, int n)
{
    for (int k = 0; k < n - 1; ++k)
        if (op[k]->isChecked())
            return k;
    return n - 1;
}

} // namespace

// Builds the controls and their connections without touching the database; stored values arrive
// later from Act.
sbHtm::sbHtm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sbHtm"));
    setWindowTitle(QStringLiteral("Htm一括出力の指定"));
    lbPath = new QLabel;
    opHmt[0] = new QRadioButton(QStringLiteral("ﾌﾚｰﾑは使用しない(ﾂﾘｰ形式のﾒﾆｭｰ)　"));
    opHmt[1] = new QRadioButton(QStringLiteral("ﾌﾚｰﾑを使用する"));
    opLout[0] = new QRadioButton(QStringLiteral("固定・ｾﾝﾀﾘﾝｸﾞ (表示ｻｲｽﾞは固定で中央に表示されます)"));
    opLout[1] = new QRadioButton(QStringLiteral("可変　        (ﾌﾞﾗｳｻﾞの表示ｻｲｽﾞをﾌﾙに使用します)"));
    opLout[2] = new QRadioButton(QStringLiteral("ﾘｷｯﾄﾞｽﾀｲﾙ  　 (ﾌﾞﾗｳｻﾞの表示ｻｲｽﾞをﾌﾙ使用、表をPage巾に合わせます)"));
    opFtp[0] = new QRadioButton(QStringLiteral("一括出力後にFTP転送しない"));
    opFtp[1] = new QRadioButton(QStringLiteral("一括出力後Harrowinで転送(同期)"));
    opFtp[2] = new QRadioButton(QStringLiteral("〃FFFTPで転送(同期)"));
    for (QRadioButton** g : {opHmt, opLout, opFtp}) {
        auto* grp = new QButtonGroup(this);
        // The arrays have decayed to pointers here, so their length must be given: two frame
        // buttons, three in the other sets. A button added to one of these arrays needs this count
        // changed too.
        for (int k = 0; k < (g == opHmt ? 2 : 3); ++k)
            grp->addButton(g[k], k);
    }
    txFtp = new QLineEdit;
    txHome = new QLineEdit;
    chWeb = new QCheckBox(QStringLiteral("代替URL"));
    chWeb->setToolTip(QStringLiteral("ePub等に出力した時に、出力文書に含まれないのﾘﾝｸの代替とします"));
    lbMsg = new QLabel;
    chDel = new QCheckBox(QStringLiteral("ﾌｫﾙﾀﾞを空にしてから書き込む"));
    txHtm = new QLineEdit;
    cbKak = new QComboBox;
    // Being editable lets setCurrentText show a stored extension that is not in the list; a fixed
    // list would ignore it.
    cbKak->setEditable(true);
    cbKak->addItems({QStringLiteral("htm"), QStringLiteral("html")});
    cmRet[0] = new QPushButton(QStringLiteral("一括出力"));
    cmRet[1] = new QPushButton(QStringLiteral("&Cancel"));
    Rtex = new QTextBrowser;
    // The text is a narrow literal decoded as UTF-8, so the compiler must keep it in that encoding
    // or the help becomes unreadable.
    Rtex->setHtml(QString::fromUtf8(kHelp));

    auto* bar = new QMenuBar(this);
    QMenu* mnJb = bar->addMenu(QStringLiteral("操作"));
    // The position in this list is the action number given to mnRet_Click: 0 output, 1 save, 2
    // transfer, 4 cancel. The separator uses up 3, so moving or removing an entry changes what the
    // others do.
    const QStringList items = {"一括出力", "設定保存を保存して閉じる", "FTP同期だけ実行して閉じる", "-",
                               "操作をキャンセルして閉じる"};
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == "-")
            mnJb->addSeparator();
        else
            connect(mnJb->addAction(items[i]), &QAction::triggered, this, [this, i] { mnRet_Click(i); });
    }
    connect(cmRet[0], &QPushButton::clicked, this, [this] { mnRet_Click(0); });
    connect(cmRet[1], &QPushButton::clicked, this, [this] { mnRet_Click(4); });
    connect(opHmt[0], &QRadioButton::clicked, this, [this] { opHmt_Click(0); });
    connect(opHmt[1], &QRadioButton::clicked, this, [this] { opHmt_Click(1); });

    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("出力先")));
    path->addWidget(lbPath, 1);
    auto* web = new QGridLayout;
    web->addWidget(opFtp[0], 0, 0, 1, 2);
    web->addWidget(opFtp[1], 1, 0, 1, 2);
    web->addWidget(opFtp[2], 2, 0, 1, 2);
    web->addWidget(new QLabel(QStringLiteral("同期名")), 3, 0);
    web->addWidget(txFtp, 3, 1);
    web->addWidget(new QLabel(QStringLiteral("Home(url)")), 4, 0);
    web->addWidget(txHome, 4, 1);
    web->addWidget(chWeb, 5, 0);
    web->addWidget(lbMsg, 5, 1);
    auto* webBox = new QGroupBox(QStringLiteral("Web"));
    webBox->setLayout(web);
    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("最初のﾍﾟｰｼﾞ")));
    first->addWidget(txHtm, 1);
    first->addWidget(new QLabel(QStringLiteral("．")));
    first->addWidget(cbKak);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmRet[0]);
    buttons->addWidget(cmRet[1]);

    auto* left = new QVBoxLayout;
    left->addLayout(path);
    left->addWidget(group(QStringLiteral("ﾌﾚｰﾑの使用"), {opHmt[0], opHmt[1]}));
    left->addWidget(
        group(QStringLiteral("ﾍﾟｰｼﾞﾚｲｱｳﾄ (ﾌﾚｰﾑを使用しない場合の指定)"), {opLout[0], opLout[1], opLout[2]}));
    left->addWidget(webBox);
    left->addWidget(chDel);
    left->addLayout(first);
    left->addLayout(buttons);
    auto* all = new QHBoxLayout(this);
    all->setMenuBar(bar);
    all->addLayout(left, 3);
    all->addWidget(Rtex, 2);
    // No frames and deleting first are preset at each opening; neither choice is kept in kaUsr.
    opHmt[0]->setChecked(true);
    chDel->setChecked(true);
}

// The layout choice applies to pages without frames. Disabled buttons keep their check mark, so
// Act still reads and stores the layout.
void sbHtm::opHmt_Click(int index)
{
    for (QRadioButton* o : opLout)
        o->setEnabled(index == 0);
}

// Joins name and extension with one dot: "index" or "index." with "htm" both give "index.htm". An
// empty name stays empty, whatever the extension says.
QString sbHtm::firstName() const
{
    QString nm = txHtm->text().trimmed();
    if (nm.isEmpty())
        return {};
    if (!nm.endsWith('.'))
        nm += '.';
    return nm + cbKak->currentText();
}

void sbHtm::mnRet_Click(int i)
{
    if (i == 2 && opFtp[0]->isChecked()) {
        Prompt::MsgBox(QStringLiteral("指定が無効です FTPの実行"), Prompt::OkOnly);
        return;
    }
    // Cancelling skips the checks, so bad input can't keep the window open.
    if (i != 4) {
        if (chWeb->isChecked() && !txHome->text().contains("http", Qt::CaseInsensitive)) {
            Prompt::MsgBox(QStringLiteral("HomeのURL指定が不正です　代替URLの指定はできません"), Prompt::OkOnly);
            chWeb->setChecked(false);
            return;
        }
        if (opHmt[1]->isChecked() && chWeb->isChecked()) {
            Prompt::MsgBox(QStringLiteral("フレームを使用した個々のページはナビゲーションﾒﾆｭｰないので"
                                          " 代替URLを行う場合は、フレーム無しを指定して下さい"),
                           Prompt::OkOnly);
            // setChecked does not emit clicked, so the layout buttons must be enabled by an
            // explicit call. The window stays open for the user to choose again.
            opHmt[0]->setChecked(true);
            opHmt_Click(0);
            return;
        }
        // The first page's name becomes a file in the output folder.
        const QString nm = firstName();
        if (!nm.isEmpty() && !SiteText::bBareName(nm)) {
            Prompt::MsgBox(QStringLiteral("最初のﾍﾟｰｼﾞのﾌｧｲﾙ名が不正です　ﾌｫﾙﾀﾞを含まない名前を指定して下さい"),
                           Prompt::OkOnly);
            return;
        }
        if (!opFtp[0]->isChecked() && txFtp->text().trimmed().isEmpty())
            Prompt::MsgBox(QStringLiteral("FTP転送(同期を実行する場合は、同期名を指定して下さい"), Prompt::OkOnly);
        // Only a real output run deletes files, so saving or transferring asks nothing. Any answer
        // but Ok returns to the window.
        if (i == 0 && chDel->isChecked()
            && Prompt::MsgBox(
                   QStringLiteral("出力先 ") + m_path
                       + QStringLiteral(" から、前回までの一括出力で書き込んだﾌｧｲﾙを削除してから書き込みます") + '\r'
                       + QStringLiteral("(ほかのﾌｧｲﾙは削除しません)"),
                   Prompt::OkCancel | Prompt::Question)
                != Prompt::Ok)
            return;
    }
    // Cancel is accepted as well, so m_act and not the dialog's result tells Act what was chosen.
    m_act = i;
    accept();
}

// On return iRet is 0 for nothing to write (cancelled, saved only, or storing failed), 1 for
// output without frames, 2 with frames, 3 for the transfer alone. The other references also serve
// as input: they keep the caller's values if the settings can't be read.
void sbHtm::Act(const QString& sPh, int& iRet, QString& sTpNm, bool& bDel, int& iFtp, QString& sSync, int& iLout,
                QString* pPwd)
{
    zSvr& db = zSvr::inst();
    QString home, tpNm, sync;
    int mode = 0, ftp = 0, lout = 0;
    // The variables must stand in the order of the selected columns.
    if (db.R_PAry(QStringLiteral("Select HsHome1, HiHome, HsTopNm, HiFtp1, HsSync1, HiLout From kaUsr"), home, mode,
                  tpNm, ftp, sync, lout)) {
        gHmMd = mode;
        sTpNm = noZero(tpNm);
        iFtp = ftp;
        sSync = noZero(sync);
        iLout = lout;
    }
    home = noZero(home);
    // What the caller gets back when nothing is chosen or storing fails.
    const QString tp0 = sTpNm, sync0 = sSync;
    const int ftp0 = iFtp, lout0 = iLout, mode0 = gHmMd;

    sbHtm d(gFmWnd);
    d.m_path = sPh;
    d.lbPath->setText(sPh);
    if (!sTpNm.isEmpty()) {
        // Splits at the last dot: "a.b.htm" shows "a.b" and "htm". A name without a dot, such as
        // "top", gets "htm" and is stored as "top.htm" on the next save.
        const int dot = int(sTpNm.lastIndexOf('.'));
        d.txHtm->setText(dot < 0 ? sTpNm : sTpNm.left(dot));
        d.cbKak->setCurrentText(dot < 0 ? QStringLiteral("htm") : sTpNm.mid(dot + 1));
    }
    d.txHome->setText(home);
    d.chWeb->setChecked(gHmMd == 1);
    // In mode 2 the box is unchecked and locked, so the checks on the alternate address in
    // mnRet_Click don't apply.
    d.chWeb->setEnabled(gHmMd != 2);
    if (gHmMd == 2)
        d.lbMsg->setText(QStringLiteral("ｻｲﾄ出力で作成されたﾊﾟｽが既定となっています"));
    if (gHmMd == 1)
        gHmUrl = SiteText::WithSlash(home);
    // A password an older stored address holds is neither shown nor stored again.
    d.txFtp->setText(SiteUpload::WithoutPassword(sSync, &d.m_pwd));
    for (int k = 0; k < 3; ++k) {
        d.opFtp[k]->setChecked(k == iFtp);
        d.opLout[k]->setChecked(k == iLout);
    }
    d.resize(685, 475);
    SiteText::CentreOver(&d);
    iRet = 0;
    // Set before the window runs, so closing it by Esc or the title bar counts as cancel.
    d.m_act = 4;
    Prompt::Exec(&d);
    if (d.m_act == 4)
        return;

    iRet = d.opHmt[0]->isChecked() ? 1 : 2;
    // Held back until storing has succeeded; until then the caller's bDel is untouched.
    const bool del = d.chDel->isChecked();
    sTpNm = d.firstName();
    iFtp = picked(d.opFtp, 3);
    iLout = picked(d.opLout, 3);
    QString pwd = d.m_pwd;
    sSync = SiteUpload::ForSettings(iFtp, d.txFtp->text(), &pwd);
    home = d.txHome->text();
    if (gHmMd != 2)
        gHmMd = d.chWeb->isChecked() ? 1 : 0;
    QVariantMap vals{{"HsHome1", home}, {"HsTopNm", sTpNm}, {"HiFtp1", iFtp}, {"HsSync1", sSync}, {"HiLout", iLout}};
    // The site output's address keeps its priority: a stored 2 stays.
    if (gHmMd != 2)
        vals.insert("HiHome", gHmMd);
    // The references and gHmMd already hold the new choices, so a failure must undo each of them
    // before returning.
    if (!SiteText::PutKaUsr(vals)) {
        iRet = 0;
        sTpNm = tp0;
        iFtp = ftp0;
        sSync = sync0;
        iLout = lout0;
        gHmMd = mode0;
        return;
    }
    bDel = del;
    if (pPwd)
        *pPwd = pwd;
    // Saving alone returns 0 like a cancel, but the other references carry the newly stored
    // values.
    if (d.m_act == 1)
        iRet = 0;
    else if (d.m_act == 2) {
        // A transfer alone writes no pages, so the frame choice is replaced and deletion is
        // switched off.
        iRet = 3;
        bDel = false;
    }
}
