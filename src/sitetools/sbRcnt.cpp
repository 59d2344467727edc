/*
 * Lists every msDoc row in one table beside the file its page number leads to under the site
 * folder, if that file exists. Act drives it all: it sets sSite, which FillLst needs to build
 * paths, then restores the layout, fills the table and shows the window. RowClick takes the path
 * back out of the table's own cell, so the grid is the only store of the results. Closing the
 * window saves its place and column widths through StPos for the next Act.
 */
#include "sitetools/sbRcnt.h"

#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/sys/Shell.h"
#include "publish/converter/yHtm.h"
#include "sitetools/ToolSettings.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Becomes null by itself when the closed window is deleted (WA_DeleteOnClose), so the next Act
// builds a new window instead of using a dangling pointer.
QPointer<sbRcnt> gWin;
} // namespace

sbRcnt* sbRcnt::Act(const QString& sPh)
{
    if (!gWin) {
        gWin = new sbRcnt;
        gWin->setAttribute(Qt::WA_DeleteOnClose);
    }
    gWin->sSite = sPh;
    // Runs for a window that is already open too, which puts it back to the layout last saved on
    // closing.
    gWin->StPos(false);
    gWin->FillLst();
    gWin->show();
    gWin->raise();
    return gWin;
}

sbRcnt::sbRcnt(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("sbRcnt"));
    setWindowTitle(QStringLiteral("最近更新したﾍﾟｰｼﾞ"));
    vSpr = new QTableWidget(0, 5);
    vSpr->setHorizontalHeaderLabels({"文書No", "文書名", "文書の更新日", "HTM File", "HTMの更新日"});
    vSpr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vSpr->setSelectionBehavior(QAbstractItemView::SelectRows);
    vSpr->verticalHeader()->hide();
    const int widths[] = {60, 200, 140, 320, 140};
    for (int c = 0; c < 5; ++c)
        vSpr->setColumnWidth(c, widths[c]);
    connect(vSpr, &QTableWidget::cellClicked, this, [this](int row, int) { RowClick(row); });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(vSpr);
}

void sbRcnt::FillLst()
{
    struct Line {
        qint64 no;
        QString title, changed, file, written;
    };
    QList<Line> lines;
    const zAry a = zSvr::inst().R_Ary(QStringLiteral("Select noDoc, szDoc, dyUdt From msDoc"));
    for (const QVariantList& r : a.rows) {
        Line ln{r.value(0).toLongLong(), r.value(1).toString(), {}, {}, {}};
        const QDateTime d = zSvr::vDate(r.value(2));
        if (d.isValid())
            ln.changed = d.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        int lnk = 0;
        // The folder and the name are joined as they stand; no separator is added here.
        const QString f = sSite + yHtm::HsFName2(QString(), QString::number(ln.no), lnk);
        const QFileInfo fi(f);
        if (fi.isFile()) {
            ln.file = f;
            ln.written = fi.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        }
        lines << ln;
    }
    // Newest written file first; pages without a file last; then by page number.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) {
        // The fixed-width format makes text order equal time order: "2024/10/01 ..." sorts above
        // "2024/09/30 ...". An empty text is less than any date, so rows without a file sink to
        // the end. Files written within the same second fall through to the page number.
        if (x.written != y.written)
            return x.written > y.written;
        return x.no < y.no;
    });
    vSpr->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const Line& ln = lines[i];
        const QStringList cells = {QString::number(ln.no), ln.title, ln.changed, ln.file, ln.written};
        for (int c = 0; c < 5; ++c)
            vSpr->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

bool sbRcnt::RowClick(int row)
{
    const QTableWidgetItem* it = vSpr->item(row, 3);
    // The file is checked again because it may have gone since FillLst ran.
    if (!it || it->text().isEmpty() || !QFileInfo(it->text()).isFile())
        return false;
    Shell::open(it->text());
    return true;
}

void sbRcnt::closeEvent(QCloseEvent* e)
{
    StPos(true);
    e->accept();
}

void sbRcnt::StPos(bool bSave)
{
    if (bSave) {
        RcntSettings set;
        set.place = WinPlace::Place::Of(this);
        for (int c = 0; c < 5; ++c)
            set.columns << vSpr->columnWidth(c);
        set.Write();
        return;
    }
    const RcntSettings set = RcntSettings::Read();
    if (set.place.sized())
        set.place.Apply(this);
    else if (QWidget* m = gFmWnd)
        setGeometry(m->geometry());
    // With no stored widths the loop does nothing and the constructor's widths stay.
    for (int c = 0; c < set.columns.size(); ++c)
        vSpr->setColumnWidth(c, set.columns[c]);
}
