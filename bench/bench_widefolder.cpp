// Opening a folder of 5,000, 50,000 and 200,000 children in the shown tree,
// until its first screen is painted: the longest pause of the event loop,
// beside a plain SELECT of the whole level through the database layer (the
// baseline, what one read of the level cost), the tree's first batch read
// alone, and a walk that makes every node (what a whole read still costs).
#include "tests/tree/TreeFixture.h"
#include "BenchUtil.h"

#include "core/shared/Globals.h"
#include "tree/TreeDb.h"
#include "tree/uTrX.h"
#include "tree/uTrXViews.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

using namespace TreeFixture;

namespace {

const QString kLevel =
    QStringLiteral("Select T.noLfC, T.szDoc, T.boLnk, D.boCod, T.boHogo, T.boHide"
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
    ok = ok
        && detail::insertRows("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values ", places);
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
    std::printf("%-10s %12s %12s %8s %12s %10s %12s\n", "children", "pause ms", "SELECT ms", "ratio", "batch ms",
                "nodes made", "walk all ms");
    for (int width : {5000, 50000, 200000}) {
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
        const int made = wide->childCount();
        const double plain = BenchUtil::timed([&] { db().R_Ary(kLevel, {1}); });
        const double batch = BenchUtil::timed([&] { TreeDb::ChildReader(1).next(500); });
        QString exp, act;
        const double walk = BenchUtil::timed([&] { tree->GetExPndNds(exp, act); });
        std::printf("%-10d %12.1f %12.1f %7.2fx %12.1f %10d %12.1f\n", width, pause, plain, pause / plain, batch, made,
                    walk);
    }
    db().D_Close();
    return 0;
}
