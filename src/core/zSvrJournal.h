#pragma once
// How a connection of zSvr keeps its SQLite file whole through a crash.
//
// A file on a disk of this PC is written through a write-ahead log: a save
// then costs one sync of the log, and the search's second connection reads
// while the window writes. The log needs memory shared between the programs
// that have the file open (the "-shm" file beside it), which a network share
// does not give coherently, and the log's mode is kept in the file itself. So:
//  - Only a writable file on a local file system enters the log's mode
//    (Enter); anything else keeps the rollback journal.
//  - A clean close folds the log back into the file and leaves the log's mode
//    (Leave), so a file at rest is whole by itself: a copy of the file alone,
//    another PC over a share. When another connection still holds the file,
//    the one that closes last does it.
//  - A PC that reaches the file over a share never touches the shared memory
//    (ShareName): a file in the log's mode it takes for itself first
//    (OpenRemote); a file another PC holds is refused, one left by a crash is
//    folded back and opened as usual; a file another PC switches to the log
//    while this one has it open fails this one's reads and writes.
#include <QString>
#include <functional>

class QSqlDatabase;
class QTimer;
struct sqlite3;

namespace zSvrJournal {
// True when the folder of file lies on a file system of this PC.
bool bLocal(const QString& file);
// The name a connection to a file on a share opens (with QSQLITE_OPEN_URI):
// through file methods without the shared memory, so that a file another PC
// switches to the log later is refused rather than shared over the network.
QString ShareName(const QString& file);
// The options of an SQLite connection to name (a path, or ShareName's URI).
QString Options(const QString& name, bool readOnly);
// Switches the freshly opened connection to the write-ahead log; false (and
// the rollback journal kept) when another connection holds the file beyond a
// moment. It writes only the file's header: the rest waits for the file's check.
bool Enter(QSqlDatabase& db);
// Folds a log an earlier close could not into the file, without waiting for
// other programs; once the file's check found it whole.
void FoldLeft(QSqlDatabase& db);
// A save syncs the log once. The engine folds the log into the file at the
// commit that makes it long, syncing the file and then the next commit's fresh
// log header: that save would sync three or four times. Here each commit of db
// that leaves a long log (re)starts quiet, whose timeout calls Fold; only a log
// grown far beyond (a long import) is folded by the commit itself. Kept while
// db stays open; quiet must outlive it.
void FoldWhenQuiet(QSqlDatabase& db, QTimer& quiet);
// Folds what the log holds into the file without waiting for other programs,
// and, when every page went in, begins the log anew, so that the next save
// finds it begun. Also right after Enter.
void Fold(QSqlDatabase& db);
// Folds the log into the file and returns it to the rollback journal; false
// when another connection still has the file open, or when the fold failed
// (a full disk): sErr then says why, and the log stays beside the file for the
// next opening to fold. Without wait, a fold another connection holds up is
// left at once.
bool Leave(QSqlDatabase& db, QString* sErr = nullptr, bool wait = true);
// Before the first read of a file on a share: false, with sErr, when the file
// cannot be opened without the shared memory (another PC holds it in the log's
// mode), or when it is no database. Nothing is written into a refused file.
bool OpenRemote(QSqlDatabase& db, QString& sErr);
// Before the file is copied or replaced as a file: its log folded into it.
void Settle(const QString& file);

// Tests say which folders count as on another PC (the real question asks the
// kernel for the file system's kind).
extern std::function<bool(const QString& file)> remoteFor;
// The engine's own handle of an open SQLite connection, or null.
sqlite3* HandleOf(const QSqlDatabase& db);
} // namespace zSvrJournal
