// The real program as a file manager starts it, on a damaged picture named at
// its start: each coder Fotrel opens, its file cut at a few places. The start
// reads the picture behind its wait display and, when it fails, tells so once
// and chooses the file in the browser without reading it again. Whatever the
// coder makes of the cut, the user meets one message or the picture, then the
// main window, and the program ends as asked: never by a signal.
#include "RealProgram.h"
#include "TestSupport.h"

#include <Magick++.h>

#include <QDeadlineTimer>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {
using TestSupport::RealProgram;

// A picture of four megapixels, its rows unlike each other; made once a kind.
QByteArray picture(const std::string& coder, int w, int h, int depth)
{
    static QHash<QString, QByteArray> made;
    const QString key = QString::fromStdString(coder) + QString::number(depth);
    if (made.contains(key))
        return made.value(key);
    Magick::Image img;
    img.size(Magick::Geometry(size_t(w), size_t(h)));
    img.read("gradient:#1060c0-#f0a020");
    img.swirl(120);
    img.depth(size_t(depth));
    img.magick(coder);
    if (coder == "TIFF")
        img.compressType(Magick::NoCompression);
    Magick::Blob out;
    img.write(&out);
    made.insert(key, QByteArray(static_cast<const char*>(out.data()), qsizetype(out.length())));
    return made.value(key);
}

// A message box has the one size its text gives it; the wait display may be
// resized (and an Enter there would cancel the read instead of answering).
bool isMessage(const QString& id)
{
    const QString hints = TestSupport::toolOutput("xprop", {"-id", id, "WM_NORMAL_HINTS"});
    static const QRegularExpression least("minimum size: (\\d+) by (\\d+)");
    static const QRegularExpression most("maximum size: (\\d+) by (\\d+)");
    const auto a = least.match(hints), b = most.match(hints);
    return a.hasMatch() && b.hasMatch() && a.captured(1) == b.captured(1) && a.captured(2) == b.captured(2);
}

struct Outcome {
    int messages = 0; // messages answered
    QString title; // the main window's, once it stands alone
};

// Answers each message with Enter until the main window stands alone, or the
// program is gone.
Outcome followStart(const RealProgram& p)
{
    Outcome o;
    QStringList answered;
    const QDeadlineTimer bound(TestSupport::kEventBoundMs);
    while (!bound.hasExpired() && p.running()) {
        const QStringList dialogs = p.windows(RealProgram::Kind::Dialog);
        for (const QString& d : dialogs)
            if (!answered.contains(d) && isMessage(d)) {
                RealProgram::activate(d);
                RealProgram::keys({"Return"});
                answered << d;
                ++o.messages;
            }
        const QStringList main = p.windows(RealProgram::Kind::Main);
        if (dialogs.isEmpty() && !main.isEmpty()) {
            o.title = RealProgram::title(main.first());
            break;
        }
    }
    return o;
}
} // namespace

class TestDamagedStart : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

private slots:
    void initTestCase()
    {
        if (const QString why = RealProgram::toolsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        Magick::InitializeMagick(nullptr);
    }
    void init() { home = TestSupport::freshHome(); }

    void cutPictureNamedAtTheStart_data()
    {
        QTest::addColumn<QString>("coder");
        QTest::addColumn<int>("depth");
        QTest::addColumn<double>("kept"); // the share of the file left
        const struct {
            const char* coder;
            int depth;
        } kinds[] = {{"JPEG", 8}, {"PNG", 8}, {"TIFF", 8}, {"TIFF", 16}, {"GIF", 8}, {"BMP", 8}, {"WEBP", 8}};
        for (const auto& k : kinds)
            for (const double kept : {0.05, 0.5, 0.9})
                QTest::addRow("%s-%d at %d%%", k.coder, k.depth, int(kept * 100)) << k.coder << k.depth << kept;
    }
    void cutPictureNamedAtTheStart()
    {
        QFETCH(QString, coder);
        QFETCH(int, depth);
        QFETCH(double, kept);
        // Four megapixels and more are read beside the window, behind its wait display.
        const QByteArray whole =
            depth == 16 ? picture("TIFF", 2500, 1600, 16) : picture(coder.toStdString(), 2000, 2000, 8);
        const QString photo = home->filePath("pictures/cut." + coder.toLower());
        TestSupport::writeFile(photo, whole.left(qsizetype(double(whole.size()) * kept)));
        RealProgram p;
        QVERIFY2(p.start("fotrel", {photo}, {home->path(), true}), qPrintable(p.why()));
        const Outcome o = followStart(p);
        QVERIFY2(p.running(), qPrintable("the program ended at its start: " + p.endFault()));
        QVERIFY2(!o.title.isEmpty(), "the main window did not show on its own");
        // The picture read as far as the coder could, or one message: never the same one twice.
        const bool opened = o.title.startsWith(photo);
        qInfo("%s, %d message(s) before the main window", opened ? "opened" : "not opened", o.messages);
        QCOMPARE(o.messages, opened ? 0 : 1);
        QVERIFY2(p.endBy(SIGTERM), "the program did not end");
        QCOMPARE(p.endFault(), QString());
    }
};

QTEST_MAIN(TestDamagedStart)
#include "test_damagedstart.moc"
