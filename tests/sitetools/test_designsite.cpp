// A design made in the template designer, used by the site build of the demo
// database: the written pages link the new pair and show its colours, menus
// and images in a real browser. Screenshots of the designer and of the pages
// go to MIVORY_SHOT_DIR (the build folder's "shots" when unset).
#include "SiteFixture.h"
#include "TestSupport.h"
#include "core/shared/SiteFd.h"
#include "core/Frmt.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editor/uTxm.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Prompt.h"
#include "platform/sys/Shell.h"
#include "publish/site/SiteBuild.h"
#include "publish/site/SiteFolders.h"
#include "publish/converter/yHtm.h"
#include "sitetools/SiteDesign.h"
#include "sitetools/sbCss.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

class TestDesignSite : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_site, m_shots;
    uTxm* m_ed = nullptr;
    qint32 m_cur = 1001;

    bool build(int iMd) { return SiteFixture::buildSite(*m_ed, iMd, m_cur); }

private slots:
    void initTestCase()
    {
        m_home = TestSupport::freshHome();
        for (int i = 0; i < 8; ++i)
            gUsFmt[size_t(i)] = Frmt::DefFmt(i);
        gUsLsp = 1.2f;
        gUsrFd = m_home->path() + "/";
        gWkFd = gUsrFd + "Wrk/";
        QDir().mkpath(gWkFd);
        QDir().mkpath(gUsrFd + "Dbs");
        QString err;
        QVERIFY2(DemoDb::Build(gUsrFd + "Dbs/demo.txdb", QString(), err), qPrintable(err));
        QVERIFY(zSvr::inst().D_StDcDb(gUsrFd + "Dbs/demo.txdb"));
        // As a user has it: the demo's own site settings and no "Site/Moto" yet.
        QVERIFY(!QFileInfo::exists(gUsrFd + "Site/Moto"));
        QVERIFY(SiteFolders::SetSiteFld());
        m_site = SiteFd() + "/";
        Shell::setOpener("true");
        m_ed = new uTxm;
        connect(m_ed, &uTxm::eAskHtmHd, this, [] { yHtm::inst().HtmHd("見本", "", "", "", false, 0, 0); });
        m_shots = qEnvironmentVariable("MIVORY_SHOT_DIR",
                                       qEnvironmentVariable("MIVORY_BINARY_DIR", QDir::currentPath()) + "/shots");
        QDir().mkpath(m_shots);
    }
    void cleanupTestCase()
    {
        delete m_ed;
        yHtm::release();
        zSvr::inst().D_Close();
    }

    // The user designs a drop-down pair "demo" on the top page and names it for the site.
    void designInTheDesigner()
    {
        sbCss w;
        qint64 no = 1004;
        Prompt::Script::Clear();
        QVERIFY(w.Load(no));
        QCOMPARE(no, qint64(1001));
        w.cbKyC_Click(int(sbCss::KyCNames().indexOf("Green")));
        Prompt::Script::Dialog([](QDialog* d) {
            qobject_cast<QColorDialog*>(d)->setCurrentColor(QColor(0xFF, 0xFF, 0xF0));
            return int(QDialog::Accepted);
        });
        w.ChooseBack("main");
        Prompt::Script::Dialog([](QDialog* d) {
            qobject_cast<QColorDialog*>(d)->setCurrentColor(QColor(0x99, 0x00, 0x33));
            return int(QDialog::Accepted);
        });
        Prompt::Script::Answer(Prompt::Yes);
        w.ApplyStyle("top_h", 1);
        w.chDrop->setChecked(true);
        w.chDrop_Click();
        w.txWide->setText("960");
        w.txTitle->setText("60");
        w.SetImg(true, m_site + "cmn/logo.png");
        w.SetImg(false, m_site + "cmn/title.png");
        w.txID->setText("demo");
        w.resize(1000, 640);
        w.show();
        QVERIFY(w.grab().save(m_shots + "/designer.png"));
        Prompt::Script::Answer(Prompt::No);
        w.mnFile_Click(3);
        QVERIFY2(QFile::exists(m_site + "Template/tpl-fx_demo.htm"), qPrintable(Prompt::Script::Last().text));
        QVERIFY(zSvr::inst().D_ExeSqB("Update tbHtm Set saTpl = 'tpl-fx_demo.htm' Where noDoc = 1001", {}));
    }

    // The whole site is built over the new pair.
    void siteUsesTheDesign()
    {
        QVERIFY(build(0));
        for (const char* f : {"pub/1001.htm", "pub/1004.htm"}) {
            const QString page = QString::fromUtf8(TestSupport::readFile(m_site + f));
            QVERIFY2(page.contains("href=\"../cmn/navi-fx_demo.css\""), f);
            QVERIFY2(page.contains("class=\"sub\""), f); // the drop-down lists
            QVERIFY2(page.contains("src=\"../cmn/logo.png\""), f);
        }
        const QString css = QString::fromUtf8(TestSupport::readFile(m_site + "cmn/navi-fx_demo.css"));
        QVERIFY(css.contains("url('back_demo.gif')") && css.contains("width: 960px;"));
        QVERIFY(QFile::exists(m_site + "cmn/back_demo.gif"));
    }

    // In the browser: the stripe paints the columns, the title area has its
    // colour, the top menu is there with its sub-lists; nothing on the console.
    void inBrowser()
    {
        const QString exe = QStandardPaths::findExecutable("chromium-headless-shell");
        if (exe.isEmpty())
            QSKIP("chromium-headless-shell could not be installed: the site cannot be opened in a browser");
        const QStringList common{"--no-sandbox", "--disable-gpu", "--enable-logging=stderr", "--v=0",
                                 "--hide-scrollbars"};
        for (const char* f : {"pub/1001.htm", "pub/1004.htm"}) {
            const QString url = QUrl::fromLocalFile(m_site + f).toString();
            QProcess p;
            p.start(exe, common + QStringList{"--dump-dom", url});
            QVERIFY(p.waitForFinished(TestSupport::kToolBoundMs));
            const QString dom = QString::fromUtf8(p.readAllStandardOutput());
            QVERIFY2(!QString::fromUtf8(p.readAllStandardError()).contains(":CONSOLE"), f);
            QVERIFY2(dom.contains("<ul id=\"uTop\">") && dom.contains("<ul class=\"sub\">"),
                     qPrintable(dom.left(1500)));
            const QString png = m_shots + "/" + QFileInfo(f).baseName() + "_designed.png";
            QFile::remove(png);
            QProcess s;
            s.start(exe, common + QStringList{"--window-size=1100,900", "--screenshot=" + png, url});
            QVERIFY(s.waitForFinished(TestSupport::kToolBoundMs));
            const QImage shot(png);
            QCOMPARE(shot.width(), 1100);
            // Some row crosses both columns of the stripe (170 + 790 pixels) and
            // some row the title area (790 pixels less the title image).
            const QColor left = sbCss::nShortClr("FF9"), title = sbCss::nShortClr("096"), main(0xFF, 0xFF, 0xF0);
            const auto count = [&](int y, const QColor& c) {
                int n = 0;
                for (int x = 0; x < shot.width(); ++x)
                    n += shot.pixelColor(x, y) == c;
                return n;
            };
            bool columns = false, titled = false;
            for (int y = 0; y < shot.height(); ++y) {
                columns = columns || (count(y, left) >= 150 && count(y, main) >= 600);
                titled = titled || count(y, title) >= 400;
            }
            QVERIFY2(columns && titled, qPrintable(png));
        }
    }

    // The designer's preview: the work pair over the current page.
    void preview()
    {
        sbCss w;
        qint64 no = 1004;
        Prompt::Script::Clear();
        QVERIFY(w.Load(no));
        QCOMPARE(w.txID->text(), QString("demo"));
        QVERIFY(w.m.bDrop);
        w.m.frMain = Qt::cyan;
        w.host.fnCssVw = [this] { QVERIFY(build(-3)); };
        m_cur = 1004;
        w.ViewTpl();
        const QString page = QString::fromUtf8(TestSupport::readFile(m_site + "Template/tpl_wrk.htm"));
        QVERIFY2(page.contains("navi_wrk.css"), qPrintable(page.left(800)));
        QVERIFY(QString::fromUtf8(TestSupport::readFile(m_site + "cmn/navi_wrk.css"))
                    .contains("/* vRight background-color:#00FFFF */"));
        QCOMPARE(QImage(m_site + "cmn/back_demo.gif").pixelColor(959, 0),
                 QColor(0xFF, 0xFF, 0xF0)); // the site's stripe as it was
    }
};

QTEST_MAIN(TestDesignSite)
#include "test_designsite.moc"
