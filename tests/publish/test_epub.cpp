// EPUB books of the demo database checked the way readers check them
// (epubcheck), the zip container's first entry, and the options dialog.
#include "DbFixture.h"
#include "platform/base/FailStep.h"
#include "publish/books/eZip.h"
#include "publish/books/eZipOut.h"
#include "publish/books/sbEpub.h"
#include "publish/books/yEpub.h"
#include "publish/converter/yHtm.h"

#include "HostileDb.h"
#include "HtmFixture.h"
#include "TestSupport.h"
#include "core/HomeSettings.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/PageSource.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxZip.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

namespace {
QString epubcheck(const QString& book)
{
    QProcess p;
    p.start("java", {"-jar", "/usr/share/java/epubcheck.jar", book});
    p.waitForFinished(TestSupport::kToolBoundMs);
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The entries of a package as unzip lists them: names and methods, in order.
bool unzipList(const QString& zip, QStringList& names, QStringList& methods)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start("unzip", {"-lv", zip});
    if (!p.waitForFinished(TestSupport::kToolBoundMs) || p.exitCode() != 0)
        return false;
    static const QRegularExpression row("^\\s*\\d+\\s+(\\S+)\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\S+\\s+[0-9a-f]{8}\\s+(.+)$");
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch()) {
            methods << m.captured(1);
            names << m.captured(2);
        }
    }
    return true;
}

bool haveEpubcheck()
{
    return !QStandardPaths::findExecutable("java").isEmpty() && QFileInfo::exists("/usr/share/java/epubcheck.jar");
}

QString entry(const QString& book, const QString& name)
{
    ptext::TxZipReader z(TestSupport::readFile(book));
    QByteArray b;
    z.read(name, b);
    return QString::fromUtf8(b);
}
} // namespace

class TestEpub : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<uTxm> m_ed;
    std::unique_ptr<PageSource> m_src;

    yEpub::Host host()
    {
        yEpub::Host h;
        h.loadData = [this](const QByteArray& d) {
            bool ok = false;
            m_ed->SetData(d, ok);
            return ok;
        };
        h.addLinks = [this](qint32 n) { m_ed->txAddLnk(n); };
        h.saveXHtm = [this](const QString& f, const QString& t, bool png) { return m_ed->SaveXHtm(f, t, png); };
        // Pages made ahead on worker threads, as the main window's host makes them.
        if (!m_src)
            m_src = std::make_unique<PageSource>(*m_ed);
        h.pageTask = m_src->EpubHost().pageTask;
        return h;
    }

    EpubOpts opts(int iRet)
    {
        EpubOpts o;
        o.iRet = iRet;
        o.sNam = "book";
        o.sTtl = "本 & 'q' ?";
        o.sUid = "urn:uuid:0d6f3a53-7ad0-4b51-a1ab-1b7f0b1c2d3e";
        o.sCre = "著者";
        return o;
    }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        QString err;
        QVERIFY2(openDemoDb(m_home->path(), err), qPrintable(err));
        // A page without a stored document, and a title with markup characters.
        QVERIFY(
            TestSupport::plantPages(zSvr::inst(), "Insert Into msDoc (noDoc, szDoc, boCod) Values (7, 'ヌル', 0)", {}));
        QVERIFY(zSvr::inst().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) "
                                      "Values (1002, 7, 8, 'ヌル & <x>', 0, 0, 0)",
                                      {}));
        m_ed = std::make_unique<uTxm>();
        m_ed->cOn(nullptr, 2);
    }
    void init()
    {
        defaultFormats();
        Prompt::Script::Clear();
        gHmMd = 2;
        gHmUrl = "https://example.com/site/";
        gPrtNds.clear();
    }
    void cleanupTestCase()
    {
        m_ed.reset();
        yHtm::release();
        zSvr::inst().D_Close();
    }

    void books_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("root");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("web"); // an alternate address is set
        const QStringList all{"1001.xhtml", "1002.xhtml", "007.xhtml", "1010.xhtml", "1012.xhtml"};
        const QStringList node{"1002.xhtml", "1003.xhtml", "007.xhtml"};
        const QStringList below{"1002.xhtml", "1003.xhtml", "1010.xhtml", "007.xhtml"};
        for (bool web : {true, false}) {
            const char* tail = web ? ", web address" : ", no web address";
            QTest::newRow(qPrintable(QString("all pages, one top page") + tail)) << 1 << 0 << all << 13 << web;
            QTest::newRow(qPrintable(QString("node") + tail)) << 2 << 1002 << node << 5 << web;
            QTest::newRow(qPrintable(QString("node and below") + tail)) << 3 << 1002 << below << 6 << web;
        }
    }
    // Every scope gives a book that epubcheck accepts; a page placed twice has one
    // file and two points; a page without a document has an empty page.
    void books()
    {
        QFETCH(int, scope);
        QFETCH(int, root);
        QFETCH(QStringList, files);
        QFETCH(int, points);
        QFETCH(bool, web);
        if (!web) {
            gHmMd = 0;
            gHmUrl.clear();
        }
        yEpub w(host());
        QVERIFY(w.Write(opts(scope), root));
        QCOMPARE(gHmMd, web ? 2 : 0);
        QVERIFY(gPrtNds.isEmpty());
        const QString book = gUsrFd + "ePub/book.epub";
        QVERIFY(QFileInfo::exists(book));
        const QString opf = entry(book, "OEBPS/content.opf");
        const QString ncx = entry(book, "OEBPS/toc.ncx");
        // Every page link leads to a page of the book or to the web site.
        static const QRegularExpression link("href=\"([^\":#]+)[#\"]");
        for (const QString& f : files) {
            QCOMPARE(opf.count("href=\"" + f + "\""), 1);
            const QString page = entry(book, "OEBPS/" + f);
            QVERIFY2(!page.isEmpty(), qPrintable(f));
            for (auto it = link.globalMatch(page); it.hasNext();) {
                const QString to = it.next().captured(1);
                QVERIFY2(opf.contains("href=\"" + to + "\""), qPrintable(f + " -> " + to));
            }
            QVERIFY2(web || !page.contains("https://example.com"), qPrintable(f));
        }
        QCOMPARE(ncx.count("<navPoint"), points);
        QVERIFY(opf.contains("<dc:title>本 &amp; 'q' ?</dc:title>"));
        QVERIFY(ncx.contains("<meta name=\"dtb:uid\" content=\"urn:uuid:0d6f3a53-7ad0-4b51-a1ab-1b7f0b1c2d3e\"/>"));
        QVERIFY(ncx.contains("<text>ヌル &amp; &lt;x&gt;</text>"));
        if (scope == 1) // 1010 is placed twice below the top page
            QCOMPARE(ncx.count("<content src=\"1010.xhtml\"/>"), 2);
        if (!haveEpubcheck())
            QSKIP("epubcheck could not be installed: the book cannot be checked");
        const QString err = epubcheck(book);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }

    // A book that cannot be written (a kill or a full disk at the end) leaves
    // the earlier book whole in its place, and nothing beside it.
    void failedBookKeepsTheOldOne_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("nth");
        QTest::newRow("at the end") << "book-write" << 1;
        QTest::newRow("amid the entries, others deflating") << "book-entry" << 5;
    }
    void failedBookKeepsTheOldOne()
    {
        QFETCH(QString, step);
        QFETCH(int, nth);
        const QString book = gUsrFd + "ePub/book.epub";
        {
            yEpub w(host());
            QVERIFY(w.Write(opts(3), 1002));
        }
        const QByteArray old = TestSupport::readFile(book);
        QVERIFY(old.startsWith("PK"));
        int n = 0;
        FailStep::failAt = [&n, step, nth](const QString& s) { return s == step && ++n == nth; };
        bool ok = true;
        {
            yEpub w(host());
            ok = w.Write(opts(2), 1002);
        }
        FailStep::failAt = nullptr;
        QVERIFY(!ok);
        QCOMPARE(TestSupport::readFile(book), old);
        QCOMPARE(QDir(gUsrFd + "ePub").entryList({"book.epub*"}, QDir::Files | QDir::Hidden), QStringList{"book.epub"});
    }

    // A book holds its own files only, whatever the earlier book or anyone else
    // left in the work folder, and the earlier book's files are gone once it is
    // written, those left aside by an interrupted run too.
    void workFolderHoldsThisBookOnly()
    {
        const QString book = gUsrFd + "ePub/book.epub";
        const QString wk = yEpub::WorkFolder();
        {
            yEpub w(host());
            QVERIFY(w.Write(opts(3), 1002));
        }
        const QStringList stray{"OEBPS/Images/stray.png", "OEBPS/9999.xhtml", "stray/x.txt", "OEBPS/sub/y.xhtml"};
        for (const QString& f : stray)
            TestSupport::writeFile(wk + "/" + f, "stray");
        TestSupport::writeFile(wk + ".old~/OEBPS/1.xhtml", "interrupted");
        {
            yEpub w(host());
            QVERIFY(w.Write(opts(2), 1002));
        }
        const QStringList names = ptext::TxZipReader(TestSupport::readFile(book)).names();
        QCOMPARE(names.filter(QRegularExpression("stray|9999|sub/")), QStringList());
        QVERIFY(names.contains("OEBPS/1002.xhtml"));
        QCOMPARE(QDir(gUsrFd + "ePub").entryList({"*~"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // With several top pages the links of the book stay inside it; the home
    // setting is back afterwards.
    void severalTopPages()
    {
        QVERIFY(zSvr::inst().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) "
                                      "Values (0, 1006, 2, 'second top', 1, 0, 0)",
                                      {}));
        yEpub w(host());
        QVERIFY(w.Write(opts(1), 0));
        QCOMPARE(gHmMd, 2);
        const QString ncx = entry(gUsrFd + "ePub/book.epub", "OEBPS/toc.ncx");
        QVERIFY(ncx.contains("<navPoint id=\"p1\" playOrder=\"1\">"));
        QVERIFY(!entry(gUsrFd + "ePub/book.epub", "OEBPS/1003.xhtml").contains("https://example.com"));
        QVERIFY(zSvr::inst().D_ExeSq("Delete From tbTree Where noLfP = 0 And noLfC = 1006"));
        if (haveEpubcheck()) {
            const QString err = epubcheck(gUsrFd + "ePub/book.epub");
            QVERIFY2(err.isEmpty(), qPrintable(err));
        }
    }

    void bookNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << " 本 "
                               << "本";
        QTest::newRow("climbs out") << "../../x"
                                    << "_.._x";
        QTest::newRow("folder") << "a/b"
                                << "a_b";
        QTest::newRow("empty") << ""
                               << "demo";
    }
    void bookNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QCOMPARE(yEpub::BookPath(typed), gUsrFd + "ePub/" + name + ".epub");
    }

    // The packer: mimetype first and stored whatever else lies beside it.
    void zipContainer()
    {
        const QString fd = gUsrFd + "zipsrc";
        QDir().mkpath(fd + "/META-INF");
        TestSupport::writeFile(fd + "/0first.txt", "before");
        TestSupport::writeFile(fd + "/mimetype", "application/epub+zip");
        TestSupport::writeFile(fd + "/META-INF/a[1].xml", "<a/>");
        const QString zip = gUsrFd + "z.epub";
        TestSupport::writeFile(zip, "old content that must go");
        QString sFd = fd + "/";
        bool ok = false;
        eZip::ZipFld(sFd, zip, ok);
        QVERIFY(ok);
        QCOMPARE(sFd, fd);
        const QByteArray z = TestSupport::readFile(zip);
        QVERIFY(z.startsWith("PK\x03\x04"));
        QCOMPARE(quint8(z[8]) | (quint8(z[9]) << 8), 0); // stored
        QCOMPARE(z.mid(30, 8), QByteArray("mimetype"));
        QCOMPARE(z.mid(38, 20), QByteArray("application/epub+zip"));
        ptext::TxZipReader r(z);
        QCOMPARE(r.names(), (QStringList{"mimetype", "0first.txt", "META-INF/a[1].xml"}));

        QString empty = gUsrFd + "zipempty";
        QDir().mkpath(empty);
        eZip::ZipFld(empty, gUsrFd + "e.zip", ok);
        QVERIFY(!ok);
    }

    // The packer read back by unzip: every entry whole, in its place in the order,
    // the container file stored and the rest deflated, also for a file too large
    // to be read whole.
    void packedFolders_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<qint64>("big"); // a file of this size beside the pages; 0: none
        QTest::newRow("pages, a picture, an empty file") << 40 << qint64(0);
        QTest::newRow("a file larger than is read whole") << 3 << 3 * eZipOut::kWhole + 17;
    }
    void packedFolders()
    {
        QFETCH(int, pages);
        QFETCH(qint64, big);
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip could not be installed: the package cannot be read back");
        QTemporaryDir tmp;
        const QString fd = tmp.path() + "/book";
        QList<QPair<QString, QByteArray>> files;
        auto put = [&](const QString& n, const QByteArray& b) {
            files.append({n, b});
            TestSupport::writeFile(fd + "/" + n, b);
        };
        put("mimetype", "application/epub+zip");
        put("META-INF/container.xml", "<container/>");
        for (int i = 0; i < pages; ++i)
            put(QString("OEBPS/%1.xhtml").arg(i, 5, 10, QChar('0')),
                "<p>" + QByteArray::number(i).repeated(40) + "</p>");
        QByteArray noise;
        for (qint64 i = 0; i < qMax<qint64>(big, 3000); ++i)
            noise.append(char(quint8((i * 7919 + i / 997) % 251)));
        put("OEBPS/Images/写真 1.png", noise.left(3000));
        if (big > 0)
            put("OEBPS/big.bin", noise);
        put("OEBPS/empty.css", {});

        QString sFd = fd;
        bool ok = false;
        const QString zip = tmp.path() + "/book.epub";
        eZip::ZipFld(sFd, zip, ok);
        QVERIFY(ok);
        QStringList listed, methods;
        QVERIFY(unzipList(zip, listed, methods));
        QStringList expected;
        for (const auto& f : files)
            expected << f.first;
        QCOMPARE(listed, expected);
        QCOMPARE(methods.first(), QString("Stored"));
        QCOMPARE(methods.filter(QRegularExpression("^Defl:X$")).size(), methods.size() - 1);

        QProcess p;
        p.start("unzip", {"-q", zip, "-d", tmp.path() + "/out"});
        QVERIFY(p.waitForFinished(TestSupport::kToolBoundMs));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData()); // a bad CRC or size fails here
        for (const auto& f : files)
            QVERIFY2(TestSupport::readFile(tmp.path() + "/out/" + f.first) == f.second, qPrintable(f.first));
    }

    // A book of more files than the 32-bit end record counts: the 64-bit records
    // carry the count, and unzip finds every entry whole in its order.
    void manyEntries()
    {
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip could not be installed: the package cannot be read back");
        QTemporaryDir tmp;
        const QString page = TestSupport::writeFile(tmp.path() + "/page.xhtml", QByteArray("<p>page</p>").repeated(30));
        const QString zip = tmp.path() + "/many.epub";
        eZipOut out(zip);
        QVERIFY(out.Open());
        eZipOut::Entry e = eZipOut::Pack(page, {}, true);
        QVERIFY(e.ok && e.deflated);
        const int n = 65600;
        for (int i = 0; i < n; ++i) {
            e.name = "OEBPS/" + QByteArray::number(i) + ".xhtml";
            QVERIFY(out.Add(e));
        }
        QVERIFY(out.Finish());
        QStringList listed, methods;
        QVERIFY(unzipList(zip, listed, methods));
        QCOMPARE(listed.size(), n);
        QCOMPARE(listed.first(), QString("OEBPS/0.xhtml"));
        QCOMPARE(listed.last(), QString("OEBPS/%1.xhtml").arg(n - 1));
        QProcess p;
        p.start("unzip", {"-tq", zip}); // every entry's data against its size and CRC
        QVERIFY(p.waitForFinished(TestSupport::kToolBoundMs));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().right(2000).constData());
    }

    // First use: the title comes from the first top page's site title, the name
    // from the database; an empty id is made once and shown; values are stored
    // as typed.
    void optionsDialog()
    {
        QVERIFY(zSvr::inst().D_ExeSqB("Update tbHtm Set szTtl = 'サイト題' Where noDoc = 1001", {}));
        EpubOpts o;
        int shown = 0;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* dlg = static_cast<sbEpub*>(d);
            if (dlg->GetCel(2, 1) == "サイト題" && dlg->txNam->text() == "demo")
                ++shown;
            dlg->vSpr->item(2, 1)->setText("O'Brien");
            dlg->txNam->setText("  my book ");
            dlg->opOut[2]->setChecked(true);
            dlg->chFont->setChecked(true);
            Prompt::Script::Answer(Prompt::Ok);
            dlg->cmOk_Click(0); // no id yet: one is made and the dialog stays
            if (dlg->GetCel(2, 2).startsWith("urn:uuid:") && dlg->isVisible() == d->isVisible())
                ++shown;
            dlg->cmOk_Click(0);
            return dlg->result();
        });
        sbEpub::Act(gUsrFd + "ePub/demo", o);
        QCOMPARE(shown, 2);
        QCOMPARE(Prompt::Script::Last().text, QString("IDが指定されていなかったので、生成しました確認して下さい"));
        QCOMPARE(o.iRet, 3);
        QCOMPARE(o.sNam, QString("my book"));
        QCOMPARE(o.yNit, 1);
        const QVariantList r = zSvr::inst().R_Row("Select EsTtl, EsUid, EsCre, EsName, EbNit From kaUsr");
        QCOMPARE(r.value(0).toString(), QString("サイト題"));
        QVERIFY(r.value(1).toString().startsWith("urn:uuid:"));
        QCOMPARE(r.value(2).toString(), QString("O'Brien"));
        QCOMPARE(r.value(3).toString(), QString("my book"));
        QCOMPARE(r.value(4).toInt(), 1);

        // An empty title keeps the dialog open; cancel then writes and stores nothing.
        Prompt::Script::Dialog([](QDialog* d) {
            auto* dlg = static_cast<sbEpub*>(d);
            dlg->vSpr->item(0, 1)->setText("");
            dlg->vSpr->item(2, 1)->setText("changed");
            Prompt::Script::Answer(Prompt::Ok);
            dlg->cmOk_Click(1);
            dlg->cmOk_Click(2);
            return dlg->result();
        });
        sbEpub::Act(QString(), o);
        QCOMPARE(o.iRet, 0);
        QCOMPARE(Prompt::Script::Last().text, QString("タイトルが指定されていません"));
        QCOMPARE(zSvr::inst().R_Val("Select EsCre From kaUsr").toString(), QString("O'Brien"));
    }

    // Books of the hostile database in every scope, with the alternate address
    // off and on: epubcheck accepts each, and no script of a title or caption is
    // live in any of its files. (Last: they leave the hostile database open.)
    void hostileBooks_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("root");
        QTest::addColumn<bool>("web");
        for (bool web : {false, true}) {
            const char* tail = web ? ", web address" : ", no web address";
            QTest::newRow(qPrintable(QString("all pages") + tail)) << 1 << 0 << web;
            QTest::newRow(qPrintable(QString("node") + tail)) << 2 << int(HostileDb::kRich) << web;
            QTest::newRow(qPrintable(QString("node and below") + tail)) << 3 << int(HostileDb::kLinks) << web;
        }
    }
    void hostileBooks()
    {
        QFETCH(int, scope);
        QFETCH(int, root);
        QFETCH(bool, web);
        if (gDbNm != "hostile") {
            QString err;
            QVERIFY2(HostileDb::open(err), qPrintable(err));
        }
        if (!web) {
            gHmMd = 0;
            gHmUrl.clear();
        }
        yEpub w(host());
        QVERIFY(w.Write(opts(scope), root));
        const QString book = gUsrFd + "ePub/book.epub";
        const ptext::TxZipReader z(TestSupport::readFile(book));
        QVERIFY(z.names().size() > 5);
        for (const QString& n : z.names())
            QVERIFY2(!entry(book, n).contains("<script>alert("), qPrintable(n));
        // The manifest lists every file of the book and every file it lists is in
        // it; a page with pictures shows each kind it holds.
        static const QRegularExpression item("<item [^>]*href=\"([^\"]+)\"");
        QSet<QString> listed;
        for (auto it = item.globalMatch(entry(book, "OEBPS/content.opf")); it.hasNext();)
            listed.insert("OEBPS/" + QUrl::fromPercentEncoding(it.next().captured(1).toUtf8()));
        const QStringList names = z.names();
        QSet<QString> held(names.cbegin(), names.cend());
        for (const char* own : {"mimetype", "META-INF/container.xml", "OEBPS/content.opf"})
            held.remove(own);
        QStringList heldOnly(held.cbegin(), held.cend()), listedOnly(listed.cbegin(), listed.cend());
        heldOnly.removeIf([&](const QString& n) { return listed.contains(n); });
        listedOnly.removeIf([&](const QString& n) { return held.contains(n); });
        QVERIFY2(heldOnly.isEmpty(), qPrintable("not in the manifest: " + heldOnly.join(' ')));
        QVERIFY2(listedOnly.isEmpty(), qPrintable("not in the book: " + listedOnly.join(' ')));
        const QString rich = QString("OEBPS/%1.xhtml").arg(HostileDb::kRich);
        if (held.contains(rich))
            QCOMPARE(entry(book, rich).count("<img "), HostileDb::pictureCounts().value(HostileDb::kRich));
        if (!haveEpubcheck())
            QSKIP("epubcheck could not be installed: the book cannot be checked");
        const QString err = epubcheck(book);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
};

QTEST_MAIN(TestEpub)
#include "test_epub.moc"
