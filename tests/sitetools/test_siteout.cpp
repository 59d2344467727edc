// The site output settings window on a fixture database with a written site:
// inheritance, the settings row, head rewrites of written pages, re-output
// marks, refused names and a read-only database.
#include "sitetools/SiteOut.h"
#include "sitetools/SiteText.h"
#include "sitetools/sbHhd.h"

#include "SiteFixture.h"
#include "core/HomeSettings.h"
#include "core/zClt.h"
#include "publish/converter/yHtm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString kRo = QStringLiteral("現在の文書ﾃﾞｰﾀｰﾍﾞｰｽは読み込み専用です");

// A head as the site writer writes it (double quotes, a blank before content,
// the XHTML end of empty elements) and one in the older single-quoted form.
const QString kHeadDq =
    "<html>\r\n<head>\r\n<meta name=\"description\" content=\"old d\" />\r\n"
    "<meta name=\"copyright\" content=\"old c\" />\r\n<meta name=\"robots\" content=\"index,follow\" />\r\n"
    "<title>old</title>\r\n</head>\r\n<body><p>本文 content=\"x\"</p></body></html>";
const QString kHeadSq = "<html><head><meta name='Keywords' content='k1'><meta name='robots'content='index,follow'>"
                        "<TITLE>old</TITLE></head><body>text</body></html>";
} // namespace

class TestSiteOut : public QObject {
    Q_OBJECT
    SiteFixture f;

    static void page(qint64 no, const QString& txt = QString())
    {
        QVERIFY(SiteFixture::exec("Insert Into msDoc (noDoc, szDoc, txDoc, dyUdt) Values (?, ?, ?, ?)",
                                  {no, QString::number(no), txt, QDateTime(QDate(2020, 1, 1), QTime(0, 0))}));
    }
    static void htmRow(qint64 no, const QString& ttl, const QString& tpl, int png = 0)
    {
        QVERIFY(SiteText::PutRow("tbHtm", {{"noDoc", no}}, {{"szTtl", ttl}, {"saTpl", tpl}, {"inPng", png}}));
    }
    QString file(const QString& rel) const { return f.site() + rel; }
    void write(const QString& rel, const QString& t) { QVERIFY(zClt::inst().F_StUtf(file(rel), t)); }
    QString read(const QString& rel) const { return zClt::inst().FsGtUtf(file(rel)); }
    static QDateTime udt(qint64 no)
    {
        return zSvr::vDate(zSvr::inst().R_Val("Select dyUdt From msDoc Where noDoc=?", {}, {no}));
    }

private slots:
    // 1001 top (row) ─ 1002 (no row) ─ 1004 (no row)
    //                └ 1003 (row, inPng 0) ─ link to 1004
    // 1005 top level (no row); 1006 hidden under 1005 (no row)
    void initTestCase()
    {
        QVERIFY(f.open());
        SiteFixture::clearPages();
        for (qint64 p : {1001, 1002, 1003, 1004, 1005, 1006})
            page(p, p == 1002 ? QString("a\r\nb") + QChar(11) + QChar(11) + "c" + QChar(1) : QString());
        SiteFixture::place(0, 1001, 1);
        SiteFixture::place(0, 1005, 2);
        SiteFixture::place(1001, 1002, 1);
        SiteFixture::place(1001, 1003, 2);
        SiteFixture::place(1002, 1004, 1);
        SiteFixture::place(1003, 1004, 1, 1);
        SiteFixture::place(1005, 1006, 1, 0, 1);
        QVERIFY(QDir().mkpath(f.site() + "/pub") && QDir().mkpath(f.site() + "/Template"));
        write("/Template/tpl-fx.htm", "<html></html>");
        write("/Template/sub1.htm", "s");
        htmRow(1001, "Top", "tpl-fx.htm");
        htmRow(1003, "Three", "", 0);
    }
    void init()
    {
        QVERIFY(f.reopenWritable());
        Prompt::Script::Clear();
    }

    void inheritance()
    {
        QCOMPARE(SiteOut::TopPage(), 1001);
        QCOMPARE(SiteOut::HeadSet(1001, 1001), (QList<qint64>{1001, 1002, 1004, 1005, 1006}));
        QCOMPARE(SiteOut::PngSet(1001, 1001), (QList<qint64>{1001, 1002, 1004, 1003, 1005, 1006}));
        QCOMPARE(SiteOut::HeadSet(1003, 1001), (QList<qint64>{1003, 1004}));
        QCOMPARE(SiteOut::HeadSet(1002, 1001), (QList<qint64>{1002, 1004}));
        QCOMPARE(SiteOut::HeadSet(1004, 1001), (QList<qint64>{1004}));
    }

    void headText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        QTest::newRow("double, blank, xhtml end") << "<meta name=\"robots\" content=\"index,follow\" /><p>x</p>"
                                                  << "robots"
                                                  << "noindex,nofollow"
                                                  << "<meta name=\"robots\" content=\"noindex,nofollow\" /><p>x</p>";
        QTest::newRow("single, no blank") << "<meta name='robots'content='a'>"
                                          << "robots"
                                          << "b"
                                          << "<meta name='robots'content='b'>";
        QTest::newRow("escaped quotes") << "<meta name='description' content='x'>z"
                                        << "description"
                                        << "it's \"<&>\""
                                        << "<meta name='description' content='it&#39;s &quot;&lt;&amp;&gt;&quot;'>z";
        QTest::newRow("title any case") << "<TITLE>a</Title>b"
                                        << "title"
                                        << "<x>"
                                        << "<TITLE>&lt;x&gt;</Title>b";
        QTest::newRow("missing tag") << "<title>a</title>"
                                     << "Keywords"
                                     << "k"
                                     << "<title>a</title>";
    }
    void headText()
    {
        QFETCH(QString, html);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        QFETCH(QString, result);
        SiteOut::RpHead(html, tag, value);
        QCOMPARE(html, result);
        // Rewriting again gives the same text: an escaped value never spoils the tag.
        SiteOut::RpHead(html, tag, value);
        QCOMPARE(html, result);
    }

    // The site-wide settings: quotes, "?" and a query stay intact; one default
    // name of the shared picture folder; the depth outside 3-6 shows as 3.
    void siteWide()
    {
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiHome=1, HiPopS=7, HiPfold=1, HsPfold='', HsHome2=''"));
        sbHhd d;
        d.Load(1002);
        QCOMPARE(d.cbNst->currentText(), QString(" 3"));
        QCOMPARE(d.txPcfd->text(), QString("Images"));
        QVERIFY(!d.chWeb->isChecked() && !d.cmRet[0]->isEnabled());
        d.txHome->setText("http://ex.com/a?q='x'");
        QVERIFY(d.chWeb->isChecked() && d.cmRet[0]->isEnabled());
        d.chWeb->setChecked(false); // mode 1 stays when the box is cleared
        d.txPcfd->clear();
        d.opDocTyp[2]->setChecked(true);
        d.cmRet_Click(0);
        QCOMPARE(d.txPcfd->text(), QString("Images"));
        QCOMPARE(SiteFixture::row("Select HsHome2, HiHome, HiType, HiPopS, HiPfold, HsPfold From kaUsr"),
                 (QVariantList{"http://ex.com/a?q='x'/", 1, 2, 3, 1, "Images"}));
        QVERIFY(SiteFixture::messages().value(0).startsWith("ｻｲﾄ全体の設定を保存しました"));
        d.chWeb->setChecked(true);
        d.cmRet_Click(0);
        QCOMPARE(SiteFixture::row("Select HiHome From kaUsr").value(0).toInt(), 2);
        // A missing row is created.
        QVERIFY(SiteFixture::exec("Delete From kaUsr"));
        d.cmRet_Click(0);
        QCOMPARE(SiteFixture::row("Select HiHome, HiType From kaUsr"), (QVariantList{2, 2}));
    }

    // A page without a row; typed head texts are cleaned; the row's heads go
    // into every written file it reaches, quoted either way.
    void pageHeadRewrite()
    {
        QVERIFY(SiteFixture::exec("Update kaUsr Set HiPfold=0"));
        write("/pub/1002.htm", kHeadDq);
        write("/pub/1004.htm", kHeadSq);
        write("/pub/1003_1004.htm", kHeadSq);
        write("/pub/1003.htm", kHeadSq); // has its own row: untouched
        QVERIFY(SiteFixture::exec("Update msDoc Set txHd=? Where noDoc In (1003, 1004)", {kHeadSq}));
        sbHhd d;
        d.Load(1002);
        QCOMPARE(d.curPage(), 1002);
        QCOMPARE(d.lbMsg->text(), QString("文書No 1002 登録がありません　上位の文書から継承されます"));
        QVERIFY(!d.cmRet[2]->isEnabled() && d.opPng[2]->isChecked());
        QCOMPARE(d.txHtm->toPlainText(), QString("ab\nc"));
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages(), QStringList{"更新の必要はありません"});
        d.setCell(2, 1, "It's \"new\" <b>&");
        d.setCell(2, 2, "  (c)　me  ");
        d.setCell(2, 3, " a　b  c");
        d.setCell(2, 4, "d1  d2");
        d.chRobots->setChecked(true);
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages().last(),
                 QString("このﾍﾟｰｼﾞの設定を更新しました出力済みのHtmのﾍｯﾀﾞ部も変更しました(3ﾌｧｲﾙ)"));
        QCOMPARE(SiteFixture::row("Select szTtl, szCpy, szKwd, szDsc, boNnx From tbHtm Where noDoc=1002"),
                 (QVariantList{"It's \"new\" <b>&", "(c) me", ",a,b,c", "d1 d2", 1}));
        QVERIFY(d.cmRet[2]->isEnabled());
        const QString t = "It&#39;s &quot;new&quot; &lt;b&gt;&amp;";
        QCOMPARE(read("/pub/1002.htm"),
                 QString(kHeadDq)
                     .replace("old d", "d1 d2")
                     .replace("old c", "(c) me")
                     .replace("index,follow", "noindex,nofollow")
                     .replace("<title>old", "<title>" + t));
        const QString sq = QString(kHeadSq)
                               .replace("k1", ",a,b,c")
                               .replace("index,follow", "noindex,nofollow")
                               .replace(">old<", ">" + t + "<");
        QCOMPARE(read("/pub/1004.htm"), sq);
        QCOMPARE(read("/pub/1003_1004.htm"), sq);
        QCOMPARE(read("/pub/1003.htm"), kHeadSq);
        // The head the site build keeps for the next update follows.
        QCOMPARE(SiteFixture::row("Select txHd From msDoc Where noDoc=1004").value(0).toString(), sq);
        QCOMPARE(SiteFixture::row("Select txHd From msDoc Where noDoc=1003").value(0).toString(), kHeadSq);
        // A second save of the same text leaves the files as they are.
        d.setCell(2, 4, "d1 d2 ");
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages().last(), QString("更新の必要はありません"));
        // A page never written: no file is said to be rewritten.
        d.LdPage(1005);
        d.setCell(2, 1, "Five");
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages().last(), QString("このﾍﾟｰｼﾞの設定を更新しました"));
        QVERIFY(SiteFixture::exec("Delete From tbHtm Where noDoc=1005"));
    }

    // Body settings mark the pages for the next synchronisation; the picture
    // format also reaches pages below with a row of inPng 0.
    void reOutputMarks()
    {
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
        QVERIFY(SiteFixture::exec("Update msDoc Set dyUdt=?", {old}));
        QVERIFY(SiteFixture::exec("Delete From tbHtm Where noDoc=1002"));
        sbHhd d;
        d.Load(1001);
        QVERIFY(!d.cmRet[2]->isEnabled()); // the top page's row stays
        d.setRootChecked(true);
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages().last(),
                 QString("文書No 1001,1002,1004,1005,1006\r以上が再出力が必要です　ｻｲﾄの同期を実行して下さい"));
        QVERIFY(udt(1002) > old && udt(1003) == old);
        QVERIFY(SiteFixture::exec("Update msDoc Set dyUdt=?", {old}));
        d.opPng[1]->setChecked(true);
        d.cmRet_Click(1);
        QVERIFY(SiteFixture::messages().last().startsWith("文書No 1001,1002,1004,1005,1006,1003\r"));
        QVERIFY(udt(1003) > old);
    }

    // Deleting a row has the pages that carried it written again.
    void deleteMarks()
    {
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
        QVERIFY(SiteFixture::exec("Update msDoc Set dyUdt=?", {old}));
        sbHhd d;
        d.Load(1003);
        QVERIFY(d.cmRet[2]->isEnabled());
        Prompt::Script::Answer(Prompt::Ok);
        d.cmRet_Click(2);
        QVERIFY(SiteFixture::row("Select noDoc From tbHtm Where noDoc=1003").isEmpty());
        QVERIFY(!d.cmRet[2]->isEnabled());
        QVERIFY(d.lbMsg->text().endsWith("上位の文書から継承されます"));
        QVERIFY(udt(1003) > old && udt(1004) > old && udt(1002) == old);
        htmRow(1003, "Three", "", 0);
    }

    // Names and paths the user gives: the own file name must be bare; the
    // template lies in the template folder, compared exactly.
    void refusedNames()
    {
        sbHhd d;
        d.Load(1005);
        for (const QString& bad : {QString("../x.htm"), QString("a/b"), QString("..")}) {
            d.setCell(5, 5, bad);
            d.cmRet_Click(1);
            QCOMPARE(SiteFixture::messages().last(),
                     QString("ﾌｧｲﾙ名の指定が不正です　ﾌｫﾙﾀﾞを含まない名前を指定して下さい"));
        }
        // Names that break links, and names of another page's file.
        QVERIFY(SiteFixture::exec("Update tbHtm Set saFnm='own.htm' Where noDoc=1003"));
        const QString chars = "ﾌｧｲﾙ名に # ? % は使えません　別の名前を指定して下さい";
        const QList<QPair<QString, QString>> taken = {
            {"a#1.htm", chars},
            {"q?.htm", chars},
            {"%41.htm", chars},
            {"1002", "ﾌｧｲﾙ名 1002 は文書No 1002 のﾌｧｲﾙと同じです　別の名前を指定して下さい"},
            {"1003_1004.htm", "ﾌｧｲﾙ名 1003_1004.htm は文書No 1004 のﾌｧｲﾙと同じです　別の名前を指定して下さい"},
            {"OWN.htm", "ﾌｧｲﾙ名 OWN.htm は文書No 1003 のﾌｧｲﾙと同じです　別の名前を指定して下さい"},
        };
        for (const auto& [bad, msg] : taken) {
            d.setCell(5, 5, bad);
            d.cmRet_Click(1);
            QCOMPARE(SiteFixture::messages().last(), msg);
        }
        QVERIFY(SiteFixture::exec("Update tbHtm Set saFnm='' Where noDoc=1003"));
        d.setCell(5, 5, "1003.htm");
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages().last(),
                 QString("ﾌｧｲﾙ名 1003.htm は文書No 1003 のﾌｧｲﾙと同じです　別の名前を指定して下さい"));
        d.setCell(5, 5, "");
        for (const QString& bad : {QString("../../x.htm"), QString("TPL-FX.htm"), QString("none.htm")}) {
            d.setCell(2, 5, bad);
            d.cmRet_Click(1);
            QCOMPARE(SiteFixture::messages().last(), QString("ﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙの指定が不正です"));
        }
        QVERIFY(SiteFixture::row("Select noDoc From tbHtm Where noDoc=1005").isEmpty());
        // The pickers: a file outside the folder (or of another case) is refused.
        const QString tf = d.tplFolder();
        Prompt::Script::Text(f.site() + "/template/tpl-fx.htm");
        d.ButtonCell(3, 5);
        QVERIFY(SiteFixture::messages().last().startsWith("指定のﾌｫﾙﾀﾞ内 "));
        Prompt::Script::Text(tf + "tpl-fx.htm");
        d.ButtonCell(3, 5);
        QCOMPARE(d.cell(2, 5), QString("tpl-fx.htm"));
        Prompt::Script::Texts({tf + "sub1.htm"});
        d.ButtonCell(7, 6);
        Prompt::Script::Texts({tf + "a.htm", tf + "b.htm"});
        d.ButtonCell(7, 6);
        QCOMPARE(d.cell(2, 6), QString("sub1.htm ,a.htm,b.htm"));
        Prompt::Script::Texts({f.site() + "/pub/x.htm"});
        d.ButtonCell(7, 6);
        QVERIFY(SiteFixture::messages().last().endsWith(" にｻﾌﾞﾍﾟｰｼﾞは配置して下さい"));
        QCOMPARE(d.cell(2, 6), QString("sub1.htm ,a.htm,b.htm"));
    }

    // The top page must keep a title and a template; closing says so.
    void topPageRules()
    {
        sbHhd d;
        d.Load(1001);
        d.setCell(2, 1, "");
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages().last(), QString("ﾄｯﾌﾟﾍﾟｰｼﾞのﾀｲﾄﾙは必須です"));
        d.setCell(2, 1, "Top");
        d.setCell(2, 5, "");
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages().last(), QString("ﾄｯﾌﾟﾍﾟｰｼﾞのﾃﾝﾌﾟﾚｰﾄの指定は必須です"));
        QVERIFY(SiteFixture::exec("Update tbHtm Set saTpl='' Where noDoc=1001"));
        d.LdPage(1004);
        d.cmRet_Click(3);
        QCOMPARE(SiteFixture::messages().last(), QString("ﾄｯﾌﾟﾍﾟｰｼﾞのﾃﾝﾌﾟﾚｰﾄ指定は必須です"));
        QCOMPARE(d.curPage(), 1001);
        QVERIFY(SiteFixture::exec("Update tbHtm Set saTpl='tpl-fx.htm' Where noDoc=1001"));
    }

    // A read-only database: a page save is refused with one message and nothing changes.
    void readOnly()
    {
        QVERIFY(f.reopenReadOnly());
        Prompt::Script::Clear();
        sbHhd d;
        d.Load(1004);
        d.setCell(2, 1, "x");
        d.cmRet_Click(1);
        QCOMPARE(SiteFixture::messages(), QStringList{kRo});
        d.chWeb->setChecked(!d.chWeb->isChecked());
        d.cmRet_Click(0);
        QCOMPARE(SiteFixture::messages(), (QStringList{kRo, kRo}));
    }
};

QTEST_MAIN(TestSiteOut)
#include "test_siteout.moc"
