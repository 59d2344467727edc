// Word-written content the engine has no element for keeps its text, shared
// pictures are held once, the HTML export carries no script from a foreign
// file, and pages past the old size limit save and read back.
#include "TestSupport.h"
#include "platform/text/TxDocx.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxHtml.h"
#include "platform/text/TxImage.h"
#include "platform/text/TxZip.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace ptext;

namespace {

// Assembles small WordprocessingML packages from string helpers, loads them into a TxEngine and
// checks what the engine made of them. The helpers nest: runs go into paragraphs, paragraphs into
// cells or text boxes, and package() wraps the finished body into a zip. Data-driven tests take
// their rows from the slot of the same name ending in _data. Each test makes its own engines, so
// no document state passes from one to the next. Where a load must fail, the text "previous" is
// put in first and compared afterwards, which shows that a refused file leaves the open document
// alone.
const QByteArray kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Only the w prefix is switched to this namespace, through the wNs argument of package(); the
// other prefixes keep their usual URIs.
const QByteArray kStrictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// The text goes in unescaped, so it must already be valid XML. There is no xml:space attribute
// either, yet rows such as "a " followed by "one" expect "a one", so the reader has to keep spaces
// at the edges of a run.
QByteArray r(const QByteArray& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
QByteArray p(const QByteArray& inner) { return "<w:p>" + inner + "</w:p>"; }
// Takes run-level markup; a w:tc holds block content, so the paragraph is added here.
QByteArray cell(const QByteArray& inner) { return "<w:tc>" + p(inner) + "</w:tc>"; }
// The same wrapper goes around a whole row or a single cell, depending on what the caller passes.
QByteArray sdt(const QByteArray& inner)
{
    return "<w:sdt><w:sdtPr/><w:sdtContent>" + inner + "</w:sdtContent></w:sdt>";
}
// Furigana as Word writes it: the ruby inside a run, its reading in smaller type.
QByteArray rubyRun(const QByteArray& base, const QByteArray& reading)
{
    // Sizes are in half-points, so the reading is 5 pt over a base of 10.5 pt. The reading comes
    // before the base in the markup, whereas the text expected from it has the base first.
    return "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/><w:hpsRaise "
           "w:val=\"18\"/>"
           "<w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/></w:rubyPr><w:rt><w:r><w:rPr><w:sz "
           "w:val=\"10\"/></w:rPr>"
           "<w:t>"
        + reading + "</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>" + base + "</w:t></w:r></w:rubyBase></w:ruby></w:r>";
}
QByteArray complexLink(const QByteArray& target, const QByteArray& result)
{
    // The field is a sequence of sibling runs, not an enclosing element. The result is pasted in
    // at run level, so it may even close the paragraph and open another before the end mark
    // arrives.
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \""
        + target + "\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + result
        + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// A package around a body, with optional foot- and endnote parts.
QByteArray package(const QByteArray& body, const QByteArray& wNs = kW, const QByteArray& footnotes = {})
{
    // Both part roots get the same declarations, because a prefix used without one would make the
    // XML ill-formed and fail the load for the wrong reason.
    QByteArray ns = "xmlns:w=\"" + wNs
        + "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
          " xmlns:v=\"urn:schemas-microsoft-com:vml\" "
          "xmlns:w16se=\"http://schemas.microsoft.com/office/word/2015/wordml/symex\""
          " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
          " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
          " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";
    // No content type list or package-level relationships are written, so these tests count on the
    // reader finding word/document.xml by its name.
    TxZipWriter z;
    z.add("word/document.xml",
          "<?xml version=\"1.0\"?><w:document " + ns + "><w:body>" + body + "</w:body></w:document>");
    if (!footnotes.isEmpty()) {
        // The separator note stands for the entries Word keeps for the line above the notes. Its
        // text is a marker that keepsText() requires to be absent from the loaded document.
        z.add("word/footnotes.xml",
              "<w:footnotes " + ns
                  + ">"
                    "<w:footnote w:type=\"separator\" w:id=\"-1\">"
                  + p(r("SEPARATOR")) + "</w:footnote>" + footnotes + "</w:footnotes>");
        // The footnotes part is reached through this relationship, so it is added only together
        // with that part.
        z.add("word/_rels/document.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId7\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\""
              " Target=\"footnotes.xml\"/></Relationships>");
    }
    return z.finish();
}

QByteArray png(int w, int h)
{
    // One flat colour compresses to a small file even at 4000 by 4000 pixels, while the decoded
    // image keeps its full size in memory.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// A PNG header that claims a size, with no pixel data.
QByteArray pngHeader(int w, int h)
{
    using TestSupport::bigEndian32;
    // The size stands only in the IHDR chunk, so a claim of 10000 by 10000 pixels costs a few
    // dozen bytes. A reader has to judge the picture from this header before it decodes anything.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + TestSupport::pngChunk("IHDR",
                                bigEndian32(quint32(w)) + bigEndian32(quint32(h)) + QByteArray::fromHex("0802000000"))
        + TestSupport::pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + TestSupport::pngChunk("IEND", {});
}

} // namespace

// QTest runs the private slots as tests; a slot named X_data is not a test itself but fills the
// table from which X runs once per row.
class TestForeign : public QObject {
    Q_OBJECT
private slots:
    void keepsText_data()
    {
        // The values streamed into a row must follow the order and the types of these columns, so
        // rows without a link still pass an empty QString for the last one.
        QTest::addColumn<QByteArray>("pkg");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("linked"); // text that must stand inside a typed field
        const QByteArray grid = "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
        // The control stands between w:tbl and w:tr, so a reader that looks only for rows directly
        // under the table would lose both cells. The paragraph after it shows that reading goes on
        // normally.
        QTest::newRow("content control around a row")
            << package("<w:tbl>" + grid + sdt("<w:tr>" + cell(r("RowA")) + cell(r("RowB")) + "</w:tr>") + "</w:tbl>"
                       + p(r("after")))
            << QStringList{"RowA", "RowB", "after"} << QString();
        // Here the control sits one level lower, between the row and its first cell, with a plain
        // cell beside it.
        QTest::newRow("content control around a cell")
            << package("<w:tbl>" + grid + "<w:tr>" + sdt(cell(r("CellA"))) + cell(r("CellB")) + "</w:tr></w:tbl>")
            << QStringList{"CellA", "CellB"} << QString();
        // The Choice holds only a symEx element and no text, so the character must come from the
        // Fallback, whose four bytes are the UTF-8 form of the same U+1F600.
        QTest::newRow("emoji in markup alternatives")
            << package(p("<w:r><w:t>smile </w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"w16se\">"
                         "<w16se:symEx w16se:font=\"Segoe UI Emoji\" w16se:char=\"1F600\"/></mc:Choice>"
                         "<mc:Fallback><w:t>\xF0\x9F\x98\x80</w:t></mc:Fallback></mc:AlternateContent></w:r>"))
            << QStringList{QString::fromUtf8("smile 😀")} << QString();
        // In this row the ruby is a direct child of the paragraph, not of a run. Only the presence
        // of both parts is checked, not their order.
        QTest::newRow("ruby over a word")
            << package(p(r("in ") + "<w:ruby><w:rubyPr/><w:rt>" + r("とうきょう") + "</w:rt><w:rubyBase>" + r("東京")
                         + "</w:rubyBase></w:ruby>" + r(" now")))
            << QStringList{QString::fromUtf8("東京"), QString::fromUtf8("とうきょう"), " now"} << QString();
        const QString tokyo = QString::fromUtf8("東京"), reading = QString::fromUtf8("とうきょう");
        // The whole line is one expected string, which fixes the order and the full-width
        // brackets: "in ", the base, the reading in brackets, then " now".
        QTest::newRow("ruby in a run, as Word writes it")
            << package(p(r("in ") + rubyRun("東京", "とうきょう") + r(" now")))
            << QStringList{"in " + tokyo + QString::fromUtf8("（") + reading + QString::fromUtf8("）") + " now"}
            << QString();
        // The last column asks for the base text inside a field; the reading only has to appear
        // somewhere in the document.
        QTest::newRow("ruby in a hyperlink") << package(
            p(r("go ") + "<w:hyperlink w:anchor=\"top\">" + rubyRun("東京", "とうきょう") + "</w:hyperlink>"))
                                             << QStringList{tokyo, reading} << tokyo;
        QTest::newRow("ruby in a field result")
            << package(p(r("see ") + complexLink("http://a.example/", rubyRun("東京", "とうきょう")) + r(" end")))
            << QStringList{tokyo, reading, " end"} << tokyo;
        // The result closes the first paragraph and opens a second, giving "a one" and "two b".
        // The word "two" must still lie in a field, though the field began in the paragraph
        // before.
        QTest::newRow("hyperlink field result over two paragraphs")
            << package(p(r("a ") + complexLink("http://a.example/", r("one") + "</w:p><w:p>" + r("two")) + r(" b")))
            << QStringList{"a one", "two b"} << "two";
        // The box puts paragraphs inside a run of another paragraph, so the reader must take up
        // the outer paragraph again without losing "anchor".
        QTest::newRow("VML text box") << package(p(r("anchor") + "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>"
                                                   + p(r("inside the box"))
                                                   + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>"))
                                      << QStringList{"anchor", "inside the box"} << QString();
        // Both branches carry the same words, and reading both would double them. keepsText()
        // recognises this row by its name to count them, so the name must be changed in both
        // places together.
        QTest::newRow("DrawingML text box with a VML fallback, read once") << package(p(
            "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
            "<wps:wsp><wps:txbx><w:txbxContent>"
            + p(r("boxed once"))
            + "</w:txbxContent></wps:txbx></wps:wsp>"
              "</a:graphicData></a:graphic></wp:anchor></w:drawing></"
              "mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>"
              "<w:txbxContent>"
            + p(r("boxed once"))
            + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
              "</mc:AlternateContent></w:r>")) << QStringList{"boxed once"} << QString();
        // Note 1 leaves the mark [1] where it is referred to, and its own text follows elsewhere
        // behind the same mark.
        QTest::newRow("footnote") << package(
            p(r("claim") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + r(" goes on")), kW,
            "<w:footnote w:id=\"1\">" + p("<w:r><w:footnoteRef/></w:r>" + r("the source")) + "</w:footnote>")
                                  << QStringList{"claim[1] goes on", "[1] the source"} << QString();
        // Symbol fonts are addressed in the private range from F000, so F0FC is expected as 0xFC.
        // The soft hyphen element becomes the character U+00AD between "hy" and "phen".
        QTest::newRow("symbol and soft hyphen")
            << package(p(r("tick") + "<w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r>" + r("hy")
                         + "<w:r><w:softHyphen/></w:r>" + r("phen")))
            << QStringList{QString("tick") + QChar(0xFC), QString("hy") + QChar(0xAD) + "phen"} << QString();
        // formats that differ only in what the save leaves out are written as one run
        QTest::newRow("runs the save writes alike")
            << package(p("<w:r><w:rPr><w:b w:val=\"0\"/></w:rPr><w:t>plain </w:t></w:r>"
                         "<w:r><w:rPr><w:i w:val=\"false\"/></w:rPr><w:t>and </w:t></w:r>"
                         + r("text")))
            << QStringList{"plain and text"} << QString();
        // The same markup as elsewhere with only the w namespace exchanged; a reader comparing
        // against the usual URI alone would find no body.
        QTest::newRow("ISO Strict namespaces")
            << package(p(r("strict text")), kStrictW) << QStringList{"strict text"} << QString();
        QByteArray nested = r("deepest");
        // Each pass wraps the result so far in a new one-cell table, so 0 labels the innermost
        // table and 19 the outermost. Only the first pass starts from a bare run, which needs a
        // paragraph around it; later ones start from a table, which may stand in the cell
        // directly.
        for (int i = 0; i < 20; ++i)
            nested = "<w:tbl><w:tblGrid><w:gridCol w:w=\"500\"/></w:tblGrid><w:tr><w:tc>" + p(r(QByteArray::number(i)))
                + (i ? nested : p(nested)) + "</w:tc></w:tr></w:tbl>";
        QTest::newRow("tables nested 20 deep")
            << package(nested + p({})) << QStringList{"deepest", "0", "19"} << QString();
        // Seventy columns are more than the 63 that longestTableReadsBack() uses as its widest
        // table, so c69 checks that the text of cells beyond that width is not dropped.
        QByteArray wide = "<w:tbl><w:tr>";
        for (int c = 0; c < 70; ++c)
            wide += cell("<w:r><w:t>c" + QByteArray::number(c) + "</w:t></w:r>");
        QTest::newRow("table 70 columns wide")
            << package(wide + "</w:tr></w:tbl>") << QStringList{"c0", "c42", "c69"} << QString();
    }

    void keepsText()
    {
        QFETCH(QByteArray, pkg);
        QFETCH(QStringList, expected);
        QFETCH(QString, linked);
        TxEngine e;
        QVERIFY2(e.load(pkg, FmtDocx), qPrintable(e.lastError()));
        const QString text = e.text();
        // This is a substring search, so it proves neither the order of the strings nor that each
        // occurs only once.
        for (const QString& s : expected)
            QVERIFY2(text.contains(s), qPrintable(s + " not in: " + text));
        QVERIFY(!text.contains("SEPARATOR"));
        // A box read from both branches would still pass the search above, hence the exact count
        // for this row.
        if (QTest::currentDataTag() == QByteArray("DrawingML text box with a VML fallback, read once"))
            QCOMPARE(text.count("boxed once"), 1);
        if (!linked.isEmpty()) {
            QStringList fields;
            for (int id : e.fieldIds())
                fields << e.fieldText(id);
            // The separator keeps the texts of neighbouring fields apart, so a match cannot be
            // pieced together from the end of one and the start of the next.
            QVERIFY2(fields.join('|').contains(linked), qPrintable(fields.join('|')));
        }
        // what was kept survives the engine's own round trip, and saving the
        // document read back gives the same bytes as the first save
        const QByteArray first = e.save(FmtDocx);
        TxEngine back;
        QVERIFY(back.load(first, FmtDocx));
        QCOMPARE(back.text(), text);
        // Whole packages are compared, so the order of entries, the numbering of ids and the way
        // runs are split must all come out the same for a document that was loaded as for the one
        // it was saved from.
        QVERIFY(back.save(FmtDocx) == first);
    }

    // font names and link targets from a foreign file cannot add attributes,
    // elements or script to the export the converter publishes
    void htmlExportCarriesNoScript()
    {
        TxEngine e;
        // The name tries to close the CSS string with a single quote, then the style attribute
        // with a double quote, and then to open an element.
        e.setFontName("X';\" onmouseover=\"alert(1)\" data-x=\"'<b>");
        e.setSelText("styled ");
        int f = e.insertField("click me");
        // Leading spaces and mixed case would slip past a plain comparison with "javascript:". The
        // export must drop the whole link and still keep the words "click me".
        e.setFieldData(f, "  JavaScript:alert(document.cookie)");
        e.setFieldType(f, 1);
        QString html = TxHtml::exportHtml(e, QString());
        QVERIFY(html.contains("styled"));
        QVERIFY(html.contains("click me"));
        // The attribute patterns include the equals sign and the quote, so leftover words of the
        // font name are allowed inside the style value as long as they do not form an attribute.
        for (const char* bad : {"onmouseover=\"", "data-x=\"", "<b>", "<a ", "javascript:"})
            QVERIFY2(!html.contains(bad, Qt::CaseInsensitive), bad);
        // every span and paragraph has exactly its one style attribute
        const QRegularExpression tag("<(span|p|body)\\b([^>]*)>");
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            // The captured part begins with the space after the tag name, which the anchored
            // pattern expects. Any second attribute fails here, including ones the list above does
            // not name.
            QString attrs = it.next().captured(2);
            QVERIFY2(QRegularExpression("^ style=\"[^\"<>]*\"$").match(attrs).hasMatch(), qPrintable(attrs));
        }
    }

    // 200 references to one large picture: one media part read, one decoded
    // image shared by all, one media part written back
    void sharedPictureHeldOnce()
    {
        TxEngine src;
        int first = src.insertPictureData(png(4000, 4000));
        QVERIFY(first > 0);
        // Counting starts at one because the first picture is already in. The bytes come back from
        // the engine, so all 200 insertions carry identical data.
        for (int i = 1; i < 200; ++i)
            QVERIFY(src.insertPictureData(src.pictureBytes(first)) > 0);
        bool ok = false;
        QByteArray pkg = src.save(FmtDocx, false, &ok);
        QVERIFY(ok);
        // Counts the zip entries whose name contains the media folder.
        auto mediaParts = [](const QByteArray& b) {
            TxZipReader z(b);
            return z.names().filter("word/media/").size();
        };
        QCOMPARE(mediaParts(pkg), 1);
        TxEngine e;
        QVERIFY2(e.load(pkg, FmtDocx), qPrintable(e.lastError()));
        const QList<int> ids = e.pictureIds();
        QCOMPARE(ids.size(), 200);
        // Copies of a QImage that share their pixels have the same cache key, while separate
        // decodings get different ones, so a set of one proves sharing. At 4 bytes a pixel one
        // image takes 64 MB; 200 separate ones would take 12.8 GB.
        QSet<qint64> images;
        for (int id : ids)
            images << e.document()
                          ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic:%1").arg(id)))
                          .value<QImage>()
                          .cacheKey();
        QCOMPARE(images.size(), 1);
        // The sharing must also outlive the load: the second save starts from pictures that were
        // read, not inserted.
        QCOMPARE(mediaParts(e.save(FmtDocx)), 1);
    }

    // distinct pictures past the document's pixel budget refuse the load
    void pixelBudgetRefusesLoad()
    {
        QByteArray body;
        QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        TxZipWriter z;
        for (int i = 0; i < 3; ++i) {
            QByteArray id = "rIdP" + QByteArray::number(i);
            rels += "<Relationship Id=\"" + id
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                  "Target=\"media/p"
                + QByteArray::number(i) + ".png\"/>";
            // The height grows by one each time, so the three files differ and cannot be merged as
            // one shared picture. Together they claim 100,000,000 + 100,010,000 + 100,020,000
            // pixels, about 300 million.
            z.add("word/media/p" + QString::number(i) + ".png", pngHeader(10000, 10000 + i), false);
            // The picture is shown at 635000 EMU, which is 50 points, so its size on the page
            // gives no hint of its pixel count.
            body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"635000\" "
                    "cy=\"635000\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                    "<a:blip r:embed=\""
                + id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
        }
        z.add("word/_rels/document.xml.rels", rels + "</Relationships>");
        // The root is written out here because package() declares neither the r nor the pic prefix
        // and takes no picture relationships.
        z.add("word/document.xml",
              "<w:document xmlns:w=\"" + kW
                  + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
                    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
                  + body + "</w:body></w:document>");
        TxEngine e;
        e.setSelText("previous");
        QVERIFY(!e.load(z.finish(), FmtDocx));
        // The message must contain the word for picture, which tells this refusal from one for
        // broken XML or a missing part.
        QVERIFY2(e.lastError().contains(QString::fromUtf8("画像")), qPrintable(e.lastError()));
        QCOMPARE(e.text(), QString("previous"));
    }

    // the page size comes from the body's own section settings, else from those
    // of its last paragraph that has them, wherever they stand among the paragraphs
    void pageSizeFromSection_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("width");
        // Sizes are in twips: 11906 by 16838 is upright A4, and the swapped pair is the same sheet
        // on its side. The section that should win has the width 16838 and the one that should
        // lose 11906, so the width alone tells which was used.
        const auto sect = [](int w, int h) {
            return QByteArray("<w:sectPr><w:pgSz w:w=\"") + QByteArray::number(w) + "\" w:h=\"" + QByteArray::number(h)
                + "\"/></w:sectPr>";
        };
        // A section that ends before the end of the document has its settings in the properties of
        // its last paragraph, not directly in the body.
        const auto sectPara = [&](int w, int h) {
            return "<w:p><w:pPr>" + sect(w, h) + "</w:pPr>" + r("end") + "</w:p>";
        };
        const QByteArray more = p(r("more text")).repeated(50);
        QTest::newRow("the body's, at its end") << more + sect(16838, 11906) << 16838;
        QTest::newRow("the body's, before more paragraphs") << sect(16838, 11906) + more << 16838;
        QTest::newRow("the body's over a paragraph's") << sectPara(11906, 16838) + more + sect(16838, 11906) << 16838;
        QTest::newRow("the last paragraph's") << more + sectPara(16838, 11906) << 16838;
        QTest::newRow("a paragraph's, more paragraphs after") << sectPara(16838, 11906) + more << 16838;
        QTest::newRow("the later of two paragraphs'")
            << sectPara(11906, 16838) + more + sectPara(16838, 11906) + more << 16838;
        // Without any section settings the width must stay at the default of a fresh TxPage.
        QTest::newRow("none") << more << int(TxPage().width);
    }
    void pageSizeFromSection()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, width);
        TxEngine e;
        QVERIFY2(e.load(package(body), FmtDocx), qPrintable(e.lastError()));
        QCOMPARE(int(e.page().width), width);
        // Every row contains these paragraphs, in some of them only after the section settings, so
        // reading must not stop there.
        QVERIFY(e.text().contains("more text"));
    }

    // 125,000 paragraphs: past what the old writer could write and read back
    void largePageReadsBack()
    {
        TxEngine e;
        QVERIFY(e.load(QString("paragraph text\n").repeated(125000).toUtf8(), FmtText));
        // Everything is selected first so that the font size applies to all the paragraphs and not
        // just at the cursor.
        e.setSelection(0, int(e.text().size()));
        e.setFontSize(12);
        // Starts as false, so a save that never sets the flag counts as failed.
        bool ok = false;
        QByteArray pkg = e.save(FmtDocx, false, &ok);
        QVERIFY2(ok, qPrintable(e.lastError()));
        TxEngine back;
        QVERIFY2(back.load(pkg, FmtDocx), qPrintable(back.lastError()));
        // The count is compared with the source document, not with 125,000, because the final line
        // break may add a block of its own.
        QCOMPARE(back.document()->blockCount(), e.document()->blockCount());
        QCOMPARE(back.text(), e.text());
    }

    // the longest and the widest table the reader holds, all their cells empty
    // and stored unpacked (packed, so many empty cells are past the load's
    // budget for so small a file), save within the reader's limits and read
    // back whole
    void longestTableReadsBack_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        // The two rows test the two directions separately at a similar load: 20,000 by 3 gives
        // 60,000 cells, and 1,000 by 63 gives 63,000.
        QTest::newRow("20,000 rows") << 20000 << 3;
        QTest::newRow("63 columns") << 1000 << 63;
    }
    void longestTableReadsBack()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QByteArray row = "<w:tr>" + QByteArray("<w:tc><w:p/></w:tc>").repeated(cols) + "</w:tr>";
        QByteArray grid = "<w:tblGrid>" + QByteArray("<w:gridCol w:w=\"150\"/>").repeated(cols) + "</w:tblGrid>";
        TxZipWriter z;
        z.add("word/document.xml",
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:tbl>"
                  + grid + row.repeated(rows) + "</w:tbl>" + p({}) + "</w:body></w:document>",
              false);
        TxEngine e;
        QVERIFY2(e.load(z.finish(), FmtDocx), qPrintable(e.lastError()));
        bool ok = false;
        QByteArray pkg = e.save(FmtDocx, false, &ok);
        QVERIFY2(ok, qPrintable(e.lastError()));
        TxEngine back;
        QVERIFY2(back.load(pkg, FmtDocx), qPrintable(back.lastError()));
        // One table must come back, so a save or load that split it to stay within a limit would
        // fail even with all the cells present.
        QCOMPARE(back.tableIds().size(), 1);
        const int id = back.tableIds().first();
        QCOMPARE(back.rowCount(id), rows);
        QCOMPARE(back.columnCount(id), cols);
    }

    // a small package whose XML expands past the reader's element limit is
    // still refused, and the document stays as it was
    void elementBombRefused()
    {
        QByteArray body = "<w:p/>";
        // The ten extra paragraphs put the count past the limit whatever else is counted. Using
        // the constant keeps the test right when the limit changes.
        body = body.repeated(TxDocx::kMaxElements + 10);
        TxEngine e;
        e.setSelText("previous");
        QVERIFY(!e.load(package(body), FmtDocx));
        QVERIFY(!e.lastError().isEmpty());
        QCOMPARE(e.text(), QString("previous"));
    }

    // one element with a hundred thousand attributes is refused at once, like
    // a part past the element limit, and the document stays as it was
    void attributeBombRefused()
    {
        QByteArray attrs;
        // Each attribute gets its own name, because a repeated name would be ill-formed XML and
        // the load would fail for that instead of the number.
        for (int i = 0; i < 100000; ++i)
            attrs += " a" + QByteArray::number(i) + "=\"1\"";
        TxEngine e;
        e.setSelText("previous");
        QVERIFY(!e.load(package(p("<w:r" + attrs + "><w:t>x</w:t></w:r>")), FmtDocx));
        QVERIFY(!e.lastError().isEmpty());
        QCOMPARE(e.text(), QString("previous"));
    }

    // lengths and levels at the ends of a 32-bit number keep their sense: the
    // reader's arithmetic on them does not run over
    void extremeValuesKeepTheirSense_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("check");
        const QByteArray text = r("x");
        // A hanging indent is a negative first-line indent, so the reader has to turn the sign
        // around. The result, 2^31, is one more than a 32-bit int holds and would wrap back to a
        // negative number.
        QTest::newRow("hanging indent of -2^31")
            << p("<w:pPr><w:ind w:hanging=\"-2147483648\"/></w:pPr>" + text) << "first line indented";
        // Levels count from zero in the file, so adding one to this value would overflow. It must
        // be brought down to the deepest of the nine levels, which has the indent 9.
        QTest::newRow("list level of 2^31-1")
            << p("<w:pPr><w:numPr><w:ilvl w:val=\"2147483647\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + text)
            << "deepest level";
        // Border widths are in eighths of a point, so scaling this one up to a finer unit before
        // dividing would run over.
        const QByteArray thick = "w:sz=\"2147483647\"";
        QTest::newRow("table border of 2^31-1") << "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" " + thick
                + "/></w:tblBorders></w:tblPr><w:tr>" + cell(text) + "</w:tr></w:tbl>"
                                                << "thick table border";
        // The mv prefix is declared on the table itself because package() does not know it.
        QTest::newRow("cell border of 2^31-1")
            << "<w:tbl xmlns:mv=\"urn:mivory:text:1\"><w:tr><w:tc><w:tcPr><w:tcBorders mv:cb=\"1\"><w:top "
               "w:val=\"single\" "
                + thick + "/></w:tcBorders></w:tcPr>" + p(text) + "</w:tc></w:tr></w:tbl>"
            << "thick cell border";
    }

    // The check column chooses the branch by its exact text, so a new row needs a branch of its
    // own; otherwise only the load is tested.
    void extremeValuesKeepTheirSense()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, check);
        TxEngine e;
        QVERIFY2(e.load(package(body), FmtDocx), qPrintable(e.lastError()));
        const QTextBlock first = e.document()->begin();
        // Rows without a table leave this null, and the two table branches verify it before using
        // it.
        QTextTable* table = e.tableIds().isEmpty() ? nullptr : e.tableById(e.tableIds().first());
        if (check == "first line indented") {
            QVERIFY2(first.blockFormat().textIndent() > 0,
                     qPrintable(QString::number(first.blockFormat().textIndent())));
        } else if (check == "deepest level") {
            QVERIFY(first.textList());
            QCOMPARE(first.textList()->format().indent(), 9);
        } else if (check == "thick table border") {
            QVERIFY(table);
            QVERIFY2(table->format().border() > 1, qPrintable(QString::number(table->format().border())));
        } else if (check == "thick cell border") {
            QVERIFY(table);
            // Qt counts rows and columns from zero here, unlike the engine's own table calls. A
            // width that ran over would show up as a negative or zero property.
            const QTextTableCellFormat cf = table->cellAt(0, 0).format().toTableCellFormat();
            QVERIFY2(cf.intProperty(TxProp::CellBorderTw) > 0,
                     qPrintable(QString::number(cf.intProperty(TxProp::CellBorderTw))));
        }
    }

    // encrypted packages made by tests/text/data/make_encrypted.py: the one
    // encrypted without a password of its own opens as office programs open it,
    // the one with a password is refused at once with the password message
    void encryptedPackages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opens");
        QTest::newRow("encrypted without a password of its own") << "encrypted_default.docx" << true;
        QTest::newRow("encrypted with a password") << "encrypted_password.docx" << false;
    }

    void encryptedPackages()
    {
        QFETCH(QString, file);
        QFETCH(bool, opens);
        const QByteArray data = TestSupport::readFile(TestSupport::sourceDir() + "/tests/text/data/" + file);
        // Without this, a missing data file would look like a refused load in the password row.
        QVERIFY(!data.isEmpty());
        TxEngine e;
        e.setSelText("previous");
        QCOMPARE(e.load(data, FmtDocx), opens);
        if (opens) {
            // The exact comparison also shows that "previous" was replaced and not added to.
            QCOMPARE(e.text(), QString::fromUtf8("暗号の中の本文 encrypted body"));
        } else {
            QVERIFY2(e.lastError().contains(QString::fromUtf8("パスワード")), qPrintable(e.lastError()));
            QCOMPARE(e.text(), QString("previous"));
        }
    }

    // a password-protected document is refused at once, with its reason
    void encryptedPackageRefused()
    {
        // The signature and 504 zero bytes fill the 512-byte header of a compound file. No valid
        // directory follows, so the refusal has to rest on the signature and the stream name
        // alone.
        QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        ole += QByteArray(504, '\0');
        // Compound files store their names as UTF-16 with the low byte first, so each letter is
        // followed by a zero byte.
        for (char c : QByteArray("EncryptionInfo"))
            ole += QByteArray(1, c) + QByteArray(1, '\0');
        ole += QByteArray(1024, '\0');
        TxEngine e;
        e.setSelText("previous");
        QVERIFY(!e.load(ole, FmtDocx));
        QVERIFY2(e.lastError().contains(QString::fromUtf8("パスワード")), qPrintable(e.lastError()));
        QCOMPARE(e.text(), QString("previous"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for the
// meta-object code to be built.
QTEST_MAIN(TestForeign)
#include "test_foreign.moc"
