/*
 * Writes settings groups to one file directly and to a second through the records, then compares
 * the bytes. Both ways go through the single yIni store, so each step depends on which file
 * freshStore opened last.
 */
#include "SettingsFile.h"

#include "TestSupport.h"
#include "core/shared/yIni.h"
#include "platform/base/Codec.h"

#include <QTest>

namespace SettingsFile {
namespace {

// Empty stands for a failed save.
QByteArray saved(const QString& path)
{
    bool ok = false;
    yIni::inst().SetTxt(ok);
    return ok ? TestSupport::readFile(path) : QByteArray();
}

} // namespace

void freshStore(const QString& path)
{
    bool ok = true;
    yIni::inst().GetTxt(path, ok);
}

void writeGroups(const QList<Group>& groups)
{
    yIni& ini = yIni::inst();
    for (const Group& g : groups) {
        ini.GetGtx(g.name);
        for (const auto& [key, value] : g.keys)
            ini.SetVal(key, value);
        ini.SetGtx();
    }
}

void addRows(const QList<Row>& rows)
{
    QTest::addColumn<int>("row");
    // The test gets only the index and finds its row in the same list.
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].name) << i;
}

QString roundTrip(const QString& dir, const Row& row)
{
    const QString byKeys = dir + "/byKeys.xml";
    freshStore(byKeys);
    writeGroups(row.groups);
    const QByteArray expected = saved(byKeys);
    if (expected.isEmpty())
        return "the file written key by key could not be saved";

    // Opened again so that the records read from the file. The returned writer runs only after
    // byRecords is open, or it would write into the first file's store.
    freshStore(byKeys);
    const std::function<void()> write = row.read();
    const QString byRecords = dir + "/byRecords.xml";
    freshStore(byRecords);
    write();
    const QByteArray got = saved(byRecords);
    if (got == expected)
        return QString();
    return "written key by key:\n" + Codec::fromSjis(expected) + "\nthrough the records:\n" + Codec::fromSjis(got);
}

} // namespace SettingsFile
