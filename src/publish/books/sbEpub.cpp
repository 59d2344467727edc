/*
 * Asks the user for the settings of an ePub output, checks them and keeps them in the database
 * table kaUsr. Act drives it: it reads the stored settings, fills gaps with defaults, hands them
 * to the dialog through Load and runs it. The button handler leaves its choice in iResult, and Act
 * then reads the widgets back into the caller's options and stores them. The output itself is not
 * made here: iRet tells the caller which range to write, or 0 for none.
 */
#include "publish/books/sbEpub.h"

#include "platform/base/Prompt.h"
#include "core/HomeSettings.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

namespace {
// Rows are addressed by position: Load counts them from 0, GetCel and help from 1. A label moved
// here needs the same move in all three.
const char* kRows[] = {"ﾀｲﾄﾙ", "ID", "著作者", "著作権", "発行元", "代替URL", "出力先"};

// Row 0 stands for the range buttons, 1 to 6 for the table's rows. A "~" marks a line break, which
// ShwHelp puts in.
QString help(int iRow)
{
    switch (iRow) {
    case 0:
        return "出力範囲を指定して下さい";
    case 1:
        return "本のタイトルを入力して下さい";
    case 2:
        return "任意の唯一なIDを指定します~Url又はISBN(国際標準図書番号)を用います~"
               "URLの場合は urn:uuid:example.jp_0001 のように、ドメイン名と「_」とその中の通し番号で表します";
    case 3:
        return "著作者を入力して下さい";
    case 4:
        return "諸権利に関する表明を記入します (省略可能です)";
    case 5:
        return "出版元を記入します (省略可能です)";
    case 6:
        return "文書ﾃﾞｰﾀｰﾍﾞｰｽの一部を ePubとして出力した場合に出版物に含まれないﾍﾟｰｼﾞへの参照が発生します~"
               "このﾍﾟｰｼﾞがWeb上で公開されていれば、そのURLを指定します~"
               "HTM一括で作成した場合と、ｻｲﾄ出力での場合とでは仕様が異なるので~"
               "後者の場合はﾁｪｯｸﾏｰｸをｵﾝにして下さい (ｻｲﾄ出力の場合より細かい指定があります)";
    default:
        return QString();
    }
}
} // namespace

sbEpub::sbEpub(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("ePub出力の指定");
    auto* v = new QVBoxLayout(this);
    auto* grOut = new QGroupBox("出力範囲");
    auto* hOut = new QHBoxLayout(grOut);
    const char* sOut[] = {"全てのﾍﾟｰｼﾞ", "現在のﾉｰﾄﾞ", "現在のﾉｰﾄﾞ以降全て"};
    for (int i = 0; i < 3; ++i) {
        opOut[i] = new QRadioButton(sOut[i]);
        hOut->addWidget(opOut[i]);
        connect(opOut[i], &QRadioButton::toggled, this, [this] { ShwHelp(0); });
    }
    // This already fires toggled, and so ShwHelp, before Rtex is made further down.
    opOut[0]->setChecked(true);
    v->addWidget(grOut);

    vSpr = new QTableWidget(7, 3);
    vSpr->horizontalHeader()->setVisible(false);
    vSpr->verticalHeader()->setVisible(false);
    vSpr->horizontalHeader()->setStretchLastSection(true);
    vSpr->setColumnWidth(1, 320);
    for (int r = 0; r < 7; ++r) {
        auto* lb = new QTableWidgetItem(kRows[r]);
        lb->setFlags(Qt::ItemIsEnabled);
        vSpr->setItem(r, 0, lb);
        vSpr->setItem(r, 1, new QTableWidgetItem);
        auto* c3 = new QTableWidgetItem;
        c3->setFlags(Qt::ItemIsEnabled);
        vSpr->setItem(r, 2, c3);
    }
    // The alternate address and the output folder are shown, not edited here.
    vSpr->item(5, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    vSpr->item(6, 1)->setFlags(Qt::ItemIsEnabled);
    // The signal's row counts from 0, so the title row asks for help 1; with no current cell it is
    // -1, which gives the range help.
    connect(vSpr, &QTableWidget::currentCellChanged, this, [this](int r) { ShwHelp(r + 1); });
    v->addWidget(vSpr);

    auto* grNam = new QGroupBox("ﾌｧｲﾙ名");
    auto* hNam = new QHBoxLayout(grNam);
    txNam = new QLineEdit;
    hNam->addWidget(txNam);
    hNam->addWidget(new QLabel(".epub"));
    v->addWidget(grNam);

    auto* grOpt = new QGroupBox("ｵﾌﾟｼｮﾝ");
    auto* vOpt = new QVBoxLayout(grOpt);
    chTable = new QCheckBox("表の巾をPage巾に合わせる");
    chFont = new QCheckBox("ｲﾀﾘｯｸﾌｫﾝﾄは使用しない");
    chFont->setToolTip("一部のﾘｰﾀﾞｰでは、ｲﾀﾘｯｸﾌｫﾝﾄが文字化けします");
    chFld = new QCheckBox("出力後に出力先のﾌｫﾙﾀﾞを開く");
    vOpt->addWidget(chTable);
    vOpt->addWidget(chFont);
    vOpt->addWidget(chFld);
    v->addWidget(grOpt);

    lbMsg = new QLabel("全て出力の場合は代替URLは無効です");
    v->addWidget(lbMsg);
    Rtex = new QTextEdit;
    Rtex->setReadOnly(true);
    Rtex->setMaximumHeight(90);
    v->addWidget(Rtex);

    auto* h = new QHBoxLayout;
    const char* sBtn[] = {"&OK", "設定だけ保存", "&Cancel"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(sBtn[i]);
        b->setObjectName(QString("cmOk%1").arg(i));
        // The index is the button's meaning in cmOk_Click and later in iResult: 0 output, 1 save
        // the settings without output, 2 cancel.
        connect(b, &QPushButton::clicked, this, [this, i] { cmOk_Click(i); });
        h->addWidget(b);
    }
    v->addLayout(h);
}

// Column and row count from 1: GetCel(2, 1) is item(0, 1), the title. The text is trimmed, so a
// cell of blanks counts as empty.
QString sbEpub::GetCel(int iCol, int iRow) const
{
    const QTableWidgetItem* it = vSpr->item(iRow - 1, iCol - 1);
    return it ? it->text().trimmed() : QString();
}

void sbEpub::ShwHelp(int iRow)
{
    const QString s = help(iRow);
    // Calls that come while the constructor is still building are dropped, which needs Rtex to be
    // null until then. The output folder's row, 7, has no help and leaves the last text standing.
    if (Rtex && iRow <= 6)
        Rtex->setPlainText(QString(s).replace("~", "\n"));
}

void sbEpub::cmOk_Click(int iIdx)
{
    // Cancel skips the checks. A missing title is reported first; a missing ID is filled in, but
    // the dialog stays open so that the user sees it, and the next press goes through.
    if (iIdx == 0 || iIdx == 1) {
        QString sMsg;
        if (GetCel(2, 1).isEmpty()) {
            sMsg = "タイトルが指定されていません";
        } else if (GetCel(2, 2).isEmpty()) {
            // A random number in a small range repeats between books; a UUID does not.
            vSpr->item(1, 1)->setText("urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces));
            sMsg = "IDが指定されていなかったので、生成しました確認して下さい";
        }
        if (!sMsg.isEmpty()) {
            Prompt::MsgBox(sMsg);
            return;
        }
    }
    iResult = iIdx;
    // Buttons 0 and 1 both end as Accepted; iResult alone tells them apart.
    done(iIdx == 2 ? QDialog::Rejected : QDialog::Accepted);
}

void sbEpub::Load(const QString& sPh, const EpubOpts& o)
{
    vSpr->item(0, 1)->setText(o.sTtl);
    vSpr->item(1, 1)->setText(o.sUid);
    vSpr->item(2, 1)->setText(o.sCre);
    vSpr->item(3, 1)->setText(o.sPub);
    // Mode 1 shows "Htm" and 2 "Site", both ticked; 0 shows an empty, unticked cell.
    vSpr->item(5, 1)->setText(gHmMd == 1 ? "Htm" : gHmMd == 2 ? "Site" : "");
    vSpr->item(5, 1)->setCheckState(gHmMd != 0 ? Qt::Checked : Qt::Unchecked);
    vSpr->item(5, 2)->setText(gHmUrl);
    vSpr->item(6, 1)->setText(sPh);
    chFont->setChecked(o.yNit != 0);
    chTable->setChecked(o.yTbF != 0);
    chFld->setChecked(o.bFld);
    txNam->setText(o.sNam);
    // The range help set off during construction had no box to go to, so it is shown now.
    ShwHelp(0);
}

void sbEpub::Act(const QString& sPh, EpubOpts& o)
{
    zSvr& db = zSvr::inst();
    const QVariantList r = db.R_Row("Select EsTtl, EsUid, EsCre, EsPub, EsName, EbFold, EbTbF, EbNit From kaUsr");
    // Whatever the caller had in o is dropped. Without a stored row, value() yields empty texts
    // and zeros, and the defaults below step in.
    o = EpubOpts{};
    o.sTtl = r.value(0).toString();
    o.sUid = r.value(1).toString();
    o.sCre = r.value(2).toString();
    o.sPub = r.value(3).toString();
    o.sNam = r.value(4).toString();
    o.bFld = r.value(5).toInt() == 1;
    o.yTbF = r.value(6).toInt();
    o.yNit = r.value(7).toInt();
    if (o.sNam.isEmpty())
        o.sNam = gDbNm;
    // The default title is that of the first top-level entry, by inSrt, that is not a link.
    if (o.sTtl.isEmpty())
        o.sTtl = db.R_Val("Select H.szTtl From tbTree T, tbHtm H Where T.noLfP = 0 And T.boLnk = 0 And "
                          "T.noLfC = H.noDoc Order By T.inSrt")
                     .toString();

    sbEpub dlg;
    dlg.Load(sPh, o);
    Prompt::Exec(&dlg);
    // On cancel nothing is stored; o keeps the values read above, with iRet 0.
    if (dlg.iResult == 2) {
        o.iRet = 0;
        return;
    }
    o.iRet = 0;
    // OK with the third range gives i = 2 and iRet 3. Saving without output leaves 0, yet the
    // settings below are still stored.
    for (int i = 0; i < 3; ++i)
        if (dlg.iResult == 0 && dlg.opOut[i]->isChecked())
            o.iRet = i + 1;
    o.sTtl = dlg.GetCel(2, 1);
    o.sUid = dlg.GetCel(2, 2);
    o.sCre = dlg.GetCel(2, 3);
    o.sPub = dlg.GetCel(2, 4);
    o.sNam = dlg.txNam->text().trimmed();
    o.yNit = dlg.chFont->isChecked() ? 1 : 0;
    o.yTbF = dlg.chTable->isChecked() ? 1 : 0;
    o.bFld = dlg.chFld->isChecked();
    // The order must match the columns of both statements below, which share this list.
    const QVariantList v{o.sTtl, o.sUid, o.sCre, o.sPub, o.sNam, o.bFld ? 1 : 0, o.yTbF, o.yNit};
    bool ok = false;
    qint64 n = 0;
    db.D_ExeSqB("Update kaUsr Set EsTtl=?, EsUid=?, EsCre=?, EsPub=?, EsName=?, EbFold=?, EbTbF=?, EbNit=?", v, ok, n);
    // The row is inserted when the update ran but found none to change; a failed update adds
    // nothing.
    if (ok && n == 0)
        db.D_ExeSqB("Insert Into kaUsr (EsTtl, EsUid, EsCre, EsPub, EsName, EbFold, EbTbF, EbNit) "
                    "Values (?, ?, ?, ?, ?, ?, ?, ?)",
                    v);
}
