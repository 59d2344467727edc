// Opening a document database of 1,000, 10,000 and 100,000 generated pages
// (made here through the database layer): the open itself, which should stay
// flat in the file's size, beside the damage check that now runs on its own
// connection (what the open cost when it ran the check first) and the wait of
// a first write made at once after the open (the rest of the check).
#include "core/shared/Globals.h"
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/zSvrCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

static double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Fills the open database with pages whose document value is as large as a real page's.
static void generate(zSvr& db, int pages)
{
    const QByteArray docData(6000, 'x');
    const QString text = QString::fromUtf8("東京タワーの夜景 page text ").repeated(20);
    const zDocRow::Scope planted(db);
    db.D_Tran(0);
    for (int i = 1; i <= pages; ++i)
        db.D_ExeSqB(QStringLiteral("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc) Values (?, ?, ?, ?)"),
                    {i, QStringLiteral("page %1").arg(i), text, docData});
    db.D_Tran(1);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    gUsrFd = dir.path() + "/";
    std::printf("%-8s %8s %10s %10s %14s %16s %8s\n", "pages", "MB", "open ms", "check ms", "open+check ms",
                "first write ms", "x 1,000");
    double base = 0;
    for (int pages : {1000, 10000, 100000}) {
        const QString path = dir.filePath(QStringLiteral("o%1.txdb").arg(pages));
        if (!zDbSchema::CreateFile(path))
            return 1;
        {
            zSvr db;
            if (!db.D_StDcDb(path))
                return 1;
            generate(db, pages);
        }
        double open = 1e9, wait = 1e9, check = 1e9;
        for (int run = 0; run < 3; ++run) {
            zSvr db;
            QElapsedTimer t;
            t.start();
            if (!db.D_StDcDb(path))
                return 1;
            open = std::min(open, ms(t));
            t.restart();
            if (db.DbRead())
                return 1; // what a write made at once waits for
            wait = std::min(wait, ms(t));
            db.D_Close();
            t.restart();
            if (!zSvrCheck::check(path).isEmpty())
                return 1;
            check = std::min(check, ms(t));
        }
        if (pages == 1000)
            base = open;
        std::printf("%-8d %8.0f %10.1f %10.1f %14.1f %16.1f %7.2fx\n", pages, double(QFileInfo(path).size()) / 1e6,
                    open, check, open + check, wait, open / base);
    }
    return 0;
}
