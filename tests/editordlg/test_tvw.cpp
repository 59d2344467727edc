// The page view and printing: the printer settings record against golden bytes,
// the paper codes, printing to PDF through the print dialog (page range,
// copies, paper) checked with pdfinfo and pdftotext, and the page view's fit,
// zoom and page menus.
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "editordlg/sbTvw.h"
#include "platform/text/TxEngine.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Sample values that bring out width, sign and byte order in the stored form: 0x01020304 has four
// different bytes, and -4 and -1 show how negative numbers are written. Each value set here has
// its counterpart in goldenBytes, so the two must be changed together.
PrinterSetupRecord goldenRecord()
{
    PrinterSetupRecord r;
    r.setDeviceName("ABC");
    r.dmSpecVersion = 0x0401;
    r.dmDriverVersion = 2;
    // The length of the stored form in bytes. The form handed out by toOsForm is two bytes longer,
    // but this field keeps 146.
    r.dmSize = 146;
    r.dmFields = 0x1E1F;
    r.dmOrientation = 2;
    r.dmPaperSize = 9;
    r.dmScale = 100;
    r.dmCopies = 1;
    r.dmDefaultSource = 7;
    r.dmPrintQuality = -4;
    r.dmColor = 2;
    r.dmDuplex = 1;
    r.dmYResolution = 600;
    r.dmTTOption = 3;
    r.dmCollate = 1;
    // The form name is assigned raw, so the blanks up to 32 bytes are added here. The device name
    // goes through setDeviceName, and the expected bytes show it padded to 32 in the same way.
    r.dmFormName = QByteArray("A4").leftJustified(32, ' ');
    r.dmBitsPerPel = 24;
    r.dmPelsWidth = 0x01020304;
    r.dmPelsHeight = -1;
    r.dmReserved2 = 7;
    return r;
}

// The stored form spelled out by hand, little-endian and without gaps: 32 bytes of device name, 38
// of numbers, 32 of form name and 44 of numbers make 146. Writing it out keeps the test
// independent of toStored.
QByteArray goldenBytes()
{
    const QByteArray blanks29(29, ' '), blanks30(30, ' ');
    // Numbers appear with their low byte first: 600 is 0x0258 and reads 5802, -4 as a 16-bit value
    // reads fcff. dmFields is the one 32-bit number in this block.
    return QByteArray("ABC") + blanks29
        + QByteArray::fromHex("0104"
                              "0200"
                              "9200"
                              "0000"
                              "1f1e0000"
                              "0200"
                              "0900"
                              "0000"
                              "0000"
                              "6400"
                              "0100"
                              "0700"
                              "fcff"
                              "0200"
                              "0100"
                              "5802"
                              "0300"
                              "0100")
        + QByteArray("A4") + blanks30
        + QByteArray::fromHex("0000"
                              "1800"
                              "04030201"
                              "ffffffff"
                              "00000000"
                              "00000000"
                              "00000000"
                              "00000000"
                              "00000000"
                              "00000000"
                              "00000000"
                              "07000000");
}

// Runs a tool without a shell, so paths need no quoting, and returns its standard output. A tool
// that fails to start or says nothing leaves an empty string, which the callers' comparisons then
// reject.
QString run(const QString& prog, const QStringList& args)
{
    QProcess p;
    p.start(prog, args);
    p.waitForFinished(TestSupport::kToolBoundMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// The tests share the one sbTvw object behind inst(), and with it its printer, so settings made in
// one test would reach the next. init() puts back the output format and file name; the engine and
// the home folder are new each time.
class TestTvw : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    // Passed to sbTvw as a plain pointer; the test keeps ownership and replaces the engine in
    // init().
    std::unique_ptr<ptext::TxEngine> eng;

    // Three pages "P1", "P2", "P3" on A4.
    void threePages()
    {
        // A form feed starts a new page, so three short texts make three pages, each recognisable
        // by its own text.
        eng->setText(QStringLiteral("P1\fP2\fP3"));
        ptext::TxPage pg;
        pg.width = 11906;
        pg.height = 16838;
        eng->setPage(pg);
        // Makes sure the layout really has three pages before a test relies on it. A failure
        // leaves only this helper, but the test is still marked as failed.
        QCOMPARE(eng->pageCount(), 3);
    }

    // The next print dialog prints to a PDF file with a range and copies.
    QString answerPrintDialog(int from, int to, int copies, bool accept = true)
    {
        // The file is removed first, so that finding it later proves that this print wrote it.
        const QString pdf = home->filePath("out.pdf");
        QFile::remove(pdf);
        // Captured by value because the script runs later, when cPrint opens the dialog and this
        // function has long returned. References to its parameters would then be dangling.
        Prompt::Script::Dialog([=](QDialog* d) {
            auto* pd = qobject_cast<QPrintDialog*>(d);
            // If some other dialog comes up, it is rejected instead of being treated as a print
            // dialog.
            if (!pd)
                return int(QDialog::Rejected);
            // The dialog works on the caller's printer, so what is set here counts as the user's
            // choices. It is set even when the dialog is then rejected.
            QPrinter* p = pd->printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            // A start page of 0 means no range: the printer's setting is left alone and the whole
            // document is expected.
            if (from > 0) {
                p->setPrintRange(QPrinter::PageRange);
                p->setFromTo(from, to);
            }
            p->setCopyCount(copies);
            // Both returns are cast to int because a lambda without a declared return type needs
            // the same type at each return.
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        return pdf;
    }

    // Only pdfinfo is looked up; it stands for pdftotext too, since both belong to poppler-utils.
    static bool havePoppler() { return !QStandardPaths::findExecutable("pdfinfo").isEmpty(); }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        // The trailing slash is needed because file names are appended directly, as in gUsrFd +
        // "Page.prndt".
        gUsrFd = home->path() + "/";
        eng = std::make_unique<ptext::TxEngine>();
        // PDF output lets the tests print on a machine without a printer. The empty name drops the
        // file set by an earlier test.
        sbTvw::inst().printer().setOutputFormat(QPrinter::PdfFormat);
        sbTvw::inst().printer().setOutputFileName(QString());
    }

    // ---- the record -------------------------------------------------------------------------

    void recordRoundTripsGoldenBytes()
    {
        const PrinterSetupRecord r = goldenRecord();
        // Compared as hex so that a failure shows readable bytes. The way back is tested from the
        // hand-written bytes, not from this output, so an error made alike in both directions
        // cannot cancel itself out.
        QCOMPARE(r.toStored().toHex(), goldenBytes().toHex());
        PrinterSetupRecord back;
        QVERIFY(back.fromStored(goldenBytes()));
        QCOMPARE(back, r);
        QCOMPARE(back.deviceName(), QStringLiteral("ABC"));
        // The other form: two zero bytes before the 32-bit fields.
        const QByteArray os = r.toOsForm();
        // The two extra bytes make 148. They follow the 16-bit dmBitsPerPel at offset 104, which
        // moves the 32-bit numbers to offset 108, a multiple of four.
        QCOMPARE(os.size(), 148);
        QCOMPARE(os.mid(104, 4).toHex(), QByteArray("18000000"));
        QCOMPARE(qFromLittleEndian<qint32>(os.constData() + 108), 0x01020304);
        // A separate record, so the comparison cannot be met by values that are already in place.
        PrinterSetupRecord fromOs;
        QVERIFY(fromOs.fromOsForm(os));
        QCOMPARE(fromOs, r);
    }

    void recordFileRules()
    {
        const PrinterSetupRecord r = goldenRecord();
        // A longer file keeps its bytes after the record; a new one is 146 bytes.
        const QString longer = TestSupport::writeFile(home->filePath("long.prndt"), QByteArray(200, 'Z'));
        // Saving overwrites the first 146 bytes and does not truncate: of the 200 bytes here the
        // last 54 must stay Z.
        QVERIFY(r.save(longer));
        const QByteArray l = TestSupport::readFile(longer);
        QCOMPARE(l.size(), 200);
        QCOMPARE(l.left(146), goldenBytes());
        QCOMPARE(l.mid(146), QByteArray(54, 'Z'));
        const QString fresh = home->filePath("new.prndt");
        QVERIFY(r.save(fresh));
        QCOMPARE(TestSupport::readFile(fresh), goldenBytes());
        // A short file is refused and left alone.
        const QString shortFile = TestSupport::writeFile(home->filePath("short.prndt"), goldenBytes().left(145));
        PrinterSetupRecord x;
        // A marker value: if the refused load had already copied some fields, the 55 would
        // probably be gone. One byte short of 146 is enough for a refusal.
        x.dmScale = 55;
        QVERIFY(!x.load(shortFile));
        QCOMPARE(x.dmScale, qint16(55));
        QCOMPARE(TestSupport::readFile(shortFile).size(), 145);
        QVERIFY(x.load(fresh));
        QCOMPARE(x, r);
        // A long name is cut to 32 bytes of Shift-JIS.
        x.setDeviceName(QStringLiteral("プリンタ") + QString(40, 'x'));
        // The four kana take two bytes each in Shift-JIS, so 8 of the 32 bytes are theirs and 24
        // are left for the x's. The limit counts bytes, not characters.
        QCOMPARE(x.dmDeviceName.size(), 32);
        QVERIFY(x.deviceName().startsWith(QStringLiteral("プリンタ")));
    }

    void paperCodes_data()
    {
        // Width and height are in twips and given as the page lies, so the landscape row has them
        // swapped and still expects the code of A4.
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("code");
        QTest::newRow("A4") << 11906.0 << 16838.0 << false << 9;
        QTest::newRow("A4 landscape") << 16838.0 << 11906.0 << true << 9;
        // These two rows enclose the tolerance of 2 %: 12144 / 11906 is 1.01999 and still counts
        // as A4, while 12145 / 11906 is 1.02007 and falls to 256, the code for a size that matches
        // no known paper.
        QTest::newRow("1.99 % over") << 12144.0 << 16838.0 << false << 9;
        QTest::newRow("2.007 % over") << 12145.0 << 16838.0 << false << 256;
        QTest::newRow("A5") << 8300.0 << 11900.0 << false << 11;
        QTest::newRow("B5") << 10318.0 << 14581.0 << false << 13;
        QTest::newRow("postcard") << 5666.0 << 8386.0 << false << 43;
        QTest::newRow("letter") << 12240.0 << 15840.0 << false << 1;
        QTest::newRow("square") << 10000.0 << 10000.0 << false << 256;
    }
    void paperCodes()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(bool, landscape);
        QFETCH(int, code);
        QCOMPARE(int(PrinterSetupRecord::PaperCode(w, h, landscape)), code);
        // 10000 twips are 6.944 inches, or 1763.9 tenths of a millimetre, rounded to 1764.
        QCOMPARE(int(PrinterSetupRecord::TenthsMm(10000)), 1764);
    }

    // ---- printing -----------------------------------------------------------------------------

    void printsRangeAndCopies_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("all") << 0 << 0 << 1 << QStringList{"P1", "P2", "P3"};
        // Two copies of pages 2 and 3 come out as whole sets, P2 P3 P2 P3, and not page by page.
        // The PDF itself holds the copies, so it has four pages.
        QTest::newRow("2-3 twice") << 2 << 3 << 2 << QStringList{"P2", "P3", "P2", "P3"};
        QTest::newRow("one page") << 3 << 3 << 1 << QStringList{"P3"};
    }
    void printsRangeAndCopies()
    {
        // Without the tools the PDF cannot be inspected, so the test is skipped rather than
        // failed.
        if (!havePoppler())
            QSKIP("pdfinfo and pdftotext (poppler-utils) are not installed");
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(QStringList, pages);
        threePages();
        // Has to come before cPrint, which opens the dialog and needs the answer ready. The engine
        // needs its pages by then as well.
        const QString pdf = answerPrintDialog(from, to, copies);
        sbTvw::inst().cPrint(eng.get(), false, QString());
        QVERIFY(QFile::exists(pdf));
        const QString info = run("pdfinfo", {pdf});
        // The expected count is the length of the page list, copies included. The newline in the
        // pattern keeps 3 from matching 30.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages.size()))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        for (int i = 0; i < pages.size(); ++i) {
            const QString n = QString::number(i + 1);
            // Reads one page at a time by passing the same number as first and last; the final "-"
            // sends the text to standard output. Trimming removes the form feed that pdftotext
            // puts after a page.
            QCOMPARE(run("pdftotext", {"-f", n, "-l", n, pdf, "-"}).trimmed(), pages[i]);
        }
        // The document goes back to the normal view.
        QCOMPARE(eng->viewMode(), 0);
    }

    void printsTheDocumentsPaper()
    {
        if (!havePoppler())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        eng->setText(QStringLiteral("横向き"));
        ptext::TxPage pg;
        // Wider than high, so the sheet lies on its side without any orientation flag being set on
        // the page.
        pg.width = 14581;
        pg.height = 10318;
        eng->setPage(pg);
        const QString pdf = answerPrintDialog(0, 0, 1);
        sbTvw::inst().cPrint(eng.get(), false, QString());
        const QString info = run("pdfinfo", {pdf});
        // JIS B5 (182 x 257 mm) lying on its side.
        QVERIFY2(
            info.contains(QRegularExpression(QStringLiteral("Page size:\\s+72[89](\\.\\d+)? x 51[56](\\.\\d+)? pts"))),
            qPrintable(info));
        QCOMPARE(run("pdftotext", {pdf, "-"}).trimmed(), QStringLiteral("横向き"));
    }

    void cancelledDialogPrintsNothing()
    {
        threePages();
        // The scripted dialog still sets the PDF file name before it is rejected, so a print made
        // in spite of the cancel would leave this file behind.
        const QString pdf = answerPrintDialog(0, 0, 1, false);
        sbTvw::inst().cPrint(eng.get(), false, QString());
        QVERIFY(!QFile::exists(pdf));
        // The document's paper still reached the printer.
        QCOMPARE(sbTvw::inst().printer().pageLayout().pageSize().id(), QPageSize::A4);
    }

    void storedRecordPrintsWithoutDialog()
    {
        threePages();
        // No record yet: the dialog is asked.
        answerPrintDialog(0, 0, 1, false);
        // The second argument asks for printing by the stored record. The home folder is new and
        // has no Page.prndt, so cPrint falls back to the dialog.
        sbTvw::inst().cPrint(eng.get(), true, QString());
        QCOMPARE(Prompt::Script::Last().kind, QStringLiteral("dialog"));
        // Printer setup writes the record even when cancelled.
        Prompt::Script::Clear();
        sbTvw::inst().cSetPrn(eng.get(), QString());
        QCOMPARE(TestSupport::readFile(gUsrFd + "Page.prndt").size(), 146);
        // Forgets the setup dialog just recorded; otherwise the check below that nothing was asked
        // would find it.
        Prompt::Script::Clear();
        const QString pdf = home->filePath("stored.pdf");
        // With no dialog to name the file, the name goes straight to the shared printer. It is set
        // once and serves both prints below.
        sbTvw::inst().printer().setOutputFileName(pdf);
        sbTvw::inst().cPrint(eng.get(), true, QString());
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(QFile::exists(pdf));
        // A short record is refused: the current printer prints, the file stays.
        TestSupport::writeFile(gUsrFd + "Page.prndt", QByteArray(20, 'x'));
        // Removed so that the next check can only be met by the print made with the refused
        // record.
        QFile::remove(pdf);
        sbTvw::inst().cPrint(eng.get(), true, QString());
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(TestSupport::readFile(gUsrFd + "Page.prndt"), QByteArray(20, 'x'));
    }

    void noPrinterIsReported()
    {
        // The native format used below would send a real job on a machine that has a printer.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer installed");
        threePages();
        Prompt::Script::Dialog([](QDialog* d) {
            // Takes the printer off the PDF format that init() chose, which would need no device
            // and so never fail for lack of one.
            qobject_cast<QPrintDialog*>(d)->printer()->setOutputFormat(QPrinter::NativeFormat);
            return int(QDialog::Accepted);
        });
        sbTvw::inst().cPrint(eng.get(), false, QString());
        // The last thing asked must be a message, not the print dialog before it. Either text is
        // accepted, as the failure may show when the printer is looked for or when printing
        // starts.
        const Prompt::Asked a = Prompt::Script::Last();
        QCOMPARE(a.kind, QStringLiteral("msg"));
        QVERIFY2(a.text == QStringLiteral("印刷できるﾌﾟﾘﾝﾀｰがありません")
                     || a.text == QStringLiteral("印刷できませんでした"),
                 qPrintable(a.text));
    }

    // ---- page view ----------------------------------------------------------------------------

    void fitsThePage()
    {
        int z = 0;
        // The height is the tighter side: 90 % of 9000 is 8100, and 8100 / 15840 is 0.511, the
        // zoom of 51. The width follows as 12240 x 0.511 = 6259. Half of what is left over gives
        // the margins, 1370 at the side and 450 above.
        QCOMPARE(sbTvw::FitRect(QSize(9000, 9000), 12240, 15840, z), QRect(1370, 450, 6259, 8100));
        QCOMPARE(z, 51);
    }

    void pageViewMenusAndZoom()
    {
        threePages();
        eng->setViewMode(0);
        QStringList log;
        QRect fitted, afterWhole;
        int fitZoom = 0, wholeZoom = 0, zoom300 = 0, modeWhileOpen = 0;
        bool scrolls = false;
        Prompt::Script::Dialog([&](QDialog* d) {
            sbTvw& v = *qobject_cast<sbTvw*>(d);
            d->show();
            // A fixed size makes the fitted zoom differ from 300 and the page too big at 300. The
            // events have to be processed so that layout and fitting have caught up before
            // anything is read.
            d->resize(900, 700);
            QCoreApplication::processEvents();
            // Writes the page number and one digit per page item, 1 for enabled. "1:1011" is page
            // 1 with only item 1 disabled, as there is no page before it.
            const auto state = [&] {
                QString s = QString::number(v.iPage) + ":";
                for (int i = 0; i < 4; ++i)
                    s += v.item("mnPage", i)->isEnabled() ? "1" : "0";
                log << s;
            };
            state();
            v.item("mnPage", 2)->trigger();
            state();
            v.item("mnPage", 3)->trigger();
            state();
            v.item("mnPage", 2)->trigger(); // clamped
            state();
            v.item("mnPage", 0)->trigger();
            state();
            // The fitted box and zoom are noted before any zoom item is used, as the measure for
            // the return to the whole page.
            fitted = v.PageBoxTw();
            fitZoom = v.Zoom();
            v.item("mnZoom", 5)->trigger();
            QCoreApplication::processEvents();
            auto* area = d->findChild<QScrollArea*>();
            // A scroll bar has a maximum above 0 only when the content is larger than the
            // viewport, so this shows that the page outgrew the view in both directions.
            scrolls = area->horizontalScrollBar()->maximum() > 0 && area->verticalScrollBar()->maximum() > 0;
            zoom300 = v.Zoom();
            v.item("mnZoom", 7)->trigger();
            afterWhole = v.PageBoxTw();
            wholeZoom = v.Zoom();
            // Read while the dialog is still open: the engine is in view mode 2 for the preview
            // and must be back at 0 once cAct returns.
            modeWhileOpen = eng->viewMode();
            return int(QDialog::Rejected);
        });
        sbTvw::inst().cAct(eng.get(), QString(), QString());
        // The third entry comes from item 3, which jumps to the last page, and the fourth shows
        // that going on from there changes nothing. Item 0 then returns to the first page.
        QCOMPARE(log, (QStringList{"1:1011", "2:1111", "3:1100", "3:1100", "1:1011"}));
        QVERIFY(scrolls);
        QCOMPARE(zoom300, 300);
        QCOMPARE(modeWhileOpen, 2);
        QCOMPARE(afterWhole, fitted);
        QCOMPARE(wholeZoom, fitZoom);
        QCOMPARE(eng->viewMode(), 0);
    }

    // Shown as it opens, without a later resize: the page fills 90 % of the
    // visible area in one direction and sits in its middle, at once and again
    // after "ﾍﾟｰｼﾞ全体".
    void wholePageFillsTheView()
    {
        threePages();
        QList<QRect> boxes;
        QSize visible;
        Prompt::Script::Dialog([&](QDialog* d) {
            sbTvw& v = *qobject_cast<sbTvw*>(d);
            d->show();
            // Layout sizes are final only once the window is really on screen. If it never
            // appears, the list of boxes stays empty and the size check after cAct fails.
            if (!QTest::qWaitForWindowExposed(d))
                return int(QDialog::Rejected);
            QCoreApplication::processEvents();
            // The viewport is the area inside the frame and the scroll bars, the space the user
            // sees the page in.
            visible = d->findChild<QScrollArea*>()->viewport()->size();
            boxes << v.PageBox()->geometry();
            v.item("mnZoom", 7)->trigger();
            QCoreApplication::processEvents();
            boxes << v.PageBox()->geometry();
            return int(QDialog::Rejected);
        });
        sbTvw::inst().cAct(eng.get(), QString(), QString());
        QCOMPARE(boxes.size(), 2);
        for (const QRect& box : boxes) {
            // The larger of the two ratios belongs to the side that limits the zoom; the other
            // side may fill much less. The 0.02 allows for rounding to whole pixels and whole
            // percents.
            const double fill =
                std::max(double(box.width()) / visible.width(), double(box.height()) / visible.height());
            QVERIFY2(std::abs(fill - 0.9) < 0.02,
                     qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                    .arg(box.width())
                                    .arg(box.height())
                                    .arg(visible.width())
                                    .arg(visible.height())));
            // Two pixels of slack cover the halving of odd sizes in both values.
            QVERIFY(std::abs(box.center().x() - visible.width() / 2) <= 2);
            QVERIFY(std::abs(box.center().y() - visible.height() / 2) <= 2);
        }
    }

    void onePageViewWithPicture()
    {
        eng->setText("one");
        // A plain colour that the page text does not use, so that one pixel is enough to tell
        // whether the picture is there.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        const QString pic = home->filePath("bg.png");
        QVERIFY(img.save(pic));
        QString states;
        bool hasPic = false;
        QImage shot;
        Prompt::Script::Dialog([&](QDialog* d) {
            sbTvw& v = *qobject_cast<sbTvw*>(d);
            for (int i = 0; i < 4; ++i)
                states += v.item("mnPage", i)->isEnabled() ? "1" : "0";
            hasPic = v.HasPicture();
            // grab() paints the widget into a pixmap, so this dialog need not be shown on screen.
            shot = v.PageBox()->grab().toImage();
            return int(QDialog::Rejected);
        });
        sbTvw::inst().cAct(eng.get(), pic, QString());
        // With a single page there is nowhere to go: only item 0 stays enabled, and the next and
        // last items are off along with item 1.
        QCOMPARE(states, QStringLiteral("1000"));
        QVERIFY(hasPic);
        // The picture shows under the page where the text leaves it free.
        QCOMPARE(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(Qt::yellow));
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc file has to be
// included below it.
QTEST_MAIN(TestTvw)
#include "test_tvw.moc"
