// The site design pair: the writer's files byte for byte, write-then-read round
// trips, the user's own rules kept, refused IDs, no half pair on image failures,
// and finding the template a page uses.
#include "SiteFixture.h"
#include "sitetools/SiteDesign.h"
#include "sitetools/SiteGif.h"

#include <QProcess>
#include <QRandomGenerator>

using namespace SiteDesignFiles;

namespace {

// identify's answer for a file ("" when identify is not installed).
QString identify(const QString& format, const QString& path)
{
    // A program that cannot start or takes too long makes waitForFinished() return false, which
    // gives the same empty answer as an error exit.
    QProcess p;
    p.start("identify", {"-format", format, path});
    if (!p.waitForFinished(TestSupport::kToolBoundMs) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool hasIdentify() { return !QStandardPaths::findExecutable("identify").isEmpty(); }

// An unreadable file gives an empty array. Comparing a written file with a missing reference
// therefore fails, since the written one begins with a byte order mark.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A site folder with a logo and a title image in "cmn".
std::unique_ptr<QTemporaryDir> newSite()
{
    // The folder is deleted when the caller's pointer goes, so the pointer must outlive every use
    // of its paths.
    auto dir = std::make_unique<QTemporaryDir>();
    QDir(dir->path()).mkpath("cmn");
    QDir(dir->path()).mkpath("Template");
    // These sizes are repeated as numbers in design(), so the two have to be changed together.
    QImage logo(12, 8, QImage::Format_RGB32), title(40, 6, QImage::Format_RGB32);
    logo.fill(Qt::red);
    title.fill(Qt::blue);
    logo.save(dir->filePath("cmn/logo.png"));
    title.save(dir->filePath("cmn/title.png"));
    return dir;
}

// Gives neighbouring settings different values, so that a writer or reader mixing up two of them
// is noticed.
SiteDesign design(const QString& lout, bool drop, const QString& id, const QString& site)
{
    SiteDesign d;
    d.sLout = lout;
    d.bDrop = drop;
    // Turns the typed ID into the suffix used in file names: "Shop" becomes "_shop", and an empty
    // ID stays empty.
    bTpId(id, d.sTpId);
    d.txWide = "800px";
    d.txLogo = "180";
    d.txTitle = "50";
    d.txTpW = "120";
    d.frLogo = QColor(0x40, 0x80, 0xFF);
    d.frMain = QColor(0xFA, 0xFB, 0xFC);
    d.frTitle = QColor(0x10, 0x20, 0x30);
    d.frTop = QColor(0xE3, 0xEA, 0xDF);
    int k = 0;
    for (SiteLabel* lb : {&d.lbTop, &d.lbTop_h, &d.lbTop_n, &d.lbLeft, &d.lbLeft_h, &d.lbLeft_n, &d.lbDrop, &d.lbDrop_h,
                          &d.lbPan, &d.lbPan_h}) {
        // Each of the ten labels gets its own pair of colours, and every second one is bold. For k
        // = 3 the text is (60, 17, 157), the background (237, 27, 34) and bold is set; the largest
        // k, 9, still keeps all parts within 0 to 255.
        lb->fg = QColor(k * 20, 0x11, 0xA0 - k);
        lb->bg = QColor(0xF0 - k, k * 9, 0x22);
        lb->bold = k % 2;
        ++k;
    }
    d.sLogoFL = site + "/cmn/logo.png";
    d.sTitleFL = site + "/cmn/title.png";
    d.nLogoWd = 12, d.nLogoHi = 8, d.nTitleWd = 40, d.nTitleHi = 6;
    return d;
}

// The settings the pair carries must come back as written.
void compareCarried(const SiteDesign& a, const SiteDesign& b)
{
    QCOMPARE(b.sLout, a.sLout);
    QCOMPARE(b.sTpId, a.sTpId);
    QCOMPARE(b.bDrop, a.bDrop);
    QCOMPARE(b.bTopMenu, a.bTopMenu);
    QCOMPARE(b.bCrumbs, a.bCrumbs);
    QCOMPARE(b.frLogo, a.frLogo);
    QCOMPARE(b.frMain, a.frMain);
    QCOMPARE(b.frTitle, a.frTitle);
    QCOMPARE(b.frTop, a.frTop);
    // The three plain labels are compared by text colour alone and the "_n" ones by text colour
    // and bold, while the "_h" labels must come back whole. Their remaining parts are not claimed
    // to survive the round trip.
    QCOMPARE(b.lbTop.fg, a.lbTop.fg);
    QCOMPARE(b.lbTop_h, a.lbTop_h);
    QCOMPARE(b.lbTop_n.fg, a.lbTop_n.fg);
    QCOMPARE(b.lbTop_n.bold, a.lbTop_n.bold);
    QCOMPARE(b.lbLeft.fg, a.lbLeft.fg);
    QCOMPARE(b.lbLeft_h, a.lbLeft_h);
    QCOMPARE(b.lbLeft_n.fg, a.lbLeft_n.fg);
    QCOMPARE(b.lbLeft_n.bold, a.lbLeft_n.bold);
    QCOMPARE(b.lbPan.fg, a.lbPan.fg);
    QCOMPARE(b.lbPan_h, a.lbPan_h);
    // The drop-down labels and the item width are compared only when the design has that menu.
    if (a.bDrop) {
        QCOMPARE(b.lbDrop.fg, a.lbDrop.fg);
        QCOMPARE(b.lbDrop.bg, a.lbDrop.bg);
        QCOMPARE(b.lbDrop_h, a.lbDrop_h);
        // An item width below 100 comes back as 100, and "px" is dropped: "80" gives 100 and
        // "150px" gives 150.
        QCOMPARE(b.txTpW.toInt(), std::max(100, QString(a.txTpW).remove("px").toInt()));
    }
    // The left column has a floor as well: 150. The 180 set by design() passes unchanged.
    QCOMPARE(b.txLogo.toInt(), std::max(150, a.txLogo.toInt()));
    QCOMPARE(b.sLogoFL, a.sLogoFL);
    QCOMPARE(b.sTitleFL, a.sTitleFL);
    QCOMPARE(b.nLogoWd, a.nLogoWd);
    QCOMPARE(b.nTitleHi, a.nTitleHi);
}

} // namespace

// Each test makes its own site folder, so these tests do not depend on their order. Most follow
// one pattern: design() gives the settings, bWritePair() writes template and style sheet, and the
// files or a bReadPair() of them are checked.
class TestSiteDesign : public QObject {
    Q_OBJECT
private slots:
    void goldenFiles_data()
    {
        QTest::addColumn<QString>("lout");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("id");
        QTest::newRow("fixed") << "-fx" << false << "";
        QTest::newRow("fixed drop-down") << "-fx" << true << "shop";
        QTest::newRow("elastic") << "-el" << false << "";
        // The capital letter checks on the way that the ID is lowered before it becomes part of
        // the file names.
        QTest::newRow("elastic drop-down") << "-el" << true << "Shop";
    }
    void goldenFiles()
    {
        QFETCH(QString, lout);
        QFETCH(bool, drop);
        QFETCH(QString, id);
        auto site = newSite();
        SiteDesign d = design(lout, drop, id, site->path());
        QString err;
        // The error text is passed along so that a refusal shows its reason in the test log.
        QVERIFY2(bWritePair(site->path(), d, err), qPrintable(err));
        const QString gold = TestSupport::sourceDir() + "/tests/sitetools/data/design/";
        for (const QString& path : {sTplPath(site->path(), d), sCssPath(site->path(), d)}) {
            const QByteArray got = bytes(path);
            // Both files start with the UTF-8 byte order mark.
            QVERIFY(got.startsWith("\xEF\xBB\xBF"));
            // If the line feeds are as many as the CR LF pairs, no line feed stands alone.
            QVERIFY(!got.contains(QByteArray("\n")) || got.count("\n") == got.count("\r\n"));
            // A left-over .tmp file would mean that the last step, giving the finished file its
            // real name, was not done.
            QVERIFY(!QFile::exists(path + ".tmp"));
            // With the variable set, the reference files are overwritten first, so the comparison
            // below passes in that run and proves nothing. Look at the changed references before
            // keeping them.
            if (qEnvironmentVariableIsSet("MIVORY_WRITE_GOLDEN")) { // after a deliberate change of the format
                QFile g(gold + QFileInfo(path).fileName());
                QVERIFY(g.open(QIODevice::WriteOnly) && g.write(got) == got.size());
            }
            QCOMPARE(got, bytes(gold + QFileInfo(path).fileName()));
        }
    }

    void writeThenRead_data()
    {
        QTest::addColumn<QString>("lout");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("crumbs");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("tpw");
        QTest::newRow("fixed, all menus") << "-fx" << false << true << true << ""
                                          << "120";
        // An item width of 80 lies below the lower limit, so this row covers the raised value.
        QTest::newRow("fixed drop-down, narrow items") << "-fx" << true << true << true << "a-1"
                                                       << "80";
        QTest::newRow("fixed, no menus") << "-fx" << false << false << false << "x"
                                         << "100";
        // The width is given with its unit here, to show that "150px" and a bare number are both
        // taken.
        QTest::newRow("elastic drop-down, no crumbs") << "-el" << true << true << false << "shop"
                                                      << "150px";
        QTest::newRow("elastic, no top menu") << "-el" << false << false << true << ""
                                              << "100";
    }
    void writeThenRead()
    {
        QFETCH(QString, lout);
        QFETCH(bool, drop);
        QFETCH(bool, top);
        QFETCH(bool, crumbs);
        QFETCH(QString, id);
        QFETCH(QString, tpw);
        auto site = newSite();
        SiteDesign d = design(lout, drop, id, site->path());
        d.bTopMenu = top;
        d.bCrumbs = crumbs;
        d.txTpW = tpw;
        // Kept before writing, because bWritePair() may change the design it is given, for example
        // the image paths.
        const SiteDesign asSet = d;
        QString err;
        QVERIFY2(bWritePair(site->path(), d, err), qPrintable(err));

        // Starts from a fresh design with just layout and ID, which name the files; the other
        // compared settings must come out of the files.
        SiteDesign r;
        r.sLout = lout;
        r.sTpId = d.sTpId.mid(1); // the reader adds the "_"
        QVERIFY2(bReadPair(site->path(), r, err), qPrintable(err));
        compareCarried(asSet, r);
        // The value is not trimmed, so the blank after the colon stays. The elastic layout has no
        // such entry and is covered by its own test.
        if (lout == "-fx")
            QCOMPARE(r.txWide, QString(" 800px")); // as written after the colon

        // Writing what was read gives the same files again.
        auto again = newSite();
        // The image paths still point into the first site. Moved to the second one, they are local
        // there and need no copying. Equal files then show that reading lost nothing the writer
        // puts out.
        r.sLogoFL.replace(site->path(), again->path());
        r.sTitleFL.replace(site->path(), again->path());
        QVERIFY2(bWritePair(again->path(), r, err), qPrintable(err));
        QCOMPARE(bytes(sCssPath(again->path(), r)), bytes(sCssPath(site->path(), d)));
        QCOMPARE(bytes(sTplPath(again->path(), r)), bytes(sTplPath(site->path(), d)));
    }

    void usersRulesKept()
    {
        auto site = newSite();
        SiteDesign d = design("-fx", false, "", site->path());
        // The comment at the start is the marker: everything from it on belongs to the user. The
        // odd spacing and the missing final line break are there to show that the text is kept
        // byte for byte.
        const QByteArray own = "/* 追加指定 */\r\nbody { color: #123456; }\n  p{margin:0}";
        QFile f(sCssPath(site->path(), d));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF"
                "div#old { width: 1px; }\r\n"
                + own);
        f.close();
        QString err;
        QVERIFY(bWritePair(site->path(), d, err));
        QByteArray got = bytes(sCssPath(site->path(), d));
        // The last generated rule is directly followed by the user's text, with nothing added
        // between or after.
        QVERIFY(got.endsWith("    background-color: #" + sHexClr(d.lbPan_h.bg).toLatin1() + ";\r\n}\r\n" + own));
        // Text in front of the marker counts as generated and is replaced.
        QVERIFY(!got.contains("div#old"));
        // A second write must find the marker in its own output; otherwise the user's part would
        // be doubled or lost.
        QVERIFY(bWritePair(site->path(), d, err)); // and again: still once
        QCOMPARE(bytes(sCssPath(site->path(), d)), got);

        // Without the marker nothing of the old text survives.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("div#old { width: 1px; }\r\n");
        f.close();
        QVERIFY(bWritePair(site->path(), d, err));
        got = bytes(sCssPath(site->path(), d));
        QVERIFY(!got.contains("div#old") && !got.contains("追加指定"));
    }

    // The stripe: the left width in the left colour, the rest of the total in
    // the main colour, five rows, a palette of exactly those two colours.
    void stripe()
    {
        auto site = newSite();
        SiteDesign d = design("-el", false, "shop", site->path());
        QString err;
        QVERIFY2(bWritePair(site->path(), d, err), qPrintable(err));
        const QString gif = site->filePath("cmn/back_shop.gif");
        const QByteArray b = bytes(gif);
        QVERIFY(b.startsWith("GIF89a"));
        QCOMPARE(uchar(b[10]) & 0x87, 0x80); // a global table of two entries: main, then left colour
        // The colour table starts at byte 13, after the 6-byte signature and the 7-byte screen
        // description. FA FB FC is the main colour and 40 80 FF the left one.
        QCOMPARE(b.mid(13, 6), QByteArray("\xFA\xFB\xFC\x40\x80\xFF", 6));
        const QImage img(gif);
        QCOMPARE(img.size(), QSize(800, 5));
        // Columns 179 and 180 lie on both sides of the border given by the left width of 180, so
        // an error of one pixel shows.
        for (int y = 0; y < 5; ++y)
            for (int x : {0, 179, 180, 799})
                QCOMPARE(img.pixelColor(x, y), x < 180 ? d.frLogo : d.frMain);
        // The checks above need no outside program and have already passed when the test is
        // skipped here.
        if (!hasIdentify())
            QSKIP("identify (imagemagick) is not installed");
        QCOMPARE(identify("%m %w %h %k %r", gif), QString("GIF 800 5 2 PseudoClass sRGB"));
    }

    // Images with many colours (the code table fills and starts afresh), with
    // one colour, odd sizes and a transparent entry come back pixel for pixel.
    void gifEncoder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("colours");
        QTest::addColumn<int>("transparent");
        // 301 by 203 gives 61,103 random pixels, far more than a GIF code table of 4096 entries
        // can take in without starting again.
        QTest::newRow("noise, 256 colours") << QSize(301, 203) << 256 << -1;
        // The smallest case: one pixel and a table with a single colour.
        QTest::newRow("one colour, one pixel") << QSize(1, 1) << 1 << -1;
        QTest::newRow("5 colours, transparent 3") << QSize(64, 17) << 5 << 3;
    }
    void gifEncoder()
    {
        QFETCH(QSize, size);
        QFETCH(int, colours);
        QFETCH(int, transparent);
        QImage img(size, QImage::Format_Indexed8);
        QList<QRgb> table;
        // Red equals the index, so no two entries are alike and a wrong index shows as a wrong
        // colour. Entry 10, for example, is (10, 245, 114).
        for (int i = 0; i < colours; ++i)
            table << qRgb(i, 255 - i, (i * 37) & 0xFF);
        img.setColorTable(table);
        // A fixed seed gives the same noise in every run, so a failure can be repeated.
        QRandomGenerator rnd(7);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, colours == 256 ? rnd.bounded(256) : (x / 3 + y) % colours);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.gif");
        QVERIFY(SiteGif::Save(img, path, transparent));
        // Converted to a format with alpha, so that transparent pixels can be told from opaque
        // ones.
        const QImage back = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int i = img.pixelIndex(x, y);
                // For a transparent pixel only the alpha counts; its colour is not seen and is not
                // compared.
                if (i == transparent)
                    QCOMPARE(qAlpha(back.pixel(x, y)), 0);
                else
                    QCOMPARE(back.pixel(x, y), table[i]);
            }
        QVERIFY(SiteGif::Encode(QImage(4, 4, QImage::Format_RGB32)).isEmpty()); // not a palette image
        if (hasIdentify())
            QCOMPARE(identify("%m %w %h", path), QString("GIF %1 %2").arg(size.width()).arg(size.height()));
    }

    // A total width that leaves no main column is refused before anything is
    // written; the preview writes its own files and stripe only.
    void widthCheckAndPreview()
    {
        auto site = newSite();
        SiteDesign d = design("-fx", false, "", site->path());
        // Smaller than the left column of 180, so nothing would remain for the main column.
        d.txWide = "150";
        QString err;
        QVERIFY(!bWritePair(site->path(), d, err));
        QVERIFY(err.contains("全体巾(150px)は左の列の巾(180px)より大きくして下さい"));
        QVERIFY(!QFile::exists(sCssPath(site->path(), d)) && !QFile::exists(sBackPath(site->path(), d)));
        // The preview makes the same check and refuses as well.
        QVERIFY(!bWritePreview(site->path(), d, err));

        d.txWide = "800";
        QVERIFY(bWritePair(site->path(), d, err));
        // Taken before the colour changes, so the comparison below shows that the preview left the
        // real pair and stripe alone.
        const QByteArray back = bytes(sBackPath(site->path(), d)), css = bytes(sCssPath(site->path(), d));
        d.frMain = Qt::yellow;
        QVERIFY2(bWritePreview(site->path(), d, err), qPrintable(err));
        QCOMPARE(bytes(sBackPath(site->path(), d)), back);
        QCOMPARE(bytes(sCssPath(site->path(), d)), css);
        const QByteArray wrk = bytes(site->filePath("cmn/navi_wrk.css"));
        QVERIFY(wrk.contains("url('back_wrk.gif')") && wrk.contains("/* vRight background-color:#FFFF00 */"));
        // Column 799 is the last of the 800 and lies in the main part, which has the new colour.
        QCOMPARE(QImage(site->filePath("cmn/back_wrk.gif")).pixelColor(799, 0), QColor(Qt::yellow));
        QVERIFY(bytes(site->filePath("Template/tpl_wrk.htm")).contains("href=\"../cmn/navi-fx.css\""));
    }

    // Work images of the image editor go to the pair's names; replacing the
    // image the template used asks first. Nothing is copied before every
    // check passed and every question was answered.
    void workImages()
    {
        auto site = newSite();
        SiteDesign d = design("-fx", false, "a", site->path());
        QString err, asked;
        // Makes a question handler that notes what it was asked and gives a fixed answer. The
        // answer is captured by value because it is gone once this outer lambda returns, while the
        // note has to reach the test's own variable.
        const auto ask = [&](bool answer) {
            return [&asked, answer](const QString& q) {
                asked = q;
                return answer;
            };
        };
        d.sLogoFL = site->filePath("cmn/none.png");
        // The fourth argument would ask about copying an image from elsewhere and stays empty
        // here; the fifth asks before a work image replaces the one in use.
        QVERIFY(!bWritePair(site->path(), d, err, {}, ask(true)));
        QCOMPARE(err, "ﾛｺﾞの画像(" + d.sLogoFL + ")が存在しません\rﾛｺﾞの画像を作成又は、指定し直して下さい");

        QImage wrk(9, 9, QImage::Format_RGB32);
        wrk.fill(Qt::green);
        QVERIFY(wrk.save(site->filePath("cmn/logo_wrk.png")));
        d.sLogoFL = site->filePath("cmn/logo_wrk.png");
        d.sLogoOld = site->filePath("cmn/gone.png"); // missing: forgotten, nothing asked
        QVERIFY2(bWritePair(site->path(), d, err, {}, ask(true)), qPrintable(err));
        QVERIFY(asked.isEmpty());
        // The "_wrk" ending gives way to the pair's suffix: logo_wrk.png becomes logo_a.png, and
        // the design is changed to the new name.
        QCOMPARE(d.sLogoFL, site->filePath("cmn/logo_a.png"));
        // The image now in use is remembered, so the next work image knows which file it would
        // replace.
        QCOMPARE(d.sLogoOld, d.sLogoFL);
        QCOMPARE(d.sTitleFL, site->filePath("cmn/title.png")); // not a work image
        QCOMPARE(QImage(d.sLogoFL).width(), 9);
        QVERIFY(bytes(sTplPath(site->path(), d)).contains("src=\"../cmn/logo_a.png\""));

        // The template names logo_a.png; a new work image replaces it only on OK.
        const QByteArray tpl = bytes(sTplPath(site->path(), d)), css = bytes(sCssPath(site->path(), d));
        wrk.fill(Qt::blue);
        // Five pixels wide against the nine of the first, so the width alone tells which image is
        // in place.
        wrk.scaled(5, 5).save(site->filePath("cmn/logo_wrk.png"));
        d.sLogoFL = site->filePath("cmn/logo_wrk.png");
        // Without this change a style sheet written by mistake would equal the old one and go
        // unnoticed.
        d.lbTop.fg = Qt::red;
        QVERIFY(!bWritePair(site->path(), d, err, {}, ask(false)));
        QCOMPARE(asked, "既存のﾛｺﾞ画像ﾌｧｲﾙ( " + d.sLogoOld + " )を作成直後の画像で上書きして良いですか");
        QCOMPARE(QImage(site->filePath("cmn/logo_a.png")).width(), 9);
        QCOMPARE(bytes(sCssPath(site->path(), d)), css);
        // A refused width: neither the pair nor the published logo changes.
        d.txWide = "100";
        // Emptied so that the check below speaks for this call and not for the question of the one
        // before.
        asked.clear();
        QVERIFY(!bWritePair(site->path(), d, err, {}, ask(true)));
        QVERIFY(err.contains("全体巾(100px)は左の列の巾(180px)より大きくして下さい"));
        QVERIFY(asked.isEmpty());
        QCOMPARE(QImage(site->filePath("cmn/logo_a.png")).width(), 9);
        QCOMPARE(bytes(sTplPath(site->path(), d)), tpl);
        QCOMPARE(bytes(sCssPath(site->path(), d)), css);
        d.txWide = "800";
        QVERIFY(bWritePair(site->path(), d, err, {}, ask(true)));
        // Width allowed and question answered with yes: now the new image takes the place of the
        // old one.
        QCOMPARE(QImage(site->filePath("cmn/logo_a.png")).width(), 5);
        QCOMPARE(QDir(site->filePath("cmn")).entryList({"*.tmp"}), QStringList());
    }

    // A box out of its range is refused at once, naming its value and the range.
    void widthsOutOfRange_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("huge total") << "wide"
                                    << "50000000"
                                    << "全体巾(50000000)は 0 から 4000 までの数で指定して下さい";
        // Too large for a 32-bit integer. It must be refused like any other value outside the
        // range and quoted as typed, with its unit.
        QTest::newRow("overflowing total") << "wide"
                                           << "99999999999px"
                                           << "全体巾(99999999999px)は 0 から 4000 までの数で指定して下さい";
        QTest::newRow("negative total") << "wide"
                                        << "-5"
                                        << "全体巾(-5)は 0 から 4000 までの数で指定して下さい";
        QTest::newRow("left column") << "logo"
                                     << "3000"
                                     << "左の列の巾(3000)は 0 から 2000 までの数で指定して下さい";
        QTest::newRow("title height") << "title"
                                      << "-1"
                                      << "ﾀｲﾄﾙの高さ(-1)は 0 から 1000 までの数で指定して下さい";
        QTest::newRow("item width") << "item"
                                    << "2000"
                                    << "ﾄﾞﾛｯﾌﾟﾀﾞｳﾝﾒﾆｭｰの巾(2000)は 0 から 1000 までの数で指定して下さい";
    }
    void widthsOutOfRange()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, message);
        auto site = newSite();
        // A drop-down design, so that the item width has a menu it applies to.
        SiteDesign d = design("-fx", true, "r", site->path());
        (box == "wide" ? d.txWide : box == "logo" ? d.txLogo : box == "title" ? d.txTitle : d.txTpW) = value;
        QString err;
        QVERIFY(!bWritePair(site->path(), d, err));
        // The first line says that no file was made, and the reason follows after a carriage
        // return.
        QCOMPARE(err, "ﾃﾝﾌﾟﾚｰﾄﾞﾌｧｲﾙは作成されませんでした\r" + message);
        QVERIFY(!bWritePreview(site->path(), d, err));
        // The range check comes before the first file, so neither sheet nor stripe may exist.
        QVERIFY(!QFile::exists(sCssPath(site->path(), d)) && !QFile::exists(sBackPath(site->path(), d)));
    }

    // The elastic sheet carries no total width: reopening takes it from the
    // stripe, so an update keeps the stripe as wide as it was.
    void elasticWidthSurvivesReopening()
    {
        auto site = newSite();
        SiteDesign d = design("-el", false, "e", site->path());
        d.txWide = "960";
        QString err;
        QVERIFY(bWritePair(site->path(), d, err));
        // The stripe is as wide as the whole page, which is what makes it usable as the source of
        // the total width.
        QCOMPARE(QImage(sBackPath(site->path(), d)).width(), 960);
        SiteDesign r;
        r.sLout = "-el";
        r.sTpId = "_e";
        QVERIFY2(bReadPair(site->path(), r, err), qPrintable(err));
        QCOMPARE(r.txWide, QString("960"));
        // Writes with the values just read. Had the width been lost in reading, the new stripe
        // would not be 960 wide again.
        QVERIFY(bWritePair(site->path(), r, err));
        QCOMPARE(QImage(sBackPath(site->path(), d)).width(), 960);
    }

    // A rule written without its "{" is named, and the design read so far is
    // not taken: the title area never gets the next rule's values.
    void unreadableRuleIsNamed_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::newRow("title area") << "div#dTitle";
        QTest::newRow("top menu bar") << "div#dTop";
        QTest::newRow("left column") << "div#vLeft";
    }
    void unreadableRuleIsNamed()
    {
        QFETCH(QString, rule);
        auto site = newSite();
        SiteDesign d = design("-fx", false, "b", site->path());
        QString err;
        QVERIFY(bWritePair(site->path(), d, err));
        QByteArray css = bytes(sCssPath(site->path(), d));
        // Makes sure the text to be damaged is there; if the writer's spacing changed, the
        // replacement would do nothing and the test would check an intact sheet.
        QVERIFY(css.contains((rule + " {").toUtf8()));
        css.replace((rule + " {").toUtf8(), rule.toUtf8());
        TestSupport::writeFile(sCssPath(site->path(), d), css);
        SiteDesign r;
        r.sTpId = "_b";
        // A value no sheet contains, so any setting taken over before the error was found shows
        // up.
        r.txTitle = "unchanged";
        const SiteDesign before = r;
        QVERIFY(!bReadPair(site->path(), r, err));
        QVERIFY2(err.contains(")の " + rule + " の指定が読めません"), qPrintable(err));
        QCOMPARE(r.txTitle, before.txTitle);
        QCOMPARE(r.frTitle, before.frTitle);
        QCOMPARE(r.sLogoFL, before.sLogoFL);
        // A failed read leaves the user's sheet as it is.
        QCOMPARE(bytes(sCssPath(site->path(), d)), css);
    }

    void ids_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("upper case lowered") << "ABC" << true << "_abc";
        QTest::newRow("digits, - and _") << "a_b-9" << true << "_a_b-9";
        QTest::newRow("parent folder") << "../x" << false << "";
        QTest::newRow("sub-folder") << "a/b" << false << "";
        QTest::newRow("back-slash") << "a\\b" << false << "";
        QTest::newRow("dot") << "a.b" << false << "";
        QTest::newRow("blank inside") << "a b" << false << "";
        // A letter in Unicode but not in ASCII, so a general letter test would let it through.
        QTest::newRow("full-width") << "ａ" << false << "";
    }
    void ids()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, suffix);
        // Shows that a refused ID leaves the caller's variable alone.
        QString id = "unchanged";
        QCOMPARE(bTpId(typed, id), ok);
        QCOMPARE(id, ok ? suffix : QString("unchanged"));
    }

    // A bad image stops before anything is written: the old pair stays whole.
    void imageFailureWritesNoHalfPair_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing logo") << "cmn/none.png"
                                      << "cmn/title.png"
                                      << "ﾛｺﾞの画像(";
        QTest::newRow("bmp logo") << "cmn/logo.bmp"
                                  << "cmn/title.png"
                                  << "ﾃﾝﾌﾟﾚｰﾄﾞﾌｧｲﾙは作成されませんでした";
        // An empty path gives a message with nothing between its brackets.
        QTest::newRow("empty title") << "cmn/logo.png"
                                     << ""
                                     << "ﾀｲﾄﾙの画像()が存在しません";
    }
    void imageFailureWritesNoHalfPair()
    {
        QFETCH(QString, logo);
        QFETCH(QString, title);
        QFETCH(QString, message);
        auto site = newSite();
        // A readable image whose type is refused, so this case differs from the missing file.
        QImage(4, 4, QImage::Format_RGB32).save(site->filePath("cmn/logo.bmp"));
        SiteDesign d = design("-fx", false, "x", site->path());
        QString err;
        // First a good pair, so there is something that a failed second write could damage.
        QVERIFY(bWritePair(site->path(), d, err));
        const QByteArray css = bytes(sCssPath(site->path(), d)), tpl = bytes(sTplPath(site->path(), d));
        // A new colour, so that a style sheet written in spite of the error would differ from the
        // old one.
        d.lbTop.fg = Qt::green;
        d.sLogoFL = site->filePath(logo);
        // An empty name must stay an empty path; filePath() would turn it into the folder's own
        // path, which exists.
        d.sTitleFL = title.isEmpty() ? QString() : site->filePath(title);
        QVERIFY(!bWritePair(site->path(), d, err));
        QVERIFY2(err.startsWith(message), qPrintable(err));
        QCOMPARE(bytes(sCssPath(site->path(), d)), css);
        QCOMPARE(bytes(sTplPath(site->path(), d)), tpl);
        QCOMPARE(QDir(site->filePath("cmn")).entryList({"*.tmp"}), QStringList());
    }

    // Image names that would break the template's "src" or send the browser
    // elsewhere are written as URLs and read back as the names they were.
    void imageNamesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("src");
        QTest::newRow("double quote") << "lo\"go.png"
                                      << "lo%22go.png";
        QTest::newRow("ampersand") << "a&b.png"
                                   << "a%26b.png";
        QTest::newRow("hash") << "a#1.png"
                              << "a%231.png";
        // The percent sign has to be encoded itself. Written plainly, "%41.png" would be decoded
        // by a browser to "A.png", another file.
        QTest::newRow("percent") << "%41.png"
                                 << "%2541.png";
        // The name is encoded as UTF-8, three bytes for each of the two Japanese letters, and the
        // blank becomes %20.
        QTest::newRow("blank and Japanese") << "ロゴ 1.png"
                                            << "%E3%83%AD%E3%82%B4%201.png";
    }
    void imageNamesRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, src);
        auto site = newSite();
        QVERIFY(QFile::copy(site->filePath("cmn/logo.png"), site->filePath("cmn/" + name)));
        SiteDesign d = design("-fx", false, "n", site->path());
        d.sLogoFL = site->filePath("cmn/" + name);
        QString err;
        QVERIFY2(bWritePair(site->path(), d, err), qPrintable(err));
        QVERIFY(bytes(sTplPath(site->path(), d)).contains(("src=\"../cmn/" + src + "\"").toUtf8()));
        SiteDesign r;
        r.sTpId = "_n";
        QVERIFY2(bReadPair(site->path(), r, err), qPrintable(err));
        QCOMPARE(r.sLogoFL, site->filePath("cmn/" + name));
        // The width of the copied logo, which shows that the decoded name leads to the real file.
        QCOMPARE(r.nLogoWd, 12);
    }

    // A logo from elsewhere is copied into "cmn"; one of the same name there is
    // replaced only when the user agrees.
    void imageFromElsewhere()
    {
        auto site = newSite();
        QTemporaryDir other;
        // 30 pixels wide against the 12 of the site's own logo.png, so the width tells which of
        // the two is in "cmn".
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::green);
        img.save(other.filePath("logo.png"));
        SiteDesign d = design("-fx", false, "", site->path());
        d.sLogoFL = other.filePath("logo.png");
        QString err, asked;
        QVERIFY(!bWritePair(site->path(), d, err, [&](const QString& q) {
            asked = q;
            return false;
        }));
        QVERIFY(asked.contains("上書き複写して良いですか"));
        QCOMPARE(QImage(site->filePath("cmn/logo.png")).width(), 12);
        // Saying no to the question ends the whole write, so no template appears either.
        QVERIFY(!QFile::exists(sTplPath(site->path(), d)));
        QVERIFY(bWritePair(site->path(), d, err, [](const QString&) { return true; }));
        QCOMPARE(QImage(site->filePath("cmn/logo.png")).width(), 30);
        // The design now points to the copy inside the site and no longer to the folder it came
        // from.
        QCOMPARE(d.sLogoFL, site->filePath("cmn/logo.png"));
        QVERIFY(bytes(sTplPath(site->path(), d)).contains("src=\"../cmn/logo.png\""));
    }

    // Hand-edited rules: a property missing from its rule is not taken from
    // the next rule, nor from "background-color".
    void lookupStaysInItsRule()
    {
        // Each rule lacks one of the two colours, and the rule after it has one. A search that
        // runs past the closing brace would return that neighbour's value.
        SiteDesignText t("ul#uTop li a:hover {\r\n    background-color: #112233;\r\n}\r\nul#uTop li.now a {\r\n    "
                         "color: #445566;\r\n}\r\n"
                         "ul#uTop li.now a:hover {\r\n    background-color: #778899;\r\n}\r\n/* vLeft "
                         "background-color:#ABCDEF */\r\n");
        // The rule holds "background-color", whose tail reads "color"; that must not count as a
        // text colour.
        QCOMPARE(t.sCssVL("c", "ul#uTop li a:hover"), QString());
        QCOMPARE(t.sCssVL("b", "ul#uTop li a:hover"), QString(" #112233"));
        QCOMPARE(t.sCssVL("b", "ul#uTop li.now a"), QString());
        QCOMPARE(t.sCssVL("c", "ul#uTop li.now a"), QString(" #445566"));
        QCOMPARE(t.sCssVL("c", ""), QString(" #445566")); // the last selector again
        // The settings kept in comments are read the same way. There is no blank after this colon,
        // so none comes back.
        QCOMPARE(t.sCssVL("b", "/* vLeft"), QString("#ABCDEF"));
        // An unknown selector gives an empty answer.
        QCOMPARE(t.sCssVL("w", "div#none"), QString());
        QCOMPARE(SiteDesignText::nClrVL(" #4080FF "), QColor(0x40, 0x80, 0xFF));
        QCOMPARE(SiteDesignText::nClrVL("white"), QColor(Qt::white));
        // Text that is no colour falls back to white.
        QCOMPARE(SiteDesignText::nClrVL("#GGHHII"), QColor(Qt::white));
        QCOMPARE(SiteDesignText::sPxVL(" 120PX "), QString("120"));
        QCOMPARE(sHexClr(QColor(0x40, 0x80, 0xFF)), QString("4080FF"));
    }

    // A missing style sheet is created; an unusable template name is not read.
    void missingStyleSheetCreated()
    {
        auto site = newSite();
        SiteDesign d = design("-el", false, "new", site->path());
        QString err;
        QVERIFY(bWritePair(site->path(), d, err));
        QVERIFY(QFile::exists(site->filePath("cmn/navi-el_new.css")));
        QVERIFY(QFile::exists(site->filePath("Template/tpl-el_new.htm")));
        SiteDesign r;
        // Leads out of the folder, so the read is refused for the name.
        r.sTpId = "../x";
        QVERIFY(!bReadPair(site->path(), r, err));
    }

    void findTemplate_data()
    {
        QTest::addColumn<qint64>("page");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QString>("lout");
        QTest::addColumn<QString>("id");
        QTest::newRow("own template") << qint64(2) << true << qint64(2) << "-fx"
                                      << "";
        // Page 5 has no template and neither has its parent 4. The walk goes on from the original
        // placement of 4, under page 3, whose "tpl-el_Shop.htm" gives "-el" and "_shop".
        QTest::newRow("grandparent's, original placement") << qint64(5) << true << qint64(3) << "-el"
                                                           << "_shop";
        // Pages 7 and 8 lead to each other and never to the top, so the search stops and takes the
        // template of the top page, 1.
        QTest::newRow("placement cycle: top page") << qint64(7) << true << qint64(1) << "-fx"
                                                   << "_top";
        QTest::newRow("unusable name") << qint64(9) << false << qint64(9) << "-fx"
                                       << "";
    }
    void findTemplate()
    {
        QFETCH(qint64, page);
        QFETCH(bool, found);
        QFETCH(qint64, at);
        QFETCH(QString, lout);
        QFETCH(QString, id);
        SiteFixture fx;
        QVERIFY(fx.open());
        SiteFixture::clearPages();
        // 1 top, 2 and 3 under it; 4 original under 3 and linked under 2; 5 under 4;
        // 7 and 8 under each other only; 9 names an unusable pair.
        SiteFixture::place(0, 1, 1);
        SiteFixture::place(1, 2, 1);
        SiteFixture::place(1, 3, 2);
        // The link is placed first and under the lower page number, so a search that ignores the
        // link mark would likely end at page 2 and its "-fx" template.
        SiteFixture::place(2, 4, 1, 1);
        SiteFixture::place(3, 4, 1, 0);
        SiteFixture::place(4, 5, 1);
        SiteFixture::place(8, 7, 1);
        SiteFixture::place(7, 8, 1);
        SiteFixture::place(1, 9, 3);
        for (const auto& [no, tpl] : QList<QPair<int, QString>>{
                 {1, "tpl-fx_Top.htm"}, {2, "tpl-fx.htm"}, {3, "tpl-el_Shop.htm"}, {9, "tpl-fx_../x.htm"}})
            QVERIFY(SiteFixture::exec("Insert Into tbHtm (noDoc, saTpl) Values (?, ?)", {no, tpl}));
        SiteDesign d;
        // Must be replaced even when the template found has no ID, as with page 2.
        d.sTpId = "_old";
        // FindTpl() changes the number it is given to the page whose template was found, so it
        // works on a copy. When nothing is found the number stays as it was.
        qint64 no = page;
        QCOMPARE(FindTpl(no, d), found);
        QCOMPARE(no, at);
        if (found) {
            QCOMPARE(d.sLout, lout);
            QCOMPARE(d.sTpId, id);
        }
    }
};

QTEST_MAIN(TestSiteDesign)
#include "test_sitedesign.moc"
