/*
 * Turns a data-link text into connection settings and back. Read parses line by line into a
 * freshly reset struct and stops at the first bad provider, port or SSL mode, so after false the
 * struct may be partly filled. text() writes the keys Read understands, leaving out the
 * server-only ones for SQLite.
 */
#include "core/zDataLink.h"

#include "platform/base/Codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool validSslMode(const QString& m)
{
    static const QStringList modes = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    return modes.contains(m);
}

} // namespace

bool zDataLink::Read(const QString& path, zDataLink& lk)
{
    lk = zDataLink();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only the first 64 KB are parsed; settings beyond that are not seen.
    const QString text = Codec::fromUtf8(f.read(64 * 1024));
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const int eq = int(line.indexOf('='));
        // Skips a line without "=" (-1) and one with an empty key (0).
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        // Only the first "=" separates, so a value may itself contain "=".
        const QString val = line.mid(eq + 1).trimmed();
        if (key == "provider") {
            if (val.compare("sqlite", Qt::CaseInsensitive) == 0)
                lk.bSqlite = true;
            else if (val.compare("postgresql", Qt::CaseInsensitive) == 0)
                lk.bSqlite = false;
            else
                return false;
        } else if (key == "host") {
            lk.host = val;
        } else if (key == "port") {
            bool ok = false;
            const int p = val.toInt(&ok);
            if (!ok || p <= 0 || p > 65535)
                return false;
            lk.port = p;
        } else if (key == "database") {
            lk.database = val;
        } else if (key == "user") {
            lk.user = val;
        } else if (key == "sslmode") {
            lk.sslmode = val.toLower();
            // An empty value fails here too, which is why text() leaves out an empty SSLMode.
            if (!validSslMode(lk.sslmode))
                return false;
        } else if (key == "mode") {
            lk.bReadOnly = val.compare("read", Qt::CaseInsensitive) == 0;
        }
    }
    if (lk.database.isEmpty())
        return false;
    // Done after the loop because Provider may follow Database. With "/data/site.udl", "db/a.txdb"
    // becomes "/data/db/a.txdb", and text() then writes that absolute path.
    if (lk.bSqlite && QFileInfo(lk.database).isRelative())
        lk.database = QDir::cleanPath(QFileInfo(path).absolutePath() + '/' + lk.database);
    return true;
}

QString zDataLink::text() const
{
    QString t = QStringLiteral("; Mivory data link\n");
    t += QStringLiteral("Provider=") + (bSqlite ? "SQLite" : "PostgreSQL") + '\n';
    if (!bSqlite) {
        t += "Host=" + host + '\n';
        t += "Port=" + QString::number(port) + '\n';
    }
    t += "Database=" + database + '\n';
    if (!bSqlite) {
        t += "User=" + user + '\n';
        if (!sslmode.isEmpty())
            t += "SSLMode=" + sslmode + '\n';
    }
    t += QStringLiteral("Mode=") + (bReadOnly ? "Read" : "ReadWrite") + '\n';
    return t;
}

QString zDataLink::dataSource() const
{
    if (bSqlite)
        return database;
    // An empty host with port 5432 and database "mysite" gives "localhost:5432/mysite".
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + ':' + QString::number(port) + '/' + database;
}
