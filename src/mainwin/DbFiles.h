#pragma once
// The work on whole document databases behind the main window's database
// commands: the template copies of a new database, save-as, the purge of pages
// no placement reaches, compaction, emptying, and the publishing-PC reset. No
// widgets and no questions: the window asks and reports.
#include <QSet>
#include <QString>

namespace DbFiles {
QString MotoDb(); // the template database
QString MotoSite(); // the template site folder
// The site folder of a database file: "Site/" + file name without extension.
QString SiteFolder(const QString& sDbPath);
// A new database may take this file's name: its site folder "Site/<name>" is
// neither the whole "Site" folder (an empty name) nor the template's "Moto".
bool bUsableName(const QString& sDbPath);
// The compaction's backup: the path with "$$$" before its extension.
QString BackupPath(const QString& sDbPath);

// Copies the template database over sPath (replacing it atomically).
bool CopyTemplateDb(const QString& sPath);
// Replaces the site folder with a copy of the template site, which the shipped
// template seeds when the user-data folder has none (an empty folder when there
// is no template at all); an existing folder goes to the desktop's trash first.
bool MakeSiteFolder(const QString& sDbPath);
// Copies a database file atomically (the target is replaced only when whole).
bool CopyDbFile(const QString& sFrom, const QString& sTo);
// The temporary database beside a target ("<file>.<id>.tmp"), whole copies and
// exports are written into before they take the target's place.
QString TempBeside(const QString& sPath);
// Removes what a killed copy or export left in sFolder: its temporary
// databases and the journal or log files beside them. One still in use by a
// running program stays.
void RemoveLeftovers(const QString& sFolder);

// Marks the placements reachable from page nParent (boUse 1); a page reached
// again through links is not walked twice. False on a failed statement.
bool MarkTree(qint32 nParent, QSet<qint32>& visited);
// Deletes the placements and pages the tree does not reach, after writing each
// deleted page's document to its Word copy. One transaction: nothing changes
// unless every step succeeded. sMsg receives the result text.
bool PurgeDocs(QString& sMsg);
// Compacts the SQLite file of the open database: the compacted file replaces
// the original atomically; with bKeep the original stays beside it as the
// backup. The database is closed meanwhile and reopened at the end.
bool CompactDb(const QString& sDbPath, bool bKeep, QString& sErr);
// Deletes every page and placement.
bool ClearAll();
// Empties the publishing right; false when the statement failed.
bool ResetPub();
} // namespace DbFiles
