// Opening a folder of 5,000 and of 50,000 children in the shown tree, until
// its first screen is painted: the longest pause of the event loop, beside a
// plain SELECT of the same rows through the database layer (the baseline).
#include "../tests/tree/TreeFixture.h"
#include "BenchUtil.h"

#include "core/shared/Globals.h"
#include "tree/uTrX.h"
#include "tree/uTrXViews.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

using namespace TreeFixture;

namespace {

const QString kLevel = QStringLiteral("Select T.noLfC, T.szDoc, T.boLnk, D.boCod, T.boHogo, T.boHide"
                                      " From tbTree T, msDoc D Where T.noLfC = D.noDoc And T.noLfP = ? Order By T.inSrt");

// Page 1 at the top, holding `width` children.
bool build(int width)
{
    QStringList pages{"(1, 'wide', 'wide')"}, places{"(0, 1, 0, 'wide', 0, 0, 0)"};
    for (int i = 0; i < width; ++i) {
        pages << QString("(%1, 'C%1', 'text %1')").arg(i + 2);
        places << QString("(1, %1, %2, 'C%1', 0, 0, 0)").arg(i + 2).arg(i);
    }
    bool ok = db().D_Tran(0);
    ok = ok && detail::insertRows("Insert Into msDoc (noDoc, szDoc, txDoc) Values ", pages);
    ok = ok && detail::insertRows("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values ",
                                  places);
    return db().D_Tran(ok ? 1 : 2) && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gUsrFd = dir.path() + "/";
    std::printf("%-10s %14s %14s %8s %10s\n", "children", "pause ms", "SELECT ms", "ratio", "nodes made");
    for (int width : {5000, 50000}) {
        db().D_Close();
        if (!Open(dir.filePath(QString("wide%1.txdb").arg(width))) || !build(width))
            return 1;
        QWidget host;
        auto* tree = new uTrX(&host);
        tree->setGeometry(0, 0, 320, 600);
        host.resize(320, 600);
        host.show();
        tree->ClearItem(true);
        tree->SetNodes("0");
        tree->SetFrame(1);
        QTreeWidgetItem* wide = tree->trView->topLevelItem(0);
        const double pause = BenchUtil::longestPause({[&] { wide->setExpanded(true); }});
        const double plain = BenchUtil::timed([&] { db().R_Ary(kLevel, {1}); });
        std::printf("%-10d %14.1f %14.1f %7.2fx %10d\n", width, pause, plain, pause / plain, wide->childCount());
    }
    db().D_Close();
    return 0;
}
