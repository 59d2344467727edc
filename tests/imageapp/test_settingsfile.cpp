// Fotrel's settings records against the settings file: each group written key by
// key, read through its record and written back through it gives the same file.
#include "SettingsFile.h"
#include "TestSupport.h"
#include "imageapp/FotrelSettings.h"
#include "imageedit/ImgSettings.h"

#include <QtTest>

namespace {
using SettingsFile::Keys;
using SettingsFile::Row;

// Lists settings groups with a text for each key and a function that reads the group's record, and
// has SettingsFile::roundTrip compare the file before and after. eachGroup_data makes the data
// rows from this table and eachGroup builds the table again to pick one by index, so it must give
// the same order on each call. Every row runs in a fresh home.
QList<Row> groupRows()
{
    // Each last entry works in two steps: calling it reads the record, and calling what it returns
    // writes that record back. The record is captured by value, so it outlives the read. The macro
    // text "a~b%7Ec" holds both a bare "~" and an escaped one, and must come back with neither
    // changed.
    return {
        {"画面",
         {{"画面",
           {{"LEFT", "1500"},
            {"TOP", "900"},
            {"WIDTH", "15000"},
            {"HEIGHT", "11000"},
            {"DIR_HI", "2000"},
            {"TRE_WD", "3000"},
            {"PCE_HI", "4000"},
            {"STAMP", "/home/u/印.png"},
            {"PC_EXE1", "描く,/usr/bin/gimp"},
            {"PC_EXE2", ""},
            {"PC_EXE3", "見る,/usr/bin/eog"},
            {"PC_RNG", "名刺(9.1 * 5.5 cm)"},
            {"TMB_DR", "True"}}}},
         [] { return [s = FotrelScreen::Read(20000, 15000)] { s.Write(); }; }},
        {"マクロ", {{"マクロ", {{"COMMAND", "a~b%7Ec"}}}}, [] { return [m = FotrelMacros::Read()] { m.Write(); }; }},
        {"設定",
         {{"設定",
           {{"JPG品質", "85"},
            {"編集更新", "2"},
            {"SCALE", "ﾙｰﾗｰ"},
            {"MOUSE_D", "1"},
            {"保存時拡張子", "png"},
            {"削除前", "確認無"},
            {"行指定", "移動時"},
            {"ROOT", "/home/u"},
            {"PATH", "/home/u/絵"},
            {"PC_FOLD", "/home/u/絵,/tmp"},
            {"DISP_FOLD", "表示T"},
            {"格納ﾌｫﾙﾀﾞ", "/home/u/格納"},
            {"格納Pfx", "p_"},
            {"格納拡張子", "jpg"}}}},
         [] { return [o = ImgOptions::Read("jpg")] { o.Write(); }; }},
        {"THUMB_LIST",
         {{"THUMB_LIST", {{"列数", "4"}, {"行数", "2"}, {"PC_SIZE", "160"}, {"DISP_NAME", "True"}}}},
         [] { return [t = FotrelThumbList::Read()] { t.Write(); }; }},
        {"THUMB",
         {{"THUMB",
           {{"LEFT", "300"},
            {"TOP", "450"},
            {"WIDTH", "9000"},
            {"HEIGHT", "6000"},
            {"列数", "5"},
            {"行数", "4"},
            {"PC_SIZE", "120"},
            {"DISP_NAME", "True"}}}},
         [] { return [t = FotrelThumbWindow::Read()] { t.Write(); }; }},
    };
}
} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init() { home = TestSupport::freshHome(); }

    void eachGroup_data() { SettingsFile::addRows(groupRows()); }

    void eachGroup()
    {
        QFETCH(int, row);
        // An empty text means that the files agree; otherwise it tells the difference and becomes
        // the failure message.
        const QString diff = SettingsFile::roundTrip(home->path(), groupRows().at(row));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

QTEST_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
