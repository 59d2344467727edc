// Loading the tree of a 10,000-page database: the first level, the wide level
// of 8,000 children and the path down a 40-level chain, each against a plain
// SELECT of the same rows through the database layer (the baseline).
#include "tests/tree/TreeFixture.h"

#include "core/shared/Globals.h"
#include "tree/uTrX.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

const QString kLevel =
    QStringLiteral("Select T.noLfC, T.szDoc, T.boLnk, D.boCod, T.boHogo, T.boHide"
                   " From tbTree T, msDoc D Where T.noLfC = D.noDoc And T.noLfP = ? Order By T.inSrt");

// Best of several runs, in milliseconds; prep runs untimed before each.
double best(const std::function<void()>& prep, const std::function<void()>& run, int runs = 5)
{
    double b = 1e18;
    for (int i = 0; i < runs; ++i) {
        prep();
        QElapsedTimer t;
        t.start();
        run();
        b = qMin(b, t.nsecsElapsed() / 1e6);
    }
    return b;
}

void report(const char* what, double tree, double plain)
{
    std::printf("%-28s tree %9.2f ms   plain SELECT %8.2f ms   ratio %6.1f\n", what, tree, plain,
                plain > 0 ? tree / plain : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gUsrFd = dir.path() + "/";
    if (!TreeFixture::Open(dir.filePath("bench.txdb")))
        return 1;
    const TreeFixture::Big big = TreeFixture::BuildBig();
    if (big.pages == 0)
        return 1;
    zSvr& db = zSvr::inst();
    std::printf("database: %d pages, %d top-level, %d under one page, %d-level chain\n", big.pages, big.topPages,
                big.wideChildren, big.deepLevels);

    // The pages on the path from the top to the bottom of the chain.
    QList<qint32> path{0};
    for (qint32 n = big.deepLeaf; n > 0; n = db.R_Val("Select noLfP From tbTree Where noLfC=?", 0, {n}).toInt())
        path.insert(1, n);

    uTrX tree;
    auto fresh = [&] {
        tree.ClearItem(true);
        tree.SetNodes("0");
    };
    const auto noPrep = [] {};

    report("first level", best([&] { tree.ClearItem(true); }, [&] { tree.SetNodes("0"); }),
           best(noPrep, [&] { db.R_Ary(kLevel, {0}); }));
    report("wide level (8,000)", best(fresh, [&] { tree.SetNodes(QString("N0-%1").arg(big.wideTop)); }),
           best(noPrep, [&] { db.R_Ary(kLevel, {big.wideTop}); }));
    report("deep path (40 levels)", best(fresh, [&] { tree.SetLeaf(QString::number(big.deepLeaf)); }),
           best(noPrep, [&] {
               for (int i = 0; i + 1 < path.size(); ++i)
                   db.R_Ary(kLevel, {path[i]});
           }));
    db.D_Close();
    return 0;
}
