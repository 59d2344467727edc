#include "core/zSvr.h"

#include "core/Frmt.h"
#include "core/UserTextFormat.h"
#include "core/sbPwd.h"
#include "core/zDataLink.h"
#include "core/zDbSchema.h"
#include "core/zSqlDialect.h"
#include "core/zSvrCheck.h"
#include "core/zSvrJournal.h"
#include "core/zSvrStmts.h"
#include "core/shared/Globals.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptEnding.h"
#include "core/shared/TextFill.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <atomic>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>
#include <sqlite3.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

const QString kDamagedMsg =
    QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽﾌｧｲﾙを読み書きできません。ﾌｧｲﾙが破損している可能性があります。\n"
                   "このﾌｧｲﾙへの書き込みは行いません。別の文書ﾃﾞｰﾀｰﾍﾞｰｽを開くか、ﾊﾞｯｸｱｯﾌﾟから戻して下さい。\n\n");
const QString kLostMsg = QStringLiteral("ﾃﾞｰﾀｰﾍﾞｰｽｻｰﾊﾞｰとの接続でｴﾗｰが発生しました。\n\n");
const QString kFoldMsg =
    QStringLiteral("%1 の書き込みを完了できませんでした。ﾃﾞｨｽｸの空きが足りないか、書き込めない可能性があります。\n"
                   "保存した内容を失わないよう %1-wal ファイルを残しました。次に開いたときに書き込みを完了します。\n"
                   "それまでは %1 だけを複写したり移動したりしないで下さい。\n\n");
const QString kReadOnlyMsg = QStringLiteral("現在の文書ﾃﾞｰﾀｰﾍﾞｰｽは読み込み専用です");
const QString kTakenMsg = QStringLiteral("他のPCがこの文書ﾃﾞｰﾀｰﾍﾞｰｽを使用中です。\n"
                                         "このPCからは読み書きできません。そのPCで閉じてから開き直して下さい。\n\n");

bool isIdent(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// Columns named dy... hold dates (also inside an aggregate such as Max(dyUdt)).
bool isDateName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\)?\\s*$"));
    const QString id = re.match(name).captured(1);
    return id.size() > 2 && id.startsWith(QLatin1String("dy")) && id[2].isUpper();
}

// A kept statement is planned for each run's own values, as one prepared
// afresh was (a Like on one word wants another plan than on the next).
void serverSession(QSqlQuery& q, bool readOnly)
{
    q.exec(QStringLiteral("SET client_min_messages = error"));
    q.exec(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
    if (readOnly)
        q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
}

// Statements after which the kept prepared statements may no longer fit the tables.
bool changesSchema(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(create|alter|drop)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(s).hasMatch();
}

// "column=?" for each entry of a map, and the values to bind in the same order.
QStringList assignments(const QVariantMap& m, QVariantList& values)
{
    QStringList l;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        l << it.key() + "=?";
        values << it.value();
    }
    return l;
}

// A file without the tables of a document database (an empty file, another
// program's database) is written to by nothing at its open: the switch to the
// log writes the file's header, and a file refused as no document database
// stays as it was.
bool hasDocTables(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                 "AND lower(name) IN ('msdoc', 'tbtree', 'kausr')"))
        && q.next() && q.value(0).toInt() == 3;
}

// Which file a path names now: a file replaced under the same name is another.
QString fileId(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QString::number(st.st_dev) + ':' + QString::number(st.st_ino);
}

} // namespace

int zAry::colIndex(const QString& col) const
{
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].compare(col, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

zSvr& zSvr::inst()
{
    static zSvr* shared = [] {
        auto* s = new zSvr();
        s->m_shared = true;
        // Shutdown closes the database after the settings file is written.
        Frmt::AddShutdownStep(
            50, +[] { zSvr::inst().D_Close(); });
        return s;
    }();
    return *shared;
}

zSvr::zSvr() : m_stmts(std::make_unique<zSvrStmts>())
{
    m_fold.setSingleShot(true);
    m_fold.setInterval(kQuietMs);
    connect(&m_fold, &QTimer::timeout, this, &zSvr::foldLog);
    static std::atomic<int> counter = 0;
    m_conn = QStringLiteral("mivory_db_%1").arg(++counter);
}

zSvr::~zSvr() { D_Close(); }

bool zSvr::bOpen() const { return m_eng != None; }

void zSvr::setSaveAs(bool on)
{
    bMnSaveAs = on;
    emit eMnSaveAs(on);
}

bool zSvr::fail(const QString& err)
{
    m_err = err;
    return false;
}

void zSvr::D_Close()
{
    if (m_shared && m_eng != None)
        emit eClosing();
    m_foldErr.clear();
    m_fold.stop();
    m_check.reset();
    m_stmts->clear();
    m_translated.clear();
    m_keepsText.clear();
    m_dateCol.clear();
    m_memo.clear();
    if (QSqlDatabase::contains(m_conn)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_conn, false);
            leaveLog(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_conn);
    }
    ++m_opening;
    m_logOk = false;
    m_wal = false;
    m_share = false;
    m_readerFile.clear();
    m_eng = None;
    m_ro = false;
    m_damaged = false;
    m_lostTold = false;
    m_lost = false;
    m_retried = false;
    m_tran = false;
    sSvr.clear();
    m_path.clear();
}

void zSvr::D_StDcDb(const QString& sFL, bool& bOk)
{
    D_Close();
    bOk = false;
    m_err.clear();
    const bool udl = sFL.right(3).toLower() == QLatin1String("udl");
    setSaveAs(!udl);
    zDataLink lk;
    if (udl && !zDataLink::Read(sFL, lk)) {
        fail(QStringLiteral("data link cannot be read"));
        return;
    }
    const QString file = udl ? lk.database : sFL;
    const bool opened = (udl && !lk.bSqlite) ? openServer(lk, QFileInfo(sFL).fileName())
                                             : openSqlite(file, (udl && lk.bReadOnly) || bOpenReadOnly);
    if (!opened) {
        const QString err = m_err;
        D_Close();
        m_err = err;
        return;
    }
    m_ro = m_ro || bOpenReadOnly;
    m_path = sFL;
    sSvr = (udl && !lk.bSqlite) ? lk.dataSource() : QFileInfo(file).absoluteFilePath();
    if (!m_ro)
        zDbSchema::Upgrade(*this, bLateIndexes);
    if (m_shared) {
        IsJet = m_eng == SQLite;
        gDbNm = QFileInfo(sFL).completeBaseName();
        bool fOk = false;
        Frmt::LdFrmt(fOk);
        if (!fOk) {
            D_Close();
            return;
        }
    }
    bOk = true;
}

bool zSvr::openSqlite(const QString& file, bool readOnly)
{
    const QFileInfo fi(file);
    if (!fi.isFile())
        return fail(QStringLiteral("no such file: ") + file);
    // A file or folder we cannot write opens read-only (SQLite writes a journal
    // beside the file).
    const bool ro = readOnly || !fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable();
    const bool local = zSvrJournal::bLocal(fi.absoluteFilePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    db.setDatabaseName(local ? fi.absoluteFilePath() : zSvrJournal::ShareName(fi.absoluteFilePath()));
    db.setConnectOptions(zSvrJournal::Options(db.databaseName(), ro));
    if (!db.open())
        return fail(db.lastError().text());
    QString err;
    if (!local && !zSvrJournal::OpenRemote(db, err))
        return fail(err);
    // Opening is lazy: the first read tells whether the file is a database.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return fail(q.lastError().text());
    q.finish();
    const bool doc = hasDocTables(db);
    m_logOk = local && !ro && doc;
    // The damage check reads every page: beside the window on a connection of
    // its own, writes waiting for it. It reads in the log's mode, where another
    // program's save does not wait for a reader as in the rollback journal's;
    // the switch writes nothing but the file's header. A source opened only to
    // be read (an import) is checked before anything reads it.
    if (m_logOk)
        m_wal = zSvrJournal::Enter(db);
    if (bOpenReadOnly) {
        const QString verdict = zSvrCheck::check(db.databaseName());
        if (!verdict.isEmpty())
            return fail(verdict);
    } else {
        // the user hears of damage as soon as it is found, not only at a write
        const quint64 opening = m_opening;
        m_check = std::make_unique<zSvrCheck>(db.databaseName(), [this, opening] {
            QMetaObject::invokeMethod(
                this,
                [this, opening] {
                    if (opening == m_opening)
                        awaitCheck();
                },
                Qt::QueuedConnection);
        });
    }
    m_eng = SQLite;
    m_ro = ro;
    m_share = !local;
    return true;
}

bool zSvr::openServer(const zDataLink& lk, const QString& shownName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_conn);
    if (!db.isValid())
        return fail(QStringLiteral("the PostgreSQL driver is not installed"));
    if (!lk.host.isEmpty())
        db.setHostName(lk.host);
    db.setPort(lk.port);
    db.setDatabaseName(lk.database);
    if (!lk.user.isEmpty())
        db.setUserName(lk.user);
    // Keepalives tell a connection whose server or network went away from a
    // long statement, so that a read waiting on it fails within about a minute.
    QStringList opts{QStringLiteral("connect_timeout=10"), QStringLiteral("keepalives=1"),
                     QStringLiteral("keepalives_idle=30"), QStringLiteral("keepalives_interval=10"),
                     QStringLiteral("keepalives_count=3")};
    if (!lk.sslmode.isEmpty())
        opts << QStringLiteral("sslmode=") + lk.sslmode;
    db.setConnectOptions(opts.join(';'));
    if (!connectServer(db, shownName))
        return false;
    m_eng = Postgres;
    QSqlQuery q(db);
    serverSession(q, lk.bReadOnly || bOpenReadOnly);
    m_ro = q.exec(QStringLiteral("SHOW transaction_read_only")) && q.next() && q.value(0).toString() == "on";
    return true;
}

// The password is asked only when the server wants one: one prompt, one
// attempt, and the password stays only in the open connection.
bool zSvr::connectServer(QSqlDatabase& db, const QString& shownName)
{
    if (db.open())
        return true;
    const QString e = db.lastError().text();
    if (!e.contains(QLatin1String("password"), Qt::CaseInsensitive) && !e.contains(QStringLiteral("パスワード")))
        return fail(e);
    QString pwd;
    sbPwd::Act(shownName, pwd);
    if (pwd.isEmpty())
        return fail(QStringLiteral("no password given"));
    db.setPassword(pwd);
    pwd.fill(QChar(' '));
    const bool ok = db.open();
    db.setPassword(QString());
    return ok || fail(db.lastError().text());
}

// The rest of the command runs without the server: its statements fail at
// once rather than each waiting for a server that may not answer, and none
// runs on a new connection after earlier ones of the command failed. The
// command's end (its last nested run returning, or the event loop's next
// turn for a command that holds none) lets the next one connect again.
void zSvr::holdRetry()
{
    m_retried = true;
    const auto release = [self = QPointer<zSvr>(this)] {
        if (self)
            self->m_retried = false;
    };
    if (Prompt::ModalDepth() > 0)
        Prompt::WhenNoModal(release);
    else
        QTimer::singleShot(0, this, release);
}

// A server's connection that was lost (a restart of the server, a network
// fault) is made again at the next command, before its first statement,
// with the settings it was opened with. Never inside a transaction: its
// writes went with the lost connection, and its owner ends it first.
bool zSvr::reconnect()
{
    if (m_tran)
        return fail(QStringLiteral("the connection to the server was lost inside a transaction"));
    if (m_retried)
        return fail(QStringLiteral("the connection to the server is lost"));
    holdRetry();
    m_stmts->clear();
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    db.close();
    if (!connectServer(db, QFileInfo(m_path).fileName()))
        return false;
    QSqlQuery q(db);
    serverSession(q, m_ro);
    m_lost = false;
    m_lostTold = false;
    return true;
}

// Whether the database may take a statement now: one is open, and a lost
// server connection could be made again.
bool zSvr::ready()
{
    if (!bOpen())
        return fail(QStringLiteral("no database is open"));
    return !m_lost || reconnect();
}

bool zSvr::D_OpenReader(const ReaderSource& src, bool write)
{
    D_Close();
    m_quiet = true;
    if (src.eng == None)
        return fail(QStringLiteral("no database is open"));
    QString err;
    bool opened = false;
    {
        // The window's connection settings, without its password
        QSqlDatabase db = QSqlDatabase::cloneDatabase(src.conn, m_conn);
        if (src.eng == SQLite)
            db.setConnectOptions(zSvrJournal::Options(db.databaseName(), src.ro));
        opened = db.open();
        if (opened) {
            QSqlQuery q(db);
            if (src.eng == SQLite) {
                if (!write)
                    q.exec(QStringLiteral("PRAGMA query_only = 1"));
                if (!src.ro && zSvrJournal::bLocal(db.databaseName()))
                    m_readerFile = fileId(db.databaseName());
            } else {
                serverSession(q, !write);
            }
        } else {
            err = db.lastError().text();
        }
    }
    if (!opened) {
        D_Close();
        return fail(err);
    }
    m_eng = src.eng;
    m_ro = !write || src.ro;
    sSvr = src.svr;
    m_path = src.path;
    return true;
}

void zSvr::D_SmallCache()
{
    if (m_eng != SQLite || !bOpen())
        return;
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    q.exec(QStringLiteral("PRAGMA cache_size=-256"));
}

std::function<void()> zSvr::Interrupter() const
{
    sqlite3* handle = m_eng == SQLite ? zSvrJournal::HandleOf(QSqlDatabase::database(m_conn, false)) : nullptr;
    if (!handle)
        return {};
    return [handle] { sqlite3_interrupt(handle); };
}

namespace {
// The socket of a server connection, asked of the client library its driver
// loaded (the driver's handle is that library's connection).
int serverSocket(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // the driver names the library's type by its struct (pg_conn*)
    if (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0)
        return -1;
    void* lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return -1;
    using SocketOf = int (*)(const void*);
    const auto socketOf = reinterpret_cast<SocketOf>(dlsym(lib, "PQsocket"));
    const int fd = socketOf ? socketOf(*static_cast<void* const*>(h.constData())) : -1;
    dlclose(lib);
    return fd;
}
} // namespace

std::function<void()> zSvr::Cutter() const
{
    const int fd = m_eng == Postgres ? serverSocket(QSqlDatabase::database(m_conn, false)) : -1;
    if (fd < 0)
        return {};
    return [fd] { ::shutdown(fd, SHUT_RDWR); };
}

// SQLite undoes the whole transaction when a statement in it is interrupted
// (or fails for want of memory or disk): nothing of it is open any more.
bool zSvr::fileEndedTran() const
{
    sqlite3* handle =
        m_eng == SQLite && m_tran ? zSvrJournal::HandleOf(QSqlDatabase::database(m_conn, false)) : nullptr;
    return handle && sqlite3_get_autocommit(handle) != 0;
}

// A write waits for the damage check of the opening; a damaged file is told
// once and written to no more.
void zSvr::awaitCheck()
{
    if (m_check) {
        const QString verdict = m_check->verdict();
        m_check.reset();
        if (!verdict.isEmpty() && !m_damaged) {
            fail(verdict);
            m_damaged = true;
            // back to the rollback journal the opening switched it from, while
            // its log is empty: no page of a damaged file is written
            QSqlDatabase db = QSqlDatabase::database(m_conn, false);
            if (m_wal && !m_tran && QFileInfo(db.databaseName() + QStringLiteral("-wal")).size() == 0) {
                zSvrJournal::Leave(db, nullptr, false);
                m_wal = false;
            }
            if (!m_quiet)
                Prompt::MsgBox(kDamagedMsg + verdict, Prompt::Critical);
        }
    }
    enterLog();
}

// The log's pages go into the file only once the file is known to be whole,
// and outside a transaction (the engine refuses the switch inside one); the
// switch itself is tried again when another program held the file at the open.
void zSvr::enterLog()
{
    if (!m_logOk || m_damaged || m_tran)
        return;
    m_logOk = false;
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    m_wal = m_wal || zSvrJournal::Enter(db);
    if (m_wal) {
        zSvrJournal::FoldLeft(db);
        zSvrJournal::FoldWhenQuiet(db, m_fold);
        zSvrJournal::Fold(db);
    }
}

// A quiet moment with a long log: folded, unless a transaction is open.
void zSvr::foldLog()
{
    if (!m_wal)
        return;
    if (m_tran) {
        m_fold.start();
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    zSvrJournal::Fold(db);
}

// A clean close leaves the file whole by itself when no other connection
// still has it open; else the last one to close does it.
void zSvr::leaveLog(QSqlDatabase& db)
{
    if (m_wal && !m_damaged) {
        if (m_tran)
            db.rollback();
        QString err;
        if (!zSvrJournal::Leave(db, &err, false) && !err.isEmpty())
            foldFailed(db.databaseName(), err);
    } else if (!m_readerFile.isEmpty() && m_readerFile == fileId(db.databaseName())) {
        // Never a reader whose file was replaced meanwhile: the log beside it
        // belongs to the new file.
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA query_only = 0"));
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
}

// The file alone lacks the saves still in its log: whoever copies it as a
// backup must know, and the log must stay for the next opening to fold.
void zSvr::foldFailed(const QString& file, const QString& err)
{
    m_foldErr = err;
    fail(err);
    if (!m_shared || m_quiet)
        return;
    Prompt::MsgBox(kFoldMsg.arg(file) + err, Prompt::Exclamation);
}

bool zSvr::D_WaitCheck()
{
    awaitCheck();
    return !m_damaged;
}

bool zSvr::DbRead()
{
    awaitCheck();
    if (m_damaged)
        return true; // already told when the damage showed
    if (!m_ro)
        return false;
    Prompt::MsgBox(kReadOnlyMsg, Prompt::OkOnly);
    return true;
}

// --- statements -------------------------------------------------------------

QVariant zSvr::bindValue(const QVariant& v) const
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? -1 : 0;
    case QMetaType::QDateTime:
        return zSqlDialect::DateText(v.toDateTime());
    case QMetaType::QDate:
        return zSqlDialect::DateText(QDateTime(v.toDate(), QTime(0, 0)));
    default:
        return v;
    }
}

void zSvr::spBegin()
{
    if (m_eng == Postgres && m_tran)
        QSqlQuery(QSqlDatabase::database(m_conn, false)).exec(QStringLiteral("SAVEPOINT mv_stmt"));
}

void zSvr::spEnd(bool ok)
{
    if (m_eng == Postgres && m_tran)
        QSqlQuery(QSqlDatabase::database(m_conn, false))
            .exec(ok ? QStringLiteral("RELEASE SAVEPOINT mv_stmt") : QStringLiteral("ROLLBACK TO SAVEPOINT mv_stmt"));
}

// Binds b to the prepared q and runs it.
bool zSvr::execBound(QSqlQuery& q, const zBinds& b)
{
    for (int i = 0; i < b.pos.size(); ++i)
        q.bindValue(i, bindValue(b.pos[i]));
    for (auto it = b.named.cbegin(); it != b.named.cend(); ++it)
        q.bindValue(it.key().startsWith(':') ? it.key() : ':' + it.key(), bindValue(it.value()));
    return q.exec();
}

bool zSvr::exec1(QSqlQuery& q, const QString& sQ, const zBinds& b)
{
    const bool ok = b.isEmpty() ? q.exec(sQ) : q.prepare(sQ) && execBound(q, b);
    if (!ok)
        noteFailure(q.lastError());
    return ok;
}

// Statements the engine can keep prepared (the server prepares no other kind).
// On the server a statement without values runs as it comes: one round trip,
// where preparing a text met once would cost three.
bool zSvr::keeps(const QString& s, const zBinds& b) const
{
    if (m_eng == Postgres && b.isEmpty())
        return false;
    const auto it = m_keepsText.constFind(s);
    if (it != m_keepsText.cend())
        return *it;
    if (m_keepsText.size() >= 512) // texts with values written in come once each
        m_keepsText.clear();
    // SQLite prepares a kept statement again when another connection changed
    // the tables, but the driver reads that run's first row with the old
    // number of columns: a statement whose columns come from "*" is not kept.
    static const QRegularExpression re(QStringLiteral("^\\s*(select|insert|update|delete|with)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    const bool keep =
        !(m_eng == SQLite && QString(s).remove(QStringLiteral("(*)")).contains('*')) && re.match(s).hasMatch();
    m_keepsText.insert(s, keep);
    return keep;
}

// Runs one statement on a kept prepared query where it can. The caller
// finishes the query when it is done with its rows.
std::shared_ptr<QSqlQuery> zSvr::exec(const QString& s, const zBinds& b, bool forwardOnly, bool& ok)
{
    if (!keeps(s, b)) {
        auto q = std::make_shared<QSqlQuery>(QSqlDatabase::database(m_conn, false));
        q->setForwardOnly(forwardOnly);
        ok = exec1(*q, s, b);
        return q;
    }
    const QString key = QString::number(forwardOnly) + ' ' + QString::number(b.pos.size()) + ' '
        + QStringList(b.named.keys()).join(',') + '\n' + s;
    for (;;) {
        bool prepared = false, reused = false;
        std::shared_ptr<QSqlQuery> q = m_stmts->take(m_conn, key, s, forwardOnly, prepared, reused);
        ok = prepared && execBound(*q, b);
        if (ok)
            return q;
        q->finish();
        m_stmts->drop(key, q);
        if (!reused || !runAgain(q->lastError())) {
            noteFailure(q->lastError());
            return q;
        }
        // A kept statement can fail where a fresh one would not (another PC
        // changed the server's tables under it): once more, prepared afresh.
        spEnd(false);
        spBegin();
    }
}

// Whether a kept statement that failed is run once more, prepared afresh. Not
// one that was interrupted (the end of a build beside the window), nor one whose
// failure undid its transaction: run again, it would write after the stop, and
// outside the transaction its caller commits or undoes.
bool zSvr::runAgain(const QSqlError& e) const
{
    if (m_eng != SQLite)
        return true;
    return (e.nativeErrorCode().toInt() & 0xff) != SQLITE_INTERRUPT && !fileEndedTran();
}

// Damage and lost connections are told to the user: the callers read a failed
// statement as "no rows", and an empty tree or page must not look like the truth.
// Other failures (a probe for a column an older file lacks) stay quiet.
void zSvr::noteFailure(const QSqlError& e)
{
    fail(e.text());
    if (m_quiet)
        return;
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    const bool damaged =
        m_eng == SQLite && ok && (code == 10 || code == 11 || code == 26); // I/O error, corrupt, not a database
    // A server that restarts gives no connection error: its first answer ends
    // the session (SQLSTATE class 57P) or is one of the connection (08), and
    // after it the driver is no longer open.
    const QString state = e.nativeErrorCode();
    const bool lost = m_eng == Postgres
        && (e.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("57P"))
            || state.startsWith(QLatin1String("08")) || !QSqlDatabase::database(m_conn, false).isOpen());
    if (lost && !m_lost) {
        m_lost = true;
        holdRetry();
    }
    // A PC that has the file on its own disk switched it to the log meanwhile.
    const bool taken = m_share && ok && code == 14;
    if (damaged && !m_damaged) {
        m_damaged = true;
        Prompt::MsgBox(kDamagedMsg + e.text(), Prompt::Critical);
    } else if ((lost || taken) && !m_lostTold) {
        // One message per connection: a tree load would otherwise raise one per query.
        m_lostTold = true;
        Prompt::MsgBox((lost ? kLostMsg : kTakenMsg) + e.text(), Prompt::Critical);
    }
}

// Translated once per text (and engine: the cache empties when the connection closes).
zSvr::Translated zSvr::statements(const QString& sQ) const
{
    const auto it = m_translated.constFind(sQ);
    if (it != m_translated.cend())
        return *it;
    if (m_translated.size() >= 512) // texts with values written in come once each
        m_translated.clear();
    Translated t;
    t.stmts = zSqlDialect::Translate(sQ, m_eng == Postgres ? zSqlDialect::Postgres : zSqlDialect::SQLite);
    for (const QString& s : t.stmts)
        t.pageRows = t.pageRows || zSqlDialect::WritesTable(s, QStringLiteral("msDoc"));
    m_translated.insert(sQ, t);
    return t;
}

// A write of page rows outside zDocRow fails as a failed statement does.
bool zSvr::refused(const Translated& t)
{
    if (!t.pageRows || m_pageRows > 0)
        return false;
    const QString err =
        QStringLiteral("page rows are written only through zDocRow: ") + t.stmts.join(QStringLiteral("; "));
    qWarning("zSvr: %s", qPrintable(err));
    return !fail(err);
}

// Tests fail a step by each statement's text (one of a text's statements at a
// time), "begin" and "commit"; the failure is recorded as a real one would be.
bool zSvr::injected(const QString& step) { return FailStep::failed(step) && !fail("injected failure: " + step); }

bool zSvr::run(const QString& sQ, const zBinds& b, qint64& nCn)
{
    nCn = 0;
    if (!ready())
        return false;
    const Translated t = statements(sQ);
    if (refused(t))
        return false;
    const QStringList& stmts = t.stmts;
    bool all = true;
    for (const QString& s : stmts) {
        if (injected(s))
            return false;
        spBegin();
        bool ok = false;
        const std::shared_ptr<QSqlQuery> q = exec(s, stmts.size() == 1 ? b : zBinds(), false, ok);
        if (ok)
            nCn += qMax(0, q->numRowsAffected());
        q->finish();
        spEnd(ok);
        all = all && ok;
        if (ok && changesSchema(s))
            m_stmts->clear();
    }
    return all;
}

void zSvr::D_ExeSq(const QString& sQ, bool& bOk, qint64& nCn, bool bNoErr)
{
    bOk = false;
    nCn = 0;
    if (DbRead())
        return;
    bOk = run(sQ, zBinds(), nCn);
}

bool zSvr::D_ExeSq(const QString& sQ)
{
    bool ok = false;
    qint64 n = 0;
    D_ExeSq(sQ, ok, n);
    return ok;
}

void zSvr::D_ExeSqB(const QString& sQ, const zBinds& b, bool& bOk, qint64& nCn)
{
    bOk = false;
    nCn = 0;
    if (DbRead())
        return;
    bOk = run(sQ, b, nCn);
}

bool zSvr::D_ExeSqB(const QString& sQ, const zBinds& b)
{
    bool ok = false;
    qint64 n = 0;
    D_ExeSqB(sQ, b, ok, n);
    return ok;
}

bool zSvr::D_PutRow(const QString& table, const QVariantMap& key, const QVariantMap& vals, bool* inserted)
{
    if (inserted)
        *inserted = false;
    bool names = isIdent(table) && !(key.isEmpty() && vals.isEmpty());
    for (const QString& c : key.keys() + vals.keys())
        names = names && isIdent(c);
    if (!names)
        return fail(QStringLiteral("bad table or column name"));
    if (DbRead())
        return false;
    QVariantList keyVals;
    const QStringList where = assignments(key, keyVals);
    const QString whereSq = where.isEmpty() ? QString() : " WHERE " + where.join(" AND ");
    qint64 n = 0;
    if (!vals.isEmpty()) {
        QVariantList bound;
        const QStringList sets = assignments(vals, bound);
        if (!run("UPDATE " + table + " SET " + sets.join(", ") + whereSq, bound + keyVals, n))
            return false;
    } else {
        QVariant c;
        R_GtVaL("SELECT COUNT(*) FROM " + table + whereSq, c, 0, keyVals);
        n = c.toLongLong();
    }
    if (n > 0)
        return true;
    QVariantMap all = vals;
    all.insert(key);
    const QStringList cols = all.keys();
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << "?";
    if (!run("INSERT INTO " + table + " (" + cols.join(", ") + ") VALUES (" + marks.join(", ") + ")", all.values(), n))
        return false;
    if (inserted)
        *inserted = true;
    return true;
}

bool zSvr::D_Tran(int iTrn)
{
    if (iTrn < 0 || iTrn > 2)
        return false;
    if (!bOpen())
        return fail(QStringLiteral("no database is open"));
    if (iTrn != 0 && !m_tran)
        return fail(QStringLiteral("no transaction is open"));
    if (iTrn == 0 && !ready())
        return false;
    // The transaction's writes go through the log, when the file may take it:
    // the switch waits for the file's check (it writes into the file).
    if (iTrn == 0 && !m_tran && m_logOk)
        awaitCheck();
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    bool ok = false;
    if (iTrn == 0) {
        ok = !injected(QStringLiteral("begin")) && db.transaction();
        m_tran = m_tran || ok;
    } else if (iTrn == 1) {
        const bool stopped = injected(QStringLiteral("commit"));
        ok = !stopped && db.commit();
        if (!ok) {
            // A failed commit leaves nothing open: its writes are undone, and
            // the next writes are not held in a transaction nobody ends.
            const QString err = stopped ? m_err : db.lastError().text();
            db.rollback();
            m_tran = false;
            return fail(err);
        }
        m_tran = false;
    } else {
        // the file may have undone it already, for a statement in it that
        // failed; the server did when the connection was lost
        ok = fileEndedTran() || m_lost || db.rollback();
        if (ok)
            m_tran = false;
    }
    if (!ok)
        fail(db.lastError().text());
    return ok;
}

// --- reads ------------------------------------------------------------------

bool zSvr::dateColumn(const QString& name) const
{
    const auto it = m_dateCol.constFind(name);
    if (it != m_dateCol.cend())
        return *it;
    if (m_dateCol.size() >= 512)
        m_dateCol.clear();
    const bool bDate = isDateName(name);
    m_dateCol.insert(name, bDate);
    return bDate;
}

QVariant zSvr::readValue(const QSqlQuery& q, int i, bool bDate) const
{
    const QVariant v = q.value(i);
    if (v.isNull())
        return QVariant();
    if (bDate && m_eng == SQLite && v.typeId() == QMetaType::QString) {
        const QDateTime d = zSqlDialect::ParseDate(v.toString());
        if (d.isValid())
            return d;
    }
    return v;
}

bool zSvr::read(const QString& sQ, const zBinds& b, zAry& out, int maxRows)
{
    out = zAry();
    if (!ready())
        return false;
    const Translated t = statements(sQ);
    const QString s = t.stmts.value(0);
    if (refused(t) || injected(s))
        return false;
    spBegin();
    bool ok = false;
    const std::shared_ptr<QSqlQuery> kept = exec(s, b, true, ok);
    QSqlQuery& q = *kept;
    if (ok) {
        const QSqlRecord rec = q.record();
        QList<bool> dates;
        for (int i = 0; i < rec.count(); ++i) {
            out.cols << rec.fieldName(i);
            dates << dateColumn(out.cols.last());
        }
        while ((maxRows <= 0 || out.rows.size() < maxRows) && q.next()) {
            QVariantList row;
            row.reserve(out.cols.size());
            for (int i = 0; i < out.cols.size(); ++i)
                row << readValue(q, i, dates[i]);
            out.rows << row;
        }
        if (q.lastError().isValid()) {
            noteFailure(q.lastError());
            ok = false;
            out.rows.clear();
        }
    }
    // Rows not taken are dropped before the connection runs anything else.
    q.finish();
    spEnd(ok);
    return ok;
}

void zSvr::R_Rset(const QString& sQ, QSqlQuery& xRs, bool& bOk, int iTyp, const zBinds& b)
{
    bOk = false;
    if (!ready())
        return;
    xRs = QSqlQuery(QSqlDatabase::database(m_conn, false));
    // On the server a buffered result lets the caller run other statements
    // while it walks this one.
    xRs.setForwardOnly(m_eng == SQLite);
    const Translated t = statements(sQ);
    if (refused(t))
        return;
    spBegin();
    bOk = exec1(xRs, t.stmts.value(0), b);
    spEnd(bOk);
}

bool zSvr::R_Numbers(const QString& sQ, QVector<qint64>& out, const QVariantList& b)
{
    out.clear();
    sqlite3* handle =
        m_eng == SQLite && ready() ? zSvrJournal::HandleOf(QSqlDatabase::database(m_conn, false)) : nullptr;
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql = sQ.toUtf8();
    if (!handle || sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, &sqlite3_finalize);
    for (int i = 0; i < b.size(); ++i) {
        const QVariant& v = b[i];
        int rc = SQLITE_MISUSE;
        if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString();
            rc = sqlite3_bind_text16(raw, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(raw, i + 1, v.toLongLong());
        }
        if (rc != SQLITE_OK)
            return false;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (sqlite3_column_type(raw, 0) != SQLITE_INTEGER)
            return false;
        out.append(sqlite3_column_int64(raw, 0));
    }
    return rc == SQLITE_DONE;
}

bool zSvr::R_Ary(const QString& sQ, zAry& vAry, qint64& nCn, const zBinds& b)
{
    const bool ok = read(sQ, b, vAry, 0);
    nCn = vAry.count();
    return ok;
}

zAry zSvr::R_Ary(const QString& sQ, const zBinds& b)
{
    zAry a;
    read(sQ, b, a, 0);
    return a;
}

void zSvr::R_GtVaL(const QString& sQ, QVariant& vVL, const QVariant& vDef, const zBinds& b)
{
    vVL = vDef;
    zAry a;
    if (read(sQ, b, a, 1) && !a.isEmpty() && a(0, 0).isValid())
        vVL = a(0, 0);
}

QVariant zSvr::R_Val(const QString& sQ, const QVariant& vDef, const zBinds& b)
{
    QVariant v;
    R_GtVaL(sQ, v, vDef, b);
    return v;
}

QVariantList zSvr::R_Row(const QString& sQ, const zBinds& b)
{
    zAry a;
    read(sQ, b, a, 1);
    return a.rows.value(0);
}

bool zSvr::firstRow(const QString& sQ, const zBinds& b, QVariantList& row, int& nFields)
{
    zAry a;
    const bool ok = read(sQ, b, a, 1);
    row = a.rows.value(0);
    nFields = int(a.cols.size());
    return ok;
}

QStringList zSvr::DbTables()
{
    if (!bOpen())
        return {};
    return QSqlDatabase::database(m_conn, false).tables(QSql::Tables);
}

QStringList zSvr::DbColumns(const QString& table)
{
    if (!bOpen())
        return {};
    const QSqlRecord rec = QSqlDatabase::database(m_conn, false).record(engineName(table));
    QStringList cols;
    for (int i = 0; i < rec.count(); ++i)
        cols << rec.fieldName(i);
    return cols;
}

bool zSvr::DbHasKey(const QString& table)
{
    return bOpen() && !QSqlDatabase::database(m_conn, false).primaryIndex(engineName(table)).isEmpty();
}

QVariant zSvr::memo(const QString& key, const std::function<QVariant()>& make)
{
    const auto it = m_memo.constFind(key);
    if (it != m_memo.cend())
        return *it;
    const QVariant v = make();
    if (bOpen())
        m_memo.insert(key, v);
    return v;
}

// The server folds unquoted names to lower case.
QString zSvr::engineName(const QString& table) const { return m_eng == Postgres ? table.toLower() : table; }

// --- text helpers -----------------------------------------------------------

QVariant zSvr::DvNz(QVariant& vVL)
{
    if (!vVL.isValid() || vVL.isNull())
        vVL = 0;
    return vVL;
}

void zSvr::T_CnvSq(QString& sQ, const QVariantList& values) { zSqlDialect::FillSql(sQ, values); }

void zSvr::T_CnvTp(QString& sQ, const QVariantList& values) { ::T_CnvSq(sQ, values, false); }

QString zSvr::T_LikeEsc(const QString& s) { return zSqlDialect::LikeEsc(s); }

QString zSvr::T_DateSq(const QDateTime& d) { return zSqlDialect::DateSq(d); }

QDateTime zSvr::vDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return zSqlDialect::ParseDate(v.toString());
}
