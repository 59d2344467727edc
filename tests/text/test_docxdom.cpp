// The document reader's XML tree: our scanner of plain XML gives the tree Qt's
// stream reader gives, and leaves every other part to that reader.
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/text/TxDocxDom.h"
#include "platform/text/TxZip.h"

#include <QFile>
#include <QTest>

using namespace ptext;

namespace {
// QString compares a null string equal to an empty one, so a plain comparison would hide the
// difference. Writing null as ~ and empty as two quotes lets QCOMPARE see it.
QString mark(const QString& s) { return s.isNull() ? QStringLiteral("~") : '"' + s + '"'; }

// An element's text is told empty, null or not: a node that served before
// holds an empty one, whichever reader fills it.
QString show(const XNode* n)
{
    // A node with tag a, attribute x of value 1 and no text comes out as <a x="1">~</>. Text is
    // written before the children, so where it stood between them is not compared.
    QString s = '<' + n->tag;
    for (const auto& a : n->attrs)
        s += ' ' + a.first + '=' + mark(a.second);
    s += '>' + mark(n->text.isEmpty() ? QString() : n->text);
    for (const XNode* k : n->kids())
        s += show(k);
    return s + "</>";
}

// What one read gave, flattened to strings, so that two reads can be compared after the XDom
// inside read() is gone.
struct Outcome {
    bool ok = false;
    bool scanned = false;
    QString error, tree;
    QStringList units;
};

// Keep: the n-th unit is kept; stopAt: the read stops at that unit.
Outcome read(const QByteArray& xml, XDom::Reading how, const QString& unitParent = {}, int keep = -1, int stopAt = -1)
{
    Outcome o;
    XDom dom;
    XDom::UnitHandler unit;
    // Without a unit parent the handler stays unset and the tree alone carries the result.
    if (!unitParent.isEmpty())
        unit = [&](XNode* n) {
            // The unit is written out at once, inside the call: a unit that is let go may have its
            // nodes filled again by a later one.
            o.units << show(n);
            // The index counts from zero: the first call makes the list one long and gives 0. A
            // keep or stopAt of -1 therefore matches no unit, and where both name the same unit,
            // stopping wins.
            const int at = int(o.units.size()) - 1;
            return at == stopAt ? XDom::Unit::Stop : at == keep ? XDom::Unit::Keep : XDom::Unit::Done;
        };
    o.ok = dom.parse(xml, unitParent, unit, how);
    o.scanned = dom.scanned;
    o.error = dom.error;
    // A read may leave no root, and the tree is then an empty string.
    o.tree = dom.root ? show(dom.root) : QString();
    return o;
}

const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
} // namespace

// Both ways of reading are compared by same(). The rows differ in the part they give it and in
// whether our scanner is expected to manage that part alone.
class TestDocxDom : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Reads the part twice, once with the scanner allowed and once by Qt's reader alone, and
    // compares the results. The value of plain says whether the scanner must have read it. A
    // failed check returns from here only, so a caller that loops goes on to its next part.
    static void same(const QByteArray& xml, bool plain, const QString& unitParent = {}, int keep = -1, int stopAt = -1)
    {
        const Outcome fast = read(xml, XDom::Reading::Any, unitParent, keep, stopAt);
        const Outcome qt = read(xml, XDom::Reading::Stream, unitParent, keep, stopAt);
        // Without this check a scanner that handed everything over to Qt's reader would pass each
        // row.
        QCOMPARE(fast.scanned, plain);
        // Guards the yardstick: if this read were scanned too, the scanner would be compared with
        // itself.
        QVERIFY(!qt.scanned);
        QCOMPARE(fast.ok, qt.ok);
        QCOMPARE(fast.error, qt.error);
        QCOMPARE(fast.units, qt.units);
        QCOMPARE(fast.tree, qt.tree);
    }

private slots:
    void plainPartsGiveQtsTree_data()
    {
        QTest::addColumn<QByteArray>("xml");
        const QByteArray h = kHead;
        const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
        // The references give A, B, a character beyond 16 bits, which takes two QChars, and a
        // newline that must stay in the text.
        QTest::newRow("entities and references")
            << h + "<w:p" + ns + "><w:t>a &lt;b&gt; &amp; &quot;c&apos; &#65;&#x42;&#x1F600;&#10;d</w:t></w:p>";
        // The value of w:a becomes "1 2 3  4": tab and newline turn into one space each and the
        // double space stays. The tab and newline written as references in w:b are kept as they
        // are.
        QTest::newRow("blanks in values become spaces, references stay")
            << h + "<w:p" + ns + " w:a=\"1\t2\n3  4\" w:b='&#9;&#10;x'/>";
        QTest::newRow("blank text between elements")
            << h + "\n<w:p" + ns + ">\n  <w:r>\t<w:t> x </w:t></w:r>\n</w:p>\n";
        QTest::newRow("comments anywhere")
            << h + "<!-- a --><w:p" + ns + ">a<!-- b -->b<w:r/><!---->c</w:p><!-- c -->\n";
        QTest::newRow("no declaration, single quotes") << "<w:p" + QByteArray(ns).replace('"', '\'') + " w:x='\"y\"'/>";
        QTest::newRow("declaration without encoding") << QByteArray("<?xml version='1.0'?><a/>");
        // The element d follows the end of b, so it must be back in urn:one.
        QTest::newRow("default namespace, undone and redone")
            << QByteArray("<a xmlns=\"urn:one\"><b xmlns=\"\"><c xmlns=\"http://schemas.openxmlformats.org/"
                          "wordprocessingml/2006/main\"/></b><d/></a>");
        // The first w:r is itself in urn:other, since a binding covers the tag that carries it.
        // The second must see the outer binding again.
        QTest::newRow("a prefix bound again inside")
            << h + "<w:p" + ns + "><w:r xmlns:w=\"urn:other\" w:v=\"1\"><w:t/></w:r><w:r w:v=\"2\"/></w:p>";
        // The prefix p is used before it is bound, so names in a tag can be resolved only once its
        // last attribute is read.
        QTest::newRow("declaration after the attribute that uses it")
            << QByteArray("<a><b p:x=\"1\" xmlns:p=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/></a>");
        // Three different attributes with one local name; they must not be taken for duplicates.
        QTest::newRow("one local name in two namespaces")
            << h + "<w:pgSz" + ns + " xmlns:mv=\"urn:mivory:text:1\" w:w=\"1\" mv:w=\"2\" w=\"3\"/>";
        QTest::newRow("strict and unknown namespaces, xml:space")
            << QByteArray("<s:p xmlns:s=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" xmlns:q=\"urn:q\" "
                          "q:z=\"1\"><s:t xml:space=\"preserve\"> x </s:t><q:y/></s:p>");
        // The sequence ]]> is allowed in a value but not in text, so the text holds near misses of
        // it.
        QTest::newRow("signs in text and values") << h + "<w:p" + ns + " w:v=\"a>b]]>c\">x > y ] ]&gt;</w:p>";
        QTest::newRow("Japanese and four-byte characters") << h + "<w:t" + ns + " w:v=\"値\">日本語の本文𠀋</w:t>";
        QTest::newRow("spaces in tags") << QByteArray("<a  x = \"1\"\n\ty='2' ><b\n/></a\n>");
        QTest::newRow("empty values and text") << QByteArray("<a x=\"\" y=''><b></b><c>&#32;</c></a>");
    }
    void plainPartsGiveQtsTree()
    {
        QFETCH(QByteArray, xml);
        same(xml, true);
    }

    void otherPartsGoToQtsReader_data()
    {
        QTest::addColumn<QByteArray>("xml");
        const QByteArray h = kHead;
        QTest::newRow("document type") << h + "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>";
        QTest::newRow("CDATA") << QByteArray("<a><![CDATA[x<y]]></a>");
        QTest::newRow("processing instruction") << QByteArray("<a><?pi x?></a>");
        QTest::newRow("carriage returns") << QByteArray("<a x=\"1\r\n2\">b\r\nc\rd</a>");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<a>x</a>");
        // The length is given because the bytes hold nuls: two for the mark and eight for four
        // characters.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0a\0/\0>\0", 10);
        QTest::newRow("other encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>");
        QTest::newRow("version 1.1") << QByteArray("<?xml version=\"1.1\"?><a/>");
        QTest::newRow("declaration not first") << QByteArray(" <?xml version=\"1.0\"?><a/>");
        QTest::newRow("undeclared entity") << QByteArray("<a>&nbsp;</a>");
        QTest::newRow("reference to no character") << QByteArray("<a>&#0;&#xFFFE;</a>");
        // Both numbers are 2^32 + 65. Kept in 32 bits they would wrap round to 65 and pass for the
        // letter A.
        QTest::newRow("reference past the last character") << QByteArray("<a>&#x100000041;&#4294967361;</a>");
        QTest::newRow("ampersands without references") << QByteArray("<a>&&&& x &amp</a>");
        QTest::newRow("unbound prefix") << QByteArray("<p:a/>");
        QTest::newRow("end tag of another element") << QByteArray("<a><b></a></b>");
        QTest::newRow("attribute given twice") << QByteArray("<a x=\"1\" x=\"2\"/>");
        // Both prefixes stand for urn:x, so this is one attribute given twice, which shows only
        // after the prefixes are resolved.
        QTest::newRow("same attribute under two prefixes")
            << QByteArray("<a xmlns:p=\"urn:x\" xmlns:q=\"urn:x\" p:x=\"1\" q:x=\"2\"/>");
        QTest::newRow("cut short") << QByteArray("<a><b>text");
        QTest::newRow("content after the root") << QByteArray("<a/><b/>");
        QTest::newRow("text outside the root") << QByteArray("x<a/>");
        QTest::newRow("double dash in a comment") << QByteArray("<a><!-- a -- b --></a>");
        QTest::newRow("end of CDATA in text") << QByteArray("<a>x]]>y</a>");
        QTest::newRow("broken UTF-8") << QByteArray("<a>\xC3\x28</a>");
        // The two bytes would decode to 0x3C, a less-than sign, if the overlong form were let
        // through.
        QTest::newRow("overlong UTF-8") << QByteArray("<a>\xC0\xBC</a>");
        QTest::newRow("control character") << QByteArray("<a>\x01</a>");
        QTest::newRow("less-than in a value") << QByteArray("<a x=\"<\"/>");
        QTest::newRow("no space between attributes") << QByteArray("<a x=\"1\"y=\"2\"/>");
        QTest::newRow("reserved names") << QByteArray("<xmlfoo xmlns:xmlp=\"urn:x\"/>");
        QTest::newRow("prefix undone") << QByteArray("<a xmlns:p=\"urn:x\"><b xmlns:p=\"\"/></a>");
        QTest::newRow("non-ASCII names") << QByteArray("<名前/>");
        QTest::newRow("empty") << QByteArray();
        QByteArray deep;
        for (int i = 0; i < 201; ++i)
            deep += "<a>";
        for (int i = 0; i < 201; ++i)
            deep += "</a>";
        QTest::newRow("too deep") << deep;
        QByteArray wide = "<a";
        // The 65 names all differ, so it is their number, not a repeated name, that sends the part
        // to Qt's reader.
        for (int i = 0; i < 65; ++i)
            wide += " a" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("many attributes") << wide + "/>";
    }
    void otherPartsGoToQtsReader()
    {
        QFETCH(QByteArray, xml);
        same(xml, false);
    }

    // The body's units reach the handler in the same order with the same nodes,
    // kept, let go or stopping the read, whichever reader reads the part.
    void unitsAsQtsReaderGivesThem_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("stopAt");
        // The body has four children: paragraph, table, paragraph and section settings, with
        // indexes 0 to 3. Index 1 is thus the table, whose inner paragraph is no unit of its own.
        const QByteArray body = QByteArray(kHead)
            + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:x/><w:body>"
              "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
              "<w:p>two<w:r/></w:p><w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr></w:body></w:document>";
        QTest::newRow("all let go") << body << true << -1 << -1;
        QTest::newRow("second kept") << body << true << 1 << -1;
        QTest::newRow("stopped at the second") << body << true << -1 << 1;
        QByteArray broken = body;
        // The fault lies behind the last unit. The lists of units must still match, so none may
        // reach the handler twice when the part changes readers.
        broken.replace("</w:document>", "</w:documen>");
        QTest::newRow("ill-formed after the units") << broken << false << 1 << -1;
        QByteArray cdata = body;
        cdata.replace("two", "<![CDATA[two]]>");
        QTest::newRow("read by Qt's reader") << cdata << false << 0 << -1;
        // a long body is scanned first and its units go as they come
        QByteArray paras;
        // The shift binds tighter than the comparison, so the loop runs until the text passes
        // 1,048,576 bytes. At 63 bytes or fewer a paragraph that makes over 16,000 units, well
        // past the stop at 5000.
        for (int i = 0; paras.size() <= 1 << 20; ++i)
            paras += "<w:p><w:r><w:t>paragraph " + QByteArray::number(i) + " &amp; its text</w:t></w:r></w:p>";
        QByteArray longBody = body;
        // The new paragraphs go in behind the table, so the kept unit 3 is "paragraph 1" and the
        // stop at 5000 falls on "paragraph 4998".
        longBody.replace("<w:p>two", paras + "<w:p>two");
        QTest::newRow("long body") << longBody << true << 3 << -1;
        QTest::newRow("long body stopped") << longBody << true << -1 << 5000;
        // The rows above hold their own copies of the bytes, so changing longBody here leaves them
        // as they were.
        longBody.replace("</w:document>", "</w:documen>");
        QTest::newRow("long body, ill-formed at its end") << longBody << false << 3 << -1;
    }
    void unitsAsQtsReaderGivesThem()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, plain);
        QFETCH(int, keep);
        QFETCH(int, stopAt);
        same(xml, plain, "w:body", keep, stopAt);
    }

    // Every part of packages our writer makes, and another program's parts.
    void packagePartsGiveQtsTree()
    {
        TxEngine e;
        txfixture::buildFeatures(e, m_dir.path());
        const QByteArray package = e.save(FmtDoc);
        TxZipReader zip(package);
        QVERIFY(zip.isOpen());
        int parts = 0;
        for (const QString& name : zip.names()) {
            if (!name.endsWith(".xml") && !name.endsWith(".rels"))
                continue;
            QByteArray xml;
            QVERIFY(zip.read(name, xml));
            same(xml, true);
            // Most parts have no w:body; asking for its units there must change nothing between
            // the readers.
            same(xml, true, "w:body");
            ++parts;
        }
        // Keeps the test from passing when the package yields few parts or none.
        QVERIFY(parts >= 8);
        const QString data = QFINDTESTDATA("data");
        for (const char* file : {"foreign_document.xml", "foreign_document.xml.rels", "foreign_styles.xml"}) {
            QFile f(data + "/" + file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray xml = f.readAll();
            const Outcome fast = read(xml, XDom::Reading::Any);
            const Outcome qt = read(xml, XDom::Reading::Stream);
            // Two reads that failed alike would have equal trees, so success is asked for first.
            // Which reader took the part is left open for these files.
            QVERIFY(fast.ok);
            QCOMPARE(fast.tree, qt.tree);
        }
    }
};

QTEST_MAIN(TestDocxDom)
#include "test_docxdom.moc"
