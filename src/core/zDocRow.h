#pragma once
// zDocRow: the one writer of page rows (msDoc). Every insertion, update or
// deletion of a page's row is written here: the database layer refuses such a
// statement from anywhere else, whatever its spelling, and the build's check
// refuses its text in any other file, so no writer can pass over the rule below.
//
// A write of what the user edits (document, text, title, tags; the code flag
// as an import brings it) names the save count (inRev) its caller read with
// the page and steps it (Save): when another window, program or tool saved the
// page between that read and this write, nothing is written and the caller
// hears Changed. What follows from the version read (the tag list of its
// document) is written under the same condition without a step (Refresh): the
// page's content is the one the count already names.
//
// Mark and the whole-table writes set columns no save writes: the outputs'
// bookkeeping (converted head and body, conversion date, use and picture
// marks, the copy identity), the code flag of the property window and the
// change date a site tool sets. They name no version: neither they nor a save
// can lose what the other writes, and a step of the count would make every
// open window ask its question after each site build. The change date still
// tells an open window that a tool touched its page.
//
// A count that cannot be stepped (at the integer limit, negative, or not an
// integer in a crafted or damaged file) reads as -1, and the save that names
// it starts the count again at 1.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

class zSvr;

namespace zDocRow {

enum Result { Written, Changed, Failed };

// A page row's version as read with the page.
struct Version {
    bool row = false; // the row exists
    QDateTime udt; // its change date
    qint64 rev = 0; // its save count
};

// The columns a write sets; those left unset keep their value.
struct Cols {
    std::optional<QString> szDoc, txDoc, saTgs;
    std::optional<QByteArray> obDoc;
    // Converted head and body; UTF-8 bytes are stored as text (an SQLite file
    // that keeps UTF-8 is spared converting them).
    std::optional<QVariant> txHd, txBd;
    std::optional<int> boCod, boPng, boUse;
    std::optional<QDateTime> dyUdt;
    std::optional<QVariant> dyHtm; // a Null variant clears it
    std::optional<double> wkRnd;
};

// Opens the page-row writes on db while it lives: zDocRow's own, and a test's
// that plants rows (the build refuses it anywhere else).
class Scope {
public:
    explicit Scope(zSvr& db);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    zSvr& m_db;
};

// Page-row writes begun in this process so far: a reader that kept a row knows
// from it whether a write of the process may have changed the row since.
qint64 WritesBegun();

// The save count as a Select reads it (0 in a file opened read-only before it
// had the column); use it in the same Select that reads the page.
QString RevColumn(zSvr& db);
// The version of page no; ok false when the read failed.
Version Read(zSvr& db, qint64 no, bool& ok);

// Writes c over page no when its count is still rev, and steps the count;
// rev then holds the count written.
Result Save(zSvr& db, qint64 no, qint64& rev, const Cols& c);
// Writes c over page no when its count is still rev, without a step.
Result Refresh(zSvr& db, qint64 no, qint64 rev, const Cols& c);
// Inserts page no with the columns c sets (its count starts at 0); false when
// the insert failed, e.g. because the number is taken.
bool Insert(zSvr& db, qint64 no, const Cols& c);
// Writes bookkeeping columns of page no; false when the write failed.
bool Mark(zSvr& db, qint64 no, const Cols& c);

// Marks the pages placed in the tree (only the shown placements when
// shownOnly) with boUse 1 and the others with 0; rows already right are not
// rewritten (each carries its page data).
bool MarkPlaced(zSvr& db, bool shownOnly);
// Clears every page's conversion date (the next site build converts it again)
// to ClearedDate(), which is older than any page's change.
bool ClearConverted(zSvr& db);
QDateTime ClearedDate();
// Deletes the pages marked unused by MarkPlaced, or every page.
bool DeleteUnused(zSvr& db);
bool DeleteAll(zSvr& db);

} // namespace zDocRow
