// Mivory's settings records against the settings file: each group written key by
// key, read through its record and written back through it gives the same file.
#include "SettingsFile.h"
#include "TestSupport.h"
#include "core/shared/yIni.h"
#include "mainwin/MainSettings.h"
#include "mainwin/SubSettings.h"
#include "sitetools/ToolSettings.h"
#include "tree/PickerSettings.h"

#include <QtTest>

namespace {
using SettingsFile::Keys;
using SettingsFile::Row;

// Returned by value, so each group below can append its own keys with + and leave the others'
// unchanged.
Keys place() { return {{"Left", "1200"}, {"Top", "900"}, {"Width", "12000"}, {"Height", "8000"}}; }

// The recent databases must exist to be read: a and b lie in the folder dir.
QList<Row> groupRows(const QString& dir)
{
    // ACT names b, the second entry of the numbered list, so the current database is not simply
    // the first one.
    Keys recent = {{"ACT", dir + "/b.txdb"}, {"開始頁", "開く"}, {"開始頁NO", "0-1001-1005"}};
    recent << QPair<QString, QString>("1.", dir + "/a.txdb") << QPair<QString, QString>("2.", dir + "/b.txdb");
    // The slots from "3." up to nRecentMax are planted with empty values, because the group must
    // come back key for key.
    for (int k = 3; k <= MainSettings::nRecentMax; ++k)
        recent << QPair<QString, QString>(QString::number(k) + '.', QString());
    // Each row holds a name, the groups planted and a function that reads the record and returns
    // its writer. The writer captures the record by value, since the local one is gone once the
    // reading function returns.
    return {
        {"位置, 最近, DC_保存",
         {{"位置", place() + Keys{{"TrxWd", "3100"}, {"Function", "非表示"}}},
          {"最近", recent},
          {"DC_保存", {{"SaveDoc", "無効"}, {"SaveDb", "有効"}, {"AutoSave", "5"}, {"DocCash", "有効"}}}},
         [] {
             MainSettings s;
             s.Read();
             return [s] { s.Write(); };
         }},
        {"IE_画面",
         {{"IE_画面", {{"Width", "1280"}, {"Height", "1024"}}}},
         [] {
             // The same Read() as in the first row, but here WritePreview() alone has to give the
             // group back.
             MainSettings s;
             s.Read();
             return [s] { s.WritePreview(); };
         }},
        {"位置SUB",
         {{"位置SUB", place() + Keys{{"Function", "非表示"}, {"TrxWd", "4200"}}}},
         [] { return [s = SubWindowSettings::Read()] { s.Write(); }; }},
        {"REV_位置",
         {{"REV_位置", place() + Keys{{"nTrgWd", "2500"}}}},
         [] { return [s = RevSettings::Read()] { s.Write(); }; }},
        {"TXR1_位置",
         {{"TXR1_位置", place() + Keys{{"Zoom", "4"}, {"Tree", "2"}}}},
         [] { return [s = PickerSettings::Read(1)] { s.Write(1); }; }},
        {"TXR3_位置",
         {{"TXR3_位置", place() + Keys{{"Zoom", "0"}, {"Tree", "1"}}}},
         [] { return [s = PickerSettings::Read(3)] { s.Write(3); }; }},
        {"RCNT_位置",
         {{"RCNT_位置", place() + Keys{{"Spr_Width", "100,80,60,200,40"}}}},
         [] { return [s = RcntSettings::Read()] { s.Write(); }; }},
        {"NoUse_位置",
         {{"NoUse_位置", place() + Keys{{"Spr_Height", "6500"}}}},
         [] { return [s = NoUseSettings::Read()] { s.Write(); }; }},
        {"CSS_位置", {{"CSS_位置", place()}}, [] { return [s = CssSettings::Read()] { s.Write(); }; }},
    };
}
} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        // One letter each is enough: the files only have to exist at the paths groupRows() names.
        TestSupport::writeFile(home->path() + "/a.txdb", "a");
        TestSupport::writeFile(home->path() + "/b.txdb", "b");
    }

    // Qt Test calls this before init(), while home is still null, so the rows are built with an
    // empty folder. eachGroup() builds them again with the real one and picks by index, so the
    // number and order of rows must not depend on dir.
    void eachGroup_data() { SettingsFile::addRows(groupRows(QString())); }

    void eachGroup()
    {
        QFETCH(int, row);
        const QString diff = SettingsFile::roundTrip(home->path(), groupRows(home->path()).at(row));
        // An empty diff means the file came back the same; otherwise its text is the failure
        // message.
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A value out of its range reads as the default the window starts with.
    void pickerTreeOutOfRange()
    {
        bool ok = true;
        yIni::inst().GetTxt(home->path() + "/User.xml", ok);
        yIni& ini = yIni::inst();
        // GetGtx() picks the group that SetVal() changes, and SetGtx() puts it back, so the three
        // calls keep this order.
        ini.GetGtx("TXR2_位置");
        ini.SetVal("Tree", 7);
        ini.SetGtx();
        QCOMPARE(PickerSettings::Read(2).tree, 0);
        // Only Tree was set in this group, with no position or size, so the place must read as not
        // sized.
        QVERIFY(!PickerSettings::Read(2).place.sized());
    }
};

QTEST_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
