// Document data: lossless round trip of everything the engine holds, reading of
// packages from other programs, and hostile input.
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/text/TxDocx.h"
#include "platform/text/TxZip.h"

#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextTable>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>
#include <climits>
#include <QTest>

using namespace ptext;

namespace {

// Attribute text with no space on either side, so the code around it supplies the spaces. kRels
// below is an opening tag only: whoever uses it appends the entries and the closing tag. kRelType
// ends in a slash, ready for a bare type name such as "header".
const QByteArray kWNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const QByteArray kRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const QByteArray kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Packs exactly the given parts, in list order, and adds no content types or package
// relationships. The main part therefore has to carry the name "word/document.xml" for the reader
// to find it.
QByteArray packageOf(std::initializer_list<std::pair<QString, QByteArray>> parts)
{
    TxZipWriter z;
    for (const auto& [name, xml] : parts)
        z.add(name, xml);
    return z.finish();
}

// Both arguments go in as they are, without escaping. ns follows the w declaration directly, so it
// must begin with a space, as rNs in hostileInput_data does.
QByteArray documentOf(const QByteArray& body, const QByteArray& ns = {})
{
    return "<w:document " + kWNs + ns + "><w:body>" + body + "</w:body></w:document>";
}

// A relationships part naming each target by its type ("header", "footnotes").
QByteArray relationships(const QList<std::pair<QByteArray, QByteArray>>& typeAndTarget)
{
    QByteArray x = kRels;
    // Ids count from 1 in list order: the first pair becomes rId1, which is the id a body's r:id
    // must name to reach that target.
    for (int i = 0; i < typeAndTarget.size(); ++i)
        x += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + kRelType + typeAndTarget[i].first
            + "\" Target=\"" + typeAndTarget[i].second + "\"/>";
    return x + "</Relationships>";
}

// The i-th of a list of names, each unlike the others and as short as it can
// be; none begins with "x", so that none is reserved.
QByteArray shortName(int i)
{
    // 50 letters, as x and X are missing here, against 62 characters in the later table. The
    // divisors below must follow these lengths if either table changes.
    static const char first[] = "abcdefghijklmnopqrstuvwyzABCDEFGHIJKLMNOPQRSTUVWYZ";
    static const char later[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray n(1, first[i % 50]);
    // Taking one off before each digit leaves no combination unused, which keeps the names short.
    // Numbers 0 to 49 give one letter, 50 gives k = 1 and so "aa", 3149 gives k = 62 and so "Z9",
    // and 3150 is the first of three characters, "aaa".
    for (int k = i / 50; k > 0; k /= 62) {
        --k;
        n += later[k % 62];
    }
    return n;
}

// count attributes of empty value ("before" goes in front of each name: "xmlns:"
// makes them namespace declarations)
QByteArray attributeList(int count, const QByteArray& before = {}, const QByteArray& value = {})
{
    QByteArray out;
    // Each attribute brings its own leading space, so the list can directly follow a tag name.
    // With "w:" in front the first two are w:a and w:b.
    for (int i = 0; i < count; ++i)
        out += ' ' + before + shortName(i) + "=\"" + value + '"';
    return out;
}

// A compound file of 512-byte sectors holding the given streams, none in the
// mini stream (its cutoff is 0): what an encrypted office package is kept in.
QByteArray compoundFile(const QList<std::pair<QString, QByteArray>>& streams)
{
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The reserved sector numbers of the compound file format. kFree also serves in directory
    // entries, where the same value means that there is no left, right or child entry.
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
    QByteArray data;
    // The index into this list is the sector number, so sectors must be added here in the same
    // order in which their bytes are joined at the end.
    QList<quint32> chains; // each sector's next, data sectors first
    QByteArray dir;
    // Builds one 128-byte directory entry. The name is UTF-16 with a closing zero, and its length
    // field counts bytes with that zero included. The field is 64 bytes wide, which leaves room
    // for 31 characters at most. The left sibling is left unset in each entry.
    const auto entry = [&](const QString& name, int type, quint32 child, quint32 right, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        const QByteArray n =
            QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2) + QByteArray(2, '\0');
        // Replacing as many bytes as are put in keeps the entry at 128 bytes. A differing count
        // would shift the fields after it and the entries that follow.
        e.replace(0, n.size(), n);
        e[64] = char(n.size());
        e[66] = char(type);
        e.replace(68, 4, le32(kFree));
        e.replace(72, 4, le32(right));
        e.replace(76, 4, le32(child));
        e.replace(116, 4, le32(start));
        e.replace(120, 4, le32(size));
        return e;
    };
    // The root's child is entry 1, the first stream, so the list must hold at least one. Its start
    // is kEnd because there is no mini stream for it to point to.
    dir += entry("Root Entry", 5, 1, kFree, kEnd, 0);
    for (int i = 0; i < streams.size(); ++i) {
        const QByteArray& s = streams[i].second;
        // Sizes round up to whole sectors: 4096 bytes take 8, 4097 take 9. The directory entry
        // still records the true size, so the padding is not read as content.
        const quint32 start = quint32(chains.size()), sectors = quint32((s.size() + 511) / 512);
        // Each sector names the one after it. A stream of three sectors that starts at sector 5
        // adds 6, 7 and kEnd.
        for (quint32 k = 0; k < sectors; ++k)
            chains << (k + 1 < sectors ? start + k + 1 : kEnd);
        data += s + QByteArray(int(sectors) * 512 - s.size(), '\0');
        // The streams hang off each other as right siblings, not as a balanced tree: entry 1
        // points to entry 2, and the last points to none.
        dir += entry(streams[i].first, 2, kFree, i + 1 < streams.size() ? quint32(i + 2) : kFree, start,
                     quint32(s.size()));
    }
    // Three entries make 384 bytes and get 128 more. Four already fill a sector and get a whole
    // empty one, which does no harm, as an entry of zeros counts as unused.
    dir += QByteArray(512 - dir.size() % 512, '\0');
    const quint32 dirStart = quint32(chains.size()), dirSectors = quint32(dir.size() / 512);
    for (quint32 k = 0; k < dirSectors; ++k)
        chains << (k + 1 < dirSectors ? dirStart + k + 1 : kEnd);
    // the allocation table's own sectors, listed in the header (at most 109)
    const quint32 fatStart = quint32(chains.size()), fatSectors = quint32((chains.size() + 127 + 1) / 128 + 1);
    // The table has to describe its own sectors too, which is why its length was rounded up with a
    // sector to spare: 128 numbers fit in one sector, and these entries come on top of those
    // already counted.
    for (quint32 k = 0; k < fatSectors; ++k)
        chains << kFatSector;
    QByteArray fat;
    for (quint32 next : chains)
        fat += le32(next);
    // Bytes of 0xFF read as kFree, so the slots past the last real sector are marked as unused.
    fat += QByteArray(int(fatSectors) * 512 - fat.size(), '\xFF');
    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0') + QByteArray::fromHex("3e000300feff09000600") + QByteArray(10, '\0');
    // The chains for the mini stream's table and for further table sectors are empty, each given
    // as kEnd with a count of 0. Without further table sectors the header's 109 slots are all
    // there is.
    header += le32(fatSectors) + le32(dirStart) + le32(0) + le32(0) + le32(kEnd) + le32(0) + le32(kEnd) + le32(0);
    // These 109 numbers take 436 bytes, which with the 76 before them make the header exactly 512
    // bytes. Sector 0 starts right after it.
    for (quint32 k = 0; k < 109; ++k)
        header += le32(k < fatSectors ? fatStart + k : kFree);
    // The order has to match the numbering in chains: streams from sector 0, then the directory,
    // then the table. The header has no sector number.
    return header + data + dir + fat;
}

} // namespace

// Tests the reader and writer of document packages through TxEngine, mostly by saving, loading
// into a second engine and saving again. Equal bytes from both saves stand for a lossless trip, so
// the writer must give the same output for the same content. describe() adds a readable digest for
// comparing two engines. Each slot whose name ends in _data fills the table for the slot of the
// same name, which then runs once per row. Packages from elsewhere are put together in memory with
// TxZipWriter, so that single parts can be wrong, oversized or absent.
class TestDocx : public QObject {
    Q_OBJECT
private:
    // An honest package of a few megabytes loads in well under a second; a
    // hostile one of its size gets thirty, for a loaded machine, and five times
    // that in the sanitizer build, which runs our code some ten times slower.
#ifdef __SANITIZE_ADDRESS__
    static constexpr int kHostileBoundMs = 150000;
#else
    static constexpr int kHostileBoundMs = 30000;
#endif
    // Shared by the tests that need files on disk and removed with the test object. Tests write
    // under fixed names here, such as w.zip and s.png, so a new test should choose a name of its
    // own.
    QTemporaryDir m_dir;

    // Flattens what two engines are compared by into one string: text, fields, pictures, frames,
    // table sizes, header and footer kinds and page measures. Ids are part of it, so a load has to
    // keep them and their order. Character formatting and header text are not in it; in roundTrip
    // the comparison of saved bytes covers what is missing here.
    static QString describe(TxEngine& e)
    {
        QString s = e.text() + "|";
        for (int id : e.fieldIds()) {
            TxField f = e.field(id);
            s += QStringLiteral("F%1:%2:%3:%4:%5:%6;")
                     .arg(f.id)
                     .arg(f.start)
                     .arg(f.end)
                     .arg(f.data)
                     .arg(f.type)
                     .arg(f.editAttr);
        }
        for (int id : e.pictureIds()) {
            TxPicture p = e.picture(id);
            s += QStringLiteral("P%1:%2x%3:%4:%5:%6:%7:%8;")
                     .arg(p.id)
                     .arg(p.widthTw)
                     .arg(p.heightTw)
                     .arg(p.positionMode)
                     .arg(p.align)
                     .arg(p.insertSetting)
                     .arg(p.htmlFormat)
                     .arg(p.gapL);
        }
        for (int id : e.frameIds()) {
            TxFrame f = e.frame(id);
            s += QStringLiteral("R%1:%2x%3:%4:%5;")
                     .arg(f.id)
                     .arg(f.widthTw)
                     .arg(f.heightTw)
                     .arg(f.background)
                     .arg(f.textFlow);
        }
        for (int id : e.tableIds())
            s += QStringLiteral("T%1:%2x%3;").arg(id).arg(e.rowCount(id)).arg(e.columnCount(id));
        s += QStringLiteral("H%1;").arg(e.headerFooterKinds());
        TxPage pg = e.page();
        s += QStringLiteral("G%1,%2,%3,%4,%5,%6")
                 .arg(pg.width)
                 .arg(pg.height)
                 .arg(pg.left)
                 .arg(pg.top)
                 .arg(pg.right)
                 .arg(pg.bottom);
        return s;
    }

private slots:
    // Qt Test runs this before the other slots and skips them all if it fails, so they can use
    // m_dir without checking it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << "empty";
        QTest::newRow("japanese and emoji") << "text";
        QTest::newRow("every feature") << "features";
        QTest::newRow("200 pages") << "long";
    }

    // save -> load -> save gives the same bytes, and the loaded document is the same
    void roundTrip()
    {
        // The kind "empty" matches none of the branches below, so an engine nobody has touched is
        // saved and loaded too.
        QFETCH(QString, kind);
        TxEngine a;
        // Mixes characters outside the 16-bit range, an emoji with a skin tone modifier, a new
        // paragraph and a vertical tab, all of which have to come back in place.
        if (kind == "text")
            a.setSelText(QString::fromUtf8("日本語の文章😀👍🏽\n二行目") + QChar(11) + "tail");
        else if (kind == "features")
            txfixture::buildFeatures(a, m_dir.path());
        else if (kind == "long")
            txfixture::buildLong(a, m_dir.path(), 200, false);
        bool ok = false;
        QByteArray first = a.save(FmtDoc, false, &ok);
        QVERIFY(ok);
        TxEngine b;
        QVERIFY2(b.load(first, FmtDoc), qPrintable(b.lastError()));
        // Only a help for whoever reads a failure: it prints both digests from 60 characters
        // before the first difference. With a difference at 100, characters 40 to 239 are shown.
        // The QCOMPARE below decides the result.
        if (describe(b) != describe(a)) {
            QString x = describe(a), y = describe(b);
            int i = 0;
            while (i < x.size() && i < y.size() && x[i] == y[i])
                ++i;
            qWarning().noquote() << "expected:" << x.mid(std::max(0, i - 60), 200).replace(QChar(10), "<LF>")
                                 << "\nactual:  " << y.mid(std::max(0, i - 60), 200).replace(QChar(10), "<LF>");
        }
        QCOMPARE(describe(b), describe(a));
        QByteArray second = b.save(FmtDoc, false, &ok);
        QVERIFY(ok);
        // A difference between deflated packages says nothing to a reader, so the main part is
        // unpacked from both and shown around its first unequal byte. If the main parts are alike,
        // the difference lies in another part and the excerpt shows only the end.
        if (second != first) {
            TxZipReader za(first), zb(second);
            QByteArray xa, xb;
            za.read("word/document.xml", xa);
            zb.read("word/document.xml", xb);
            int i = 0;
            while (i < xa.size() && i < xb.size() && xa[i] == xb[i])
                ++i;
            qWarning() << "first difference" << xa.mid(std::max(0, i - 300), 600) << "\n----\n"
                       << xb.mid(std::max(0, i - 300), 600);
        }
        // The sizes are compared first because QCOMPARE prints both numbers. The contents go
        // through QVERIFY, which prints no bytes.
        QCOMPARE(second.size(), first.size());
        QVERIFY(second == first);
    }

    // Pages are read on worker threads too, an engine to a thread: documents
    // read there at the same time come out as the window thread reads them, and
    // the document a load replaces goes at once, as a worker runs no event loop
    void readsOnWorkerThreads()
    {
        QList<QByteArray> docs;
        for (const char* kind : {"features", "long", "text"}) {
            TxEngine src;
            if (kind == QByteArray("features"))
                txfixture::buildFeatures(src, m_dir.path());
            else if (kind == QByteArray("long"))
                txfixture::buildLong(src, m_dir.path(), 20, true);
            else
                src.setSelText(QString::fromUtf8("日本語の文章😀\n二行目"));
            docs << src.save(FmtDoc);
        }
        // The reference results, read one after another on the test's own thread before a worker
        // starts.
        QList<QByteArray> saved;
        QStringList described;
        for (const QByteArray& d : docs) {
            TxEngine e;
            QVERIFY(e.load(d, FmtDoc));
            saved << e.save(FmtDoc);
            described << describe(e);
        }
        struct Result {
            bool loaded = false, oldGone = false;
            QByteArray saved;
            QString described;
        };
        // Sized before the workers start, so that each writes to its own element and the list
        // never grows under them. Three documents give 12 jobs, and job i reads document i % 3, so
        // the four threads mix different documents and repeat the same ones.
        QList<Result> results(docs.size() * 4);
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        // The index is captured by value, as the loop moves on while the job waits. All else is
        // captured by reference and stays alive because waitForDone comes before the end of the
        // function.
        for (qsizetype i = 0; i < results.size(); ++i)
            pool.start([&, i] {
                Result& r = results[i];
                TxEngine e;
                // Watches the document the engine was created with. It must be null right after
                // the load: a delete left to the event loop would not have happened yet on a pool
                // thread.
                const QPointer<QTextDocument> old = e.document();
                r.loaded = e.load(docs[i % docs.size()], FmtDoc);
                r.oldGone = old.isNull();
                r.saved = e.save(FmtDoc);
                r.described = describe(e);
            });
        pool.waitForDone();
        // The checks run here and not in the jobs, since a failing QVERIFY only returns from the
        // function it stands in and would not end the test from inside a lambda.
        for (qsizetype i = 0; i < results.size(); ++i) {
            const Result& r = results[i];
            QVERIFY(r.loaded);
            QVERIFY(r.oldGone);
            QCOMPARE(r.described, described[i % docs.size()]);
            QVERIFY(r.saved == saved[i % docs.size()]);
        }
    }

    // One save asks for the document data twice (Word copy, then row): an
    // unchanged document is built once, and any change in between shows in the
    // next data exactly as a fresh build would write it.
    void saveBuildsOnceAndFollowsChanges_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* c :
             {"text", "bold", "page", "header", "picture", "picture size", "field data", "frame", "undo", "table cell"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    // Each branch makes one change of the kind its row names. A new kind needs both a row above
    // and a branch here; a row without a branch leaves the document as it was and fails at next !=
    // first.
    void saveBuildsOnceAndFollowsChanges()
    {
        QFETCH(QString, change);
        TxEngine e;
        txfixture::buildFeatures(e, m_dir.path());
        bool ok = false;
        const QByteArray first = e.save(FmtDoc, false, &ok);
        QVERIFY(ok);
        const QByteArray again = e.save(FmtDocx, false, &ok);
        QVERIFY(ok);
        QCOMPARE(again.constData(), first.constData()); // the same bytes, not a second build
        if (change == "text") {
            e.setSelStart(3);
            e.setSelText("z");
        } else if (change == "bold") {
            // Flips the state and does not set a fixed one: setting bold on text that is bold
            // already would change nothing, and the test needs a real change.
            e.setSelection(0, 4);
            e.setBold(!e.bold());
        } else if (change == "page") {
            TxPage pg = e.page();
            pg.left += 100;
            e.setPage(pg);
        } else if (change == "header") {
            // Switches to the header to type there, then back to 0, so that the save starts from
            // the body as the first one did.
            e.activateHeaderFooter(1);
            e.setSelText("new header");
            e.activateHeaderFooter(0);
        } else if (change == "picture") {
            e.setSelStart(0);
            e.insertPicture(txfixture::writePicture(m_dir.path(), "b.png", Qt::blue, "PNG"));
        } else if (change == "picture size") {
            TxPicture p = e.picture(e.pictureIds().first());
            p.widthTw += 300;
            e.setPicture(p.id, p);
        } else if (change == "field data") {
            e.setFieldData(e.fieldIds().first(), "TG_42");
        } else if (change == "frame") {
            TxFrame f = e.frame(e.frameIds().first());
            f.widthTw += 200;
            e.setFrame(f.id, f);
        } else if (change == "undo") {
            // Nothing is edited beforehand: the step taken back is one that buildFeatures left
            // behind, so the fixture must leave something to undo.
            QVERIFY(e.canUndo());
            e.undo();
        } else if (change == "table cell") {
            const int t = e.tableIds().first();
            e.setCellText(t, 1, 1, "changed cell");
        }
        const QByteArray next = e.save(FmtDoc, false, &ok);
        QVERIFY(ok);
        // Two checks that need each other: the data must differ from the first save, which shows
        // that the old bytes were not handed out again, and it must equal what TxDocx::write
        // builds directly from the engine at this moment.
        QVERIFY(next != first);
        QVERIFY(next == TxDocx::write(e, true));
    }

    // The package writer's output as any zip reader meets it: stored and deflated
    // entries, an empty one, a UTF-8 name, and a name added twice.
    void zipWriterPackages()
    {
        // Many near-identical lines, so that deflate has something to gain. The size check below
        // asks for less than a quarter of this part's length for the whole package.
        QByteArray big;
        for (int i = 0; i < 2000; ++i)
            big += "<w:p>line " + QByteArray::number(i) + "</w:p>";
        TxZipWriter z;
        z.add("mimetype", "application/epub+zip", false);
        z.add("word/document.xml", big);
        z.add("empty.xml", {});
        z.add(QString::fromUtf8("media/写真.png"), QByteArray(300, '\x7f'));
        // Adding a name again replaces the content but keeps the first position: the list of names
        // below has four entries, and reading the part gives the version with the end tag.
        z.add("word/document.xml", big + "<end/>");
        bool ok = false;
        const QByteArray pkg = z.finish(&ok);
        QVERIFY(ok);
        QVERIFY(pkg.size() < big.size() / 4); // deflated
        // A local zip header is 30 bytes long and the name follows it, so "mimetype" stands at 30
        // to 37 and its stored content starts at 38. This holds only while the writer puts no
        // extra field in front of the content.
        QCOMPARE(pkg.mid(30, 8), QByteArray("mimetype")); // first and stored, as books need
        QCOMPARE(pkg.mid(38, 20), QByteArray("application/epub+zip"));
        // Asking for the package a second time must give the same bytes, not a second directory at
        // the end.
        QCOMPARE(z.finish(), pkg);
        TxZipReader r(pkg);
        QCOMPARE(r.names(),
                 QStringList({"mimetype", "word/document.xml", "empty.xml", QString::fromUtf8("media/写真.png")}));
        QByteArray b;
        QVERIFY(r.read("word/document.xml", b));
        QCOMPARE(b, big + "<end/>");
        QVERIFY(r.read("empty.xml", b));
        QVERIFY(b.isEmpty());
        QVERIFY(r.read(QString::fromUtf8("media/写真.png"), b));
        QCOMPARE(b, QByteArray(300, '\x7f'));
        const QString path = m_dir.filePath("w.zip");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pkg) == pkg.size());
        // Closed before unzip starts, so that no bytes are left in the buffer and the tool sees
        // the whole file.
        f.close();
        // The skip comes after the checks with our own reader, so a machine without unzip loses
        // only the outside opinion.
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip is not installed");
        QProcess unzip;
        unzip.start("unzip", {"-t", path});
        QVERIFY(unzip.waitForFinished(TestSupport::kToolBoundMs));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput().constData());
    }

    // what other programs write: styles, relationships, simple and complex
    // hyperlink fields, content controls, vertical merges, unknown elements
    void readsForeignPackage()
    {
        QByteArray doc = TestSupport::readFile(TestSupport::sourceDir() + "/tests/text/data/foreign_document.xml");
        QByteArray rels =
            TestSupport::readFile(TestSupport::sourceDir() + "/tests/text/data/foreign_document.xml.rels");
        // There is no _rels/.rels in this package, and the content types list is empty, so the
        // main part has to be found by its usual name.
        TxZipWriter z;
        z.add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
        z.add("word/document.xml", doc);
        z.add("word/_rels/document.xml.rels", rels);
        z.add("word/styles.xml",
              TestSupport::readFile(TestSupport::sourceDir() + "/tests/text/data/foreign_styles.xml"));
        TxEngine e;
        QVERIFY2(e.load(z.finish(), FmtDocx), qPrintable(e.lastError()));
        QString t = e.text();
        QVERIFY2(t.startsWith("Title\nweb and tagcomplex\nin control\x0cnext page\n"),
                 qPrintable(QString(t).replace(QChar(12), "<FF>")));
        QVERIFY(!t.contains("dropped"));
        QStringList data;
        // Each field is reduced to "data:type", which puts order, target and kind into one
        // comparison. The two web links have type 1, and the field with the data TG_77 has type 2.
        for (int id : e.fieldIds())
            data << e.fieldData(id) + ":" + QString::number(e.fieldType(id));
        QCOMPARE(data, QStringList({"http://a.example/x y:1", "TG_77:2", "http://b.example/:1"}));
        QCOMPARE(e.tableIds().size(), 1);
        int tb = e.tableIds().first();
        // The engine counts rows and columns from 1, while Qt's cellAt counts from 0, so both
        // lines look at the top left cell. Its row span of 2 comes from the file's vertical merge.
        QCOMPARE(e.cellText(tb, 1, 1), QString("tall"));
        QCOMPARE(e.tableById(tb)->cellAt(0, 0).rowSpan(), 2);
        QCOMPARE(e.page().top, 1985.0);
        e.setSelStart(0);
        QCOMPARE(e.attr(TxAttr::Alignment), 2);
        // the heading style's look and the package's default font
        e.setSelection(0, 1);
        QCOMPARE(e.fontSize(), 14.0);
        QCOMPARE(e.textColor(), 0x800000);
        QCOMPARE(e.attr(TxAttr::SpaceBefore), 240);
        QCOMPARE(e.document()->defaultFont().family(), QString("Century"));
    }

    // Packages read in turn on one thread, some parts alike byte for byte and
    // some not: each page has its own styles, links and main part.
    void packagesAlikeAndUnlikeInTurn()
    {
        const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        // Builds a package in which only the font, the link target and the folder vary. The XML of
        // the main part is the same in each, with the link behind the id rId5, so the right target
        // can come only from the relationships next to it. No relationship names styles.xml; it
        // lies in the same folder as the main part.
        auto package = [&](const QByteArray& font, const QByteArray& link, const QByteArray& folder) {
            TxZipWriter z;
            z.add("_rels/.rels",
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                  "2006/relationships/officeDocument\" Target=\""
                      + folder
                      + "/document.xml\"/>"
                        "</Relationships>");
            z.add(folder + "/document.xml",
                  "<w:document " + w
                      + "><w:body><w:p><w:hyperlink r:id=\"rId5\"><w:r>"
                        "<w:t>link</w:t></w:r></w:hyperlink></w:p></w:body></w:document>");
            z.add(folder + "/_rels/document.xml.rels",
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/hyperlink\" Target=\""
                      + link + "\" TargetMode=\"External\"/></Relationships>");
            z.add(folder + "/styles.xml",
                  "<w:styles " + w + "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"" + font
                      + "\"/></w:rPr></w:rPrDefault></w:docDefaults></w:styles>");
            return z.finish();
        };
        // The three overlap on purpose: a and b differ in styles and links under the same part
        // names, a and c have the same styles in different folders, and b and c have the same
        // links.
        const QByteArray a = package("Century", "http://a.example/", "word");
        const QByteArray b = package("IPAMincho", "http://b.example/", "word");
        const QByteArray c = package("Century", "http://b.example/", "doc");
        struct Want {
            QByteArray data;
            QString font, link;
        };
        // a and b come back after other packages were read, so a font or link carried over from an
        // earlier package, matched by part name or by equal bytes, would show up in one of the
        // turns.
        const QList<Want> turns{{a, "Century", "http://a.example/"},
                                {b, "IPAMincho", "http://b.example/"},
                                {a, "Century", "http://a.example/"},
                                {c, "Century", "http://b.example/"},
                                {b, "IPAMincho", "http://b.example/"}};
        for (const Want& t : turns) {
            TxEngine e;
            QVERIFY2(e.load(t.data, FmtDocx), qPrintable(e.lastError()));
            QCOMPARE(e.text(), QString("link"));
            QCOMPARE(e.document()->defaultFont().family(), t.font);
            // value(0) gives a default id when there are no fields, so a lost link fails the
            // comparison and does not read past the end of the list.
            QCOMPARE(e.fieldData(e.fieldIds().value(0)), t.link);
        }
    }

    // Damaged, truncated, oversized or malicious packages fail cleanly and leave
    // the document as it was; those that load take what they can and name each
    // part they left out. None keeps the caller's thread busy: each ends within
    // kHostileBoundMs, where an honest package of its size loads in a fraction
    // of a second.
    void hostileInput_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("says"); // what the load's message holds; nothing for a clean load
        const QString data = TestSupport::sourceDir() + "/tests/text/data/";
        TxEngine src;
        src.setSelText("x");
        QByteArray good = src.save(FmtDoc);
        // A package with the given main part and, if a name is given, one more part. Nothing else
        // is in it, so what a row reports comes from the XML it passes.
        auto pack = [](const QByteArray& docXml, const QByteArray& extraName = {}, const QByteArray& extra = {}) {
            TxZipWriter z;
            z.add("word/document.xml", docXml);
            if (!extraName.isEmpty())
                z.add(QString::fromLatin1(extraName), extra, true);
            return z.finish();
        };
        auto refused = [](const char* name, const QByteArray& package, const QString& says = {}) {
            QTest::newRow(name) << package << false << says;
        };
        refused("empty bytes as docx", QByteArray("PK\x03\x04"));
        refused("not a zip", QByteArray("hello world, not a package"));
        refused("truncated half", good.left(good.size() / 2));
        // The end record of a zip without a comment is 22 bytes long, so losing ten cuts into it
        // while the parts themselves are still whole.
        refused("truncated tail", good.left(good.size() - 10));
        // The name is changed in the finished bytes, which alters both the part's own header and
        // the directory. The new name has the same length, so the offsets stay right and the
        // package is a sound zip that merely lacks a main part.
        refused("no document part", pack("", "other.xml", "<a/>").replace("word/document.xml", "word/documenX.xml"));
        refused("billion laughs", pack(TestSupport::readFile(data + "laughs.xml")));
        refused("external entity", pack(TestSupport::readFile(data + "xxe.xml")));
        QByteArray deep =
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
        // Two elements a turn make 10,000 open ones, and none is ever closed.
        for (int i = 0; i < 5000; ++i)
            deep += "<w:sdt><w:sdtContent>";
        refused("deep nesting", pack(deep));
        refused("broken xml",
                pack("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                     "<w:body><w:p>"));
        // 68,157,456 spaces, which deflate to a small fraction of that. The cost appears only when
        // the part is unpacked.
        refused("zip bomb", pack(QByteArray(65 * 1024 * 1024 + 16, ' ')));

        // each tag under the attribute limit, thousands of them
        refused("2,400 tags of 4,096 attributes",
                pack(documentOf(QByteArray("<w:p" + attributeList(4096) + "/>").repeated(2400))));
        // the encryption's descriptor is read before anything asks for a password
        const QByteArray descriptor =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\"><keyData"
            + attributeList(300000) + "/></encryption>";
        refused("encryption descriptor of 300,000 attributes",
                compoundFile({{"EncryptionInfo", QByteArray::fromHex("0400040040000000") + descriptor},
                              {"EncryptedPackage", QByteArray(4096, '\x5a')}}),
                QString::fromUtf8("パスワード"));
        // in UTF-16LE the quote's byte is the first of 丢's two
        const QString utf16 = QString::fromUtf8("<w:document " + kWNs + "><w:body><w:p><w:r w:rsidR=\"丢\"/></w:p><w:p"
                                                + attributeList(200000) + "/></w:body></w:document>");
        // FF FE marks the part as UTF-16 with the low byte first. The character is U+4E22, stored
        // as 22 4E, and 22 is also the code of the quotation mark. A scan that goes byte by byte
        // would see the value end there and be out of step when it reaches the tag with 200,000
        // attributes.
        refused("UTF-16 part with a quote's byte inside a character",
                pack("\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)));
        // namespace declarations in scope, each tag under the limits, and
        // elements below them whose prefix is declared above them all
        const auto stacked = [](int declarations, int leaves) {
            // Each of the 190 levels declares the same prefixes again, and the w of the leaves'
            // attributes is declared at the root, beyond them all. A search from the innermost
            // level outwards would pass 190 x 4096 = 778,240 declarations for each of 60
            // attributes on 1,000 leaves, some 47 billion steps. With 60 declarations and 100,000
            // leaves it would be some 68 billion.
            QByteArray x;
            for (int i = 0; i < 190; ++i)
                x += "<w:sdt" + attributeList(declarations, "xmlns:p", "u") + ">";
            x += QByteArray("<w:p" + attributeList(60, "w:") + "/>").repeated(leaves);
            return x + QByteArray("</w:sdt>").repeated(190);
        };
        refused("namespace declarations 190 deep of 4,096 each", pack(documentOf(stacked(4096, 1000))));
        refused("namespace declarations 190 deep of 60 each", pack(documentOf(stacked(60, 100000))));

        auto loads = [](const char* name, const QByteArray& package, const QString& says = {}) {
            QTest::newRow(name) << package << true << says;
        };
        // Wraps inner in the properties element named by props, so the same helper serves run
        // properties ("w:rPr") and paragraph properties ("w:pPr").
        const auto style = [](const char* type, const char* id, const char* props, const QByteArray& inner) {
            return "<w:style w:type=\"" + QByteArray(type) + "\" w:styleId=\"" + id + "\"><" + props + ">" + inner
                + "</" + props + "></w:style>";
        };
        const QByteArray manyKids = QByteArray("<w:b/>").repeated(100000);
        const QByteArray styled = "<w:pPr><w:pStyle w:val=\"P\"/></w:pPr>";
        // 40,000 runs under a style of 100,000 properties: going through the style again for each
        // run would take 4 billion steps. The document is still valid, so it has to load without a
        // message. The next two rows do the same with a character style and with paragraph
        // properties.
        loads("a paragraph style's run properties read for each run",
              packageOf({{"word/document.xml",
                          documentOf("<w:p>" + styled + QByteArray("<w:r/>").repeated(40000) + "</w:p>")},
                         {"word/styles.xml",
                          "<w:styles " + kWNs + ">" + style("paragraph", "P", "w:rPr", manyKids) + "</w:styles>"}}));
        loads("a character style's run properties read for each run",
              packageOf(
                  {{"word/document.xml",
                    documentOf("<w:p>" + QByteArray("<w:r><w:rPr><w:rStyle w:val=\"C\"/></w:rPr></w:r>").repeated(40000)
                               + "</w:p>")},
                   {"word/styles.xml",
                    "<w:styles " + kWNs + ">" + style("character", "C", "w:rPr", manyKids) + "</w:styles>"}}));
        loads("a paragraph style's paragraph properties read for each paragraph",
              packageOf({{"word/document.xml", documentOf(QByteArray("<w:p>" + styled + "</w:p>").repeated(40000))},
                         {"word/styles.xml",
                          "<w:styles " + kWNs + ">"
                              + style("paragraph", "P", "w:pPr", QByteArray("<w:keepNext/>").repeated(100000))
                              + "</w:styles>"}}));
        QByteArray framed;
        // Even paragraphs get 3000 and odd ones 2000, so no two neighbours have the same frame
        // properties and none can be joined to the one before it.
        for (int i = 0; i < 30000; ++i)
            framed += "<w:p><w:pPr><w:framePr w:w=\"" + QByteArray(i % 2 ? "2000" : "3000")
                + "\"/></w:pPr><w:r><w:t>f</w:t></w:r></w:p>";
        loads("30,000 text frames of alternating properties", pack(documentOf(framed)));

        // a part left out for a limit is named in the load's message
        const QByteArray overLimit = "<w:rPr" + attributeList(5000) + "/>";
        // 5,000 attributes, against the 4,096 that the rows above count as under the limit. In
        // this row and the four after it the main part is sound, so the load succeeds and the
        // message has to name the part that was left out.
        loads("styles over the attribute limit",
              packageOf({{"word/document.xml", documentOf("<w:p><w:r><w:t>x</w:t></w:r></w:p>")},
                         {"word/styles.xml", "<w:styles " + kWNs + ">" + overLimit + "</w:styles>"}}),
              "word/styles.xml");
        // The paragraph refers to list 1, so the document has a use for the numbering part and its
        // loss matters to the text.
        loads("numbering over the attribute limit",
              packageOf({{"word/document.xml",
                          documentOf("<w:p><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                                     "<w:r><w:t>x</w:t></w:r></w:p>")},
                         {"word/numbering.xml", "<w:numbering " + kWNs + ">" + overLimit + "</w:numbering>"}}),
              "word/numbering.xml");
        const QByteArray rNs = " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        // The header is reached through rId1, the id that relationships() gives to its first
        // entry. rNs declares the r prefix this reference needs.
        loads("header over the attribute limit",
              packageOf({{"word/document.xml",
                          documentOf("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:headerReference "
                                     "w:type=\"default\" r:id=\"rId1\"/></w:sectPr>",
                                     rNs)},
                         {"word/_rels/document.xml.rels", relationships({{"header", "header1.xml"}})},
                         {"word/header1.xml", "<w:hdr " + kWNs + ">" + overLimit + "</w:hdr>"}}),
              "word/header1.xml");
        loads("footnotes over the attribute limit",
              packageOf({{"word/document.xml",
                          documentOf("<w:p><w:r><w:t>x</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>")},
                         {"word/_rels/document.xml.rels", relationships({{"footnotes", "footnotes.xml"}})},
                         {"word/footnotes.xml", "<w:footnotes " + kWNs + ">" + overLimit + "</w:footnotes>"}}),
              "word/footnotes.xml");
        loads("relationships over the attribute limit",
              packageOf({{"word/document.xml", documentOf("<w:p><w:r><w:t>x</w:t></w:r></w:p>")},
                         {"word/_rels/document.xml.rels", kRels + overLimit + "</Relationships>"}}),
              "word/_rels/document.xml.rels");
        // lengths and indents at the ends of a 32-bit number, in our own and in Word's spelling
        QByteArray extremes;
        // The same markup is written once for each end of the range, as a value can overflow when
        // it is added to or scaled, and the lowest one already when its sign is turned.
        for (const QByteArray v : {"2147483647", "-2147483648"}) {
            const QByteArray a = "=\"" + v + '"';
            extremes += "<w:p><w:pPr><w:spacing w:before" + a + " w:after" + a + " w:line" + a + "/><w:ind w:left" + a
                + " w:right" + a + " w:hanging" + a + "/></w:pPr><w:r><w:rPr><w:sz w:val" + a
                + "/></w:rPr><w:t>v</w:t></w:r></w:p>";
            extremes += "<w:p><w:pPr><w:spacing w:line" + a + " w:lineRule=\"exact\"/><w:ind w:firstLine" + a
                + "/></w:pPr></w:p>";
            extremes += "<w:p><w:pPr><w:spacing mv:line" + a + " mv:rule" + a + "/><w:framePr w:w" + a + " w:h" + a
                + " w:hSpace" + a + " w:vSpace" + a + " mv:gaps=\"" + v + ',' + v + ',' + v + ',' + v + "\" mv:off=\""
                + v + ',' + v + "\"/></w:pPr><w:r><w:t>f</w:t></w:r></w:p>";
            // The grid counts take the same extremes as the widths: one cell claims to span
            // 2,147,483,647 columns after skipping as many, so a reader that made room for each
            // column would run out of time or memory.
            extremes += "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz" + a
                + "/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w" + a + "/></w:tblGrid><w:tr><w:trPr>"
                + "<w:gridBefore w:val" + a + "/></w:trPr><w:tc><w:tcPr><w:gridSpan w:val" + a
                + "/><w:tcBorders mv:cb=\"1\"><w:top w:sz" + a + "/></w:tcBorders><w:tcMar><w:top w:w" + a
                + "/></w:tcMar></w:tcPr><w:p/></w:tc></w:tr></w:tbl>";
        }
        // The mv prefix has to be declared here: without it the part would not be well-formed with
        // namespaces, and the row would be refused for that reason instead of testing the numbers.
        loads("lengths and indents of plus and minus 2^31",
              pack(documentOf(extremes, " xmlns:mv=\"urn:mivory:text:1\"")));
    }

    // Loads one package in an engine that already holds text and compares the outcome with the
    // row. A refused load must give a message and leave the old text. An accepted one must also
    // survive a save, a load and a second save with equal bytes, which shows that whatever was
    // taken from the package is something our own format can hold.
    void hostileInput()
    {
        QFETCH(QByteArray, package);
        QFETCH(bool, loads);
        QFETCH(QString, says);
        // Filled by the reading thread alone and looked at only after wait has reported its end,
        // so it needs no lock.
        struct Outcome {
            bool loaded = false, again = false;
            QString error, text, plain;
            QByteArray saved, savedAgain;
        } out;
        // read on a thread of its own: a load past the bound ends the test there
        std::unique_ptr<QThread> reading(QThread::create([&] {
            TxEngine e;
            e.setSelText("previous");
            out.loaded = e.load(package, FmtDoc);
            out.error = e.lastError();
            out.text = e.text();
            out.plain = e.plainText();
            if (!out.loaded)
                return;
            out.saved = e.save(FmtDoc);
            // A fresh engine, so that the second save depends on the saved bytes alone and not on
            // what the hostile package left in the first engine.
            TxEngine back;
            out.again = back.load(out.saved, FmtDoc);
            out.savedAgain = back.save(FmtDoc);
        }));
        reading->start();
        // qFatal ends the whole program. Returning from here would destroy the outcome and the
        // package while the thread still uses them, and the QThread object while it runs.
        if (!reading->wait(QDeadlineTimer(kHostileBoundMs)))
            qFatal("%s: still reading after %d s", QTest::currentDataTag(), kHostileBoundMs / 1000);
        QCOMPARE(out.loaded, loads);
        if (!loads) {
            QVERIFY(!out.error.isEmpty());
            QCOMPARE(out.text, QString("previous"));
        }
        QVERIFY2(out.error.contains(says), qPrintable(out.error));
        if (loads) {
            // The Japanese words say that something could not be read. A package that loaded with
            // a part missing must carry them next to the part's name, and the check after this one
            // asks that a complete load leaves no message at all.
            QVERIFY2(says.isEmpty() || out.error.contains(QString::fromUtf8("読み込めませんでした")),
                     qPrintable(out.error));
            QVERIFY2(!says.isEmpty() || out.error.isEmpty(), qPrintable(out.error));
            QVERIFY(out.again);
            QVERIFY(out.savedAgain == out.saved);
        }
    }

    // what the engine holds at the ends of a 32-bit number is written whole:
    // the writer's arithmetic on it does not run over
    void extremeValuesSaveWhole_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("attribute"); // its value in the saved main part stays positive
        QTest::newRow("line spacing of 2^31-1") << "line"
                                                << "w:line";
        // An indent below zero is saved as a hanging indent with its sign turned. For -2147483648
        // that gives 2147483648, one more than a signed 32-bit number holds, so the negation needs
        // a wider type to come out positive.
        QTest::newRow("first-line indent of -2^31 twips") << "indent"
                                                          << "w:hanging";
        // w:sz counts eighths of a point and a twip is a twentieth of one, so the conversion is a
        // factor of 8/20. Multiplying 2^31-1 by 8 first does not fit in 32 bits.
        QTest::newRow("cell border of 2^31-1 twips") << "border"
                                                     << "w:sz";
    }

    // Sets one extreme through the engine, saves, and looks the number up in the XML itself.
    // Loading it again would not do, as a reader might tidy up a wrong sign.
    void extremeValuesSaveWhole()
    {
        QFETCH(QString, set);
        QFETCH(QString, attribute);
        TxEngine e;
        e.setSelText("x");
        if (set == "line") {
            e.setLineSpacing(1, INT_MAX);
        } else if (set == "indent") {
            e.setAttr(TxAttr::IndentFirst, INT_MIN);
        } else {
            e.insertTable(1, 1);
            // setCellBorderWidth takes no cell, so the selection has to be inside the new table
            // first. The length 0 makes it a bare caret in the first cell.
            e.setSelection(e.cellStart(e.tableIds().last(), 1, 1) - 1, 0);
            e.setCellBorderWidth(INT_MAX);
        }
        bool ok = false;
        TxZipReader zip(e.save(FmtDoc, false, &ok));
        QVERIFY(ok);
        QByteArray xml;
        QVERIFY(zip.read("word/document.xml", xml));
        // The space in front and the equals sign behind keep the match to this exact attribute:
        // "w:line" does not match w:lineRule. Only the first occurrence in the part is looked at.
        const QRegularExpressionMatch m =
            QRegularExpression(" " + attribute + "=\"(-?[0-9]+)\"").match(QString::fromUtf8(xml));
        QVERIFY2(m.hasMatch(), xml.constData());
        // Read as 64 bits, since a correct hanging indent of 2147483648 would not fit in an int.
        QVERIFY2(m.captured(1).toLongLong() > 0, qPrintable(m.captured(0)));
    }

    // a picture whose header claims a giant size is dropped; the rest loads
    void hugePictureIsDropped()
    {
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        QByteArray ihdr("IHDR");
        ihdr += QByteArray::fromHex("000186a0000186a00802000000"); // 100000 x 100000
        // The chunk length 13 covers two sides of four bytes and five single bytes. No image data
        // follows, only the end chunk, so the file is tiny while its header asks for ten billion
        // pixels, or 10 GB even at one byte each.
        QByteArray len = QByteArray::fromHex("0000000d");
        png += len + ihdr + QByteArray::fromHex("00000000") + QByteArray::fromHex("0000000049454e44ae426082");
        TxEngine src;
        src.setSelText("before");
        // An ordinary small picture goes in first, so that the saved package has a media part and
        // a proper reference to it. An empty path from writePicture means the file was not
        // written, and then no data is passed on.
        src.insertPictureData(txfixture::writePicture(m_dir.path(), "s.png", Qt::red, "PNG").isEmpty()
                                  ? QByteArray()
                                  : TestSupport::readFile(m_dir.path() + "/s.png"));
        QByteArray pkg = src.save(FmtDoc);
        // swap the picture's bytes for the giant header
        TxZipReader r(pkg);
        // A package cannot be edited in place, so each part is copied into a new one and only
        // those under word/media/ get the giant header. The main part still refers to the picture
        // as before.
        TxZipWriter z;
        for (const QString& n : r.names()) {
            QByteArray b;
            QVERIFY(r.read(n, b));
            z.add(n, n.startsWith("word/media/") ? png : b);
        }
        TxEngine e;
        QVERIFY(e.load(z.finish(), FmtDoc));
        QCOMPARE(e.pictureIds().size(), 0);
        QVERIFY(e.text().startsWith("before"));
    }

    // a bounded fuzz run: random damage never crashes the reader
    void fuzzedPackagesNeverCrash()
    {
        TxEngine src;
        txfixture::buildFeatures(src, m_dir.path());
        QByteArray good = src.save(FmtDoc, false);
        QByteArray stored = src.save(FmtSnapshot, false); // uncompressed: damage reaches the XML
        // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
        // Changing the order or number of the calls to rng below changes all packages after that
        // point.
        QRandomGenerator rng(4711);
        int loaded = 0;
        for (int i = 0; i < 300; ++i) {
            // Even turns damage the deflated package and odd ones the stored one. b is a copy, so
            // the damage does not add up from turn to turn.
            QByteArray b = (i % 2) ? stored : good;
            // One to eight bytes are overwritten. A new value may happen to equal the old one, so
            // some packages can stay as they were.
            int flips = 1 + rng.bounded(8);
            for (int k = 0; k < flips; ++k)
                b[rng.bounded(b.size())] = char(rng.bounded(256));
            // Turns 0, 7, 14 and so on are also cut to a random length, which may be 0 and is
            // always shorter than the whole.
            if (i % 7 == 0)
                b.truncate(rng.bounded(b.size()));
            TxEngine e;
            e.setSelText("keep");
            // Either outcome is fine for a damaged package, but a refusal must leave the engine's
            // own text as it was, as in hostileInput.
            if (e.load(b, FmtDoc))
                ++loaded;
            else
                QCOMPARE(e.text(), QString("keep"));
        }
        // At least one package must have been refused. If all 300 loaded, the damage would not be
        // reaching anything the reader checks.
        QVERIFY(loaded < 300);
    }
};

// Supplies main(), with the application object that the engines' documents and fonts rely on, and
// runs the slots. As the Q_OBJECT class is declared in a .cpp file, its moc output has to be
// included below, after the class.
QTEST_MAIN(TestDocx)
#include "test_docx.moc"
