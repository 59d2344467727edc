#pragma once
// One allowance for all that a load of document data builds: unpacked XML, the
// elements its tags announce, characters, runs and paragraphs, table cells,
// tables and text frames, list items, objects, and each copy of a note. The
// allowance grows with the XML the load unpacks, never with the packed size:
// an honest document costs about the same for each byte of its XML whatever
// its shape, however tightly it packs. A hostile one is refused because what
// it builds outgrows its XML (a note copied for every reference, tables and
// frames that Qt places among all those before). A cost is in units of about
// one unpacked XML byte's reading (some 10 ns).
#include <QString>
#include <QtGlobal>
#include <array>

namespace ptext {

class TxLoadBudget {
public:
    // What any input may build; then the allowance per unpacked XML byte, above
    // the dearest shape an office program or this engine writes (a paragraph
    // with nothing in it costs about 85 units a byte; text in paragraphs, runs,
    // cells and list items 5 to 40); and the most a load may build, some ten
    // seconds and half a gigabyte.
    static constexpr qint64 kFloor = 64'000'000;
    static constexpr qint64 kPerXmlByte = 200;
    static constexpr qint64 kCeiling = 1'000'000'000;

    // What the units are spent on; a refusal names the largest.
    enum class Kind { Xml, Elements, Text, Paragraphs, Cells, Merges, Frames, Lists, Objects, Formats, Notes, Count };

    TxLoadBudget() = default;
    // Each is false once the allowance is spent; the load then stops with message().
    bool xml(qint64 bytes); // an unpacked XML part about to be read: grows the allowance
    bool packageXml(qint64 bytes); // the package's own XML (its root relationships): grows nothing
    bool elements(qint64 count); // elements about to be read (a part's tags)
    bool noteCopy(qint64 elements); // a note's elements copied at one more reference
    bool text(qint64 characters); // one run of text
    bool paragraph();
    bool cells(qint64 count); // a table's grid, before it is made
    bool merges(qint64 count, qint64 grid); // Qt goes through the whole grid for each
    bool frame(); // a table or text frame: Qt places each among all those before it
    bool listItem(); // a paragraph joins a list
    bool object(); // a picture or a field
    bool formats(qint64 count); // formats new to the document
    bool fontLists(qint64 count); // distinct font lists of an HTML page: Qt compares each with all others
    bool spent() const { return m_spent > allowance(); }
    qint64 allowance() const;
    qint64 used() const { return m_spent; }
    // The load's message once the allowance is spent: what was too large follows.
    QString message() const { return message(largest()); }
    static QString message(Kind kind);
    // The first line of every refusal's message.
    static QString refusal();

    // What a writer knows of a package it made, for a bound from above on what
    // its load will cost: its XML parts, and its documents' paragraphs,
    // distinct formats and frames, the grid cells of its tables, each table's
    // grid times its merged cells, and the items of its lists.
    struct Made {
        qint64 xmlBytes = 0;
        qint64 elements = 0;
        qint64 paragraphs = 0;
        qint64 formats = 0;
        qint64 frames = 0;
        qint64 gridCells = 0;
        qint64 mergedGrid = 0;
        qint64 listItems = 0;
    };
    // Whether a load of that package surely stays within its allowance; where
    // not, only a load can tell.
    static bool surelyAffords(const Made& made);

private:
    bool spend(Kind kind, qint64 units);
    Kind largest() const;
    qint64 m_xml = 0;
    qint64 m_spent = 0;
    qint64 m_frames = 0;
    std::array<qint64, size_t(Kind::Count)> m_by{};
};

} // namespace ptext
