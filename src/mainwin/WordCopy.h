#pragma once
// The Word copy of a page: the engine's document data of page n written to
// "Dbs/<database name>_doc/<n>.docx" under the user-data folder. Two databases
// of the same name share that folder, so each copy carries a companion file
// "<n>.id" naming the database (its path, or server and database) and the
// page's identity (msDoc.wkRnd); a copy whose companion does not match is never
// read.
#include <QDateTime>
#include <QString>

namespace WordCopy {
QString Folder(); // ends in "/"
QString Path(qint32 nNo);
// The open database's identity: the file path, or "host:port/database".
QString DbIdentity();
// Records that the copy of page nNo belongs to this database and page identity.
void Stamp(qint32 nNo, double wkRnd);
// The path for a copy about to be written ahead of the page's save: a pending
// file beside the copy, which only a successful save puts in the copy's place
// (a cancelled or failed save, or another database of the same name, never
// leaves its text where the copy is read).
QString PathToWrite(qint32 nNo);
// After the save of page nNo: the pending copy written for page nWrittenAs
// (the number the save began with) becomes the copy of nNo, dated like the
// row and stamped. False when no copy was written.
bool Commit(qint32 nNo, qint32 nWrittenAs, const QDateTime& when, double wkRnd);
// After a save that did not happen: the pending copy goes.
void Discard(qint32 nWrittenAs);
// True, with the stored title, when the copy exists, belongs to the open
// database and to this page, the row has a title, the copy is not older than
// the row's last save and every part of it reads back whole.
bool Usable(qint32 nNo, QString& sTitle);
} // namespace WordCopy
