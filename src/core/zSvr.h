#pragma once
// zSvr: the only gate to the document database.
//
// A ".txdb" file is an SQLite database (IsJet true: the file-database dialect);
// a ".udl" data-link file names a PostgreSQL server (see zDataLink.h). The one
// shared instance, zSvr::inst(), holds the connection of the open database and
// sets the process globals gDbNm and IsJet; further instances (the import of
// another database) have connections of their own and touch no globals.
//
// Writing SQL:
//  - Values go in as bound parameters: D_ExeSqB("Update tbTree Set szDoc=? Where
//    noLfC=?", {title, no}); ":name" binds take a QVariantMap. Document data
//    (obDoc) is always bound as a QByteArray.
//  - Where a statement is built as text, T_CnvSq fills its "?" with the quoted
//    form: a value placed between single quotes ('?') has its quotes doubled;
//    a bare one must be a number, a column name or a date literal (other text
//    is quoted so that it cannot change the statement); a bare Null is "Null".
//    A value keeps its own "?". Dates are written 'yyyy-MM-dd HH:mm:ss', local
//    time (T_DateSq; Usr::FsNowSq for now).
//  - T_CnvTp fills HTML and style-sheet templates: no quoting, a value's own "?"
//    are dropped.
//  - The classic dialect (Select Top n, #date# literals, convert(datetime, ...),
//    memo/ntext column types, multi-column Alter Table, Like ignoring case) is
//    rewritten for the open engine (zSqlDialect.h). For "contains this word" use
//    "Like ? Escape '\'" with "%" + T_LikeEsc(word) + "%".
//  - Not mended: Null sorts first on SQLite and last on PostgreSQL; where the
//    order of Null dates matters, sort by Coalesce(dyX, '1899-12-30 00:00:00').
//
// Values read back:
//  - Null arrives as an invalid QVariant (DvNz turns it into 0).
//  - Dates arrive as QDateTime on both engines (on SQLite for columns named
//    dy..., also inside Max(dy...)); vDate() reads any other date text.
//  - Numbers arrive as the engine's integer or double types; use toInt(),
//    toLongLong(), toDouble(). Flags bound as bool are stored as -1/0.
//  - R_Ary gives rows as zAry: rows[row][field], and vAry(field, row) in the
//    classic order.
//
// Updatable record sets do not exist here: read with R_Ary/R_PAry, then write
// with D_ExeSqB or D_PutRow (update the row, insert it when missing).
//
// Page rows (msDoc) are written only by zDocRow: any other statement that
// inserts, updates or deletes them, however spelt, is refused (false, with the
// reason in sErr()), so that every write of a page names the version it read.
//
// Errors are not reported to the user (reads give empty results, writes false);
// only a write to a read-only database shows "現在の文書ﾃﾞｰﾀｰﾍﾞｰｽは読み込み専用です",
// and a damaged file or a lost server connection is told once. A lost server
// connection is made again before the next statement of a later command
// (bLost() until then). sErr() holds the last error text for a caller that
// wants to say more.
#include <QHash>
#include <QObject>
#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>

struct zDataLink;
namespace zDocRow {
class Scope;
}

// The rows of a read.
struct zAry {
    QStringList cols; // field names as the engine reports them
    QList<QVariantList> rows; // rows[row][field]

    int count() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    // The classic (field, row) order.
    QVariant operator()(int field, int row) const { return rows.value(row).value(field); }
    // A field by name, letter case ignored; invalid when there is no such field.
    QVariant val(int row, const QString& col) const { return rows.value(row).value(colIndex(col)); }
    int colIndex(const QString& col) const;
};

// Bound values of a statement: positional for "?", named for ":name".
struct zBinds {
    QVariantList pos;
    QVariantMap named;
    zBinds() = default;
    zBinds(const QVariantList& l) : pos(l) { }
    zBinds(const QVariantMap& m) : named(m) { }
    zBinds(std::initializer_list<QVariant> l) : pos(l) { }
    bool isEmpty() const { return pos.isEmpty() && named.isEmpty(); }
};

class QSqlDatabase;
class QSqlError;
class zSvrCheck;
class zSvrStmts;

class zSvr : public QObject {
    Q_OBJECT
public:
    enum Engine { None, SQLite, Postgres };

    // The shared instance, created on first use; it closes at shutdown.
    static zSvr& inst();
    zSvr();
    ~zSvr() override;

    // Data-source name of the open database: the file path, or
    // "host:port/database"; empty when no database is open.
    QString sSvr;
    // The rule for the main window's "別名保存(&A)": false while a data-link
    // file is (or was last tried to be) open. eMnSaveAs tells each change.
    bool bMnSaveAs = true;

    // Opens sFL (closing any open database first). No message on failure: the
    // caller decides what the user sees. The shared instance also sets gDbNm,
    // IsJet and the user text formats.
    void D_StDcDb(const QString& sFL, bool& bOk);
    // Set before D_StDcDb: the next database opens read-only (nothing is
    // written into it, not even a schema upgrade), as the import reads its source.
    bool bOpenReadOnly = false;
    // Set before D_StDcDb: the opening leaves the search's indexes the
    // database lacks for the caller to build (zDbSchema::LateIndexes).
    bool bLateIndexes = false;
    bool D_StDcDb(const QString& sFL)
    {
        bool ok = false;
        D_StDcDb(sFL, ok);
        return ok;
    }
    // Closes the database. A file whose log could not be folded back into it
    // (a full disk) keeps the log beside it, which the next opening folds; the
    // shared instance tells the user, and sFoldErr() says why until the next close.
    void D_Close();
    QString sFoldErr() const { return m_foldErr; }
    // A second connection to the database src has open, for reading on the
    // thread that calls this (a long search beside the window's connection).
    // It reads only, asks the user nothing and shows no message; false when it
    // cannot open, e.g. a server that wants the password only the window's
    // connection was given.
    struct ReaderSource {
        QString conn;
        Engine eng = None;
        bool ro = false;
        QString svr, path;
        quint64 opening = 0; // which opening of the connection: a reader of an earlier one is stale
    };
    ReaderSource readerSource() const
    {
        return {m_conn, m_eng, m_ro, sSvr, m_path, m_opening};
    } // on the window's thread
    // write: a connection that may also write (the search's index build
    // beside the window's connection).
    bool D_OpenReader(const ReaderSource& src, bool write = false);
    // A reader that meets each page once (a walk of many rows) keeps a small page
    // cache: the memory of a large one costs more to take than its pages save.
    void D_SmallCache();
    // Ends the statement this file's connection runs, from any thread, until
    // the connection closes (the statement fails and its writes are undone);
    // empty on a server.
    std::function<void()> Interrupter() const;
    // Cuts this server connection off from any thread, until the connection
    // closes: its socket is shut, so a statement that waits for a server that
    // no longer answers fails at once. Empty for a file.
    std::function<void()> Cutter() const;

    bool bOpen() const;
    Engine engine() const { return m_eng; }
    bool bJet() const { return m_eng == SQLite; } // this connection's dialect
    bool bReadOnly() const { return m_ro; }
    // A statement failed because the file is damaged or unreadable: told once,
    // and nothing more is written into it until another database is opened.
    bool bDamaged() const { return m_damaged; }
    // The damage check of this opening still runs (the file's writes wait for it).
    bool bChecking() const { return m_check != nullptr; }
    // Waits for that check, as a write would: a writer beside this connection
    // writes only into a file known whole. False when it is damaged.
    bool D_WaitCheck();
    // The file is written through the write-ahead log (zSvrJournal.h).
    bool bWal() const { return m_wal; }
    // The server's connection was lost and is not made again yet (the loss
    // was told): the next statement, of the next command, tries to.
    bool bLost() const { return m_lost; }
    QString sPath() const { return m_path; } // the path given to D_StDcDb
    QString sErr() const { return m_err; }

    // True when the database is read-only, after showing the read-only message.
    bool DbRead();

    // Runs a statement that returns no rows; nCn receives the affected rows.
    // On a read-only database nothing runs and bOk is false. bNoErr is kept for
    // the callers' sake: errors are never shown anyway.
    void D_ExeSq(const QString& sQ, bool& bOk, qint64& nCn, bool bNoErr = false);
    bool D_ExeSq(const QString& sQ);
    void D_ExeSqB(const QString& sQ, const zBinds& b, bool& bOk, qint64& nCn);
    bool D_ExeSqB(const QString& sQ, const zBinds& b);
    // Updates the row of table that matches key (all rows when key is empty)
    // with vals; inserts key and vals as a new row when none matched.
    bool D_PutRow(const QString& table, const QVariantMap& key, const QVariantMap& vals, bool* inserted = nullptr);

    // 0 begins a transaction, 1 commits, 2 rolls back; other values do nothing
    // and give false. A commit that fails rolls the transaction back. Inside a transaction a failed statement does not
    // spoil the others (on PostgreSQL each statement runs under a savepoint).
    bool D_Tran(int iTrn);
    bool bInTran() const { return m_tran; }

    // A read-only, forward-only query over sQ for the caller to walk
    // (xRs.next(), xRs.value(i)). Values come as the driver gives them.
    void R_Rset(const QString& sQ, QSqlQuery& xRs, bool& bOk, int iTyp = 0, const zBinds& b = {});

    // The integers of the first column of a read, on SQLite straight from the
    // engine without a value object a row: a list of a hundred thousand pages
    // costs what stepping through them does. False where the read failed, a
    // value is not an integer, a value given is neither text nor an integer,
    // or the engine is not SQLite.
    bool R_Numbers(const QString& sQ, QVector<qint64>& out, const QVariantList& b = {});

    // False when the statement failed (no rows then).
    bool R_Ary(const QString& sQ, zAry& vAry, qint64& nCn, const zBinds& b = {});
    zAry R_Ary(const QString& sQ, const zBinds& b = {});

    // vVL = the first field of the first row, or vDef (also for Null and errors).
    void R_GtVaL(const QString& sQ, QVariant& vVL, const QVariant& vDef, const zBinds& b = {});
    // The type of the default decides the type of the result.
    template<class T> void R_GtVaL(const QString& sQ, T& vVL, const std::type_identity_t<T>& vDef, const zBinds& b = {})
    {
        QVariant v;
        R_GtVaL(sQ, v, QVariant::fromValue(vDef), b);
        vVL = v.value<T>();
    }
    QVariant R_Val(const QString& sQ, const QVariant& vDef = {}, const zBinds& b = {});

    // The first row (empty when there is none or on error).
    QVariantList R_Row(const QString& sQ, const zBinds& b = {});
    // Writes the fields of the first row into the variables in order; without a
    // row the variables become empty. False on error (variables written before
    // it keep their values).
    template<class... T> bool R_PAry(const QString& sQ, T&... vars) { return R_PAryB(sQ, zBinds(), vars...); }
    template<class... T> bool R_PAryB(const QString& sQ, const zBinds& b, T&... vars)
    {
        QVariantList row;
        int n = 0;
        const bool ok = firstRow(sQ, b, row, n);
        int i = 0;
        (assignField(vars, row, n, i++, ok), ...);
        return ok && n >= int(sizeof...(T));
    }

    // Null becomes 0, in the argument and in the result.
    static QVariant DvNz(QVariant& vVL);
    // Fills the "?" of an SQL text in order (see the top of this file).
    static void T_CnvSq(QString& sQ, const QVariantList& values);
    template<class... A> static void T_CnvSq(QString& sQ, const A&... a)
    {
        T_CnvSq(sQ, QVariantList{QVariant::fromValue(a)...});
    }
    // Fills an HTML or style-sheet template.
    static void T_CnvTp(QString& sQ, const QVariantList& values);
    template<class... A> static void T_CnvTp(QString& sQ, const A&... a)
    {
        T_CnvTp(sQ, QVariantList{QVariant::fromValue(a)...});
    }
    static QString T_LikeEsc(const QString& s);
    // The SQL literal of a date and time for either engine ('yyyy-MM-dd HH:mm:ss').
    static QString T_DateSq(const QDateTime& d);
    // A date read from the database (QDateTime, or a stored date text).
    static QDateTime vDate(const QVariant& v);

    // The tables and the columns of a table of the open database.
    QStringList DbTables();
    QStringList DbColumns(const QString& table);
    bool DbHasKey(const QString& table); // the table has a primary key

    // A fact about the open database, found by make on the first ask and kept
    // until the connection closes.
    QVariant memo(const QString& key, const std::function<QVariant()>& make);
    // Forgets them: an index was built meanwhile.
    void forgetMemo() { m_memo.clear(); }

signals:
    void eMnSaveAs(bool bOn);
    // The shared instance is about to close its database: second connections
    // kept open for it close first, so that the close can leave a file whole
    // and a server keeps no session of a database the window has left.
    void eClosing();

private:
    friend class zDocRow::Scope;
    // The statements that carry out a text, and whether they write page rows.
    struct Translated {
        QStringList stmts;
        bool pageRows = false;
    };
    bool openSqlite(const QString& file, bool readOnly);
    bool openServer(const zDataLink& lk, const QString& shownName);
    bool connectServer(QSqlDatabase& db, const QString& shownName);
    void holdRetry();
    bool reconnect();
    bool ready();
    Translated statements(const QString& sQ) const;
    bool refused(const Translated& t);
    QString engineName(const QString& table) const;
    void spBegin();
    void spEnd(bool ok);
    bool run(const QString& sQ, const zBinds& b, qint64& nCn);
    bool exec1(QSqlQuery& q, const QString& sQ, const zBinds& b);
    bool execBound(QSqlQuery& q, const zBinds& b);
    bool keeps(const QString& s, const zBinds& b) const;
    std::shared_ptr<QSqlQuery> exec(const QString& s, const zBinds& b, bool forwardOnly, bool& ok);
    bool runAgain(const QSqlError& e) const;
    bool fileEndedTran() const;
    bool read(const QString& sQ, const zBinds& b, zAry& out, int maxRows);
    bool firstRow(const QString& sQ, const zBinds& b, QVariantList& row, int& nFields);
    QVariant readValue(const QSqlQuery& q, int i, bool bDate) const;
    bool dateColumn(const QString& name) const;
    QVariant bindValue(const QVariant& v) const;
    void setSaveAs(bool on);
    bool fail(const QString& err);
    bool injected(const QString& step);
    void noteFailure(const QSqlError& e);
    void awaitCheck();
    void enterLog();
    void foldLog();
    void leaveLog(QSqlDatabase& db);
    void foldFailed(const QString& file, const QString& err);

    template<class T> static void assignField(T& var, const QVariantList& row, int n, int i, bool ok)
    {
        if (!ok || i >= n)
            return;
        const QVariant v = row.value(i);
        if constexpr (std::is_same_v<T, QVariant>)
            var = v;
        else
            var = v.isValid() ? v.value<T>() : T();
    }

    QString m_conn; // Qt connection name of this instance
    Engine m_eng = None;
    bool m_ro = false;
    bool m_damaged = false;
    bool m_lostTold = false;
    bool m_lost = false; // the server's connection is lost
    bool m_retried = false; // no attempt to connect again until the command that met the loss ends
    bool m_tran = false;
    bool m_shared = false;
    bool m_quiet = false; // a reader of another thread: failures are only noted
    bool m_logOk = false; // a writable file on this PC: the log may serve it
    bool m_wal = false; // this connection switched the file to the log
    // Runs out after the last commit that left a long log (zSvrJournal::FoldWhenQuiet).
    QTimer m_fold;
    static constexpr int kQuietMs = 2000;
    bool m_share = false; // a file on a share, opened without the log's shared memory
    QString m_readerFile; // a reader's file (device and inode), which it may return to the journal
    quint64 m_opening = 0; // counts the closings, so each opening has its own number
    QString m_path;
    QString m_err;
    QString m_foldErr; // why the last close could not fold the log into the file
    std::unique_ptr<zSvrCheck> m_check; // the damage check of this opening, until a write has its verdict
    std::unique_ptr<zSvrStmts> m_stmts; // the connection's prepared statements, by their text
    mutable QHash<QString, Translated> m_translated; // the engine's statements of a text
    int m_pageRows = 0; // zDocRow's scopes open on this connection
    // What a statement's text and a column's name tell, found once each: the
    // statements run again and again for every page of a long output.
    mutable QHash<QString, bool> m_keepsText, m_dateCol;
    QHash<QString, QVariant> m_memo;
};
