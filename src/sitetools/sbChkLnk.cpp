/*
 * Runs a link check behind a progress dialog and presents its result in a single reused window.
 * Act creates the window if needed and calls Run, which drives the LinkCheck member and then has
 * fill copy its results into the table and the four boxes. The menu commands work on that same
 * state: copying reads the table and boxes, while deleting goes by the check's own list of
 * pictures.
 */
#include "sitetools/sbChkLnk.h"

#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "platform/base/PromptRun.h"
#include "sitetools/SiteText.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Turns null by itself when closing deletes the window, so the next Act builds a new one instead
// of using a dead pointer.
QPointer<sbChkLnk> gWin;
const QColor kDead(230, 160, 160);
} // namespace

sbChkLnk* sbChkLnk::Act()
{
    if (!gWin) {
        gWin = new sbChkLnk;
        gWin->setAttribute(Qt::WA_DeleteOnClose);
        gWin->resize(520, 800);
        SiteText::CentreOver(gWin);
    }
    gWin->Run();
    // The end of the session stopped the check: the window is not shown after it.
    if (Prompt::Ending())
        return gWin;
    gWin->show();
    gWin->raise();
    gWin->activateWindow();
    return gWin;
}

sbChkLnk::sbChkLnk(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("sbChkLnk"));
    setWindowTitle(QStringLiteral("ﾘﾝｸの確認"));
    vSpr = new QTableWidget(0, 5);
    vSpr->setHorizontalHeaderLabels({"確認", "No", "文書名", "ラベル", "URL ・ 文書No"});
    vSpr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vSpr->verticalHeader()->hide();
    const int widths[] = {40, 50, 150, 220, 330};
    for (int c = 0; c < 5; ++c)
        vSpr->setColumnWidth(c, widths[c]);
    const QStringList labels = {"該当がない、内部文書", "公開されていない、文書", "不要な拡大画像",
                                "Site Pathの自動補正"};
    auto* boxes = new QGridLayout;
    QFont mono(QStringLiteral("ＭＳ ゴシック"));
    mono.setStyleHint(QFont::Monospace);
    for (int i = 0; i < 4; ++i) {
        txDno[i] = new QLineEdit;
        txDno[i]->setFont(mono);
        auto* l = new QLabel(labels[i]);
        if (i == 3)
            l->setToolTip(QStringLiteral("ﾕｰｻﾞｰﾃﾞｰﾀｰﾌｫﾙﾀ\\Siteの所在が変更された場合"));
        boxes->addWidget(l, i, 0);
        boxes->addWidget(txDno[i], i, 1);
    }
    auto* bar = new QMenuBar;
    QMenu* mnJb = bar->addMenu(QStringLiteral("業務"));
    mnFile[0] = mnJb->addAction(QStringLiteral("表ﾃﾞｰﾀｰをｸﾘｯﾌﾟﾎﾞｰﾄﾞに出力"));
    mnFile[1] = mnJb->addAction(QStringLiteral("参照されていない拡大画像を削除"));
    mnFile[2] = mnJb->addSeparator();
    mnFile[3] = mnJb->addAction(QStringLiteral("閉じる(&X)"));
    // Index 2 is the separator and gets no handler; the others match the cases of mnFile_Click.
    for (int i : {0, 1, 3})
        connect(mnFile[i], &QAction::triggered, this, [this, i] { mnFile_Click(i); });
    connect(mnJb, &QMenu::aboutToShow, this, [this] { mnJb_Click(); });
    auto* all = new QVBoxLayout(this);
    all->setMenuBar(bar);
    all->addWidget(vSpr, 1);
    all->addLayout(boxes);
}

bool sbChkLnk::Run()
{
    // The range 0 to 0 shows a busy bar until the first progress call brings the real total.
    QProgressDialog dlg(QStringLiteral("ﾘﾝｸを確認しています"), QStringLiteral("中止"), 0, 0, this);
    dlg.setWindowModality(Qt::WindowModal);
    dlg.setMinimumDuration(300);
    connect(&dlg, &QProgressDialog::canceled, this, [this] { check.Cancel(); });
    // Holds a reference to the local dlg, so it must be taken out of check before Run returns.
    // Returning false asks the check to stop, as the cancel signal also does.
    check.progress = [&dlg](int done, int total, const QString& what) {
        dlg.setMaximum(total);
        dlg.setValue(done);
        dlg.setLabelText(QStringLiteral("ﾘﾝｸを確認しています") + '\n' + what);
        return !dlg.wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    {
        // The check lets events through: the end of a session stops it and
        // waits for it, instead of closing the database under it.
        Prompt::Nested run([this] { check.Cancel(); });
        // If the session is already closing, ChkAll is not started and ok stays false.
        ok = !run.closed() && check.ChkAll();
    }
    QApplication::restoreOverrideCursor();
    check.progress = nullptr;
    // Done after a cancelled check too: the table then holds the rows found so far, which the last
    // message below tells the user.
    fill();
    // Stopped by the end of the session: nothing is told after it.
    if (Prompt::Ending())
        return false;
    if (!check.aFailed.isEmpty())
        Prompt::MsgBox(QStringLiteral("次の文書は読み込めなかったため確認していません") + '\r'
                           + check.aFailed.join('\r'),
                       Prompt::OkOnly | Prompt::Exclamation);
    if (!check.aUnsaved.isEmpty())
        Prompt::MsgBox(QStringLiteral("次の文書はﾘﾝｸ先の修正を保存できませんでした") + '\r' + check.aUnsaved.join('\r'),
                       Prompt::OkOnly | Prompt::Exclamation);
    if (!ok)
        Prompt::MsgBox(QStringLiteral("ﾘﾝｸの確認を中止しました　表示は途中までの結果です"), Prompt::OkOnly);
    return ok;
}

void sbChkLnk::fill()
{
    // Fits the table to the new result; setItem hands each cell to the table, which deletes the
    // cell it replaces, so a repeated Run leaks nothing.
    vSpr->setRowCount(int(check.aRows.size()));
    for (int i = 0; i < check.aRows.size(); ++i) {
        const LinkCheck::Row& r = check.aRows[i];
        const QStringList cells = {r.bDead ? " × " : " ○ ", QString::number(r.nNo), r.sTitle, r.sLabel, r.sTarget};
        for (int c = 0; c < 5; ++c) {
            auto* it = new QTableWidgetItem(cells[c]);
            it->setBackground(r.bDead ? kDead : QColor(Qt::white));
            vSpr->setItem(i, c, it);
        }
    }
    txDno[0]->setText(check.sMissing);
    txDno[1]->setText(check.sUnpub);
    if (check.bZoomDir)
        txDno[2]->setText(check.aZoom.join(','));
    txDno[3]->setText(check.sOldSite);
}

void sbChkLnk::mnJb_Click() { mnFile[1]->setEnabled(!check.aZoom.isEmpty()); }

void sbChkLnk::mnFile_Click(int index)
{
    if (index == 0) {
        QStringList lines;
        for (int r = 0; r < vSpr->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << (vSpr->item(r, c) ? vSpr->item(r, c)->text() : QString());
            lines << cells.join('\t');
        }
        // Rows are tab-separated lines without the column headings. The first two boxes follow
        // only when there are rows, so an empty table puts an empty text on the clipboard.
        QString s = lines.join("\r\n");
        if (!s.isEmpty())
            s +=
                "\r\n該当がない、内部文書\r\n" + txDno[0]->text() + "\r\n公開されていない、文書\r\n" + txDno[1]->text();
        QApplication::clipboard()->setText(s);
        Prompt::MsgBox(QStringLiteral("表のﾃﾞ-ﾀ-をｸﾘｯﾌﾟﾎﾞ-ﾄﾞに貼り付けました"), Prompt::OkOnly);
    } else if (index == 1) {
        // Only the pictures this run found unreferenced go, never names typed into the box.
        if (check.aZoom.isEmpty()) {
            // Checked here as well as in mnJb_Click, because this method is public and can be
            // reached without the menu having opened.
            Prompt::MsgBox(QStringLiteral("対象がありません"), Prompt::OkOnly);
            return;
        }
        if (Prompt::MsgBox(QStringLiteral("参照されていない拡大画像を削除します"), Prompt::OkCancel) != Prompt::Ok)
            return;
        // Joined before DelZoom runs, so the closing message does not depend on what the deletion
        // leaves in aZoom.
        const QString names = check.aZoom.join(',');
        const QStringList failed = check.DelZoom();
        // The box now lists just the pictures that could not be moved, and is empty after full
        // success.
        txDno[2]->setText(failed.join(','));
        if (failed.isEmpty())
            Prompt::MsgBox(names + QStringLiteral(" を削除しました"), Prompt::OkOnly);
        else
            Prompt::MsgBox(QStringLiteral("次の画像はごみ箱に移動できませんでした") + '\r' + failed.join(','),
                           Prompt::OkOnly | Prompt::Exclamation);
    } else if (index == 3) {
        // For a window made by Act this also destroys it, along with the result held in check.
        close();
    }
}
