// The EPUB book of a generated 500-page database (pages with text, a table and a
// picture, in a tree three levels deep), and beside it the time libzip alone
// needs to pack the same work folder.
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "platform/text/TxEngine.h"
#include "publish/books/yEpub.h"
#include "publish/converter/yHtm.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QBuffer>
#include <QTemporaryDir>
#include <cstdio>
#include <zip.h>

namespace {
// Builds page n in an engine of its own and returns its document data, ready for the obDoc column.
// The picture goes in at textLength(), so it lands after the forty sentences.
QByteArray pageData(int n)
{
    ptext::TxEngine e;
    e.setSelText(QStringLiteral("ページ %1\n").arg(n) + QString("本文の段落です。").repeated(40) + "\n");
    QImage img(64, 48, QImage::Format_RGB32);
    // 37 and 360 share no factor, so the hue repeats only after 360 pages: page 1 gets 37, page 10
    // gets 10, page 361 gets 37 again.
    img.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    e.insertPictureData(png, e.textLength());
    return e.save(ptext::FmtDoc);
}

// Returns the milliseconds taken, or -1 if the archive cannot be opened.
double zipDirect(const QString& sFd, const QString& sZip)
{
    QElapsedTimer t;
    t.start();
    int err = 0;
    zip_t* z = zip_open(sZip.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return -1;
    QDirIterator it(sFd, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QByteArray name = QDir(sFd).relativeFilePath(p).toUtf8();
        zip_source_t* s = zip_source_file(z, p.toLocal8Bit().constData(), 0, -1);
        const zip_int64_t i = zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8);
        // EPUB requires the mimetype entry to be stored uncompressed; the other entries keep
        // libzip's default compression.
        if (name == "mimetype")
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // libzip reads and compresses the added files only here, so the clock must be read after the
    // close.
    zip_close(z);
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Both folders keep a trailing slash because file names are appended to them directly.
    gUsrFd = dir.path() + "/";
    gWkFd = gUsrFd + "Wrk/";
    const QString path = gUsrFd + "bench.txdb";
    if (!zDbSchema::CreateFile(path) || !zSvr::inst().D_StDcDb(path))
        return 1;
    zSvr& db = zSvr::inst();
    const zDocRow::Scope planted(db);
    db.D_Tran(0);
    for (int i = 1; i <= 500; ++i) {
        // Page 1 is the root, pages 2 to 11 hang under it as 1002 to 1011, and the rest are spread
        // over those ten: page 12 gets parent 1002 + 2 = 1004.
        const int no = 1000 + i, parent = i == 1 ? 0 : i <= 11 ? 1001 : 1002 + (i % 10);
        db.D_ExeSqB("Insert Into msDoc (noDoc, szDoc, obDoc, boCod) Values (?, ?, ?, 0)",
                    {no, QStringLiteral("ページ %1").arg(i), pageData(i)});
        db.D_ExeSqB(
            "Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values (?, ?, ?, ?, 0, 0, 0)",
            {parent, no, i, QStringLiteral("ページ %1").arg(i)});
    }
    db.D_Tran(1);

    // Shared by the two callbacks below: saveXHtm exports whatever loadData last put here, so a
    // page must be loaded before it is saved.
    ptext::TxEngine eng;
    yEpub::Host h;
    h.loadData = [&eng](const QByteArray& d) { return eng.load(d, ptext::FmtDoc); };
    h.addLinks = [](qint32) {};
    h.saveXHtm = [&eng](const QString& f, const QString& t, bool png) {
        bool ok = false;
        yHtm::inst().cOn(0, &eng, gWkFd);
        yHtm::inst().cSaveHtm(&eng, png, f, QString(), t, 2, ok);
        return ok;
    };
    EpubOpts o;
    o.iRet = 1;
    o.sNam = "bench";
    o.sTtl = "bench";
    o.sUid = "urn:uuid:00000000-0000-4000-8000-000000000000";
    // Started after the inserts, so filling the database is not counted.
    QElapsedTimer t;
    t.start();
    yEpub w(h);
    const bool ok = w.Write(o, 0);
    const double book = t.nsecsElapsed() / 1e6;
    // Has to follow Write, whose files in the work folder are what gets packed.
    const double zipOnly = zipDirect(yEpub::WorkFolder(), gUsrFd + "direct.zip");
    std::printf("%-28s %10s\n", "step", "ms");
    std::printf("%-28s %10.0f%s\n", "EPUB of 500 pages", book, ok ? "" : "  FAILED");
    std::printf("%-28s %10.0f\n", "libzip of the same folder", zipOnly);
    // Comes before dir is destroyed, which deletes the folder holding the database file.
    db.D_Close();
    return ok ? 0 : 1;
}
