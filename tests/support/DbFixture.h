#pragma once
// The database set-up of the tests that work on a document database of their
// own: a copy of the template database, opened as the shared database. For
// the tests that link core (see this folder's CMakeLists.txt).
#include "core/zDbSchema.h"
#include "core/zDocRow.h"
#include "core/zSvr.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QString>

namespace TestSupport {

// Copies the template database (made first where it is missing) to path,
// replacing a file there, and opens the copy as the shared database. False,
// with the step that failed as a warning, when it could not.
inline bool openTemplateCopy(const QString& path)
{
    if (!zDbSchema::ChkMoto()) {
        qWarning() << "the template database could not be made";
        return false;
    }
    QFile::remove(path);
    if (!QFile::copy(zDbSchema::MotoPath(), path)) {
        qWarning() << "the template database could not be copied to" << path;
        return false;
    }
    // The copy is the test's own, whatever the template's permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!zSvr::inst().D_StDcDb(path)) {
        qWarning() << path << "does not open:" << zSvr::inst().sErr();
        return false;
    }
    return true;
}

// Plants page rows as a test's starting state or as another program's write,
// past the rule that only zDocRow writes them: the statement runs on db as
// D_ExeSqB runs it.
inline bool plantPages(zSvr& db, const QString& sq, const zBinds& b = {})
{
    const zDocRow::Scope planted(db);
    return db.D_ExeSqB(sq, b);
}

// An SQLite file's bytes but the header's two change counters: an opening
// switches the file to its log and back at its close, which counts them up.
inline QByteArray sqliteContent(const QString& path)
{
    QFile f(path);
    QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // the file change counter (bytes 24-27) and the version-valid-for number (92-95)
    for (const int at : {24, 92})
        if (bytes.size() >= at + 4)
            bytes.replace(at, 4, QByteArray(4, '\0'));
    return bytes;
}

} // namespace TestSupport
