#include "SettingsFile.h"

#include "TestSupport.h"
#include "core/shared/yIni.h"
#include "platform/base/Codec.h"

#include <QTest>

namespace SettingsFile {
namespace {

QString freshStore(const QString& path)
{
    bool ok = true;
    yIni::inst().GetTxt(path, ok);
    return path;
}

QByteArray saved(const QString& path)
{
    bool ok = false;
    yIni::inst().SetTxt(ok);
    return ok ? TestSupport::readFile(path) : QByteArray();
}

} // namespace

void addRows(const QList<Row>& rows)
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].name) << i;
}

QString roundTrip(const QString& dir, const Row& row)
{
    const QString byKeys = freshStore(dir + "/byKeys.xml");
    yIni& ini = yIni::inst();
    for (const Group& g : row.groups) {
        ini.GetGtx(g.name);
        for (const auto& [key, value] : g.keys)
            ini.SetVal(key, value);
        ini.SetGtx();
    }
    const QByteArray expected = saved(byKeys);
    if (expected.isEmpty())
        return "the file written key by key could not be saved";

    freshStore(byKeys);
    const std::function<void()> write = row.read();
    const QString byRecords = freshStore(dir + "/byRecords.xml");
    write();
    const QByteArray got = saved(byRecords);
    if (got == expected)
        return QString();
    return "written key by key:\n" + Codec::fromSjis(expected) + "\nthrough the records:\n" + Codec::fromSjis(got);
}

} // namespace SettingsFile
