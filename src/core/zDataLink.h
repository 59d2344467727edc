#pragma once
// The data-link file (".udl"): a small UTF-8 text that names the database a
// document database lives in, so that several PCs can share one server.
//
//   ; Mivory data link (lines starting with ";" or "#" are comments)
//   Provider=PostgreSQL      PostgreSQL (the default) or SQLite
//   Host=db.example.lan      server name or address; empty: the local socket
//   Port=5432                default 5432
//   Database=mysite          the server's database; for SQLite the file path,
//                            relative to the folder of the .udl file
//   User=alice               default: the login name
//   SSLMode=prefer           disable, allow, prefer, require, verify-ca, verify-full
//   Mode=ReadWrite           ReadWrite (default) or Read: open read-only
//
// Keys are read without regard to case; blanks around keys and values are
// dropped; an optional "[...]" section line is ignored. The file never holds a
// password: a "Password" line is ignored. When the server asks for one, the
// password prompt asks the user, and the password lives only in the open
// connection.
#include <QString>

struct zDataLink {
    bool bSqlite = false; // Provider=SQLite
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslmode;
    bool bReadOnly = false;

    // Reads a data-link file; false when it cannot be read or names no database.
    static bool Read(const QString& path, zDataLink& lk);
    // The text of a data-link file for these values.
    QString text() const;
    // The data-source name reported for the open connection ("host:port/database").
    QString dataSource() const;
};
