#pragma once
// The document database schema: msDoc (pages), tbTree (placements), tbHtm
// (per-page output settings), kaUsr (the one row of database-wide settings),
// msDic (tooltip phrases), and kaVer (the schema version). The same schema is
// made on SQLite and on PostgreSQL; the template database "Dbs/Moto.txdb" is
// made from it when missing, and opening an older file adds what it lacks.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class zSvr;

namespace zDbSchema {
constexpr int nVersion = 2;

// Creates every table, index and the settings row (default formats) on the
// open, empty database of db.
bool Create(zSvr& db);
// Adds the missing tables and columns to a document database of an older
// schema. A database that is no document database is left as it is, except an
// empty server database, which gets the whole schema. With late the search's
// indexes it lacks are left for BuildLate (their build reads every page).
bool Upgrade(zSvr& db, bool late = false);
// A search index the open database lacks, or holds cut off (a server's build
// that did not end), beside what the user is told is built.
struct LateIndex {
    QString name; // lower case, as the catalog names it
    QString what;
    bool cutOff = false;
};
// Those of db, in the order they are built; on a server one that another
// connection is building now is left out.
QList<LateIndex> LateIndexes(zSvr& db);
// Told the share of an index built so far (0-100) between the parts of a
// file's build; false stops the build there.
using LateStep = std::function<bool(int percent)>;
// The pause after a part of a file's build, up to ms; false when the build was
// stopped during it. Without one the build's thread sleeps the whole pause.
using LatePause = std::function<bool(int ms)>;
// Builds ix on db (a cut-off one is dropped first). concurrently, on a server
// and outside a transaction: beside other connections' writes, which a plain
// build holds until it ends. In a file the page text's index is built in
// parts, each a short write of its own (outside a transaction), and a build
// stopped or cut off goes on at the next call. False when it failed or stopped.
bool BuildLate(zSvr& db, const LateIndex& ix, bool concurrently, const LateStep& step = {},
               const LatePause& pause = {});
// A condition on msDoc that narrows a page-text search for word through the
// substring index, with its bind value; empty where the index cannot serve
// (short words, no index, or an engine whose Like uses its index by itself).
QString SearchCondition(zSvr& db, const QString& word, QVariant& bind);
// On SQLite, for a word of one or two characters (which holds no trigram of its
// own): a condition on msDoc that narrows a page-text search to the pages whose
// trigrams begin with the word (as the index folds it, and as typed) or whose
// text ends with it, its values appended to binds. Empty where that cannot
// serve (another length, a file without those parts, a letter whose case
// folding is not plainly its lower case).
QString ShortCondition(zSvr& db, const QString& word, QVariantList& binds);
// The statement listing the pages a condition of SearchCondition or
// ShortCondition offers (its values are the condition's); empty for another.
QString OfferedPages(const QString& cond);
// The pages that condition offers (a superset of the hits), pages getting
// their numbers as a JSON list; -1 when they are more than cap, or the word
// begins more trigrams than cap, where those seem to be of a word most pages
// hold, or more than eight times cap, or the count failed.
qint64 ShortHits(zSvr& db, const QString& word, qint64 cap, QString* pages = nullptr);
// On a server, for a word the trigram index cannot narrow (fewer than three
// letters, or no run of three letters it makes trigrams of): a condition on
// msDoc that narrows a search for word to the pages holding its letter, or
// each of its pairs of neighbouring letters (the letter index), its bind
// values appended to binds. Empty where that index is missing or the
// trigram index serves the word.
QString GramCondition(zSvr& db, const QString& word, QVariantList& binds);
// Whether the server's trigram index serves a case-blind Like of word by
// itself: a run of three letters or digits it makes trigrams of.
bool TrigramsServe(zSvr& db, const QString& word);
// The clause after "FROM msDoc" that makes SQLite walk the pages in title order
// through the title index, so that the first rows of an ordered search come
// without a sort of all of them (its planner would rather sort the hits of the
// substring index); empty where the index is missing or the engine chooses well
// by itself with a Limit.
QString TitleWalk(zSvr& db);
// The clause after "From msDoc" that reads the titles of pages named by
// number from the index of titles by page number, where the file has it.
QString OfferedTitles(zSvr& db);
// The pages the substring index offers for the bind value of SearchCondition
// (a superset of the hits); -1 when it cannot tell or they are more than cap.
// pages, when given, gets their numbers as a JSON list.
qint64 IndexedHits(zSvr& db, const QVariant& bind, qint64 cap, QString* pages = nullptr);
// Creates a new SQLite document database file; false when path exists.
bool CreateFile(const QString& path);
// The template database under the user-data folder, created when missing.
QString MotoPath();
bool ChkMoto();
} // namespace zDbSchema
