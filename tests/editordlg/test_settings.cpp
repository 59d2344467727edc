// The editor's settings records against the settings file: each reads what the
// file holds under its group and keys, and writing the records gives the file
// the same text, group by group and key by key, as the keys written one by one.
#include "editordlg/TxSettings.h"

#include "SettingsFile.h"
#include "TestSupport.h"
#include "core/shared/yIni.h"

#include <QtTest>

namespace {
// Groups of the page window and of the reverse lookup, side by side in one file.
QList<SettingsFile::Group> severalGroups()
{
    return {{"TX_PAGE",
             {{"WIDTH", "11906"},
              {"HEIGHT", "16838"},
              {"M_LFT", "1134.5"},
              {"M_TOP", "1000"},
              {"M_RGH", "700"},
              {"M_BTM", "0"}}},
            {"TX_BAR_RV", {{"RULE", "表示"}, {"C_BR", "1-3000-N-tlBar:2-0-R-frFmt:"}}},
            {"TX_DISP_RV", {{"MODE", "2"}, {"ZOOM", "80"}, {"C_CH", "非表示"}}},
            {"TX_USR",
             {{"IME", "ON"}, {"更新確認", "自動"}, {"WMF_PH", "/home/u/図 & <絵>"}, {"TX_FLW", "0"}, {"PC_CLR", "2"}}},
            {"TX_DISP", {{"MODE", "1"}, {"ZOOM", "150"}}}};
}

// Each group with values other than its defaults, read and written back
// through its record.
QList<SettingsFile::Row> groupRows()
{
    return {
        {"TX_PAGE",
         {{"TX_PAGE",
           {{"WIDTH", "11906"},
            {"HEIGHT", "16838"},
            {"M_LFT", "1134.5"},
            {"M_TOP", "1000"},
            {"M_RGH", "700"},
            {"M_BTM", "0"}}}},
         [] { return [p = TxSettings::Page::Read()] { p.Write(); }; }},
        {"TX_DISP_RV",
         {{"TX_DISP_RV", {{"MODE", "2"}, {"ZOOM", "80"}, {"C_CH", "非表示"}}}},
         [] { return [d = TxSettings::Display::Read("_RV", true)] { d.Write("_RV"); }; }},
        {"TX_BAR",
         {{"TX_BAR", {{"RULE", "表示"}, {"C_BR", "1-3000-N-tlBar:2-0-R-frFmt:"}}}},
         [] { return [b = TxSettings::Bars::Read(QString())] { b.Write(QString()); }; }},
        {"TX_USR",
         {{"TX_USR",
           {{"IME", "ON"}, {"更新確認", "自動"}, {"WMF_PH", "/home/u/図 & <絵>"}, {"TX_FLW", "0"}, {"PC_CLR", "2"}}}},
         [] { return [u = TxSettings::User::Read(1)] { u.Write(); }; }},
        {"TX_LINK",
         {{"TX_LINK", {{"FAV_FD", "/home/u/お気に入り"}}}},
         [] { return [l = TxSettings::Link::Read()] { l.Write(); }; }},
        {"DMP1_位置",
         {{"DMP1_位置", {{"Left", "120"}, {"Top", "240"}, {"Width", "9000"}, {"Height", "7000"}}}},
         [] { return [v = TxSettings::Viewer::Read(1)] { v.Write(1); }; }},
        {"DMP2_位置",
         {{"DMP2_位置",
           {{"Left", "120"},
            {"Top", "240"},
            {"Width", "9000"},
            {"Height", "7000"},
            {"Zoom", "4"},
            {"Page", "2"},
            {"Timmer", "3"}}}},
         [] { return [v = TxSettings::Viewer::Read(2)] { v.Write(2); }; }},
        {"several groups, the reverse lookup's among them", severalGroups(),
         [] {
             return [p = TxSettings::Page::Read(), b = TxSettings::Bars::Read("_RV"),
                     d = TxSettings::Display::Read("_RV", true), u = TxSettings::User::Read(1)] {
                 p.Write();
                 b.Write("_RV");
                 d.Write("_RV");
                 u.Write();
                 TxSettings::Display::WriteView(1, 150);
             };
         }},
    };
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void init() { home = TestSupport::freshHome(); }

    // An empty file gives each record the values a new user starts with.
    void defaults()
    {
        SettingsFile::freshStore(home->filePath("User.xml"));
        const TxSettings::Page page = TxSettings::Page::Read();
        QCOMPARE(page.width, 12240);
        QCOMPARE(page.height, 15840);
        QCOMPARE(page.left, 850.5);
        QCOMPARE(page.right, 567);
        const TxSettings::Display disp = TxSettings::Display::Read(QString(), true);
        QCOMPARE(disp.zoom, 100);
        QVERIFY(disp.controlChars);
        QVERIFY(!TxSettings::Display::Read("_RV", false).controlChars);
        QVERIFY(!TxSettings::Bars::Read(QString()).ruler);
        const TxSettings::User user = TxSettings::User::Read(3);
        QCOMPARE(user.ime, QString("OFF"));
        QCOMPARE(user.savePrompt, QString("確認"));
        QCOMPARE(user.frameAlign, 3);
    }

    void eachGroup_data() { SettingsFile::addRows(groupRows()); }

    void eachGroup()
    {
        QFETCH(int, row);
        const QString diff = SettingsFile::roundTrip(home->path(), groupRows().at(row));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The link page's search address is the user's own entry: read, never written.
    void linkSearchIsRead()
    {
        SettingsFile::freshStore(home->filePath("User.xml"));
        QCOMPARE(TxSettings::Link::Read().search, QString("https://www.google.co.jp/"));
        SettingsFile::writeGroups({{"TX_LINK", {{"SEARCH", "https://example.org/?q="}}}});
        QCOMPARE(TxSettings::Link::Read().search, QString("https://example.org/?q="));
    }

    // The records read what the keys written one by one hold; a suffix names
    // another group. (Writing them back is a row of eachGroup.)
    void recordsReadTheKeys()
    {
        SettingsFile::freshStore(home->filePath("User.xml"));
        SettingsFile::writeGroups(severalGroups());
        const TxSettings::Page page = TxSettings::Page::Read();
        QCOMPARE(page.width, 11906);
        QCOMPARE(page.left, 1134.5);
        QCOMPARE(page.bottom, 0);
        const TxSettings::Bars bars = TxSettings::Bars::Read("_RV");
        QVERIFY(bars.ruler);
        QCOMPARE(bars.bands, QString("1-3000-N-tlBar:2-0-R-frFmt:"));
        QVERIFY(!TxSettings::Bars::Read(QString()).ruler); // the suffix names another group
        const TxSettings::Display disp = TxSettings::Display::Read("_RV", true);
        QCOMPARE(disp.mode, 2);
        QCOMPARE(disp.zoom, 80);
        QVERIFY(!disp.controlChars);
        const TxSettings::User user = TxSettings::User::Read(1);
        QCOMPARE(user.ime, QString("ON"));
        QCOMPARE(user.savePrompt, QString("自動"));
        QCOMPARE(user.wmfFolder, QString("/home/u/図 & <絵>"));
        QCOMPARE(user.frameAlign, 0);
        QCOMPARE(user.pasteReduce, 2);
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
