// The site of a database that was opened, not made in the program: the folder
// set-up brings the template site ("Site/Moto" from the shipped template), fills
// what an earlier set-up left empty, keeps the user's files, and says so when
// there is no template at all; the site settings command runs it too, and the
// demo database carries the settings its site needs.
#include "SiteFixture.h"
#include "publish/site/HeadPicture.h"
#include "publish/site/SiteFolders.h"
#include "publish/converter/yHtm.h"
#include "platform/sys/Shell.h"
#include "sitetools/sbCss.h"
#include "sitetools/sbHhd.h"

#include <QLineEdit>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}
// The files a site folder must have for the demo's top-page template to build
// (its title picture is the site's own, drawn by the build).
const QStringList kSeeded = {"Template/tpl-fx.htm", "Template/tpl-el.htm", "cmn/navi-fx.css", "cmn/logo.png"};
} // namespace

class TestSiteStart : public QObject {
    Q_OBJECT

private slots:
    void init() { Prompt::Script::Clear(); }
    void cleanup() { zSvr::inst().D_Close(); }

    // What the user has before the set-up, and what the site folder holds after it.
    void setUpFromWhatTheUserHas_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing: no template site, no site folder") << "";
        QTest::newRow("empty folders left by an earlier set-up") << "empty";
        QTest::newRow("an empty template site") << "emptyMoto";
    }
    void setUpFromWhatTheUserHas()
    {
        QFETCH(QString, before);
        SiteFixture fx;
        QVERIFY(fx.open("demo"));
        if (before == "empty")
            for (const char* d : {"cmn", "pub", "Template"})
                QVERIFY(QDir().mkpath(fx.site() + "/" + d));
        if (before == "emptyMoto")
            for (const char* d : {"cmn", "pub", "Template"})
                QVERIFY(QDir().mkpath(gUsrFd + "Site/Moto/" + d));
        QVERIFY(SiteFolders::SetSiteFld());
        for (const QString& f : kSeeded) {
            QVERIFY2(QFileInfo(fx.site() + "/" + f).isFile(), qPrintable(f));
            QCOMPARE(readAll(fx.site() + "/" + f), readAll(SiteFolders::ShippedSite() + "/" + f));
        }
        QVERIFY(QFileInfo(fx.site() + "/pub").isDir());
        QVERIFY(QFileInfo(gUsrFd + "Site/Moto/Template/tpl-fx.htm").isFile());
        QVERIFY(SiteFixture::messages().isEmpty());
    }

    // Files the user has, in the template site or the site folder, are never replaced.
    void usersFilesStay()
    {
        SiteFixture fx;
        QVERIFY(fx.open("demo"));
        QVERIFY(writeFile(gUsrFd + "Site/Moto/Template/tpl-fx.htm", "my template"));
        QVERIFY(writeFile(fx.site() + "/cmn/navi-fx.css", "my sheet"));
        QVERIFY(SiteFolders::SetSiteFld());
        QCOMPARE(readAll(gUsrFd + "Site/Moto/Template/tpl-fx.htm"), QByteArray("my template"));
        QCOMPARE(readAll(fx.site() + "/Template/tpl-fx.htm"), QByteArray("my template"));
        QCOMPARE(readAll(fx.site() + "/cmn/navi-fx.css"), QByteArray("my sheet"));
        QVERIFY(!QFileInfo::exists(fx.site() + "/cmn/logo.png"));
    }

    // A template site an earlier version seeded holds the title picture it shipped
    // (the demo's title): it goes, whether the template site is seeded again (a
    // database made in the program) or a site is set up from it, and the new site
    // shows its own title. A title picture the user put there stays and is copied.
    void earlierTemplateSiteLosesTheDemosTitle_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("seed");
        QTest::newRow("the demo's title, seeded again") << false << true;
        QTest::newRow("the demo's title, a site set up") << false << false;
        QTest::newRow("the user's own picture, seeded again") << true << true;
        QTest::newRow("the user's own picture, a site set up") << true << false;
    }
    void earlierTemplateSiteLosesTheDemosTitle()
    {
        QFETCH(bool, mine);
        QFETCH(bool, seed);
        SiteFixture fx;
        QVERIFY(fx.openDemo());
        QVERIFY(SiteFixture::exec("Update tbHtm Set szTtl = '私の料理メモ' Where noDoc = 1001"));
        QVERIFY(SiteFolders::SeedMoto());
        const QString moto = gUsrFd + "Site/Moto/cmn/title.png";
        QImage own(360, 48, QImage::Format_RGB32);
        own.fill(Qt::red);
        QVERIFY(mine ? own.save(moto)
                     : QFile::copy(TestSupport::sourceDir() + "/tests/support/data/earlier-title.png", moto));
        const QByteArray before = readAll(moto);
        if (seed) {
            QVERIFY(SiteFolders::SeedMoto());
            QCOMPARE(QFileInfo::exists(moto), mine);
        }
        QVERIFY(SiteFolders::SetSiteFld());
        const QString pic = fx.site() + "/cmn/title.png";
        if (mine) {
            QCOMPARE(readAll(moto), before);
            QCOMPARE(readAll(pic), before);
        } else {
            QVERIFY(!QFileInfo::exists(moto));
            QCOMPARE(QImage(pic).convertToFormat(QImage::Format_RGB32), HeadPicture::Title("私の料理メモ"));
        }
    }

    // No template anywhere: a message, and no empty folders that pass for a site.
    void noTemplateAnywhereIsReported()
    {
        SiteFixture fx;
        QVERIFY(fx.open("demo"));
        QTemporaryDir nowhere;
        const QByteArray src = qgetenv("MIVORY_SOURCE_DIR");
        qputenv("MIVORY_SOURCE_DIR", nowhere.path().toUtf8());
        const bool ok = SiteFolders::SetSiteFld();
        qputenv("MIVORY_SOURCE_DIR", src);
        QVERIFY(!ok);
        QCOMPARE(SiteFixture::messages().size(), 1);
        QVERIFY2(SiteFixture::messages().first().startsWith("ｻｲﾄのﾃﾝﾌﾟﾚｰﾄが見つからないため"),
                 qPrintable(SiteFixture::messages().first()));
        QVERIFY(!QFileInfo::exists(fx.site()));
        QVERIFY(!QFileInfo::exists(gUsrFd + "Site/Moto/Template"));
    }

    // The site settings command sets the folders up first, so its template
    // chooser opens in the site's template folder and takes the shipped file.
    void settingsCommandSetsTheSiteUp()
    {
        SiteFixture fx;
        QVERIFY(fx.openDemo());
        QString chosen, folder;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = static_cast<sbHhd*>(d);
            w->LdPage(1002);
            Prompt::Script::Text(w->tplFolder() + "tpl-el.htm");
            w->ButtonCell(3, 5);
            chosen = w->cell(2, 5);
            folder = Prompt::Script::Last().extra.section('|', 0, 0);
            return int(QDialog::Rejected);
        });
        sbHhd::Act(1001);
        QVERIFY(QFileInfo(fx.site() + "/Template/tpl-fx.htm").isFile());
        QCOMPARE(QDir::cleanPath(folder), QDir::cleanPath(fx.site() + "/Template"));
        QCOMPARE(chosen, QString("tpl-el.htm"));
    }

    // The demo's top page names the site's title and the shipped template.
    void demoCarriesSiteSettings()
    {
        SiteFixture fx;
        QVERIFY(fx.openDemo());
        const QVariantList r = SiteFixture::row("Select szTtl, saTpl From tbHtm Where noDoc = 1001");
        QVERIFY(!r.value(0).toString().isEmpty());
        QCOMPARE(r.value(1).toString(), QString("tpl-fx.htm"));
        QVERIFY(QFileInfo(SiteFolders::ShippedSite() + "/Template/" + r.value(1).toString()).isFile());
    }

    // The designer on the shipped pair, which does not carry the box values:
    // they open at the design's defaults, and nothing is reported.
    void designerOnTheShippedPair()
    {
        SiteFixture fx;
        QVERIFY(fx.openDemo());
        QVERIFY(SiteFolders::SetSiteFld());
        sbCss w;
        qint64 no = 1004;
        QVERIFY(w.Load(no));
        QCOMPARE(no, qint64(1001));
        QVERIFY2(SiteFixture::messages().isEmpty(), qPrintable(SiteFixture::messages().join(" / ")));
        QCOMPARE(w.txLogo->text(), QString("170"));
        QCOMPARE(w.txTitle->text(), QString("40"));
        QCOMPARE(w.txTpW->text(), QString("120"));
    }

    // The README's road: the demo database, opened, builds its whole site with
    // one menu choice (ｻｲﾄの更新 > 全てのﾍﾟｰｼﾞ).
    void demoSiteBuildsAtOnce()
    {
        SiteFixture fx;
        QVERIFY(fx.openDemo());
        gWkFd = gUsrFd + "Wrk/";
        QDir().mkpath(gWkFd);
        Shell::setOpener("true");
        uTxm ed;
        connect(&ed, &uTxm::eAskHtmHd, this, [] { yHtm::inst().HtmHd("見本", "", "", "", false, 0, 0); });
        qint32 cur = 1001;
        const bool ok = SiteFixture::buildSite(ed, 0, cur);
        QVERIFY2(ok, qPrintable(SiteFixture::messages().join(" / ")));
        QVERIFY(SiteFixture::messages().isEmpty());
        const QString top = QString::fromUtf8(TestSupport::readFile(fx.site() + "/pub/1001.htm"));
        QVERIFY(top.contains("href=\"../cmn/navi-fx.css\""));
        QVERIFY(QFileInfo(fx.site() + "/pub/1004.htm").isFile());
        yHtm::release();
    }
};

QTEST_MAIN(TestSiteStart)
#include "test_sitestart.moc"
