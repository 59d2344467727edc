// The static output options and the upload settings: what they read, store in
// the settings row and hand back, through their actions on a fixture database.
#include "sitetools/sbFtp.h"
#include "sitetools/sbHtm.h"
#include "sitetools/SiteText.h"

#include "SiteFixture.h"
#include "core/HomeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString kRo = QStringLiteral("現在の文書ﾃﾞｰﾀｰﾍﾞｰｽは読み込み専用です");

struct HtmOut {
    int iRet = -1;
    QString sTpNm = "caller";
    bool bDel = false;
    int iFtp = -1;
    QString sSync = "caller";
    int iLout = -1;
};

// Runs the static output options with a handler that plays the user.
HtmOut runHtm(std::function<void(sbHtm*)> user, bool bDel = false, QString* pPwd = nullptr)
{
    Prompt::Script::Dialog([user](QDialog* d) {
        user(static_cast<sbHtm*>(d));
        return 0;
    });
    HtmOut o;
    o.bDel = bDel;
    sbHtm::Act("/out/folder", o.iRet, o.sTpNm, o.bDel, o.iFtp, o.sSync, o.iLout, pPwd);
    return o;
}

struct FtpOut {
    int iFtp = -1;
    QString sSync = "caller";
    bool bOk = true;
};

FtpOut runFtp(std::function<void(sbFtp*)> user)
{
    Prompt::Script::Dialog([user](QDialog* d) {
        user(static_cast<sbFtp*>(d));
        return 0;
    });
    FtpOut o;
    sbFtp::Act(o.iFtp, o.sSync, o.bOk);
    return o;
}
} // namespace

class TestSiteSettings : public QObject {
    Q_OBJECT
    SiteFixture f;

    static QVariantList ka(const QString& cols) { return SiteFixture::row("Select " + cols + " From kaUsr"); }

private slots:
    void initTestCase() { QVERIFY(f.open()); }
    void init()
    {
        QVERIFY(f.reopenWritable());
        Prompt::Script::Clear();
        gHmMd = 0;
        gHmUrl.clear();
    }

    void bareNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bare");
        QTest::newRow("plain") << "index.htm" << true;
        QTest::newRow("japanese") << "目次.html" << true;
        QTest::newRow("up") << "../x.htm" << false;
        QTest::newRow("folder") << "a/b.htm" << false;
        QTest::newRow("backslash") << "a\\b.htm" << false;
        QTest::newRow("dots") << ".." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("control") << "a\nb.htm" << false;
    }
    void bareNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, bare);
        QCOMPARE(SiteText::bBareName(name), bare);
    }

    // No settings row: the dialog opens empty and the first action inserts the
    // row; quotes, "?" and a URL with a query go in and come back intact.
    void htmInsertsTheRow()
    {
        QVERIFY(SiteFixture::exec("Delete From kaUsr"));
        const QString url = "http://example.com/a?b=1&c='x'";
        const HtmOut o = runHtm([&](sbHtm* d) {
            QCOMPARE(d->lbPath->text(), QString("/out/folder"));
            QVERIFY(d->opHmt[0]->isChecked() && d->chDel->isChecked());
            QVERIFY(d->opFtp[0]->isChecked() && d->opLout[0]->isChecked());
            QVERIFY(d->txHome->text().isEmpty() && d->txHtm->text().isEmpty());
            d->opFtp[2]->setChecked(true);
            d->txFtp->setText("host 'a'?");
            d->txHome->setText(url);
            d->chWeb->setChecked(true);
            d->opLout[1]->setChecked(true);
            d->txHtm->setText(" index ");
            Prompt::Script::Answer(Prompt::Ok); // empty what earlier exports wrote
            d->mnRet_Click(0);
        });
        QCOMPARE(o.iRet, 1);
        QVERIFY(o.bDel);
        QCOMPARE(o.sTpNm, QString("index.htm"));
        QCOMPARE(o.iFtp, 2);
        QCOMPARE(o.sSync, QString("host 'a'?"));
        QCOMPARE(o.iLout, 1);
        QCOMPARE(gHmMd, 1);
        QCOMPARE(ka("HsHome1, HsTopNm, HiHome, HiFtp1, HsSync1, HiLout"),
                 (QVariantList{url, "index.htm", 1, 2, "host 'a'?", 1}));
        const QStringList m = SiteFixture::messages();
        QCOMPARE(m.size(), 1);
        QVERIFY(m[0].startsWith("出力先 /out/folder から"));

        // Opening again shows what was stored.
        runHtm([&](sbHtm* d) {
            QCOMPARE(d->txHome->text(), url);
            QCOMPARE(d->txHtm->text(), QString("index"));
            QCOMPARE(d->cbKak->currentText(), QString("htm"));
            QVERIFY(d->chWeb->isChecked() && d->opFtp[2]->isChecked() && d->opLout[1]->isChecked());
            QVERIFY(d->opHmt[0]->isChecked() && d->chDel->isChecked());
        });
        QCOMPARE(gHmUrl, url + "/");
    }

    void htmFirstPageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("result");
        QTest::newRow("blanks") << " index "
                                << "htm"
                                << "index.htm";
        QTest::newRow("dot") << "index."
                             << "htm"
                             << "index.htm";
        QTest::newRow("html") << "index"
                              << "html"
                              << "index.html";
        QTest::newRow("empty") << ""
                               << "html"
                               << "";
        QTest::newRow("blank") << "  "
                               << "htm"
                               << "";
    }
    void htmFirstPageNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, result);
        const HtmOut o = runHtm([&](sbHtm* d) {
            d->txHtm->setText(name);
            d->cbKak->setCurrentText(ext);
            d->mnRet_Click(1);
        });
        QCOMPARE(o.iRet, 0);
        QCOMPARE(o.sTpNm, result);
        QCOMPARE(ka("HsTopNm").value(0).toString(), result);
    }

    // Names that would lead out of the output folder are refused; the dialog stays.
    void htmRefusesFolderNames()
    {
        QVERIFY(SiteFixture::exec("Update kaUsr Set HsTopNm='top.htm'"));
        for (const QString& bad : {QString("../x"), QString("a/b"), QString("a\\b")}) {
            Prompt::Script::Clear();
            const HtmOut o = runHtm([&](sbHtm* d) {
                d->txHtm->setText(bad);
                d->mnRet_Click(1);
                QCOMPARE(d->action(), 4);
            });
            QCOMPARE(o.iRet, 0);
            QCOMPARE(o.sTpNm, QString("top.htm"));
            QCOMPARE(SiteFixture::messages().size(), 1);
        }
        QCOMPARE(ka("HsTopNm").value(0).toString(), QString("top.htm"));
    }

    // Checks that keep the dialog open, and the upload-only action.
    void htmChecks()
    {
        QVERIFY(
            SiteFixture::exec("Update kaUsr Set HsHome1='0', HsTopNm='0', HsSync1='0', HiFtp1=0, HiLout=0, HiHome=0"));
        const HtmOut o = runHtm([&](sbHtm* d) {
            QVERIFY(d->txHome->text().isEmpty() && d->txFtp->text().isEmpty());
            d->mnRet_Click(2);
            QCOMPARE(SiteFixture::messages().last(), QString("指定が無効です FTPの実行"));
            d->chWeb->setChecked(true);
            d->txHome->setText("www.example.com");
            d->mnRet_Click(0);
            QVERIFY(!d->chWeb->isChecked());
            QCOMPARE(SiteFixture::messages().last(), QString("HomeのURL指定が不正です　代替URLの指定はできません"));
            d->txHome->setText("HTTP://EXAMPLE.COM");
            d->chWeb->setChecked(true);
            d->opHmt[1]->setChecked(true);
            d->mnRet_Click(0);
            QVERIFY(d->opHmt[0]->isChecked() && d->opLout[0]->isEnabled());
            QVERIFY(SiteFixture::messages().last().startsWith("フレームを使用した個々のページ"));
            QCOMPARE(d->action(), 4);
            // A tool without a sync name is only a warning.
            d->opFtp[1]->setChecked(true);
            d->mnRet_Click(2);
            QCOMPARE(SiteFixture::messages().last(), QString("FTP転送(同期を実行する場合は、同期名を指定して下さい"));
        });
        QCOMPARE(o.iRet, 3);
        QVERIFY(!o.bDel);
        QCOMPARE(o.iFtp, 1);
        QCOMPARE(o.sSync, QString());
        QCOMPARE(ka("HiFtp1, HsSync1, HiHome, HsHome1"), (QVariantList{1, "", 1, "HTTP://EXAMPLE.COM"}));
    }

    // A password typed into the upload address is never stored: it serves this
    // run's upload; an older stored address that holds one is shown without it.
    void htmPasswordServesOneUpload()
    {
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiFtp1=2, HsSync1='ftp://me:old@host.example/www', HiHome=0"));
        QString pwd, shown;
        HtmOut o = runHtm(
            [&](sbHtm* d) {
                shown = d->txFtp->text();
                d->txFtp->setText("ftp://me:s3cret@host.example/www");
                d->chDel->setChecked(false);
                d->mnRet_Click(0);
            },
            false, &pwd);
        QCOMPARE(shown, QString("ftp://me@host.example/www"));
        QCOMPARE(o.iRet, 1);
        QCOMPARE(o.sSync, QString("ftp://me@host.example/www"));
        QCOMPARE(pwd, QString("s3cret"));
        QCOMPARE(ka("HsSync1").value(0).toString(), QString("ftp://me@host.example/www"));
        // Not typed again: the stored address has none, the older one is forgotten.
        pwd.clear();
        o = runHtm(
            [&](sbHtm* d) {
                shown = d->txFtp->text();
                d->chDel->setChecked(false);
                d->mnRet_Click(0);
            },
            false, &pwd);
        QCOMPARE(shown, QString("ftp://me@host.example/www"));
        QCOMPARE(pwd, QString());
    }

    // A stored site-output mode stays; cancel stores nothing and hands back the stored values.
    void htmModeTwoAndCancel()
    {
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiHome=2, HiFtp1=7, HiLout=1, HsSync1='s', HsTopNm='a.html'"));
        HtmOut o = runHtm([&](sbHtm* d) {
            QVERIFY(!d->chWeb->isChecked() && !d->chWeb->isEnabled());
            QCOMPARE(d->lbMsg->text(), QString("ｻｲﾄ出力で作成されたﾊﾟｽが既定となっています"));
            QVERIFY(!d->opFtp[0]->isChecked() && !d->opFtp[1]->isChecked() && !d->opFtp[2]->isChecked());
            d->mnRet_Click(4);
        });
        QCOMPARE(o.iRet, 0);
        QCOMPARE(o.iFtp, 7);
        QCOMPARE(o.sTpNm, QString("a.html"));
        QCOMPARE(o.iLout, 1);
        QCOMPARE(gHmMd, 2);
        QVERIFY(!o.bDel);
        // Frames: the layouts grey out but the chosen one is still returned.
        o = runHtm([&](sbHtm* d) {
            d->opHmt[1]->click();
            QVERIFY(!d->opLout[1]->isEnabled());
            d->chDel->setChecked(false);
            d->mnRet_Click(0);
        });
        QCOMPARE(o.iRet, 2);
        QCOMPARE(o.iFtp, 2);
        QCOMPARE(o.iLout, 1);
        QCOMPARE(ka("HiHome, HiFtp1").value(0).toInt(), 2);
        QCOMPARE(ka("HiFtp1").value(0).toInt(), 2);
    }

    // A read-only database: one message, nothing chosen, the stored values back.
    void htmReadOnly()
    {
        QVERIFY(SiteFixture::exec("Update kaUsr Set HsTopNm='a.htm', HiFtp1=0, HiHome=0"));
        QVERIFY(f.reopenReadOnly());
        Prompt::Script::Clear();
        const HtmOut o = runHtm([&](sbHtm* d) {
            d->txHtm->setText("b");
            d->chDel->setChecked(false);
            d->chWeb->setChecked(true);
            d->txHome->setText("http://x/");
            d->mnRet_Click(0);
        });
        QCOMPARE(SiteFixture::messages(), QStringList{kRo});
        QCOMPARE(o.iRet, 0);
        QCOMPARE(o.sTpNm, QString("a.htm"));
        QCOMPARE(gHmMd, 0);
    }

    // The upload settings on a database without a settings row.
    void ftpInsertsTheRow()
    {
        QVERIFY(SiteFixture::exec("Delete From kaUsr"));
        const FtpOut o = runFtp([&](sbFtp* d) {
            QVERIFY(!d->opFtp[0]->isChecked() && !d->opFtp[1]->isChecked());
            QVERIFY(!d->cmRet[0]->isEnabled() && !d->chWeb->isChecked());
            d->txFtp[1]->setText("my host");
            QVERIFY(d->cmRet[0]->isEnabled());
            d->txHome->setText("http://example.com/x?y='1'");
            d->chWeb->setChecked(true);
            d->cmRet_Click(0);
        });
        QVERIFY(o.bOk);
        QCOMPARE(o.iFtp, 2);
        QCOMPARE(o.sSync, QString("my host"));
        QCOMPARE(ka("HsHome2, HiHome, HiFtp2, HsSync2"),
                 (QVariantList{"http://example.com/x?y='1'/", 2, 2, "my host"}));
    }

    void ftpModes_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("answer"); // to the question of taking mode 1 over; 0 none asked
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("mode"); // stored afterwards
        QTest::newRow("1 kept") << 1 << false << 0 << true << 1;
        QTest::newRow("1 to 2 yes") << 1 << true << int(Prompt::Yes) << true << 2;
        QTest::newRow("1 no") << 1 << true << int(Prompt::No) << false << 1;
        QTest::newRow("1 cancel") << 1 << true << int(Prompt::Cancel) << false << 1;
        QTest::newRow("2 cleared") << 2 << false << 0 << true << 0;
        QTest::newRow("0 ticked") << 0 << true << 0 << true << 2;
    }
    void ftpModes()
    {
        QFETCH(int, stored);
        QFETCH(bool, tick);
        QFETCH(int, answer);
        QFETCH(bool, ok);
        QFETCH(int, mode);
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiHome=?, HiFtp2=1, HsSync2='pat', HsHome2='http://s'", {stored}));
        bool tickedAfterNo = true;
        const FtpOut o = runFtp([&](sbFtp* d) {
            QVERIFY(d->opFtp[0]->isChecked());
            QCOMPARE(d->txFtp[0]->text(), QString("pat"));
            QVERIFY(d->txFtp[1]->text().isEmpty());
            QCOMPARE(d->txHome->text(), QString("http://s/"));
            QCOMPARE(d->lbMsg->text().isEmpty(), stored != 1);
            d->chWeb->setChecked(tick);
            if (answer)
                Prompt::Script::Answer(answer);
            d->cmRet_Click(0);
            tickedAfterNo = d->chWeb->isChecked();
            if (!d->okFlag())
                d->cmRet_Click(1); // the user gives up
        });
        QCOMPARE(o.bOk, ok);
        QCOMPARE(SiteFixture::messages().size(), answer ? 1 : 0);
        if (answer == Prompt::No)
            QVERIFY(!tickedAfterNo);
        if (answer == Prompt::Cancel)
            QVERIFY(tickedAfterNo);
        QCOMPARE(ka("HiHome").value(0).toInt(), mode);
        QCOMPARE(o.iFtp, 1);
        QCOMPARE(o.sSync, QString("pat"));
    }

    void ftpReadOnly()
    {
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiHome=0, HiFtp2=2, HsSync2='h'"));
        QVERIFY(f.reopenReadOnly());
        Prompt::Script::Clear();
        const FtpOut o = runFtp([&](sbFtp* d) {
            d->txFtp[1]->setText("other");
            d->cmRet_Click(0);
        });
        QCOMPARE(SiteFixture::messages(), QStringList{kRo});
        QVERIFY(!o.bOk);
        QCOMPARE(o.sSync, QString("h"));
    }
};

QTEST_MAIN(TestSiteSettings)
#include "test_sitesettings.moc"
