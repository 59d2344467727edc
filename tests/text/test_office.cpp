// LibreOffice opens the document data (text, tables, pictures), large pages of
// each shape as the engine saves them, and the RTF and Word 97-2003 paths go
// through it. Skipped where LibreOffice is not installed.
#include "OfficeConvert.h"
#include "OfficeShapes.h"
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/text/TxOffice.h"

#include <QFileInfo>
#include <QTest>

using namespace ptext;

class TestOffice : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_out; // LibreOffice's copies of the files it opens, all made in one start

    QString opened(const QString& name) const
    {
        return QString::fromUtf8(TestSupport::readFile(m_out + "/" + name + ".fodt"));
    }

private slots:
    void initTestCase()
    {
        // The program's own conversions keep their LibreOffice profile in this
        // test's folder, not in one other programs hold at the same time.
        qputenv("XDG_CACHE_HOME", m_dir.filePath("cache").toUtf8());
        if (TxOffice::program().isEmpty())
            return;
        TxEngine e;
        txfixture::buildFeatures(e, m_dir.path());
        const QString data = TestSupport::sourceDir() + "/tests/text/data/";
        QStringList large;
        for (const auto& [name, made] : largeShapes()) {
            TxEngine page;
            if (page.load(made, FmtDoc) && office::pageSave(page))
                large << TestSupport::writeFile(m_dir.filePath("large/" + name + ".docx"), page.save(FmtDoc));
        }
        // the one LibreOffice cannot open last
        const QStringList files{TestSupport::writeFile(m_dir.filePath("in/features.docx"), e.save(FmtDocx)),
                                TestSupport::writeFile(m_dir.filePath("in/encrypted_default.docx"),
                                                       TestSupport::readFile(data + "encrypted_default.docx")),
                                TestSupport::writeFile(m_dir.filePath("in/encrypted_password.docx"),
                                                       TestSupport::readFile(data + "encrypted_password.docx"))};
        m_out = m_dir.filePath("out");
        TestSupport::officeConvert(large, "fodt", m_out, m_dir.filePath("large-profile"));
        TestSupport::officeConvert(files, "fodt", m_out, m_dir.filePath("profile"));
    }
    void init()
    {
        if (TxOffice::program().isEmpty())
            QSKIP("LibreOffice is not installed");
    }

    void libreOfficeOpensTheDocumentData()
    {
        const QString xml = opened("features");
        QVERIFY2(!xml.isEmpty(), "LibreOffice did not open the document data");
        QVERIFY(xml.contains(QString::fromUtf8("本文の段落です。")));
        QVERIFY(xml.contains(QString::fromUtf8("表の中")));
        QVERIFY(xml.contains("http://example.com/map")); // text frame content
        QVERIFY(xml.contains("<table:table "));
        QCOMPARE(xml.count("<draw:image"), 2); // both pictures
        QVERIFY(xml.contains("text:a ") && xml.contains("TG_1005"));
    }

    // Honest pages of each shape at a size past most real ones, by name.
    static QList<std::pair<QString, QByteArray>> largeShapes()
    {
        return {{"list", office::listItems(20000)},   {"table", office::tableRows(5000)},
                {"pictures", office::pictures(1000)}, {"links", office::links(2000)},
                {"notes", office::notes(2000)},       {"fields", office::fields(3000)}};
    }

    // Each page as the engine saved it, opened by LibreOffice: what it shows of
    // the shape, and how many times.
    void libreOfficeOpensLargePages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("count");
        QTest::newRow("a list of 20,000 items") << "list"
                                                << "<text:list-item>" << 20000;
        QTest::newRow("a table of 5,000 rows") << "table"
                                               << "<table:table-row" << 5000;
        QTest::newRow("1,000 pictures") << "pictures"
                                        << "<draw:image " << 1000;
        QTest::newRow("2,000 links") << "links"
                                     << "xlink:href=\"http://example.org/" << 2000;
        // the engine keeps a note's text in the body, after its reference
        QTest::newRow("2,000 notes") << "notes"
                                     << "The note " << 2000;
        // a third of them empty, removed by the save
        QTest::newRow("3,000 fields") << "fields"
                                      << "TG_" << 2000;
    }

    void libreOfficeOpensLargePages()
    {
        QFETCH(QString, name);
        QFETCH(QString, mark);
        QFETCH(int, count);
        const QString xml = opened(name);
        QVERIFY2(!xml.isEmpty(), "LibreOffice did not open the page");
        QCOMPARE(int(xml.count(mark)), count);
    }

    void wordFileRoundTrip()
    {
        TxEngine e;
        e.setSelText(QString::fromUtf8("ワード文書\n二段落目"));
        int f = e.insertField("link");
        e.setFieldData(f, "http://example.com/");
        QString path = m_dir.path() + "/page.doc";
        QVERIFY2(e.saveFile(path, FmtDoc), qPrintable(e.lastError()));
        QVERIFY(TestSupport::readFile(path).startsWith("\xD0\xCF\x11\xE0"));
        TxEngine r;
        QVERIFY2(r.loadFile(path, FmtDoc), qPrintable(r.lastError()));
        QVERIFY(r.text().startsWith(QString::fromUtf8("ワード文書\n二段落目link")));
        QCOMPARE(r.fieldData(r.fieldIds().value(0)), QString("http://example.com/"));
    }

    // the encrypted fixture the engine opens without a password is one that
    // LibreOffice opens without a password too, with the same text; the one
    // with a password of its own it cannot open either
    void encryptedFixturesAsLibreOfficeOpensThem()
    {
        const QString text = opened("encrypted_default");
        QVERIFY2(text.contains(QString::fromUtf8("暗号の中の本文 encrypted body")), qPrintable(text.left(2000)));
        QVERIFY(!QFileInfo::exists(m_out + "/encrypted_password.fodt"));
    }

    void rtfSave()
    {
        TxEngine e;
        e.setSelText("Rich text");
        bool ok = false;
        QByteArray rtf = e.save(FmtRtf, false, &ok);
        QVERIFY2(ok, qPrintable(e.lastError()));
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(rtf.contains("Rich text"));
    }
};

QTEST_MAIN(TestOffice)
#include "test_office.moc"
