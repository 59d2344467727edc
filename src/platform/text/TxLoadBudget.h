#pragma once
// One allowance for all that a load of document data builds: unpacked XML, the
// elements its tags announce, characters, runs and paragraphs, table cells,
// tables and text frames, objects, and each copy of a note. The allowance grows
// with the input up to a ceiling above the largest real documents, so that no
// shape of a small hostile file costs minutes or gigabytes, whatever it is
// made of. A cost is in units of about one unpacked XML byte's reading.
#include <QString>
#include <QtGlobal>

namespace ptext {

class TxLoadBudget {
public:
    // What any input may build, and the ceiling of what the largest may.
    // At about 256 units a byte a package under a megabyte is loaded or refused
    // within a few seconds; real documents need under 40.
    static constexpr qint64 kFloor = 64'000'000;
    static constexpr qint64 kCeiling = 512'000'000;
    static constexpr qint64 kPerInputByte = 256;

    explicit TxLoadBudget(qint64 inputBytes);
    // Each is false once the allowance is spent; the load then stops with message().
    bool xml(qint64 bytes); // an unpacked XML part about to be read
    bool elements(qint64 count); // elements about to be read (a part's tags, a note copied)
    bool text(qint64 characters); // one run of text
    bool paragraph();
    bool cells(qint64 count); // a table's grid, before it is made
    bool merges(qint64 count, qint64 grid); // Qt goes through the whole grid for each
    bool frame(); // a table or text frame: Qt places each among all those before it
    bool object(); // a picture or a field
    bool formats(qint64 count); // formats new to the document
    bool spent() const { return m_spent > m_allowance; }
    qint64 allowance() const { return m_allowance; }
    // The load's message once the allowance is spent.
    static QString message();

    // What a writer knows of a package it made, for a bound from above on what
    // its load will cost: its XML parts, and its documents' paragraphs,
    // distinct formats and frames, the grid cells of its tables and each
    // table's grid times its merged cells.
    struct Made {
        qint64 xmlBytes = 0;
        qint64 elements = 0;
        qint64 paragraphs = 0;
        qint64 formats = 0;
        qint64 frames = 0;
        qint64 gridCells = 0;
        qint64 mergedGrid = 0;
    };
    // Whether a load of that package surely stays within its allowance; where
    // not, only a load can tell.
    static bool surelyAffords(qint64 inputBytes, const Made& made);

private:
    bool spend(qint64 units);
    qint64 m_allowance;
    qint64 m_spent = 0;
    qint64 m_frames = 0;
};

} // namespace ptext
