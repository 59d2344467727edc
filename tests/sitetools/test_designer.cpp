// The template designer and its logo editor: opening on a page's pair, key
// colours, menu styles with their carry-over questions, the layout and menu
// options, image checks, the colour summary, updating and closing; the logo
// editor's depths, edits and saved files.
#include "FileSizeLimit.h"
#include "SiteFixture.h"
#include "sitetools/SiteDesign.h"
#include "sitetools/sbCss.h"
#include "sitetools/sbLogoPic.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

using namespace SiteDesignFiles;
using Prompt::Script::Answer;

namespace {

// Format_RGB32 holds no transparency, so a transparent pixel found later in a saved picture must
// come from the editor and not from this input.
QImage solid(int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The next colour dialog picks c (an invalid colour cancels it).
void pick(const QColor& c)
{
    // This queues the answer, so it has to be called before the step that opens the dialog, which
    // must be a colour dialog. The colour is captured by value because the handler runs after pick
    // has returned.
    Prompt::Script::Dialog([c](QDialog* d) {
        if (!c.isValid())
            return int(QDialog::Rejected);
        qobject_cast<QColorDialog*>(d)->setCurrentColor(c);
        return int(QDialog::Accepted);
    });
}

QString identify(const QString& format, const QString& path)
{
    // The arguments go as a list without a shell, so a format with spaces and percent signs
    // arrives as one argument. A tool that does not start, runs too long or exits with an error
    // gives an empty string, which then fails the caller's comparison.
    QProcess p;
    p.start("identify", {"-format", format, path});
    return p.waitForFinished(TestSupport::kToolBoundMs) && p.exitCode() == 0
        ? QString::fromUtf8(p.readAllStandardOutput()).trimmed()
        : QString();
}

} // namespace

// The tests share one folder and one database, and Qt runs the slots in the order they are
// declared. Files stay from one test to the next: updateAndClose writes the "news" pair that
// previewAndOpen and unreadablePairIsNotOpened open later. A test that damages or deletes
// something shared must put it back.
class TestDesigner : public QObject {
    Q_OBJECT
    SiteFixture fx;
    // Ends with a slash, so file names are appended directly.
    QString site;

    // A designer opened on page 2, whose branch names the pair "tpl-el_shop.htm".
    std::unique_ptr<sbCss> open()
    {
        // Load takes the page number by reference, hence the local variable. The script is cleared
        // first so that the messages a test reads belong to this window. The result is null when
        // Load refuses the page.
        auto w = std::make_unique<sbCss>();
        qint64 no = 2;
        Prompt::Script::Clear();
        if (!w->Load(no))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx.open("design"));
        // Must follow fx.open, which sets the user folder that site() builds the path from.
        site = fx.site() + "/";
        QDir(site).mkpath("cmn");
        QDir(site).mkpath("Template");
        // The two sizes differ so that a mix-up of logo and title would show; opensOnThePagesPair
        // expects "120*60px" for the logo.
        QVERIFY(solid(120, 60, Qt::red).save(site + "cmn/logo.png"));
        QVERIFY(solid(300, 30, Qt::blue).save(site + "cmn/title.png"));
        SiteFixture::clearPages();
        // The arguments are parent, child and sort number. Page 1 is at the root with page 2 below
        // it, and page 3 is a second root branch that gets no template.
        SiteFixture::place(0, 1, 1);
        SiteFixture::place(1, 2, 1);
        SiteFixture::place(0, 3, 2);
        // The template is set on page 1 and not on page 2, so opening page 2 works only if the
        // search goes up the branch.
        QVERIFY(SiteFixture::exec("Insert Into tbHtm (noDoc, saTpl) Values (1, 'tpl-el_shop.htm')"));
        SiteDesign d;
        // Layout and ID together make the file names: "-el" and "_shop" give tpl-el_shop.htm and
        // navi-el_shop.css. Fields not set here keep the defaults of SiteDesign.
        d.sLout = "-el";
        d.sTpId = "_shop";
        d.txLogo = "170";
        d.frTitle = QColor(0x11, 0x22, 0x33);
        d.lbTop_h.bold = true;
        d.sLogoFL = site + "cmn/logo.png";
        d.sTitleFL = site + "cmn/title.png";
        QString err;
        QVERIFY2(bWritePair(site, d, err), qPrintable(err));
    }

    // The pair of the page's branch fills the window; reading it counts as no change.
    void opensOnThePagesPair()
    {
        auto w = open();
        QVERIFY(w);
        // The ID box shows "shop" while the design holds "_shop": the underscore belongs to the
        // file name.
        QCOMPARE(w->txID->text(), QString("shop"));
        QVERIFY(w->opLout[1]->isChecked() && !w->txWide->isEnabled());
        QCOMPARE(w->m.frTitle, QColor(0x11, 0x22, 0x33));
        QCOMPARE(w->frTitle->palette().color(QPalette::Window), QColor(0x11, 0x22, 0x33));
        // Bold was written for the hover style alone, so this also shows that reading the style
        // sheet keeps the two styles apart.
        QVERIFY(w->m.lbTop_h.bold && !w->m.lbTop.bold);
        QCOMPARE(w->pcLogoSz->text(), QString("120*60px"));
        QCOMPARE(w->lbTpl->text(), QString("tpl-el_shop"));
        QVERIFY(!w->bChg);
        w->reject(); // closes without a question
        QVERIFY(Prompt::Script::AskedAll().isEmpty());

        // A page whose branch has no template: only the message.
        QVERIFY(SiteFixture::exec("Delete From tbHtm"));
        sbCss none;
        qint64 no = 3;
        QVERIFY(!none.Load(no));
        QCOMPARE(Prompt::Script::Last().text, QString("ﾃﾝﾌﾟﾚｰﾄが指定されていません　Web出力時の指定を行って下さい"));
        // The later tests open page 2 through this row, so it has to be back before this one ends.
        QVERIFY(SiteFixture::exec("Insert Into tbHtm (noDoc, saTpl) Values (1, 'tpl-el_shop.htm')"));
    }

    void keyColours()
    {
        auto w = open();
        const QColor main = w->m.frMain;
        w->cmKyC_Click(1); // nothing before a family is chosen
        QVERIFY(!w->bChg);
        // Choosing a family applies its first scheme to the title, logo and top colours, while the
        // main colour stays. Each digit of a short code is doubled: 51 is hex 33 and 102 is hex
        // 66.
        w->cbKyC_Click(int(sbCss::KyCNames().indexOf("Red")));
        QCOMPARE(w->m.frTitle, QColor(255, 51, 51));
        QCOMPARE(w->m.frLogo, QColor(255, 255, 102));
        QCOMPARE(w->m.frTop, QColor(Qt::white));
        QCOMPARE(w->m.frMain, main);
        QVERIFY(w->bChg);
        w->cbKyC_Click(int(sbCss::KyCNames().indexOf("Yellow")));
        // Yellow has four schemes, so four steps forward come round to index 0, and one step back
        // from there wraps to index 3.
        for (int i = 0; i < 4; ++i)
            w->cmKyC_Click(1);
        QCOMPARE(w->iKyC, 0);
        w->cmKyC_Click(0);
        QCOMPARE(w->iKyC, 3);
        QCOMPARE(w->m.frTitle, sbCss::nShortClr("FC9"));
        // F, 6 and 0 become FF, 66 and 00.
        QCOMPARE(sbCss::nShortClr("F60"), QColor(0xFF, 0x66, 0x00));
        // Every family's schemes are three codes of three digits.
        for (const QString& f : sbCss::KyCNames())
            for (const QString& s : sbCss::KyCSchemes(f).split('|'))
                QVERIFY2(QRegularExpression("^[0-9A-F]{3},[0-9A-F]{3},[0-9A-F]{3}$").match(s).hasMatch(),
                         qPrintable(f));
    }

    void styleMenu_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("items");
        // The numbers are the item codes that ApplyStyle takes: 0 is the text colour, 1 the
        // background and 2 bold. "top" therefore offers the text colour alone, and "top_n" the
        // text colour and bold.
        QTest::newRow("top") << "top" << QList<int>{0};
        QTest::newRow("top now") << "top_n" << QList<int>{0, 2};
        QTest::newRow("drop") << "drop" << QList<int>{0, 1, 2};
        QTest::newRow("left hover") << "left_h" << QList<int>{0, 1, 2};
        QTest::newRow("breadcrumbs") << "pan" << QList<int>{0};
    }
    void styleMenu()
    {
        QFETCH(QString, key);
        QFETCH(QList<int>, items);
        QString cap;
        // The second argument is the present bold state, and the caption names the opposite
        // action. It is filled in even for keys such as "top" whose list has no bold item.
        QCOMPARE(sbCss::StyleItems(key, false, cap), items);
        QCOMPARE(cap, QString("太い文字にする"));
        sbCss::StyleItems(key, true, cap);
        QCOMPARE(cap, QString("太文字にしない"));
    }

    // A top-menu change may be carried over; other menus change only themselves.
    void styleCarryOver()
    {
        auto w = open();
        const QColor before = w->m.lbLeft_h.fg;
        // The dialog and the question that follows both run inside ApplyStyle, so the colour and
        // the answer are set up beforehand.
        pick(Qt::green);
        Answer(Prompt::No);
        w->ApplyStyle("top_h", 0);
        QCOMPARE(Prompt::Script::Last().text, QString("Left Drop ﾊﾟﾝ屑のﾎﾊﾞｰ時の文字色も同様にしますか"));
        QCOMPARE(w->m.lbTop_h.fg, QColor(Qt::green));
        // After No, the new colour stays with the top menu's hover style and the left menu keeps
        // its own.
        QCOMPARE(w->m.lbLeft_h.fg, before);
        pick(Qt::magenta);
        Answer(Prompt::Yes);
        w->ApplyStyle("top_h", 0);
        for (const SiteLabel* lb : {&w->m.lbLeft_h, &w->m.lbPan_h, &w->m.lbDrop_h})
            QCOMPARE(lb->fg, QColor(Qt::magenta));
        pick(Qt::cyan);
        Answer(Prompt::Yes);
        w->ApplyStyle("top_h", 1);
        QCOMPARE(Prompt::Script::Last().text, QString("Left  Drop ﾊﾟﾝ屑の背景色も同様にしますか"));
        QCOMPARE(w->m.lbPan_h.bg, QColor(Qt::cyan));
        // Bold of the hover style goes to the left menu's current item.
        const bool leftH = w->m.lbLeft_h.bold;
        Answer(Prompt::Yes);
        w->ApplyStyle("top_h", 2);
        QCOMPARE(w->m.lbLeft_n.bold, w->m.lbTop_h.bold);
        QCOMPARE(w->m.lbLeft_h.bold, leftH);
        // The left menu asks nothing; a cancelled dialog changes nothing but marks a change.
        Prompt::Script::Clear();
        // Cleared so that the count below covers just the two calls that follow.
        pick(Qt::red);
        w->ApplyStyle("left", 0);
        pick(QColor());
        // The earlier changes have already set the mark; it is reset here so that the check shows
        // what the cancelled dialog does by itself.
        w->bChg = false;
        w->ApplyStyle("pan", 0);
        QVERIFY(w->bChg);
        QCOMPARE(w->m.lbLeft.fg, QColor(Qt::red));
        QCOMPARE(Prompt::Script::AskedAll().size(), 2); // the two dialogs only
        QVERIFY(w->styleLabel("left")->styleSheet().contains("#ff0000"));
    }

    void options()
    {
        auto w = open();
        // Page 2 opened with the "-el" layout. Switching to "-fx" updates the design at once and
        // enables the width box, which was disabled before.
        w->opLout[0]->setChecked(true);
        QCOMPARE(w->m.sLout, QString("-fx"));
        QVERIFY(w->txWide->isEnabled() && w->bChg);
        w->chDrop->setChecked(false);
        // setChecked does not emit clicked, so the test calls the click handler itself.
        w->chDrop_Click();
        // The window is never shown in this test, so isVisible would be false for its widgets in
        // any case; isHidden tells whether a widget was hidden on purpose.
        QVERIFY(w->txTpW->isHidden() && w->styleLabel("drop")->isHidden());
        w->chDrop->setChecked(true);
        w->chDrop_Click();
        QVERIFY(!w->txTpW->isHidden() && w->m.bDrop);
        w->chMnu[1]->setChecked(false);
        w->chMnu_Click(1);
        QVERIFY(w->frPan->isHidden() && !w->m.bCrumbs);
    }

    void imageChecks_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("message");
        // The limit is the box's value less 5: with 170, a logo 165 wide passes and one 166 wide
        // does not. Its height of 165 raises no message.
        QTest::newRow("logo fits") << true << "170" << QSize(165, 165) << "";
        QTest::newRow("logo too wide") << true << "170" << QSize(166, 100)
                                       << "ﾛｺﾞの画像のｻｲｽﾞは全体巾(170)より 5px 以上少なめにして下さい";
        // With an empty box even a logo of 10 px is refused, and the message shows empty brackets.
        QTest::newRow("no width") << true << "" << QSize(10, 10)
                                  << "ﾛｺﾞの画像のｻｲｽﾞは全体巾()より 5px 以上少なめにして下さい";
        QTest::newRow("title too high") << false << "40" << QSize(100, 36)
                                        << "ﾀｲﾄﾙの画像の高さは全体高(40)より 5px 以上少なめにして下さい";
        // Both limits are met exactly: height 40 - 5 = 35, and width 450, which is fixed and does
        // not depend on the box.
        QTest::newRow("title fits") << false << "40" << QSize(450, 35) << "";
        QTest::newRow("title too wide") << false << "40" << QSize(451, 35)
                                        << "ﾀｲﾄﾙの画像の巾は 450 px 以内にして下さい";
    }
    void imageChecks()
    {
        QFETCH(bool, logo);
        QFETCH(QString, box);
        QFETCH(QSize, size);
        QFETCH(QString, message);
        auto w = open();
        (logo ? w->txLogo : w->txTitle)->setText(box);
        QTemporaryDir dir;
        const QString f = dir.filePath("pic.png");
        QVERIFY(solid(size.width(), size.height(), Qt::yellow).save(f));
        // The box must be filled before this call, because the picture is measured against it
        // here. An accepted picture leaves the message label empty.
        w->SetImg(logo, f);
        QCOMPARE(w->lbMsg->text(), message);
        // The check warns but does not reject: the design takes the file even when a message is
        // shown.
        QCOMPARE(logo ? w->m.sLogoFL : w->m.sTitleFL, f); // taken in every case
        QCOMPARE((logo ? w->pcLogoSz : w->pcTitleSz)->text(), QString("%1*%2px").arg(size.width()).arg(size.height()));
        QVERIFY(w->bChg);
    }

    void colourSummary()
    {
        auto w = open();
        w->m.frTitle = QColor(255, 102, 0);
        w->m.frLogo = QColor(1, 2, 3);
        const QString text = w->ShowRgb();
        const QStringList lines = text.split('\r');
        // The value in brackets has its bytes in the order blue, green, red, and the web code the
        // other way round. So 255, 102, 0 reads 0066FF in the first and FF6600 in the second.
        QCOMPARE(lines[0], QString("ﾀｲﾄﾙ部 \tR=255 G=102 B=0\t(&H0066FF)\tweb:#FF6600"));
        // Small values show that both codes keep their leading zeros.
        QCOMPARE(lines[1], QString("ﾛｺﾞ部  \tR=1 G=2 B=3\t(&H030201)\tweb:#010203"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(QApplication::clipboard()->text(), text);
        QCOMPARE(Prompt::Script::Last().text, text + "\r\t 上記の内容をｸﾘｯﾌﾟﾎﾞｰﾄﾞに貼り付けました");
    }

    // Update: an empty ID asks first; the written pair is reported and the
    // window may close. The close box asks like "閉じる" once something changed.
    void updateAndClose()
    {
        auto w = open();
        w->txID->setText("");
        Answer(Prompt::Cancel);
        bool ok = true;
        QString msg;
        w->MakeTpl(ok, msg);
        // Without an ID the template would be named tpl-el.htm, so the absence of that file shows
        // that Cancel stopped the update before writing.
        QVERIFY(!ok && !QFile::exists(site + "Template/tpl-el.htm"));
        QCOMPARE(Prompt::Script::Last().text, QString("IDが指定されていませんが、続けて良いですか"));

        // The capital letter is deliberate: the files below are expected with "news" in lower
        // case.
        w->txID->setText("News");
        Answer(Prompt::No);
        w->ApplyStyle("top_n", 2);
        QVERIFY(w->bChg);
        Answer(Prompt::No);
        // Menu item 3 updates and then asks whether to close. The answer No keeps the window for
        // the rest of the test.
        w->mnFile_Click(3);
        QVERIFY(QFile::exists(site + "Template/tpl-el_news.htm") && QFile::exists(site + "cmn/navi-el_news.css")
                && QFile::exists(site + "cmn/back_news.gif"));
        QCOMPARE(Prompt::Script::Last().text,
                 site + "Template/tpl-el_news.htm と対応するｽﾀｲﾙｼｰﾄ\r" + site
                     + "cmn/navi-el_news.css "
                       "を作成しました\r\r必要に応じて、ｻｲﾄ出力の指定を再指定して下さい\r\rこの画面を閉じて良いですか");
        // The style change above had set the mark, so this shows that a successful update clears
        // it.
        QVERIFY(!w->bChg);

        // The window has to be on screen, otherwise isVisible could not tell a refused close from
        // an accepted one. The colour choice then makes a new change, without which closing would
        // ask nothing.
        w->show();
        w->cbKyC_Click(0);
        Prompt::Script::Clear();
        Answer(Prompt::No);
        w->close(); // the close box
        QVERIFY(w->isVisible());
        QCOMPARE(Prompt::Script::Last().text,
                 QString("ﾃﾝﾌﾟﾚｰﾄとｽﾀｲﾙｼｰﾄは更新されていません\rこの画面を閉じて良いですか"));
        Answer(Prompt::Yes);
        w->mnFile_Click(5);
        QVERIFY(!w->isVisible());
    }

    // The preview writes the work pair and hands over to the main window's build;
    // a template from another folder is refused.
    void previewAndOpen()
    {
        auto w = open();
        int built = 0;
        // In the program this callback starts the main window's build; here it counts how often
        // the preview gets that far.
        w->host.fnCssVw = [&] { ++built; };
        const QByteArray css = TestSupport::readFile(site + "cmn/navi-el_shop.css");
        w->ViewTpl();
        QCOMPARE(built, 1);
        QVERIFY(QFile::exists(site + "Template/tpl_wrk.htm") && QFile::exists(site + "cmn/back_wrk.gif"));
        // The preview writes under the "_wrk" names, so the style sheet of the real pair must stay
        // the same byte for byte.
        QCOMPARE(TestSupport::readFile(site + "cmn/navi-el_shop.css"), css);

        // A page 100 px wide cannot hold the left column of 170 px. The check applies in the "-el"
        // layout too, where the width box is disabled, and it stops the preview before the
        // callback, so the count stays at 1.
        w->txWide->setText("100");
        w->ViewTpl();
        QCOMPARE(built, 1);
        QVERIFY(Prompt::Script::Last().text.contains("全体巾(100px)は左の列の巾(170px)より大きくして下さい"));

        QTemporaryDir other;
        Prompt::Script::Text(other.filePath("Template/tpl-fx.htm"));
        w->OpenTpl(true);
        QCOMPARE(Prompt::Script::Last().text, "ﾃﾝﾌﾞﾚｰﾄは既定のﾌｫﾙﾀﾞ(" + site + "Template)に置いて下さい");
        // This pair was written by updateAndClose, so that test has to run first.
        Prompt::Script::Text(site + "Template/tpl-el_news.htm");
        w->OpenTpl(true);
        QCOMPARE(w->m.sTpId, QString("_news"));
        QCOMPARE(w->txID->text(), QString("news"));
        QVERIFY(w->bChg);
    }

    // An update that a check refuses writes nothing: a fresh work image is not
    // yet copied to the pair's logo, and the pair stays as it was.
    void refusedUpdateWritesNothing()
    {
        auto w = open();
        const QByteArray css = TestSupport::readFile(site + "cmn/navi-el_shop.css");
        const QByteArray tpl = TestSupport::readFile(site + "Template/tpl-el_shop.htm");
        // The name is the one under which the logo editor saves its work picture. An accepted
        // update would copy it to logo_shop.png, the file checked for below.
        QVERIFY(solid(20, 20, Qt::green).save(site + "cmn/logo_wrk.png"));
        w->SetImg(true, site + "cmn/logo_wrk.png");
        w->txWide->setText("100");
        bool ok = true;
        QString msg;
        w->MakeTpl(ok, msg);
        QVERIFY(!ok);
        QVERIFY(Prompt::Script::Last().text.contains("全体巾(100px)は左の列の巾(170px)より大きくして下さい"));
        QVERIFY(!QFile::exists(site + "cmn/logo_shop.png"));
        QCOMPARE(TestSupport::readFile(site + "cmn/navi-el_shop.css"), css);
        QCOMPARE(TestSupport::readFile(site + "Template/tpl-el_shop.htm"), tpl);
        // Removed so that the later tests do not find a work picture left behind.
        QFile::remove(site + "cmn/logo_wrk.png");
    }

    // A pair whose style sheet cannot be read as written is named and not
    // opened, so no update can overwrite it; from the menu, the design stays.
    void unreadablePairIsNotOpened()
    {
        const QString path = site + "cmn/navi-el_shop.css";
        const QByteArray css = TestSupport::readFile(path);
        // Without its opening brace the rule can no longer be read. The replacement works on a
        // copy because QByteArray::replace changes the array it is called on, and css is needed
        // unchanged to restore the file.
        TestSupport::writeFile(path, QByteArray(css).replace("div#dTitle {", "div#dTitle"));
        sbCss none;
        qint64 no = 2;
        Prompt::Script::Clear();
        QVERIFY(!none.Load(no));
        QVERIFY(Prompt::Script::Last().text.contains("の div#dTitle の指定が読めません"));
        // Must be restored before open(), which loads this same pair.
        TestSupport::writeFile(path, css);

        auto w = open();
        const QString news = site + "cmn/navi-el_news.css";
        const QByteArray newsCss = TestSupport::readFile(news);
        // Now the damaged pair is a different one from the pair already open, so a failed load
        // that had replaced part of the design would show in the ID, the box or the label.
        TestSupport::writeFile(news, QByteArray(newsCss).replace("div#vLeft {", "div#vLeft"));
        Prompt::Script::Text(site + "Template/tpl-el_news.htm");
        w->OpenTpl(true);
        QVERIFY(Prompt::Script::Last().text.contains("の div#vLeft の指定が読めません"));
        QCOMPARE(w->m.sTpId, QString("_shop"));
        QCOMPARE(w->txID->text(), QString("shop"));
        QCOMPARE(w->lbTpl->text(), QString("tpl-el_shop"));
        // The file must still be exactly as damaged: the refused load neither repairs nor rewrites
        // it.
        QCOMPARE(TestSupport::readFile(news), QByteArray(newsCss).replace("div#vLeft {", "div#vLeft"));
        TestSupport::writeFile(news, newsCss);
    }

    // ---- the logo editor ----

    void depths_data()
    {
        QTest::addColumn<int>("code");
        // The codes are bits per pixel, with a 0 added for the grey variants: 4 and 40 both mean
        // 16 entries, 8 and 80 both mean 256.
        QTest::newRow("16 colours") << 4;
        QTest::newRow("16 greys") << 40;
        QTest::newRow("256 colours") << 8;
        QTest::newRow("256 greys") << 80;
        QTest::newRow("16 bit") << 16;
        QTest::newRow("24 bit") << 24;
        QTest::newRow("32 bit") << 32;
    }
    void depths()
    {
        QFETCH(int, code);
        // The gradient gives 40 * 20 = 800 different colours, more than a palette of 256 can hold,
        // so the palette depths really have to reduce them. The largest values, 39 * 6 = 234 and
        // 19 * 12 = 228, stay within a byte.
        QImage img(40, 20, QImage::Format_RGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                img.setPixel(x, y, qRgb(x * 6, y * 12, 128));
        const QImage out = sbLogoPic::ToDepth(img, code);
        QCOMPARE(out.size(), img.size());
        QCOMPARE(sbLogoPic::DepthCode(out), code);
    }

    // Saving: the format's depth rule, the transparent colour asked for, the
    // work file names, and what identify sees in the files.
    void saving()
    {
        QTemporaryDir dir;
        sbLogoPic w(true, dir.path() + "/");
        Prompt::Script::Clear();
        w.SavePic();
        QCOMPARE(Prompt::Script::Last().text, QString("画像ﾃﾞｰﾀｰがありません"));
        // A red block covers x 10 to 49 and y 10 to 29 on white. Pixel (0, 0) is therefore
        // background and pixel (20, 20) lies inside the block in the checks below.
        QImage img = solid(60, 40, Qt::white);
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 50; ++x)
                img.setPixel(x, y, qRgb(200, 0, 0));
        QVERIFY(img.save(dir.filePath("in.png")));
        w.OpenPic(dir.filePath("in.png"));
        QCOMPARE(sbLogoPic::DepthCode(w.img) == 8 || sbLogoPic::DepthCode(w.img) == 4, true); // palette at once for GIF
        w.SavePic();
        QCOMPARE(Prompt::Script::Last().text,
                 QString("透過色の指定がされていません\r画像の背景部分を Shitｷｰを押しながらｸﾘｯｸして、指定して下さい"));
        QVERIFY(!QFile::exists(dir.filePath("logo_wrk.gif")));
        // Takes the colour of the pixel at that position as the transparent one, here the white
        // background.
        w.PickTrans(0, 0);
        QCOMPARE(QColor(w.nTrR, w.nTrG, w.nTrB), QColor(Qt::white));
        // Cancel at the closing question leaves the editor open, so the same picture can be saved
        // again in the next format.
        Answer(Prompt::Cancel);
        w.SavePic();
        QVERIFY(w.bWrkOk);
        QCOMPARE(w.sWrkFL, dir.filePath("logo_wrk.gif"));
        QCOMPARE(Prompt::Script::Last().text, w.sWrkFL + "を保存しました\rこの画面を閉じて良いですか");
        const QImage gif(w.sWrkFL);
        // The background has become transparent, and the red has come through the palette
        // conversion unchanged.
        QCOMPARE(qAlpha(gif.pixel(0, 0)), 0);
        QCOMPARE(QColor(gif.pixel(20, 20)), QColor(200, 0, 0));

        w.opPic[1]->setChecked(true);
        Answer(Prompt::Cancel);
        w.SavePic();
        QCOMPARE(w.sWrkFL, dir.filePath("logo_wrk.png"));
        QCOMPARE(qAlpha(QImage(w.sWrkFL).pixel(0, 0)), 0);

        // JPEG cannot store transparency, so the option is switched off for it.
        w.opPic[2]->setChecked(true);
        QVERIFY(!w.chTrans->isEnabled());
        Answer(Prompt::Ok);
        w.SavePic();
        QCOMPARE(w.sWrkFL, dir.filePath("logo_wrk.jpg"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // QSKIP leaves the test function, so this comes after the checks that do not need the
        // tool.
        if (QStandardPaths::findExecutable("identify").isEmpty())
            QSKIP("identify (imagemagick) is not installed");
        QCOMPARE(identify("%m %w %h %A", dir.filePath("logo_wrk.gif")), QString("GIF 60 40 True"));
        // Nine characters are just "PNG 60 40"; what the tool reports about transparency is left
        // out of the comparison.
        QCOMPARE(identify("%m %w %h %A", dir.filePath("logo_wrk.png")).left(9), QString("PNG 60 40"));
        QCOMPARE(identify("%m %w %h", dir.filePath("logo_wrk.jpg")), QString("JPEG 60 40"));
    }

    // A full disk: the save says so, and the picture saved before stays whole,
    // in every format the editor saves.
    void fullDiskKeepsTheEarlierPicture_data()
    {
        // The number is the index of the format button: 0 for GIF, 1 for PNG and 2 for JPEG.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QString>("file");
        QTest::newRow("GIF") << 0 << true << "logo_wrk.gif";
        QTest::newRow("PNG, transparent") << 1 << true << "logo_wrk.png";
        QTest::newRow("PNG") << 1 << false << "logo_wrk.png";
        QTest::newRow("JPEG") << 2 << false << "logo_wrk.jpg";
    }
    void fullDiskKeepsTheEarlierPicture()
    {
        QFETCH(int, format);
        QFETCH(bool, transparent);
        QFETCH(QString, file);
        QTemporaryDir dir;
        sbLogoPic w(true, dir.path() + "/");
        QVERIFY(solid(24, 16, Qt::white).save(dir.filePath("in.png")));
        w.OpenPic(dir.filePath("in.png"));
        w.opPic[format]->setChecked(true);
        w.chTrans->setChecked(transparent);
        w.PickTrans(0, 0);
        // The first save must succeed and leave the editor open, since the failing save below uses
        // the same window and the same file name.
        Answer(Prompt::Cancel);
        w.SavePic();
        QVERIFY(w.bWrkOk);
        const QByteArray before = TestSupport::readFile(dir.filePath(file));
        QVERIFY(!before.isEmpty());
        {
            // The limit lasts as long as this object. The inner braces end it before the results
            // are checked.
            TestSupport::FileSizeLimit full(0);
            QVERIFY(full.ok());
            w.SavePic();
        }
        QCOMPARE(Prompt::Script::Last().text, QString("保存できませんでした"));
        // The first save had set this flag, so the failed one must take it back and not leave the
        // old success standing.
        QVERIFY(!w.bWrkOk);
        QCOMPARE(TestSupport::readFile(dir.filePath(file)), before);
        // Hidden files are listed as well, so a leftover temporary file would be noticed under any
        // name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"in.png", file}));
    }

    void edits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("result");
        // The selection is 100 by 50 and the picture 400 by 300. By width the height becomes 100 *
        // 300 / 400 = 75; by height the width becomes 50 * 400 / 300 = 66.7, rounded to 67. "Both"
        // takes the selection's size without keeping the proportions. The mode -1 is this test's
        // own sign for trimming.
        QTest::newRow("by width") << 0 << QSize(100, 75);
        QTest::newRow("by height") << 1 << QSize(67, 50);
        QTest::newRow("both") << 3 << QSize(100, 50);
        QTest::newRow("trim") << -1 << QSize(100, 50);
    }
    void edits()
    {
        QFETCH(int, mode);
        QFETCH(QSize, result);
        QTemporaryDir dir;
        sbLogoPic w(false, dir.path() + "/");
        w.img = solid(400, 300, Qt::gray);
        // The red pixel sits at the selection's top left corner, so after trimming it must be at
        // (0, 0). That shows the right part was cut out, which the size alone would not.
        w.img.setPixel(10, 20, qRgb(255, 0, 0));
        QVERIFY(!w.bCanSel());
        w.sel = QRect(10, 20, 100, 50);
        QVERIFY(w.bCanSel());
        if (mode < 0)
            w.TrimPic();
        else
            w.ResizePic(mode);
        QCOMPARE(w.img.size(), result);
        // An edit drops the selection, whose coordinates belonged to the picture before it.
        QVERIFY(!w.bCanSel());
        if (mode < 0)
            QCOMPARE(QColor(w.img.pixel(0, 0)), QColor(Qt::red));
        w.RotPic("右90度");
        // A quarter turn swaps width and height.
        QCOMPARE(w.img.size(), result.transposed());
    }
};

// The Q_OBJECT class is defined in this source file, so its moc file has to be included here,
// after the class.
QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
