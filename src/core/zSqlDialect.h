#pragma once
// One place that gives the programs' SQL the same meaning on SQLite and on
// PostgreSQL, and the SQL form of the placeholder filler.
//
// The statements of the programs are written in the classic file-database
// dialect. Translate() rewrites, outside quoted text only:
//   Select [Distinct] Top n ...        -> ... Limit n (at the end of that select)
//   #MM/dd/yy hh:mm:ss#, #yyyy/MM/dd#  -> 'yyyy-MM-dd HH:mm:ss' (years 00-29 are 20xx)
//   convert(datetime,'yyyy/MM/dd ..')  -> 'yyyy-MM-dd HH:mm:ss'
//   [name]                             -> name
//   Like                               -> ILIKE on PostgreSQL (case ignored on both)
//   Alter Table t Add a memo, b Long   -> one ADD COLUMN statement per column, with
//   Alter Table t Drop Column a, b        the engine's types (memo/ntext -> TEXT,
//                                         date/datetime -> DATETIME or TIMESTAMP, ...)
// Everything else passes unchanged. Dates are stored as 'yyyy-MM-dd HH:mm:ss'
// (local time) on both engines, so text comparisons and date columns agree.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zSqlDialect {

enum Engine { SQLite, Postgres };

// The statements that carry out sQ on the engine (usually one).
QStringList Translate(const QString& sQ, Engine e);

// Whether sQ writes rows of table: an Insert, Replace, Update, Delete, Merge or
// Truncate with it as target, however the name is spelt (any case, quoted,
// qualified by its schema). Quoted text and comments are not read as
// statements; a dollar-quoted body (a function's, a DO block's) is.
bool WritesTable(const QString& sQ, const QString& table);

// Fills the "?" of an SQL text in order (see zSvr::T_CnvSq).
void FillSql(QString& sQ, const QVariantList& values);

// The stored text of a date and time, and its SQL literal.
QString DateText(const QDateTime& d);
QString DateSq(const QDateTime& d);
// Reads a stored date text (also the ISO form with "T" and milliseconds, and
// the classic "yyyy/MM/dd" forms); invalid when the text is no date.
QDateTime ParseDate(const QString& s);

// Escapes "\", "%" and "_" so that a user's word matches only itself in
// "Like ? Escape '\'".
QString LikeEsc(const QString& s);

// The engine's type for a classic column type name ("memo", "Long", "date" ...);
// the name itself when it is not one of them.
QString ColumnType(const QString& classic, Engine e);

} // namespace zSqlDialect
