// Keeps of unsaved edits met by real programs at their start (the questions
// answered by their default, はい): a keep taken back stays until its edit is
// saved, so a program killed before the save leaves it to be offered again;
// two programs started together each take a keep of their own.
#include "imageedit/KeptEdit.h"
#include "RealProgram.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

#include <csignal>

namespace {
using TestSupport::RealProgram;

// The file of files whose name a program's main window shows, once it does
// ("" when none shows within the bound).
QString editing(const RealProgram& p, const QStringList& files)
{
    const QDeadlineTimer bound(TestSupport::kEventBoundMs);
    while (!bound.hasExpired() && p.running())
        for (const QString& id : p.windows())
            for (const QString& f : files)
                if (RealProgram::title(id).startsWith(f))
                    return f;
    return {};
}
} // namespace

class TestKeptStart : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString wrk;

    // A keep of an edit of file, as the end of a session leaves it.
    QString keepOf(const QString& file, QRgb colour)
    {
        QImage img(24, 16, QImage::Format_RGB32);
        img.fill(Qt::white);
        if (!img.save(file))
            return {};
        img.fill(colour);
        return KeptEdit::Keep(wrk, [&](const QString& png) {
            const QFileInfo fi(file);
            return img.save(png)
                && !TestSupport::writeFile(png.left(png.lastIndexOf('.')) + ".txt",
                                           (file + "\n1\n8\n0\n" + QString::number(fi.size()) + "\n"
                                            + QString::number(fi.lastModified().toMSecsSinceEpoch()) + "\n\n")
                                               .toUtf8())
                        .isEmpty();
        });
    }
    // Every question is answered by its default, as the test's own are.
    static void start(RealProgram& p) { QVERIFY2(p.start("fotrel", {}), qPrintable(p.why())); }

private slots:
    void initTestCase()
    {
        if (const QString why = RealProgram::toolsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init()
    {
        home = TestSupport::freshHome();
        // The work folder the program finds for itself in a fresh home.
        wrk = home->path() + "/.local/share/Fotrel/Wrk/";
        QDir().mkpath(wrk);
        QDir().mkpath(home->path() + "/pictures");
    }

    // Taken back at the start and never saved: the program killed, the keep
    // is offered again, its picture whole.
    void aKeepTakenBackStaysUntilSaved()
    {
        const QString file = home->filePath("pictures/kept-one.png");
        const QString kept = keepOf(file, qRgb(200, 30, 30));
        QVERIFY(!kept.isEmpty());
        const QByteArray picture = TestSupport::readFile(kept);
        RealProgram p;
        start(p);
        QCOMPARE(editing(p, {file}), file); // taken back
        p.endBy(SIGKILL);
        const QStringList again = KeptEdit::All(wrk);
        QCOMPARE(again.size(), 1);
        QCOMPARE(TestSupport::readFile(again.first()), picture);
    }

    // Two programs started together, two keeps: each program takes back a
    // keep of its own; ended by a logout, each keeps its edit again.
    void twoProgramsTakeAKeepEach()
    {
        const QString one = home->filePath("pictures/kept-one.png"), two = home->filePath("pictures/kept-two.png");
        QVERIFY(!keepOf(one, qRgb(200, 30, 30)).isEmpty());
        QVERIFY(!keepOf(two, qRgb(30, 30, 200)).isEmpty());
        RealProgram a, b;
        start(a);
        start(b);
        const QString first = editing(a, {one, two});
        QVERIFY2(!first.isEmpty(), "the first program took back no keep");
        QCOMPARE(editing(b, {one, two}), first == one ? two : one);
        QVERIFY2(a.endBy(SIGTERM), "the first program did not end");
        QVERIFY2(b.endBy(SIGTERM), "the second program did not end");
        QCOMPARE(a.endFault(), QString());
        QCOMPARE(b.endFault(), QString());
        QStringList files;
        for (const QString& k : KeptEdit::All(wrk)) {
            QString info = QString::fromUtf8(TestSupport::readFile(k.left(k.lastIndexOf('.')) + ".txt"));
            files << info.section('\n', 0, 0);
        }
        files.sort();
        QCOMPARE(files, QStringList({one, two}));
    }
};

QTEST_MAIN(TestKeptStart)
#include "test_keptstart.moc"
