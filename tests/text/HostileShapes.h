#pragma once
// Small document data packages whose shape would make a load cost minutes or
// gigabytes, each made in a few lines, for the text tests and the benchmark;
// beside them honest packages of the same kinds.
#include "platform/text/TxImage.h"
#include "platform/text/TxZip.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <functional>

namespace hostile {

inline const QByteArray kDocumentStart =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:mv=\"urn:mivory:text:1\"><w:body>";
inline const QByteArray kDocumentEnd = "</w:body></w:document>";

inline QByteArray documentOf(const QByteArray& body) { return kDocumentStart + body + kDocumentEnd; }

inline QByteArray packageOf(const QList<std::pair<QString, QByteArray>>& parts)
{
    ptext::TxZipWriter z;
    for (const auto& [name, xml] : parts)
        z.add(name, xml);
    return z.finish();
}

inline QByteArray mainOnly(const QByteArray& body) { return packageOf({{"word/document.xml", documentOf(body)}}); }

inline QByteArray run(const QByteArray& text, const QByteArray& props = {})
{
    return "<w:r>" + (props.isEmpty() ? QByteArray() : "<w:rPr>" + props + "</w:rPr>") + "<w:t>" + text
        + "</w:t></w:r>";
}

// notes of runs each, every note referred to refsPerNote times
inline QByteArray noteReferences(int notes, int runsPerNote, int refsPerNote)
{
    QByteArray footnotes = "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
    for (int n = 1; n <= notes; ++n)
        footnotes += "<w:footnote w:id=\"" + QByteArray::number(n) + "\"><w:p>"
            + run("note " + QByteArray::number(n)).repeated(runsPerNote) + "</w:p></w:footnote>";
    footnotes += "</w:footnotes>";
    QByteArray refs;
    for (int k = 0; k < refsPerNote; ++k)
        for (int n = 1; n <= notes; ++n)
            refs += "<w:r><w:footnoteReference w:id=\"" + QByteArray::number(n) + "\"/></w:r>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" "
        "Target=\"footnotes.xml\"/></Relationships>";
    return packageOf({{"word/document.xml", documentOf("<w:p>" + run("body") + refs + "</w:p>")},
                      {"word/_rels/document.xml.rels", rels},
                      {"word/footnotes.xml", footnotes}});
}

// One note of `runs` runs with nothing in them, referred to `refs` times: each
// copy builds nothing, yet walks the whole note.
inline QByteArray emptyRunNotes(int runs, int refs)
{
    const QByteArray footnotes =
        "<w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:footnote w:id=\"1\"><w:p>"
        + QByteArray("<w:r/>").repeated(runs) + "</w:p></w:footnote></w:footnotes>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" "
        "Target=\"footnotes.xml\"/></Relationships>";
    return packageOf(
        {{"word/document.xml",
          documentOf("<w:p>" + run("body") + QByteArray("<w:r><w:footnoteReference w:id=\"1\"/></w:r>").repeated(refs)
                     + "</w:p>")},
         {"word/_rels/document.xml.rels", rels},
         {"word/footnotes.xml", footnotes}});
}

// A header of `runs` runs that the section names `refs` times.
inline QByteArray headerReferences(int runs, int refs)
{
    const QByteArray header = "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p>"
        + run("head").repeated(runs) + "</w:p></w:hdr>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
        "Target=\"header1.xml\"/></Relationships>";
    const QByteArray ref = "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>";
    return packageOf({{"word/document.xml",
                       documentOf("<w:p>" + run("body") + "</w:p><w:sectPr>" + ref.repeated(refs) + "</w:sectPr>")},
                      {"word/_rels/document.xml.rels", rels},
                      {"word/header1.xml", header}});
}

// The package's own relationships grown to `entries` entries before the one
// that names the main part.
inline QByteArray rootRelationships(int entries)
{
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + QByteArray("<Relationship Id=\"x\" Type=\"t\" Target=\"t\"/>").repeated(entries)
        + "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    return packageOf({{"_rels/.rels", rels}, {"word/document.xml", documentOf("<w:p>" + run("body") + "</w:p>")}});
}

// One numbered list of `items` items, each of one short run, as office programs write it.
inline QByteArray numberedList(int items)
{
    QByteArray body;
    for (int i = 0; i < items; ++i)
        body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
            + run("item " + QByteArray::number(i)) + "</w:p>";
    return mainOnly(body);
}

// Fields of this engine holding a line break alone, one in each paragraph:
// the page save removes each with its text.
inline QByteArray emptyFields(int count)
{
    QByteArray body;
    for (int i = 1; i <= count; ++i)
        body += "<w:p>" + run("x") + "<w:hyperlink mv:fid=\"" + QByteArray::number(i) + "\" mv:data=\"TG_"
            + QByteArray::number(i) + "\" mv:type=\"2\"><w:r><w:br/></w:r></w:hyperlink></w:p>";
    return mainOnly(body);
}

// `count` small pictures, each a picture of its own, showing `images`
// distinct images in turn.
inline QByteArray pictures(int count, int images)
{
    QByteArray body, rels;
    QList<std::pair<QString, QByteArray>> parts;
    for (int i = 0; i < images; ++i) {
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(QColor::fromRgb(QRgb(0xff000000U | uint(i))));
        parts.append({QString("word/media/p%1.png").arg(i), ptext::TxImage::encode(img, "png")});
        rels += "<Relationship Id=\"rIdP" + QByteArray::number(i)
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/p"
            + QByteArray::number(i) + ".png\"/>";
    }
    for (int i = 0; i < count; ++i)
        body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"19050\" cy=\"19050\"/><a:graphic><a:graphicData>"
                "<a:blip r:embed=\"rIdP"
            + QByteArray::number(i % images) + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    QByteArray doc = documentOf(body);
    doc.replace("<w:document ",
                "<w:document xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" ");
    parts.append({"word/document.xml", doc});
    parts.append({"word/_rels/document.xml.rels",
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels
                      + "</Relationships>"});
    return packageOf(parts);
}

// Paragraphs with nothing in them, as LibreOffice writes them.
inline QByteArray emptyParagraphs(int count)
{
    return mainOnly(QByteArray("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:bidi w:val=\"0\"/><w:jc w:val=\"left\"/>"
                               "<w:rPr></w:rPr></w:pPr><w:r><w:rPr></w:rPr></w:r></w:p>")
                        .repeated(count));
}

// Letters in no order, as many as asked for: text that packs as loosely as a
// real document's.
inline QByteArray letters(quint32& seed, int count)
{
    QByteArray t(count, 'a');
    for (char& c : t) {
        seed = seed * 1103515245u + 12345u;
        c = char('a' + (seed >> 8) % 26);
    }
    return t;
}

// runs each of a font of its own ("F0", "F1", ...) and of kLettersPerRun letters
inline constexpr int kLettersPerRun = 16;
inline QByteArray distinctFonts(int runs)
{
    quint32 seed = 7;
    QByteArray body = "<w:p>";
    for (int i = 0; i < runs; ++i)
        body += run(letters(seed, kLettersPerRun), "<w:rFonts w:ascii=\"F" + QByteArray::number(i) + "\"/>");
    return mainOnly(body + "</w:p>");
}

// The same as HTML: spans each of a font of its own.
inline QByteArray distinctFontsHtml(int spans)
{
    QByteArray html = "<html><body><p>";
    for (int i = 0; i < spans; ++i)
        html += "<span style=\"font-family:'F" + QByteArray::number(i) + "'\">ab</span>";
    return html + "</p></body></html>";
}

// A main part in the named encoding whose declaration is longer than 256
// bytes, holding one element of `attributes` attributes; in ISO-2022-JP a
// value's character hides a quote's byte, in UTF-7 the signs and quotes are
// written in base64.
inline QByteArray longDeclaration(const char* encoding, int attributes)
{
    const QByteArray decl = "<?xml version=\"1.0\"" + QByteArray(300, ' ') + "encoding=\"" + encoding + "\"?>";
    QString body = QString::fromUtf8(kDocumentStart + "<w:p w:rsidR=\"◆\"><w:r><w:t>x</w:t></w:r></w:p><w:p");
    for (int i = 0; i < attributes; ++i)
        body += QStringLiteral(" a%1=\"\"").arg(i);
    body += QString::fromUtf8("/>" + kDocumentEnd);
    QByteArray encoded;
    if (QByteArray(encoding) == "UTF-7") {
        // the ASCII of the names as it stands, '=' and '"' as UTF-7 writes them
        QByteArray ascii = body.toUtf8().replace("◆", "+JcY-");
        encoded = ascii.replace("=\"\"", "+AD0AIgAi-");
    } else {
        QStringEncoder enc(encoding);
        encoded = enc(body);
        if (enc.hasError() || !enc.isValid())
            return {};
    }
    const bool wide = QByteArray(encoding).startsWith("UTF-16");
    const QByteArray head = wide ? QStringEncoder(encoding)(QString::fromLatin1(decl)) : decl;
    return packageOf({{"word/document.xml", head + encoded}});
}

// A hyperlink and a table whose ids are the largest an int holds.
inline QByteArray idLimit()
{
    return mainOnly("<w:p><w:hyperlink mv:fid=\"2147483647\" mv:data=\"TG_top\" mv:type=\"2\">" + run("link")
                    + "</w:hyperlink></w:p><w:tbl mv:tid=\"2147483646\"><w:tblGrid><w:gridCol w:w=\"1000\"/>"
                      "</w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>");
}

// Runs of one letter each in one paragraph.
inline QByteArray letterRuns(int runs) { return mainOnly("<w:p>" + run("x").repeated(runs) + "</w:p>"); }

// Paragraphs of real words, about `bytes` of XML: the package is some thousand
// times smaller.
inline QByteArray plainText(qint64 bytes)
{
    const QByteArray para = "<w:p>"
        + run("The quick brown fox jumps over the lazy dog; 素早い茶色の狐がのろまな犬を飛び越える。") + "</w:p>";
    return mainOnly(para.repeated(int(bytes / para.size())));
}

// One table of rows x cols cells, each holding a short text.
inline QByteArray table(int rows, int cols)
{
    QByteArray tbl = "<w:tbl><w:tblGrid>" + QByteArray("<w:gridCol w:w=\"100\"/>").repeated(cols) + "</w:tblGrid>";
    const QByteArray row = "<w:tr>" + QByteArray("<w:tc><w:p>" + run("c") + "</w:p></w:tc>").repeated(cols) + "</w:tr>";
    return mainOnly(tbl + row.repeated(rows) + "</w:tbl><w:p/>");
}

// Tables of one cell each.
inline QByteArray oneCellTables(int tables)
{
    return mainOnly(QByteArray("<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:p>" + run("c")
                               + "</w:p></w:tc></w:tr></w:tbl>")
                        .repeated(tables)
                    + "<w:p/>");
}

// A document shaped as large real ones are: headed sections of paragraphs in
// runs of a few formats, of words in no order, editing marks of some hundred
// sessions, with a table now and then; about `bytes` of XML, which packs about
// as tightly as a real document's.
inline QByteArray realLike(qint64 bytes)
{
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const QString kana =
        QString::fromUtf8("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわを"
                          "日本語文書段落表見出内容作成確認資料会議報告");
    QList<QByteArray> words;
    for (int i = 0; i < 800; ++i) {
        QString w;
        for (int k = 0, n = 2 + int(next(4)); k < n; ++k)
            w += kana[qsizetype(next(quint32(kana.size())))];
        words << w.toUtf8();
    }
    const auto sentence = [&](int count) {
        QByteArray t;
        for (int i = 0; i < count; ++i)
            t += words[qsizetype(next(quint32(words.size())))];
        return t + QByteArray::number(next(1000)) + "。";
    };
    const auto rsid = [&] {
        return " w:rsidR=\"00" + QByteArray::number(0xA10000 + next(300), 16).toUpper() + "\" w:rsidRDefault=\"00"
            + QByteArray::number(0xB10000 + next(300), 16).toUpper() + "\"";
    };
    const QByteArray font =
        "<w:rFonts w:ascii=\"Century\" w:eastAsia=\"ＭＳ 明朝\" w:hAnsi=\"Century\" w:hint=\"eastAsia\"/>";
    QByteArray body;
    while (body.size() < bytes) {
        body += "<w:p" + rsid() + "><w:pPr><w:spacing w:before=\"240\" w:after=\"120\"/></w:pPr>"
            + run(sentence(2), font + "<w:b/><w:sz w:val=\"28\"/>") + "</w:p>";
        for (int p = 0; p < 20; ++p)
            body += "<w:p" + rsid() + "><w:pPr><w:ind w:firstLine=\"210\"/><w:rPr>" + font + "</w:rPr></w:pPr>"
                + run(sentence(12), font) + run(sentence(3), font + "<w:b/>")
                + run(sentence(5), font + "<w:color w:val=\"C00000\"/>") + run(sentence(10), font) + "</w:p>";
        body += "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
                "<w:tblGrid>"
            + QByteArray("<w:gridCol w:w=\"2000\"/>").repeated(4) + "</w:tblGrid>";
        for (int r = 0; r < 8; ++r) {
            body += "<w:tr>";
            for (int c = 0; c < 4; ++c)
                body += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p" + rsid() + ">"
                    + run(sentence(1), font) + "</w:p></w:tc>";
            body += "</w:tr>";
        }
        body += "</w:tbl>";
    }
    return mainOnly(body);
}

// Each shape by its name, whether it loads (else it is refused) and whether it is HTML.
struct Shape {
    const char* name;
    std::function<QByteArray()> make;
    bool loads;
    bool html = false;
};

inline const QList<Shape>& shapes()
{
    static const QList<Shape> all = {
        // each note's copy is the whole note, paid for at its reference
        {"notes referred to 20,000 times", [] { return noteReferences(100, 200, 200); }, false},
        {"a note of empty runs referred to 20,000 times", [] { return emptyRunNotes(10000, 20000); }, false},
        {"notes referred to once", [] { return noteReferences(3, 2, 1); }, true},
        // one header however often the section names it
        {"a header named 5,000 times", [] { return headerReferences(2000, 5000); }, true},
        // the package's own relationships grow no allowance
        {"root relationships of a million entries", [] { return rootRelationships(1000000); }, false},
        // Qt marked every item of a list as one more joined it
        {"a numbered list of 30,000 items", [] { return numberedList(30000); }, true},
        {"a numbered list of 100,000 items", [] { return numberedList(100000); }, true},
        {"a numbered list of 2,000 items", [] { return numberedList(2000); }, true},
        // the page save removed each empty field, and marked each picture, in a walk of its own
        {"20,000 empty fields", [] { return emptyFields(20000); }, true},
        {"20,000 pictures of one image", [] { return pictures(20000, 1); }, true},
        // pictures past the first 2,000 were left out without a word
        {"3,000 pictures of 3,000 images", [] { return pictures(3000, 3000); }, true},
        // honest shapes that pack tightly
        {"100,000 empty paragraphs", [] { return emptyParagraphs(100000); }, true},
        // Qt's format table compared each new font's format with all the others
        {"100,000 runs of fonts of their own", [] { return distinctFonts(100000); }, true},
        {"HTML of 30,000 fonts", [] { return distinctFontsHtml(30000); }, false, true},
        {"HTML of 100 fonts", [] { return distinctFontsHtml(100); }, true, true},
        {"HTML of 1,000 fonts", [] { return distinctFontsHtml(1000); }, true, true},
        // the encoding a long declaration names decides how the part is counted
        {"long declaration, ISO-2022-JP", [] { return longDeclaration("ISO-2022-JP", 4098); }, false},
        {"long declaration, UTF-7", [] { return longDeclaration("UTF-7", 4098); }, false},
        {"long declaration, Shift_JIS", [] { return longDeclaration("Shift_JIS", 4098); }, false},
        {"long declaration, UTF-16LE", [] { return longDeclaration("UTF-16LE", 4098); }, false},
        {"long declaration of few attributes, ISO-2022-JP", [] { return longDeclaration("ISO-2022-JP", 3); }, true},
        // the next id after the largest read
        {"ids at the int limit", [] { return idLimit(); }, true},
        // shapes whose work grows with their XML load however tightly they pack
        {"a million runs", [] { return letterRuns(1000000); }, true},
        {"plain text compressed 1,000:1", [] { return plainText(16ll << 20); }, true},
        {"plain text of 2 MB", [] { return plainText(2ll << 20); }, true},
        {"one table of 4,000 x 63", [] { return table(4000, 63); }, true},
        {"one table of 200 x 10", [] { return table(200, 10); }, true},
        // Qt places each table among all those before it
        {"100,000 tables of one cell", [] { return oneCellTables(100000); }, false},
        // as large as the largest real documents
        {"a real-like document of 12.6 MB", [] { return realLike(12'600'000); }, true},
    };
    return all;
}

inline const Shape* shapeNamed(const QString& name)
{
    for (const Shape& s : shapes())
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

} // namespace hostile
