#pragma once
// The settings records against the settings file: groups are written key by
// key into one file, read through the records, and written back through them
// into a fresh file; the two files must be the same, byte for byte.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace SettingsFile {

using Keys = QList<QPair<QString, QString>>;
struct Group {
    QString name;
    Keys keys;
};
// Reads the records from the open store and returns what writes them back.
using ReadRecords = std::function<std::function<void()>()>;

struct Row {
    const char* name;
    QList<Group> groups;
    ReadRecords read;
};

// Starts the settings store afresh on the file path (made when saved).
void freshStore(const QString& path);
// Writes the groups into the open store key by key, as the programs' older
// code wrote them.
void writeGroups(const QList<Group>& groups);

// The rows of a table test: a column "row" holding each row's index.
void addRows(const QList<Row>& rows);
// Runs one row in the folder dir; returns an empty text when both files are the
// same, else what differs.
QString roundTrip(const QString& dir, const Row& row);

} // namespace SettingsFile
