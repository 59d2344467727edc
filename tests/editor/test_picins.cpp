// Pictures from Fotrel in the editor: the request through the launcher, placing
// the returned file by the picture layout, cancelled requests, replacing a
// picture, and the returned files leaving with the editor.
#include "editordlg/TxCmd.h"
#include "EditorHost.h"
#include "TestSupport.h"
#include "core/shared/PicRecord.h"
#include "core/shared/Vb.h"
#include "platform/base/Prompt.h"
#include "core/shared/ToolPaths.h"
#include "core/zKtl.h"
#include "editordlg/sbWmf.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QImage>
#include <QtTest>

namespace {
// A stand-in for Fotrel: answers the request in its record the way Fotrel does.
// FAKE_RESULT is the returned path (nothing written without it); FAKE_OK "1"
// sets the OK flag, anything else answers a cancelled request.
const char* const kFakeFotrel = R"(#!/bin/sh
rec="$1"
[ -n "$FAKE_RESULT" ] || exit 0
printf '%-255s' "$FAKE_RESULT" | dd of="$rec" bs=1 seek=265 conv=notrunc status=none
if [ "$FAKE_OK" = 1 ]; then flags='\0\0\377\377'; else flags='\0\0\0\0'; fi
printf "$flags" | dd of="$rec" bs=1 seek=528 conv=notrunc status=none
)";

void setUsr(const QString& key, int value)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(QStringLiteral("TX_USR"));
    ini.SetVal(key, value);
    ini.SetGtx();
}

// A 40 x 20 pixel picture as Fotrel would leave it.
QString makePicture(const QString& path)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(path, "PNG");
    return path;
}

void answer(const QString& result, bool ok)
{
    qputenv("FAKE_RESULT", result.toUtf8());
    qputenv("FAKE_OK", ok ? "1" : "0");
}
} // namespace

class TestPicIns : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString tool;

    std::unique_ptr<EditorHost> host(int iTy, const QString& text = QStringLiteral("ab"))
    {
        auto h = std::make_unique<EditorHost>();
        h->ed->cOn(h.get(), qint16(iTy));
        h->ed->SetText(text);
        h->ed->engine()->setSelection(1, 0);
        h->ed->bDcEdt(false);
        h->log.clear();
        return h;
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
        tool = home->path() + "/bin/fotrel";
        TestSupport::writeFile(tool, kFakeFotrel);
        QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner | QFile::ExeUser);
        zKtl::release();
        ToolPaths::set("Fotrel", tool);
        qunsetenv("FAKE_RESULT");
        qunsetenv("FAKE_OK");
    }
    void cleanup() { zKtl::release(); }

    // Command 34: the frame drawn with the mouse (twips of the page at 100 %) is
    // the size asked of Fotrel; a click without dragging asks for nothing.
    void frameDrawnWithTheMouse_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<int>("pictures");
        QTest::newRow("dragged") << 2000.0 << 1000.0 << 1;
        QTest::newRow("click only") << 0.0 << 0.0 << 0;
    }
    void frameDrawnWithTheMouse()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(int, pictures);
        auto ho = host(2);
        answer(makePicture(gWkFd + "pic001.png"), true);
        ho->ed->rtAct(TxCmd::InsPictureSized);
        QCOMPARE(ho->ed->engine()->mouseDrawMode(), 2);
        auto mouse = [&](const char* sig, double x, double y) {
            QMetaObject::invokeMethod(ho->ed->view(), sig, Q_ARG(int, 1), Q_ARG(int, 0), Q_ARG(double, x),
                                      Q_ARG(double, y));
        };
        mouse("mouseDown", 300, 300);
        mouse("mouseMove", 300 + w, 300 + h);
        mouse("mouseUp", 300 + w, 300 + h);
        QCOMPARE(ho->ed->engine()->mouseDrawMode(), 0);
        QCOMPARE(ho->ed->engine()->pictureIds().size(), pictures);
        if (pictures) {
            PictureRequest rec;
            QString err;
            QVERIFY(rec.load(zKtl::PdatPath(), err));
            QCOMPARE(rec.width(), 2000.0f);
            QCOMPARE(rec.height(), 1000.0f);
        }
        // The mode has ended: a further drag asks for nothing more.
        mouse("mouseDown", 0, 0);
        mouse("mouseMove", 900, 900);
        mouse("mouseUp", 900, 900);
        QCOMPARE(ho->ed->engine()->pictureIds().size(), pictures);
    }

    void insertByLayout_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("mode"); // 0 in line, 1 positioned
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("save");
        QTest::addColumn<bool>("keptAtOff");
        QTest::newRow("layout 0 counts as in line") << 2 << 0 << 0 << 0 << 1 << false;
        QTest::newRow("in line") << 2 << 1 << 0 << 0 << 1 << false;
        QTest::newRow("left") << 2 << 2 << 1 << 1 << 1 << false;
        QTest::newRow("right") << 2 << 3 << 1 << 2 << 1 << false;
        QTest::newRow("other") << 2 << 4 << 1 << 3 << 1 << false;
        QTest::newRow("type 3 refers to its file") << 3 << 2 << 0 << 0 << 0 << true;
    }
    void insertByLayout()
    {
        QFETCH(int, type);
        QFETCH(int, layout);
        QFETCH(int, mode);
        QFETCH(int, align);
        QFETCH(int, save);
        QFETCH(bool, keptAtOff);
        setUsr(QStringLiteral("TX_FLW"), layout);
        auto h = host(type);
        const QString pic = makePicture(gWkFd + "pic001.png");
        answer(pic, true);

        h->ed->rtAct(TxCmd::InsPicture);

        ptext::TxEngine* e = h->ed->engine();
        QCOMPARE(e->pictureIds().size(), 1);
        const ptext::TxPicture p = e->picture(e->pictureIds().first());
        QCOMPARE(p.positionMode, mode);
        QCOMPARE(p.align, align);
        QCOMPARE(p.saveMode, save);
        QCOMPARE(p.fileName, pic);
        if (mode == 1) {
            QCOMPARE(p.textFlow, 3);
            QCOMPARE(QList<int>({p.gapL, p.gapT, p.gapR, p.gapB}), QList<int>({320, 320, 320, 320}));
        }
        // The scale undoes the screen's magnification: 100 % at 96 pixels per inch.
        const int scale = int(Vb::roundEven(9600.0 / h->ed->screenDpi()));
        QCOMPARE(p.widthTw, 40 * 15 * scale / 100);
        QCOMPARE(e->text(), QString("a") + QChar(1) + "b"); // at the caret
        QVERIFY(h->ed->bDcEdt());
        QVERIFY(h->log.contains("eEdtCng:1"));

        // The request itself: the work folder, no wanted size, the record's path.
        PictureRequest rec;
        QString err;
        QVERIFY(rec.load(zKtl::PdatPath(), err));
        QCOMPARE(rec.folder(), gWkFd);
        QCOMPARE(rec.width(), 0.0f);

        h->ed->cOff();
        QCOMPARE(QFile::exists(pic), keptAtOff);
    }

    void nothingReturned_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("toolKnown");
        QTest::newRow("cancelled in Fotrel") << "pic001.png" << true;
        QTest::newRow("Fotrel ends without an answer") << "" << true;
        QTest::newRow("Fotrel not found") << "pic001.png" << false;
    }
    void nothingReturned()
    {
        QFETCH(QString, result);
        QFETCH(bool, toolKnown);
        if (!toolKnown) {
            ToolPaths::set("Fotrel", "");
            QFile::remove(tool);
            qputenv("PATH", "/nonexistent");
            Prompt::Script::Text(""); // the user does not point at the program either
        }
        auto h = host(2);
        const QString pic = result.isEmpty() ? QString() : makePicture(gWkFd + result);
        answer(pic, false);

        h->ed->rtAct(TxCmd::InsPicture);
        qputenv("PATH", "/usr/bin:/bin");

        QVERIFY(h->ed->engine()->pictureIds().isEmpty());
        QCOMPARE(h->ed->engine()->text(), QStringLiteral("ab"));
        QVERIFY(!h->ed->bDcEdt());
        QCOMPARE(h->log, QStringList{"eRtAct:33"});
        h->ed->cOff();
        if (!pic.isEmpty())
            QVERIFY(QFile::exists(pic)); // not ours: never placed, never deleted
    }

    void pictureOfDrawnSize()
    {
        setUsr(QStringLiteral("TX_FLW"), 3);
        auto h = host(2);
        answer(makePicture(gWkFd + "pic002.png"), true);
        h->ed->txPicSz(3000, 1500);
        PictureRequest rec;
        QString err;
        QVERIFY(rec.load(zKtl::PdatPath(), err));
        QCOMPARE(rec.width(), 3000.0f);
        QCOMPARE(rec.height(), 1500.0f);
        const QList<int> ids = h->ed->engine()->pictureIds();
        QCOMPARE(ids.size(), 1);
        QCOMPARE(h->ed->engine()->picture(ids.first()).align, 2);
    }

    void replacePicture()
    {
        auto h = host(2);
        answer(makePicture(gWkFd + "pic003.png"), true);
        h->ed->rtAct(TxCmd::InsPicture);
        const int old = h->ed->engine()->pictureIds().value(0);
        QVERIFY(old > 0);

        // Cancelled: the old picture stays, but the page counts as edited.
        h->ed->bDcEdt(false);
        answer(gWkFd + "pic003.png", false);
        h->ed->txEdtPic(old);
        QCOMPARE(h->ed->engine()->pictureIds(), QList<int>{old});
        QVERIFY(h->ed->bDcEdt());

        const QString next = makePicture(gWkFd + "pic004.png");
        answer(next, true);
        h->ed->txEdtPic(old);
        const QList<int> ids = h->ed->engine()->pictureIds();
        QCOMPARE(ids.size(), 1);
        QVERIFY(ids.first() != old);
        QCOMPARE(h->ed->engine()->picture(ids.first()).fileName, next);
    }

    // Command 35: a metafile the user chooses opens no wider than the text,
    // OK places the work bitmap and marks the page edited, and its folder is
    // remembered; a cancelled sizing inserts nothing.
    void metafilePicture()
    {
        auto h = host(2);
        ptext::TxEngine* e = h->ed->engine();
        const QString dir = home->path() + "/drawings";
        QDir().mkpath(dir);
        const QString svg =
            TestSupport::writeFile(dir + "/wide.svg",
                                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000px\" height=\"100px\">"
                                   "<rect width=\"2000\" height=\"100\" fill=\"#0000ff\"/></svg>");
        int shownWd = 0;
        Prompt::Script::Text(svg);
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* w = qobject_cast<sbWmf*>(d);
            shownWd = w->PictureTw().width();
            w->cmRet(0)->click();
            return d->result();
        });
        h->ed->rtAct(TxCmd::InsMetafile);
        const ptext::TxPage pg = e->page();
        QCOMPARE(shownWd, int(Vb::roundEven(pg.width - pg.left - pg.right)));
        QCOMPARE(e->pictureIds().size(), 1);
        QCOMPARE(e->picture(e->pictureIds().first()).saveMode, 1);
        QVERIFY(h->ed->bDcEdt());

        h->ed->bDcEdt(false);
        Prompt::Script::Text(svg);
        Prompt::Script::Dialog([](QDialog*) { return int(QDialog::Rejected); });
        h->ed->rtAct(TxCmd::InsMetafile);
        QCOMPARE(e->pictureIds().size(), 1);
        QVERIFY(!h->ed->bDcEdt());

        h->ed->cOff();
        yIni& ini = yIni::inst();
        ini.GetGtx(QStringLiteral("TX_USR"));
        QCOMPARE(ini.vGtVal(QStringLiteral("WMF_PH"), QString()), dir);
    }
};

QTEST_MAIN(TestPicIns)
#include "test_picins.moc"
