/*
 * Shows the modal window for the upload settings and stores what the user confirms. Act reads the
 * settings row, fills the controls, runs the window and writes the row back; the caller's method
 * and name are updated only once that write has succeeded. The buttons and the OK state work on
 * the window alone and report back through m_ok. The address mode gHmMd is shared with the rest of
 * the program: it is changed on the way and put back when storing fails. A password found in an
 * address travels separately from the stored text.
 */
#include "sitetools/sbFtp.h"

#include "core/HomeSettings.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "publish/site/SiteUpload.h"
#include "sitetools/SiteText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// A narrow literal in UTF-8, which is why the constructor converts it with fromUtf8.
const char* kHelp =
    "<b>FTP転送</b><br>転送ﾂｰﾙを起動して、ｻｲﾄのﾌｫﾙﾀﾞとｻｰﾊﾞｰを同期(ﾐﾗｰﾘﾝｸﾞ転送)します。<br><br>"
    "<b>FFFTP</b><br>ﾎｽﾄの設定名を指定します。その設定にﾛｰｶﾙとﾎｽﾄの初期ﾌｫﾙﾀﾞを設定しておいて下さい。<br>"
    "lftp では、ﾌﾞｯｸﾏｰｸ名か ftp:// のｱﾄﾞﾚｽを指定します。ﾊﾟｽﾜｰﾄﾞは保存しません: ~/.netrc 又は lftp のﾌﾞｯｸﾏｰｸに"
    "設定するか、転送の度に入力して下さい。<br>"
    "転送するのはｻｲﾄとして公開するﾌｧｲﾙだけで(Template ﾌｫﾙﾀﾞは転送しません)、ｻｰﾊﾞｰのﾌｧｲﾙは削除しません。<br><br>"
    "<b>Harrowin</b><br>同期ﾊﾟﾀｰﾝの名前を指定します。";
}

sbFtp::sbFtp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sbFtp"));
    setWindowTitle(QStringLiteral("FTP転送"));
    txHome = new QLineEdit;
    chWeb = new QCheckBox(QStringLiteral("代替URL"));
    chWeb->setToolTip(QStringLiteral("ePub等に出力した時に、出力文書に含まれないのﾘﾝｸの代替とします"));
    lbMsg = new QLabel;
    opFtp[0] = new QRadioButton(QStringLiteral("Harrowinで転送(同期)  　　　 同期ﾊﾟﾀｰﾝの指定"));
    opFtp[1] = new QRadioButton(QStringLiteral("FFFTPで転送(同期)　　　 ホストの設定名"));
    auto* grp = new QButtonGroup(this);
    for (int k = 0; k < 2; ++k) {
        grp->addButton(opFtp[k], k);
        txFtp[k] = new QLineEdit;
        // Both the choice of method and the text of either box can change whether OK is allowed,
        // so each of them triggers the same check.
        connect(opFtp[k], &QRadioButton::toggled, this, [this] { SetOkEnb(); });
        connect(txFtp[k], &QLineEdit::textChanged, this, [this] { SetOkEnb(); });
    }
    cmRet[0] = new QPushButton(QStringLiteral("&OK"));
    cmRet[1] = new QPushButton(QStringLiteral("&Cancel"));
    connect(cmRet[0], &QPushButton::clicked, this, [this] { cmRet_Click(0); });
    connect(cmRet[1], &QPushButton::clicked, this, [this] { cmRet_Click(1); });
    Rtex = new QTextBrowser;
    Rtex->setHtml(QString::fromUtf8(kHelp));

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Home(url)")), 0, 0);
    g->addWidget(txHome, 0, 1);
    g->addWidget(chWeb, 1, 0);
    g->addWidget(lbMsg, 1, 1);
    g->addWidget(opFtp[0], 2, 0, 1, 2);
    g->addWidget(txFtp[0], 3, 1);
    g->addWidget(opFtp[1], 4, 0, 1, 2);
    g->addWidget(txFtp[1], 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmRet[0]);
    buttons->addWidget(cmRet[1]);
    auto* left = new QVBoxLayout;
    left->addLayout(g);
    left->addStretch();
    left->addLayout(buttons);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 3);
    all->addWidget(Rtex, 2);
}

// Only the box of the chosen method counts. With neither method chosen the second box is looked
// at, in line with Act, which then stores method 2.
void sbFtp::SetOkEnb()
{
    // Blanks count as a name here, as they are stored.
    cmRet[0]->setEnabled(!txFtp[opFtp[0]->isChecked() ? 0 : 1]->text().isEmpty());
}

void sbFtp::cmRet_Click(int index)
{
    m_ok = index == 0;
    // Mode 1 means the address made by the HTM output is the default, so ticking the box asks
    // before replacing it. Yes switches the mode and confirms; No unticks the box and Cancel
    // leaves it ticked, both keeping the window open.
    if (gHmMd == 1 && chWeb->isChecked() && m_ok) {
        const int a =
            Prompt::MsgBox(QStringLiteral("HTM出力で作成されたﾊﾟｽが既定となっています") + '\r'
                               + QStringLiteral("ｻｲﾄ出力で作成されたﾊﾟｽを既定に変更しますか") + '\r'
                               + QStringLiteral("(Epubや他文書に部分的に出力した時に、出力外の内部ﾘﾝｸを代替します)"),
                           Prompt::YesNoCancel | Prompt::Question);
        if (a == Prompt::Yes) {
            gHmMd = 2;
        } else {
            if (a == Prompt::No)
                chWeb->setChecked(false);
            m_ok = false;
            return;
        }
    }
    if (m_ok)
        accept();
    else
        reject();
}

void sbFtp::Act(int& iFtp, QString& sSync, bool& bOk, QString* pPwd)
{
    QString home, sync;
    int mode = 0, ftp = 0;
    // The row is read into locals first, so a failed read leaves the caller's values and the mode
    // untouched.
    if (zSvr::inst().R_PAry(QStringLiteral("Select HiHome, HsHome2, HiFtp2, HsSync2 From kaUsr"), mode, home, ftp,
                            sync)) {
        gHmMd = mode;
        iFtp = ftp;
        sSync = sync;
    }
    home = SiteText::WithSlash(home);
    // Kept for the way back: the mode may change in the window and below before the settings are
    // stored.
    const int mode0 = gHmMd;

    sbFtp d(gFmWnd);
    d.txHome->setText(home);
    d.chWeb->setChecked(gHmMd == 2);
    if (gHmMd == 1)
        d.lbMsg->setText(QStringLiteral("HTM出力で作成されたﾊﾟｽが既定となっています"));
    if (gHmMd == 2)
        gHmUrl = home;
    if (iFtp == 1) {
        d.opFtp[0]->setChecked(true);
        d.txFtp[0]->setText(sSync);
    } else {
        // A stored method other than 1 or 2 leaves both buttons unchecked, while the name still
        // appears in the second box.
        d.opFtp[1]->setChecked(iFtp == 2);
        d.txFtp[1]->setText(SiteUpload::WithoutPassword(sSync, &d.m_pwd));
    }
    d.SetOkEnb();
    d.adjustSize();
    SiteText::CentreOver(&d);
    d.m_ok = false;
    Prompt::Exec(&d);
    bOk = d.m_ok;
    if (!bOk)
        return;
    home = SiteText::WithSlash(d.txHome->text());
    const int ftp1 = d.opFtp[0]->isChecked() ? 1 : 2;
    // Starts with the password taken out of the stored address; ForSettings receives it by pointer
    // along with the text now in the box.
    QString pwd = d.m_pwd;
    // The settings keep the address only; its password serves this upload.
    const QString sync1 = SiteUpload::ForSettings(ftp1, d.txFtp[ftp1 - 1]->text(), &pwd);
    // Mode 1 can remain here only with the box unticked, since confirming a ticked box has already
    // made it 2. It is then left alone; otherwise the box decides between 2 and 0.
    if (gHmMd != 1)
        gHmMd = d.chWeb->isChecked() ? 2 : 0;
    QVariantMap vals{{"HsHome2", home}, {"HiFtp2", ftp1}, {"HsSync2", sync1}};
    // The static output's address stays the default unless the user moved it here.
    if (gHmMd != 1)
        vals.insert("HiHome", gHmMd);
    if (!SiteText::PutKaUsr(vals)) {
        bOk = false;
        gHmMd = mode0;
        return;
    }
    iFtp = ftp1;
    sSync = sync1;
    // Only method 2 has an address that can carry a password, and the caller may pass no pointer.
    if (pPwd && ftp1 == 2)
        *pPwd = pwd;
}
