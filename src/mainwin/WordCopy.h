#pragma once
// The Word copy of a page: the engine's document data of page n written to
// "Dbs/<database name>_doc/<n>.docx" under the user-data folder. Two databases
// of the same name share that folder, so each copy carries a companion file
// "<n>.id" naming the database (its path, or server and database), the
// page's identity (msDoc.wkRnd) and the save count (inRev) of the version it
// holds; a copy whose companion does not match is never read.
#include <QDateTime>
#include <QString>

namespace WordCopy {
QString Folder(); // ends in "/"
QString Path(qint32 nNo);
// The open database's identity: the file path, or "host:port/database".
QString DbIdentity();
// Records that the copy of page nNo belongs to this database and page
// identity, and holds the version of save count rev.
void Stamp(qint32 nNo, double wkRnd, qint64 rev);
// The path for a copy about to be written ahead of the page's save: a pending
// file beside the copy, which only a successful save puts in the copy's place
// (a cancelled or failed save, or another database of the same name, never
// leaves its text where the copy is read).
QString PathToWrite(qint32 nNo);
// After the save of page nNo: the pending copy written for page nWrittenAs
// (the number the save began with) becomes the copy of nNo, dated like the
// row and stamped. False when no copy was written.
bool Commit(qint32 nNo, qint32 nWrittenAs, const QDateTime& when, double wkRnd, qint64 rev);
// After a save that did not happen: the pending copy goes.
void Discard(qint32 nWrittenAs);
// True, with the stored title and the row's change date and save count, when
// the copy exists, belongs to the open database and to this page, holds the
// version the row holds (its count, and no older than its change date), the
// row has a title and every part of the copy reads back whole.
bool Usable(qint32 nNo, QString& sTitle, QDateTime* udt = nullptr, qint64* rev = nullptr);
} // namespace WordCopy
