// The document reader's scanner against Qt's stream reader, on hostile and
// damaged parts: hand-made edge cases and byte mutations of real parts must get
// the same verdict, the same tree and the same body units from either reader.
#include "TestSupport.h"
#include "TxFixture.h"
#include "platform/text/TxDocxDom.h"
#include "platform/text/TxZip.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <memory>

using namespace ptext;

namespace {

// One line a node, indented by depth: tag, attributes in order (a null value
// told from an empty one), text. A node that served before holds an empty text
// where a fresh one holds a null one, so text is only told empty or not.
void dump(const XNode* n, int depth, QStringList& out)
{
    // One space a level makes a node hung under the wrong parent show up as a difference. An
    // element a with an empty attribute x and a child b gives the lines 'a x=""' and ' b'.
    QString line = QString(depth, ' ') + n->tag;
    for (const auto& a : n->attrs)
        line += ' ' + a.first + '=' + (a.second.isNull() ? QStringLiteral("~") : '"' + a.second + '"');
    if (!n->text.isEmpty())
        line += " |" + n->text + '|';
    out << line;
    for (const XNode* k : n->kids())
        dump(k, depth + 1, out);
}

// No node gives an empty list, while an element without content still gives one line, so a missing
// tree cannot pass for an empty element.
QStringList dump(const XNode* n)
{
    QStringList out;
    if (n)
        dump(n, 0, out);
    return out;
}

// How the body's units are taken: the handler keeps the n-th, or stops the
// read at the n-th, as the document reader does with section settings and failures.
struct Plan {
    // Left empty, the part is read as one tree without a handler.
    QString unitParent;
    // Zero-based like stopAt; -1 matches no unit.
    int keep = -1;
    int stopAt = -1;
};

// The plan without a unit parent must stay first: agreeEveryWay reads a large part with it and
// breaks off at the next one. The others let all units go, keep the first or second, and stop at
// the first or third.
const Plan kPlans[] = {{}, {"w:body"}, {"w:body", 0, -1}, {"w:body", 1, -1}, {"w:body", -1, 0}, {"w:body", -1, 2}};

// Holds strings only, so it outlives the buffer, the XDom and the nodes, which go when readAs
// returns.
struct Outcome {
    bool ok = false;
    bool scanned = false;
    QString error, unitParent;
    QStringList tree;
    QList<QStringList> units;
};

// The part's bytes in a buffer of their own size, without the terminating nul
// of a QByteArray: under the address sanitizer a read past the end is caught.
Outcome readAs(const QByteArray& bytes, XDom::Reading how, const Plan& plan)
{
    // Declared before xml and dom so that it is freed after them: fromRawData makes no copy, and
    // both may point into this buffer until the function ends.
    const std::unique_ptr<char[]> exact(new char[size_t(bytes.size())]);
    std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
    const QByteArray xml = QByteArray::fromRawData(exact.get(), bytes.size());
    Outcome o;
    XDom dom;
    XDom::UnitHandler unit;
    if (!plan.unitParent.isEmpty())
        unit = [&](XNode* n) {
            // Dumped inside the call, since nodes of a unit that is let go may serve again for the
            // next. Units are dumped from depth 0, wherever they stand in the document.
            o.units << dump(n);
            // Taken after the append, so the first unit has index 0. Stop is asked before keep and
            // wins if a plan names one unit for both.
            const int at = int(o.units.size()) - 1;
            return at == plan.stopAt ? XDom::Unit::Stop : at == plan.keep ? XDom::Unit::Keep : XDom::Unit::Done;
        };
    o.ok = dom.parse(xml, plan.unitParent, unit, how);
    o.scanned = dom.scanned;
    o.error = dom.error;
    // No element may have matched the wanted parent; the pointer is then null and an empty name is
    // recorded.
    o.unitParent = dom.unitParent ? dom.unitParent->tag : QString();
    o.tree = dump(dom.root);
    return o;
}

// Whether the scanner read the part itself.
bool agree(const QByteArray& xml, const Plan& plan)
{
    // Both reads get the same plan. The second is the yardstick: no verdict is written down
    // anywhere, only that the two must not differ.
    const Outcome any = readAs(xml, XDom::Reading::Any, plan);
    const Outcome qt = readAs(xml, XDom::Reading::Stream, plan);
    // QCOMPARE leaves the function with a plain return, which a function giving back a bool cannot
    // use. Inside the lambda a failure ends the comparison only; agree() still returns, so callers
    // must ask currentTestFailed().
    [&] {
        QCOMPARE(any.ok, qt.ok);
        QCOMPARE(any.error, qt.error);
        QCOMPARE(any.unitParent, qt.unitParent);
        // The sizes are compared first because the loop below indexes both lists by the length of
        // one.
        QCOMPARE(any.units.size(), qt.units.size());
        for (qsizetype i = 0; i < any.units.size(); ++i)
            QCOMPARE(any.units[i], qt.units[i]);
        // the reader lets the tree go when it stops the read: past the stop it
        // holds what either reader had read by then
        if (plan.stopAt < 0 || qt.units.size() <= plan.stopAt)
            QCOMPARE(any.tree, qt.tree);
    }();
    return any.scanned;
}

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const QByteArray kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A document whose body holds the given units.
QByteArray body(const QByteArray& units, const QByteArray& after = {})
{
    // The second argument lands between the end of the body and the end of the document, where a
    // fault comes after the last unit.
    return kHead + "<w:document xmlns:w=\"" + kW + "\"><w:body>" + units + "</w:body>" + after + "</w:document>";
}

// A paragraph with the given run text, and one with the given attributes.
QByteArray text(const QByteArray& t) { return body("<w:p><w:r><w:t>" + t + "</w:t></w:r></w:p><w:p/>"); }
// The attributes sit on a run inside the first paragraph, so a namespace bound there must be gone
// again by the second, empty one. That second paragraph also gives the plan that keeps unit 1
// something to keep.
QByteArray attrs(const QByteArray& a) { return body("<w:p><w:r " + a + "><w:t>x</w:t></w:r></w:p><w:p/>"); }

// Elements nested to the given depth, the root counted.
QByteArray nested(int depth)
{
    // The document and body elements take up two levels, so a depth of 200 means 198 nested
    // paragraphs. A depth of 2 or less gives an empty body.
    return body(QByteArray("<w:p>").repeated(depth - 2) + QByteArray("</w:p>").repeated(depth - 2));
}

// Parts a page carries: those our writer makes, and another program's.
QList<QPair<QString, QByteArray>> realParts(const QString& dir)
{
    QList<QPair<QString, QByteArray>> parts;
    TxEngine e;
    txfixture::buildFeatures(e, dir);
    TxZipReader zip(e.save(FmtDoc));
    for (const QString& name : zip.names()) {
        QByteArray xml;
        // A part that cannot be read is left out without a word, as is a file below that does not
        // open. The count checked in mutatedParts notices when too few are left.
        if ((name.endsWith(".xml") || name.endsWith(".rels")) && zip.read(name, xml))
            parts.append({name, xml});
    }
    const QString data = QFINDTESTDATA("data");
    for (const char* file : {"foreign_document.xml", "foreign_document.xml.rels", "foreign_styles.xml"}) {
        QFile f(data + "/" + file);
        if (f.open(QIODevice::ReadOnly))
            parts.append({file, f.readAll()});
    }
    return parts;
}

// Bytes that mean something to XML, and pieces of characters, whole or cut.
const QByteArray kPieces[] = {"<",
                              ">",
                              "&",
                              ";",
                              "\"",
                              "'",
                              "/",
                              "=",
                              "!",
                              "?",
                              "[",
                              "]",
                              "-",
                              ":",
                              " ",
                              "\t",
                              "\n",
                              "\r",
                              QByteArray(1, '\0'),
                              "&amp;",
                              "&lt;",
                              "&#",
                              "&#x",
                              "&#0;",
                              "&#xD800;",
                              "&#x1F600;",
                              "]]>",
                              "<!--",
                              "-->",
                              "<![CDATA[",
                              "<?",
                              "?>",
                              "</",
                              "/>",
                              "xmlns:w=\"urn:x\" ",
                              "xmlns=\"\" ",
                              "xml:",
                              "\xC3",
                              "\xA9",
                              "\xE6\x97",
                              "\xE6\x97\xA5",
                              "\xF0\x9F\x98\x80",
                              "\xED\xA0\x80",
                              "\xEF\xBF\xBE",
                              "\xEF\xBB\xBF",
                              "\xC2\x85",
                              "\x7F",
                              "\xFF"};

// Damages a part in one to three random steps. The generator runs on from case to case, so the
// n-th result depends on all draws before it: to get a case again, start from the same seed and
// repeat the calls up to it.
class Mutator {
public:
    explicit Mutator(quint32 seed) : m_rng(seed) { }

    // Takes the bytes by value, so the caller's seed part stays whole for the next case.
    QByteArray mutate(QByteArray xml)
    {
        const int steps = 1 + int(m_rng.bounded(3));
        // A step may cut the part down to nothing. The loop must end then, since place() needs at
        // least one byte to choose from.
        for (int i = 0; i < steps && !xml.isEmpty(); ++i)
            step(xml);
        return xml;
    }

private:
    // Half the places are where markup is, where a fault in the scanner would be.
    qsizetype place(const QByteArray& xml)
    {
        // The bound is exclusive, so the place falls on an existing byte.
        qsizetype at = qsizetype(m_rng.bounded(quint32(xml.size())));
        if (m_rng.bounded(2)) {
            static const char marks[] = "<>&\"'=/;";
            // Moves forward to the next markup byte. A nul byte ends the search as well, because
            // strchr also finds the nul that ends marks.
            while (at < xml.size() && !std::strchr(marks, xml[at]))
                ++at;
        }
        // With no markup byte left the search runs off the end, and the last byte is taken
        // instead.
        return std::min(at, xml.size() - 1);
    }
    const QByteArray& piece() { return kPieces[m_rng.bounded(quint32(std::size(kPieces)))]; }

    void step(QByteArray& xml)
    {
        const qsizetype at = place(xml);
        // Of ten draws, three insert a piece, two replace a byte with one, two remove bytes, two
        // copy a slice and one cuts the part short. Cutting is kept rare, as it throws away the
        // rest of the part.
        switch (m_rng.bounded(10)) {
        case 0:
        case 1:
        case 2:
            xml.insert(at, piece());
            break;
        case 3:
        case 4:
            // One byte makes way for a whole piece, so the part may grow.
            xml.replace(at, 1, piece());
            break;
        case 5:
        case 6:
            // Takes out one to eight bytes, fewer where the part ends sooner.
            xml.remove(at, 1 + qsizetype(m_rng.bounded(8)));
            break;
        case 7:
        case 8: { // a slice again elsewhere: attributes, tags and bindings twice
            // The slice is copied out before the insert, so at still fits the unchanged bytes. It
            // holds up to 40 bytes, enough for a short tag or attribute.
            const QByteArray slice = xml.mid(place(xml), 1 + qsizetype(m_rng.bounded(40)));
            xml.insert(at, slice);
            break;
        }
        default:
            // The place is at most the last byte, so at least one byte goes; a place of 0 leaves
            // an empty part.
            xml.truncate(at);
        }
    }

    // Its state is what makes one case differ from the next; an extra draw anywhere shifts all
    // cases that follow under the same seed.
    QRandomGenerator m_rng;
};

} // namespace

class TestDocxDomFuzz : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Every way of taking the units; the first difference fails the row. A
    // part at the limits is read whole only.
    static void agreeEveryWay(const QByteArray& xml)
    {
        for (const Plan& plan : kPlans) {
            // Breaking off here skips all remaining plans, which is right only while the plans
            // with a unit parent stand behind the one without.
            if (xml.size() > 1 << 20 && !plan.unitParent.isEmpty())
                break;
            // The answer, whether the scanner read the part, is not used: an edge case may go to
            // either reader as long as the results match.
            agree(xml, plan);
            // agree() has recorded a difference but not the plan it came from. This adds the plan
            // and leaves before the next one piles up more failures.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QString("taking units under '%1', keeping %2, stopping at %3")
                                     .arg(plan.unitParent)
                                     .arg(plan.keep)
                                     .arg(plan.stopAt)));
        }
    }

    // The case that differs is kept for reading, named in the failure.
    void fuzz(const QByteArray& seed, const QString& name, quint32 key, int cases, int& scanned)
    {
        // One generator serves the whole run, so the seed and the mutation number in the failure
        // text are enough to make the case again.
        Mutator m(key);
        for (int i = 0; i < cases; ++i) {
            const QByteArray xml = m.mutate(seed);
            // The plans take turns: with six of them, case 7 gets the plan with index 1.
            const Plan& plan = kPlans[size_t(i) % std::size(kPlans)];
            // The bool counts as 0 or 1, so the caller gets the number of parts the scanner read
            // itself.
            scanned += agree(xml, plan);
            if (!QTest::currentTestFailed())
                continue;
            // Seed and case number make the name, so failures in different parts do not overwrite
            // one another.
            const QString kept = QDir::temp().filePath(QString("docxdomfuzz-%1-%2.xml").arg(key).arg(i));
            QFile f(kept);
            // If the file cannot be written the failure is still reported below, with the numbers
            // to repeat it.
            if (f.open(QIODevice::WriteOnly))
                f.write(xml);
            QFAIL(qPrintable(QString("%1, mutation %2 of seed %3 (units under '%4', keeping %5, stopping at %6), "
                                     "kept in %7")
                                 .arg(name)
                                 .arg(i)
                                 .arg(key)
                                 .arg(plan.unitParent)
                                 .arg(plan.keep)
                                 .arg(plan.stopAt)
                                 .arg(kept)));
        }
    }

private slots:
    // The rows carry a part and no expected result, since Qt's reader supplies that. A new row
    // needs no thought about which verdict is right, only a case where a scanner could go astray.
    void edgeCases_data()
    {
        QTest::addColumn<QByteArray>("xml");
        const QByteArray ns = " xmlns:w=\"" + kW + "\"";
        // text, references and entities
        QTest::newRow("predefined entities") << text("&lt;&gt;&amp;&quot;&apos;");
        QTest::newRow("entity without its semicolon") << text("a &lt b");
        QTest::newRow("ampersand at the end of text") << text("a &");
        // References are resolved once, not again in what they yield: the text is "&lt; &#60;
        // &amp;" afterwards.
        QTest::newRow("double escape") << text("&amp;lt; &#38;#60; &amp;amp;");
        // Leading zeros do not count, so the last two are both the letter A.
        QTest::newRow("decimal and hex references") << text("&#65;&#x42;&#x6f;&#x6F;&#00065;&#x0000041;");
        QTest::newRow("reference longer than twelve") << text("&#x000000000041;");
        QTest::newRow("upper-case X in a reference") << text("&#X41;");
        QTest::newRow("empty references") << text("&#; &#x; &;");
        QTest::newRow("reference to nul") << text("a&#0;b");
        QTest::newRow("hex reference to nul") << text("a&#x0;b");
        QTest::newRow("reference to a control") << text("&#1;&#x1F;");
        // A carriage return written as a reference stays one, whereas a bare one in the text is
        // turned into a newline.
        QTest::newRow("reference to carriage return") << text("a&#13;b&#xD;");
        QTest::newRow("reference to tab and newline") << text("a&#9;b&#xA;c");
        QTest::newRow("surrogate references") << text("&#xD800;");
        // 57343 is 0xDFFF, the last of the surrogates.
        QTest::newRow("low surrogate reference") << text("&#57343;");
        // Together the two halves would make U+1F600 in UTF-16, but XML allows neither as a
        // reference, so they must not be joined.
        QTest::newRow("surrogate pair as references") << text("&#xD83D;&#xDE00;");
        QTest::newRow("last characters") << text("&#xFFFD;&#x10000;&#x10FFFF;");
        // XML rules out U+FFFF but lets U+FDD0 and U+1FFFE through, though Unicode calls all three
        // noncharacters.
        QTest::newRow("noncharacters") << text("&#xFFFF;&#xFDD0;&#x1FFFE;");
        // 1114112 is 0x110000 in decimal, one past the last character.
        QTest::newRow("past the last character") << text("&#x110000;&#1114112;");
        // What the references yield is text: no paragraph may start here and the final "&amp;" is
        // not resolved again.
        QTest::newRow("references to markup") << text("&#60;w:p&#62;&#38;amp;");
        QTest::newRow("unknown entity") << text("&nbsp;&copy;");
        // characters as bytes
        QTest::newRow("multibyte text") << text("日本語 é 😀 𠀋");
        QTest::newRow("multibyte value") << attrs("w:v=\"日本語😀\"");
        QTest::newRow("cut multibyte character") << text("a\xE6\x97");
        QTest::newRow("cut multibyte at the end") << QByteArray("<a/>\xE6\x97");
        QTest::newRow("stray continuation byte") << text("a\x80z");
        QTest::newRow("invalid lead bytes") << text("\xFE\xFF\xF8\x88\x80\x80\x80");
        // Two and three bytes that would both decode to 0x2F, the slash, which has a one-byte
        // form.
        QTest::newRow("overlong slash") << text("\xC0\xAF\xE0\x80\xAF");
        // The bytes decode to U+D800 and U+DFFF, the two ends of the surrogate range.
        QTest::newRow("surrogate in UTF-8") << text("\xED\xA0\x80\xED\xBF\xBF");
        QTest::newRow("past the last character in UTF-8") << text("\xF4\x90\x80\x80");
        QTest::newRow("noncharacter in UTF-8") << text("\xEF\xBF\xBE\xEF\xBF\xBF");
        QTest::newRow("delete and C1 controls") << text("\x7F\xC2\x85\xC2\x9F");
        // bytes outside printable ASCII at every place of an eight-byte word
        for (const char* odd : {"\x01", "\x1F", "\x7F", "\x80", "\xC2\x80", "\xE6\x97\xA5"})
            for (int at = 0; at < 8; ++at)
                QTest::addRow("0x%02x after %d bytes", uchar(*odd), at)
                    << text(QByteArray(at, 'a') + odd + QByteArray(17, 'b'));
        QTest::newRow("line and paragraph separators") << text("\xE2\x80\xA8\xE2\x80\xA9");
        QTest::newRow("byte order mark before the declaration") << "\xEF\xBB\xBF" + text("x");
        // The literal is split because the b would otherwise be read as one more hex digit of the
        // escape before it.
        QTest::newRow("byte order mark inside text") << text("a\xEF\xBB\xBF"
                                                             "b");
        QTest::newRow("byte order mark first in text") << text("\xEF\xBB\xBFx");
        QTest::newRow("byte order mark after a reference") << text("&amp;\xEF\xBB\xBFx");
        QTest::newRow("byte order mark first in a value") << attrs("w:a=\"\xEF\xBB\xBFx\"");
        QTest::newRow("byte order mark as a namespace") << attrs("xmlns:q=\"\xEF\xBB\xBF" + kW + "\" q:a=\"1\"");
        QTest::newRow("two byte order marks") << "\xEF\xBB\xBF\xEF\xBB\xBF" + text("x");
        // The length must be given, or the array would end at the nul. The same goes for the row
        // below.
        QTest::newRow("nul byte") << text(QByteArray("a\0b", 3));
        QTest::newRow("nul byte after the root") << QByteArray("<a/>\0", 5);
        // markup in text and values
        QTest::newRow("end of CDATA in text") << text("a]]>b");
        QTest::newRow("almost an end of CDATA") << text("]]&gt; ]] > ]]]");
        QTest::newRow("brackets before a tag") << body("<w:p>]]</w:p><w:p>]</w:p>");
        QTest::newRow("greater-than in values") << attrs("w:a=\">\" w:b='a>b' w:c=\"]]>\"");
        QTest::newRow("quotes inside values") << attrs("w:a=\"'\" w:b='\"' w:c=\"&quot;&apos;\"");
        QTest::newRow("less-than in a value") << attrs("w:a=\"<\"");
        QTest::newRow("less-than as a reference in a value") << attrs("w:a=\"&lt;&#60;\"");
        QTest::newRow("ampersand alone in a value") << attrs("w:a=\"a & b\"");
        QTest::newRow("blanks in values") << attrs("w:a=\" a\tb\n c \" w:b=\"&#9;&#10;&#32;\"");
        QTest::newRow("carriage return in a value") << attrs("w:a=\"a\rb\"");
        QTest::newRow("carriage return as a reference in a value") << attrs("w:a=\"a&#13;b\"");
        // attributes and namespaces
        QTest::newRow("attribute given twice") << attrs("w:a=\"1\" w:a=\"2\"");
        QTest::newRow("unprefixed attribute given twice") << attrs("a=\"1\" a=\"1\"");
        // Both prefixes stand for one namespace, so the names differ as written but not once
        // resolved.
        QTest::newRow("one attribute under two prefixes") << attrs("xmlns:p=\"" + kW + "\" w:a=\"1\" p:a=\"2\"");
        // An attribute without a prefix is in no namespace, so these are two attributes.
        QTest::newRow("prefixed and unprefixed of one name") << attrs("a=\"1\" w:a=\"2\"");
        QTest::newRow("binding given twice") << attrs("xmlns:p=\"urn:a\" xmlns:p=\"urn:a\"");
        QTest::newRow("default binding given twice") << attrs("xmlns=\"urn:a\" xmlns=\"urn:b\"");
        QTest::newRow("attribute without value") << attrs("w:a");
        QTest::newRow("attribute without quotes") << attrs("w:a=1");
        QTest::newRow("attribute cut at its quote") << attrs("w:a=\"1");
        QTest::newRow("mixed quotes") << attrs("w:a=\"1'");
        QTest::newRow("no blank between attributes") << attrs("w:a=\"1\"w:b=\"2\"");
        QTest::newRow("blanks round the equals sign") << attrs("w:a \n=\t\"1\"");
        QTest::newRow("unbound attribute prefix") << attrs("q:a=\"1\"");
        QTest::newRow("unbound element prefix") << body("<q:p/>");
        QTest::newRow("prefix bound to nothing") << attrs("xmlns:q=\"\" q:a=\"1\"");
        QTest::newRow("default namespace undone") << body("<w:p xmlns=\"\"><r a=\"1\"/></w:p>");
        QTest::newRow("default namespace on a unit") << body("<p xmlns=\"" + kW + "\"><r/></p><w:p/>");
        QTest::newRow("default namespace and attributes")
            << body("<p xmlns=\"" + kW + "\" a=\"1\"><r w:a=\"2\" a=\"3\"/></p><w:p a=\"4\"/>");
        // The plans still ask for w:body, while the part writes the element with another prefix
        // for the same namespace. Either reader must decide alike whether it matches.
        QTest::newRow("body under another prefix")
            << kHead + "<x:document xmlns:x=\"" + kW + "\"><x:body><x:p/><x:p/></x:body></x:document>";
        // The first paragraph is in urn:other by its own binding, and its end tag must still close
        // it; the second is back in the outer namespace.
        QTest::newRow("prefix bound again on a unit") << body("<w:p xmlns:w=\"urn:other\"><w:r/></w:p><w:p/>");
        QTest::newRow("binding with a reference in it") << attrs("xmlns:q=\"urn:a&amp;b\" q:a=\"1\"");
        QTest::newRow("xml prefix on an attribute") << attrs("xml:space=\"preserve\" xml:lang=\"ja\"");
        QTest::newRow("xml prefix on an element") << body("<xml:p/>");
        // The prefix xml may be bound to its own namespace and to no other; the rows below break
        // this rule from several sides.
        QTest::newRow("xml prefix bound to its namespace")
            << attrs("xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"");
        QTest::newRow("xml prefix bound elsewhere") << attrs("xmlns:xml=\"urn:x\"");
        QTest::newRow("other prefix bound to the xml namespace")
            << attrs("xmlns:q=\"http://www.w3.org/XML/1998/namespace\" q:a=\"1\"");
        QTest::newRow("default namespace bound to the xml namespace")
            << body("<p xmlns=\"http://www.w3.org/XML/1998/namespace\"/>");
        QTest::newRow("prefix bound to the xmlns namespace") << attrs("xmlns:q=\"http://www.w3.org/2000/xmlns/\"");
        QTest::newRow("default namespace bound to the xmlns namespace")
            << body("<p xmlns=\"http://www.w3.org/2000/xmlns/\"/>");
        QTest::newRow("xmlns prefix bound") << attrs("xmlns:xmlns=\"urn:x\"");
        QTest::newRow("attribute named xmlns-like") << attrs("xmlnsa=\"1\"");
        QTest::newRow("reserved names") << body("<w:xmlp/><XML/><w:p Xmla=\"1\"/>");
        QTest::newRow("names with digits, dots and dashes") << body("<w:p w:a.b-c_1=\"1\" _d=\"2\"><w:r-1._/></w:p>");
        QTest::newRow("name starting with a digit") << body("<w:1p/>");
        QTest::newRow("name starting with a dash") << attrs("-a=\"1\"");
        QTest::newRow("two colons in a name") << body("<w:p:q/>");
        QTest::newRow("colon first in a name") << body("<:p/>");
        QTest::newRow("colon last in a name") << body("<w:/>");
        QTest::newRow("non-ASCII name") << body("<w:段落/>");
        QTest::newRow("non-ASCII attribute name") << attrs("値=\"1\"");
        // blanks and tags
        QTest::newRow("blanks in tags") << body("<w:p\n\t><w:r\t/></w:p\n>");
        QTest::newRow("blank after the less-than") << body("< w:p/>");
        QTest::newRow("blank inside the end tag") << body("<w:p></ w:p>");
        QTest::newRow("blank between slash and greater-than") << body("<w:p/ >");
        QTest::newRow("blank text between units") << body("\n  <w:p/>\t\n<w:p/>\n");
        QTest::newRow("text directly in the body") << body("a<w:p/>b&amp;<w:p/>c");
        QTest::newRow("blanks before and after the root") << "\n\t " + QByteArray("<a> </a>") + " \n\t";
        QTest::newRow("text before the root") << QByteArray("x<a/>");
        QTest::newRow("text after the root") << QByteArray("<a/>x");
        QTest::newRow("reference after the root") << QByteArray("<a/>&amp;");
        QTest::newRow("carriage return between elements") << QByteArray("<a>\r\n<b/>\r</a>\r\n");
        // comments, CDATA, processing instructions, declarations
        QTest::newRow("comments") << body("<!-- a --><w:p><!----></w:p><!-- - --><w:p/>", "<!-- z -->");
        QTest::newRow("comment ending in three dashes") << body("<!-- a ---><w:p/>");
        QTest::newRow("double dash in a comment") << body("<!-- a -- b --><w:p/>");
        // The dashes that open the comment must not serve to close it as well: the comment holds a
        // single greater-than sign.
        QTest::newRow("greater-than right after a comment opens") << body("<!-->--><w:p/>");
        QTest::newRow("comment not closed") << body("<!-- <w:p/>");
        QTest::newRow("comment before and after the root") << QByteArray("<!-- a --><a/><!-- b -->");
        // text() begins with the declaration, which a comment now precedes, and XML allows a
        // declaration only at the very start.
        QTest::newRow("comment before the declaration") << "<!-- a -->" + text("x");
        QTest::newRow("markup in a comment") << body("<!-- <w:p> & ]]> --><w:p/>");
        QTest::newRow("CDATA") << text("<![CDATA[a<b>&amp;]]>");
        QTest::newRow("empty CDATA") << text("<![CDATA[]]>");
        QTest::newRow("CDATA not closed") << text("<![CDATA[a");
        QTest::newRow("CDATA outside the root") << QByteArray("<a/><![CDATA[x]]>");
        QTest::newRow("processing instruction in a unit") << body("<w:p><?pi x?></w:p><w:p/>");
        QTest::newRow("processing instruction after the root") << QByteArray("<a/><?pi x?>");
        QTest::newRow("processing instruction named xml") << QByteArray("<a><?xml x?></a>");
        QTest::newRow("second declaration") << kHead + kHead + "<a/>";
        QTest::newRow("declaration after blanks") << " " + kHead + "<a/>";
        QTest::newRow("declaration in upper case") << QByteArray("<?XML version=\"1.0\"?><a/>");
        QTest::newRow("declaration, lower-case encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>");
        QTest::newRow("declaration, other encoding name")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF8\"?><a/>");
        // XML fixes the order: encoding comes before standalone.
        QTest::newRow("declaration out of order")
            << QByteArray("<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>");
        QTest::newRow("declaration, standalone alone") << QByteArray("<?xml version=\"1.0\" standalone=\"no\"?><a/>");
        QTest::newRow("declaration, standalone other")
            << QByteArray("<?xml version=\"1.0\" standalone=\"maybe\"?><a/>");
        QTest::newRow("declaration without version") << QByteArray("<?xml encoding=\"UTF-8\"?><a/>");
        QTest::newRow("declaration, blanks round the equals sign") << QByteArray("<?xml version = \"1.0\" ?><a/>");
        QTest::newRow("declaration without blanks") << QByteArray("<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>");
        QTest::newRow("declaration, mixed quotes") << QByteArray("<?xml version=\"1.0'?><a x='1'/>");
        QTest::newRow("declaration, unknown key") << QByteArray("<?xml version=\"1.0\" x=\"1\"?><a/>");
        QTest::newRow("declaration not closed") << QByteArray("<?xml version=\"1.0\"<a/>");
        QTest::newRow("document type") << "<!DOCTYPE a>" + QByteArray("<a/>");
        // unclosed, mismatched, cut short
        QTest::newRow("element not closed") << body("<w:p>");
        QTest::newRow("end tag of another element") << body("<w:p><w:r></w:p></w:r>");
        QTest::newRow("end tag without start") << body("</w:p>");
        QTest::newRow("end tag under another prefix") << body("<w:p></x:p>");
        QTest::newRow("end tag after the root") << QByteArray("<a/></a>");
        QTest::newRow("second root") << QByteArray("<a/><b/>");
        QTest::newRow("empty part") << QByteArray();
        QTest::newRow("blank part") << QByteArray(" \n");
        QTest::newRow("only a declaration") << kHead;
        QTest::newRow("only a comment") << QByteArray("<!-- a -->");
        QTest::newRow("lone less-than") << QByteArray("<");
        QTest::newRow("less-than at the end") << QByteArray("<a/><");
        QTest::newRow("cut in a start tag") << QByteArray("<a x=\"1\"");
        QTest::newRow("cut in an end tag") << QByteArray("<a></a");
        QTest::newRow("cut after the end tag's slash") << QByteArray("<a></");
        QTest::newRow("cut in an empty tag") << QByteArray("<a/");
        QTest::newRow("cut in a reference") << QByteArray("<a>&#x4");
        QTest::newRow("cut in the declaration") << QByteArray("<?xml version=\"1.0\"");
        // The two end tags are 22 bytes long, so 20 fewer leave "</" behind the second unit: the
        // units are complete and the part is not.
        QTest::newRow("cut after the body's units") << body("<w:p/><w:p/>").chopped(20);
        // The fault lies behind the units at which plans stop, so a stopped read and a full one
        // may end differently. For each plan the two readers must still agree.
        QTest::newRow("ill-formed after a stop") << body("<w:p/><w:p/><w:p/><w:p/>", "<w:x>");
        QTest::newRow("content after the body") << body("<w:p/><w:p/><w:p/>", "<w:after a=\"1\">t</w:after>");
        QTest::newRow("text after the body") << body("<w:p/><w:p/><w:p/>", "tail");
        QTest::newRow("two bodies") << body("<w:p/>", "<w:body><w:p/></w:body>");
        QTest::newRow("body inside a unit") << body("<w:p><w:body><w:p/></w:body></w:p><w:p/>");
        QTest::newRow("body as the root") << QByteArray("<w:body" + ns + "><w:p/></w:body>");
        QTest::newRow("empty body") << kHead + "<w:document" + ns + "><w:body/></w:document>";
        // limits
        QTest::newRow("as deep as allowed") << nested(200);
        QTest::newRow("one deeper than allowed") << nested(201);
        QByteArray wide = "<a";
        // Writes a0 to a63, 64 different names.
        for (int i = 0; i < 64; ++i)
            wide += " a" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("as many attributes as scanned") << wide + "/>";
        // The 65th attribute repeats the first, so the duplicate must be found although the part
        // is past the number the scanner takes.
        QTest::newRow("one attribute more, given twice") << wide + " a0=\"2\"/>";
    }
    void edgeCases()
    {
        QFETCH(QByteArray, xml);
        agreeEveryWay(xml);
    }

    // Real parts damaged a few bytes at a time. Most damage leaves a part ill
    // formed; the scanner must still read a share of them itself, or the
    // mutations would test only Qt's reader.
    void mutatedParts()
    {
        int cases = 0, scanned = 0;
        const auto parts = realParts(m_dir.path());
        // Guards against a package or data folder that yields too little to test.
        QVERIFY(parts.size() >= 10);
        for (qsizetype p = 0; p < parts.size(); ++p) {
            // The main document has the richest markup and gets six times the cases of any other
            // part.
            const int n = parts[p].first == "word/document.xml" ? 3000 : 500;
            // A seed of its own for each part, so that a failure names the part and its kept file
            // does not clash with another's.
            fuzz(parts[p].second, parts[p].first, quint32(1000 + p), n, scanned);
            if (QTest::currentTestFailed())
                return;
            cases += n;
        }
        // More than one case in twenty must be scanned. With ten parts, one of them the main
        // document, that is over 375 of 7500.
        QVERIFY2(scanned * 20 > cases, qPrintable(QString("%1 of %2 read by the scanner").arg(scanned).arg(cases)));
    }

    // A body of over a megabyte is scanned first and its units go as they come.
    void mutatedLongBody()
    {
        QByteArray paras;
        for (int i = 0; paras.size() <= 1 << 20; ++i)
            paras += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">paragraph " + QByteArray::number(i)
                + " &amp; its text</w:t></w:r></w:p>";
        int scanned = 0;
        // Twelve cases take each of the six plans twice; unlike agreeEveryWay, fuzz() takes units
        // from large parts too. The scanned count is not checked here, as so few cases say little
        // about a share.
        fuzz(body(paras), "long body", 77, 12, scanned);
    }
};

QTEST_MAIN(TestDocxDomFuzz)
#include "test_docxdomfuzz.moc"
