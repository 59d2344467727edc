/*
 * Lists files of the site folder that the link check found unreferenced, and lets the user open
 * them, copy the list or move them to the recycle bin. One window exists at a time: `Act` creates
 * or reuses it, fills it from `files`, and drops it again if there is nothing to check. The menu
 * commands then work from the names shown in the table, joined to `files.sRoot` to reach the disk.
 * Closing stores the window place and list height, which the constructor reads next time.
 */
#include "sitetools/sbNoUse.h"

#include "core/shared/Globals.h"
#include "platform/sys/Shell.h"
#include "platform/base/Prompt.h"
#include "sitetools/ToolSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the window is deleted on closing, so the next `Act` knows to build a
// new one.
QPointer<sbNoUse> gWin;

// A file that no longer exists gives an empty text instead of a date.
QString stamp(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString();
}

QTableWidget* grid()
{
    auto* g = new QTableWidget(0, 2);
    g->setHorizontalHeaderLabels({"ﾌｧｲﾙ名", "更新日付"});
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setColumnWidth(0, 260);
    g->setColumnWidth(1, 140);
    return g;
}
} // namespace

sbNoUse* sbNoUse::Act(const QString& sDb, bool& bRet)
{
    if (!gWin) {
        gWin = new sbNoUse;
        gWin->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Runs for a reused window too, so calling `Act` again refreshes the list. The title is set
    // afterwards because `sRoot` is known only once the files are built.
    bRet = gWin->Fill();
    if (!bRet) {
        gWin->deleteLater();
        return nullptr;
    }
    gWin->setWindowTitle(gWin->files.sRoot + QStringLiteral(" 内の不要と思われるファイル一覧"));
    gWin->show();
    return gWin;
}

sbNoUse::sbNoUse(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("sbNoUse"));
    setWindowTitle(QStringLiteral("ｻｲﾄで参照されていないﾌｧｲﾙ"));
    vSpr = grid();
    vSpr2 = grid();
    Label1 = new QLabel;
    Splitter = new QSplitter(Qt::Vertical);
    Splitter->addWidget(vSpr);
    Splitter->addWidget(vSpr2);
    Splitter->addWidget(Label1);
    auto* bar = new QMenuBar;
    QMenu* mnJb = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    const QStringList items = {"不要ﾘｽﾄをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ", "-", "指定行と関連の画像ﾌｧｲﾙを削除(ごみ箱)",
                               "一括削除(ごみ箱)",          "-", "閉じる(&X)"};
    for (int i = 0; i < items.size(); ++i) {
        // Separators take up an index as well, so the commands are 0, 2, 3 and 5; moving an entry
        // means changing the cases in `mnFile_Click`.
        mnFile[i] = items[i] == "-" ? mnJb->addSeparator() : mnJb->addAction(items[i]);
        if (items[i] != "-")
            connect(mnFile[i], &QAction::triggered, this, [this, i] { mnFile_Click(i); });
    }
    vSpr->setContextMenuPolicy(Qt::CustomContextMenu);
    // A table reports this position relative to its viewport, not to the widget with its headers,
    // hence the mapping through the viewport.
    connect(vSpr, &QWidget::customContextMenuRequested, this,
            [this, mnJb](const QPoint& p) { mnJb->popup(vSpr->viewport()->mapToGlobal(p)); });
    connect(vSpr, &QTableWidget::cellClicked, this, [this](int row, int) { RowClick(row); });
    auto* all = new QVBoxLayout(this);
    all->setMenuBar(bar);
    all->addWidget(Splitter);

    const NoUseSettings set = NoUseSettings::Read();
    // Without a stored size the window takes the main window's geometry, if there is one.
    if (set.place.sized())
        set.place.Apply(this);
    else if (QWidget* m = gFmWnd)
        setGeometry(m->geometry());
    const int h = set.listHeight;
    // QSplitter shares out the height it really has by these values, so they act as proportions
    // and need not add up.
    if (h > 0)
        Splitter->setSizes({WinPlace::px(h, false), WinPlace::px(2000, false), 40});
}

void sbNoUse::closeEvent(QCloseEvent* e)
{
    NoUseSettings set;
    set.place = WinPlace::Place::Of(this);
    // Stored through `tw`, the counterpart of the `px` call in the constructor; both must keep the
    // same second argument.
    set.listHeight = WinPlace::tw(vSpr->height(), false);
    set.Write();
    e->accept();
}

bool sbNoUse::Fill()
{
    vSpr->setRowCount(0);
    vSpr2->setRowCount(0);
    if (!files.Build()) {
        Prompt::MsgBox(QStringLiteral("サイトには未出力です"), Prompt::OkOnly);
        return false;
    }
    // Row and list index agree only here. Once a row is removed they part, so the other methods
    // read the name from the cell, not from `aList`.
    vSpr->setRowCount(int(files.aList.size()));
    for (int i = 0; i < files.aList.size(); ++i) {
        vSpr->setItem(i, 0, new QTableWidgetItem(files.aList[i]));
        vSpr->setItem(i, 1, new QTableWidgetItem(stamp(files.sRoot + files.aList[i])));
    }
    // Unreadable documents only cause a warning and the list still shows. A listed file may be
    // linked from one of them, so the user needs to know before deleting.
    if (!files.aFailed.isEmpty())
        Prompt::MsgBox(QStringLiteral("次の文書は読み込めなかったため、ﾘﾝｸを確認していません") + '\r'
                           + files.aFailed.join('\r'),
                       Prompt::OkOnly | Prompt::Exclamation);
    return true;
}

void sbNoUse::RowClick(int row)
{
    const QTableWidgetItem* it = vSpr->item(row, 0);
    if (!it)
        return;
    Label1->setText(it->text());
    vSpr2->setRowCount(0);
    const QString f = files.sRoot + it->text();
    // The file may have been removed since the list was built, so it is tested again before
    // opening.
    if (QFileInfo(f).isFile())
        Shell::open(f);
}

QString sbNoUse::copyText() const
{
    const QString line(30, QChar(0x2015));
    QString s = line + '\r' + QStringLiteral("■ ") + files.sRoot + '\r' + line + '\r';
    for (int r = 0; r < vSpr->rowCount(); ++r) {
        const QString rel = vSpr->item(r, 0)->text();
        s += rel + '\t' + vSpr->item(r, 1)->text() + '\r';
        // Related files are looked up for each row at this moment; a row without any gets no
        // dotted block.
        const QStringList related = files.RelFiles(rel);
        if (related.isEmpty())
            continue;
        const QString dots(50, QChar(0xFF65));
        s += dots + '\r';
        for (const QString& f : related)
            s += f + '\t' + stamp(files.sRoot + f) + '\r';
        s += dots + '\r';
    }
    return s;
}

void sbNoUse::reportFailed(const QStringList& failed)
{
    if (!failed.isEmpty())
        Prompt::MsgBox(QStringLiteral("次のﾌｧｲﾙはごみ箱に移動できませんでした") + '\r' + failed.join('\r'),
                       Prompt::OkOnly | Prompt::Exclamation);
}

void sbNoUse::mnFile_Click(int index)
{
    switch (index) {
    case 0:
        QApplication::clipboard()->setText(copyText());
        Prompt::MsgBox(QStringLiteral("不要ﾘｽﾄをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰしました"), Prompt::OkOnly);
        break;
    case 2: {
        const int row = vSpr->currentRow();
        // With no current row the index is -1, and the command ends without a message.
        if (row < 0 || !vSpr->item(row, 0))
            return;
        const QString rel = vSpr->item(row, 0)->text();
        if (Prompt::MsgBox(rel + QStringLiteral("と関連ﾌｧｲﾙをごみ箱に移動します"), Prompt::OkCancel) != Prompt::Ok)
            return;
        const QStringList failed = files.Recycle(rel);
        // The row stays only if the listed file itself could not be moved. If just a related file
        // failed, the row goes and that name appears in the report.
        if (!failed.contains(rel))
            vSpr->removeRow(row);
        vSpr2->setRowCount(0);
        reportFailed(failed);
        break;
    }
    case 3: {
        if (Prompt::MsgBox(QStringLiteral("現在ﾘｽﾄされているﾌｧｲﾙとその関連ﾌｧｲﾙを、一括してごみ箱に移動します"),
                           Prompt::OkCancel)
            != Prompt::Ok)
            return;
        QStringList failed;
        // A failure does not stop the run; the names are gathered and reported once at the end.
        // Rows are removed only after the loop, so the indexes stay valid during it.
        for (int r = 0; r < vSpr->rowCount(); ++r)
            failed += files.Recycle(vSpr->item(r, 0)->text());
        vSpr->setRowCount(0);
        vSpr2->setRowCount(0);
        reportFailed(failed);
        Prompt::MsgBox(QStringLiteral("この画面を閉じます"), Prompt::OkOnly);
        // Goes through `closeEvent`, so the window place is stored as with a normal close.
        close();
        break;
    }
    case 5:
        close();
        break;
    default:
        break;
    }
}
