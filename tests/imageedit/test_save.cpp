// Saving rules: format by extension, the depth each format holds, names without
// or with unknown extensions, ranges, numbered copies, failures that keep files.
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgOps.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "imageedit/spImgSV.h"
#include "ImgTestUtil.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QColorSpace>
#include <QDir>
#include <QFileDialog>
#include <QtEndian>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <unistd.h>

using namespace ImgTestUtil;

namespace {
// Names a format from the first bytes, spelled like the lower-case extensions the tests use, so
// that the result compares directly with ext. A .jpeg file still gives "jpg", which the caller has
// to allow for. Empty or unknown bytes give "?".
QString magicOf(const QByteArray& b)
{
    if (b.startsWith("BM"))
        return "bmp";
    if (b.startsWith("\xFF\xD8"))
        return "jpg";
    if (b.startsWith("GIF8"))
        return "gif";
    if (b.startsWith("II*") || b.startsWith("MM\0*"))
        return "tif";
    if (b.startsWith("\x89PNG"))
        return "png";
    if (b.startsWith("\x0A"))
        return "pcx";
    // The JPEG 2000 signature begins with NUL bytes, so its length is given; as a plain literal it
    // would end at the first of them.
    if (b.startsWith(QByteArray("\0\0\0\x0CjP  ", 8)))
        return "jp2";
    return "?";
}

// A drone's 16-bit TIFF (8 x 6, little-endian): its EXIF (an ISO speed) and
// its GPS data (a latitude's reference) as directories of tags, which the
// library keeps in no block, and its XMP as a tag.
QByteArray droneTiff(const QByteArray& xmp)
{
    constexpr quint16 kShort = 3, kLong = 4, kByte = 1, kAscii = 2;
    // The directory starts at byte 8, right behind the header. firstEntries has to equal the
    // number of entry calls for the first directory, as the offsets below are worked out from it.
    constexpr int w = 8, h = 6, first = 8, firstEntries = 13;
    // Each offset is the one before plus the size of what lies there. The directory takes 2 + 12 *
    // 13 + 4 bytes, so bits = 170; three 2-byte depths give exif = 176; a directory of one entry
    // (2 + 12 + 4) gives gps = 194; one of two entries gives xmpAt = 224. The writes below have to
    // keep this order.
    const int bits = first + 2 + 12 * firstEntries + 4, exif = bits + 6, gps = exif + 18, xmpAt = gps + 30;
    // The XMP's length is rounded up to an even number, so that the picture data starts at an even
    // offset: 5 bytes take 6, and 6 stay 6.
    const int pixels = xmpAt + int(xmp.size() + 1) / 2 * 2;
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // The value is written as 32 bits for each type. In little-endian order a short then lies in
    // the first two bytes of the field, where a reader looks for it: 8 becomes 08 00 00 00. In
    // big-endian order this would not hold.
    const auto entry = [&s](quint16 tag, quint16 type, quint32 count, quint32 value) {
        s << tag << type << count << value;
    };
    s.writeRawData("II*\0", 4);
    s << quint32(first) << quint16(firstEntries);
    // TIFF wants the entries of a directory in ascending order of their tags, so a new one goes in
    // at its place and is counted in firstEntries.
    entry(256, kShort, 1, w);
    entry(257, kShort, 1, h);
    // Three shorts need 6 bytes and do not fit the 4-byte field, so the entry holds the offset
    // where they lie.
    entry(258, kShort, 3, bits);
    entry(259, kShort, 1, 1); // uncompressed
    entry(262, kShort, 1, 2); // RGB
    entry(273, kLong, 1, pixels);
    entry(277, kShort, 1, 3);
    entry(278, kShort, 1, h);
    // Three channels of two bytes make 6 bytes a pixel, 8 * 6 * 6 = 288 in all. The loop that
    // writes the samples has to produce the same number.
    entry(279, kLong, 1, w * h * 6);
    entry(284, kShort, 1, 1);
    entry(700, kByte, quint32(xmp.size()), xmpAt);
    entry(0x8769, kLong, 1, exif);
    entry(0x8825, kLong, 1, gps);
    // The zero ends the first directory, as no other follows it; then come the three channel
    // depths, at the offset bits.
    s << quint32(0) << quint16(16) << quint16(16) << quint16(16);
    s << quint16(1);
    entry(0x8827, kShort, 1, 100);
    s << quint32(0) << quint16(2);
    // Four bytes fit the field itself. In little-endian order 0x0302 is stored as 02 03 00 00,
    // which reads as version 2.3.0.0.
    entry(0, kByte, 4, 0x0302); // version 2.3
    // The count of 2 includes the closing NUL, which the upper bytes of the value supply.
    entry(1, kAscii, 2, 'N');
    s << quint32(0);
    // From here the bytes are added to the array directly, behind the stream's back. The stream
    // has to be finished by then, as it would go on writing at its own position.
    out += xmp;
    // Adds the one byte of padding after an XMP of odd length, and nothing after an even one.
    out.append(pixels - out.size(), '\0');
    // Steps of 37, cut to a byte, give samples that vary and are the same on each run.
    for (int i = 0; i < w * h * 6; ++i)
        out += char(i * 37);
    return out;
}

// The tags of a TIFF file's first directory.
QList<quint16> firstDirectoryTags(const QByteArray& tiff)
{
    QList<quint16> tags;
    // Other formats give an empty list, so a caller can pass the bytes of a PNG or JPEG without
    // checking first.
    if (!tiff.startsWith("II*") && !tiff.startsWith("MM\0*"))
        return tags;
    QDataStream s(tiff);
    s.setByteOrder(tiff.startsWith("II") ? QDataStream::LittleEndian : QDataStream::BigEndian);
    quint32 at = 0;
    quint16 count = 0;
    // Skips the byte order mark and the format's number; the next four bytes are the offset of the
    // first directory, which may lie anywhere in the file.
    s.skipRawData(4);
    s >> at;
    s.device()->seek(at);
    s >> count;
    // The count comes from the file, so the stream's status is checked too: a directory that is
    // cut off ends the loop instead of running through up to 65535 entries.
    for (quint16 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        quint16 tag = 0;
        s >> tag;
        // An entry has 12 bytes. After the tag's 2 there remain the type (2), the count (4) and
        // the value (4).
        s.skipRawData(10);
        tags << tag;
    }
    return tags;
}

// Makes a PNG an animation of frames copies of its picture: acTL after the
// header, a frame control before the picture data, and each further frame as
// frame control and frame data. Readers without animation show the first.
bool animatePng(const QString& path, int frames)
{
    const QByteArray png = TestSupport::readFile(path);
    if (!png.startsWith("\x89PNG"))
        return false;
    QByteArray head, data, tail;
    QSize size;
    // Starts behind the 8-byte signature. A chunk has at least 12 bytes (length, type and
    // checksum), so a shorter remainder ends the walk.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 len = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray chunk = png.mid(at, 12 + len);
        if (type == "IHDR")
            size = QSize(int(qFromBigEndian<quint32>(png.constData() + at + 8)),
                         int(qFromBigEndian<quint32>(png.constData() + at + 12)));
        // The data of several IDAT chunks is one compressed stream cut in pieces, so it is joined
        // without their frames. Whether any has been seen yet decides if another chunk belongs
        // before or after the picture.
        if (type == "IDAT")
            data += png.mid(at + 8, len);
        else if (data.isEmpty())
            head += chunk;
        else
            tail += chunk;
        at += 12 + len;
    }
    using TestSupport::bigEndian32;
    using TestSupport::pngChunk;
    // One counter serves the frame controls and the frame data together, as the format wants their
    // numbers without gaps in file order. For three frames: control 0, control 1, data 2, control
    // 3, data 4.
    quint32 seq = 0;
    // Each call takes the next number, so it has to be called in the order the chunks are written.
    // Every frame covers the whole picture at offset 0,0; the last six bytes give a delay of 1/10
    // second and plain replacement.
    auto control = [&] {
        return pngChunk("fcTL",
                        bigEndian32(seq++) + bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()))
                            + bigEndian32(0) + bigEndian32(0) + QByteArray("\0\x01\0\x0a\0\0", 6));
    };
    // The header chunk is 25 bytes long (12 around 13 of data), so head is split there to put acTL
    // right behind it. The 0 after the number of frames means endless repetition.
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + head.left(25)
        + pngChunk("acTL", bigEndian32(quint32(frames)) + bigEndian32(0)) + head.mid(25) + control()
        + pngChunk("IDAT", data);
    // Counts from 1 because the first frame is the IDAT chunk itself. The further ones carry the
    // same compressed data behind a number of their own.
    for (int f = 1; f < frames; ++f) {
        out += control();
        out += pngChunk("fdAT", bigEndian32(seq++) + data);
    }
    out += tail;
    TestSupport::writeFile(path, out);
    return true;
}

// The depth code a file holds, as the engine reads it.
QString codeOf(const QString& path)
{
    ImgEngine e;
    e.FileName = path;
    // This text equals no depth code, so a comparison with an expected code fails and shows the
    // reason.
    if (!e.Load())
        return "unreadable";
    // Grey pictures of 4 and 8 bits get ten times their depth, so 8-bit grey is "80." and 8-bit
    // colour "8."; a 1-bit picture stays "1.". The closing dot is part of the code, as in the
    // editor's DepthCode.
    const bool grey = e.Grey() && (e.Bits() == 4 || e.Bits() == 8);
    const QString c = QString::number(grey ? e.Bits() * 10 : e.Bits()) + ".";
    ImgEngine::Free(e.Image());
    return c;
}
} // namespace

// Each test works on an editor and a user folder of its own. Nobody sits at the dialogs: a test
// queues the answers through Prompt::Script before the command that asks, and reads afterwards
// what was asked. An answer left in the queue would go to the next question, which is why some
// tests clear it.
class TestSave : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString dir;
    std::unique_ptr<uPcE> ed;

    // Opens a fresh BMP as the editor's current file. The depth is a code and not a plain number
    // of bits: 40 and 80 stand for grey of 4 and 8 bits. Tests rely on the file's name, src and
    // the code, only through prFile.
    void open(int depth, int w = 48, int h = 32)
    {
        QString f = write(dir + QString("/src%1.bmp").arg(depth), picture(w, h), depth);
        ed->pcOpen(0, f, true);
    }

    // The message boxes asked so far (the dialogs shown are counted apart).
    static int messages()
    {
        // Callers compare two counts taken before and after a step, so messages from earlier steps
        // do not matter.
        int n = 0;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            n += a.kind == "msg";
        return n;
    }
    static QString lastMessage()
    {
        // Runs through the whole record and keeps the last message, so a file dialog shown after
        // it does not hide it as it would in Script::Last. Empty when no message came.
        QString text;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            if (a.kind == "msg")
                text = a.text;
        return text;
    }
    // Saves the picture by one road into out; true when out was written.
    bool saveBy(const QString& road, const QString& out)
    {
        if (road == "名前を付けて保存") {
            QString path = out;
            bool rct = false;
            return ed->pcSaveAs(path, rct, false);
        }
        if (road == "別名保存(詳細指定)") {
            int option = -1;
            // Finds the button of the wanted format by its extension; the condition on option
            // stops at the first match, so an extension listed twice takes the earlier choice.
            for (int i = 0; i < spImgSV::Choices().size() && option < 0; ++i)
                if (QFileInfo(out).suffix() == spImgSV::Choices()[i].ext)
                    option = i;
            bool written = false;
            // The detailed save shows a dialog within a dialog. This answer runs while the outer
            // one is open, and queues the answer for the file dialog before SaveDtl opens it.
            Prompt::Script::Dialog([&](QDialog* d) {
                auto* sv = static_cast<spImgSV*>(d);
                sv->Options()->button(option)->setChecked(true);
                bool named = false;
                Prompt::Script::Dialog([out, &named](QDialog* d) {
                    named = true;
                    auto* fd = qobject_cast<QFileDialog*>(d);
                    if (!fd)
                        return int(QDialog::Rejected);
                    fd->selectFile(out);
                    return int(QDialog::Accepted);
                });
                written = sv->SaveDtl();
                // When the question about losses is answered with No, the file dialog does not
                // open. Its queued answer would then meet a later dialog, and would write to named
                // after that variable is gone, so an empty dialog takes it here.
                if (!named) { // the file dialog never came: its answer goes unused
                    QDialog unused;
                    Prompt::Exec(&unused);
                }
                return int(QDialog::Accepted);
            });
            int h = 0;
            ed->GetHndle(h);
            spImgSV dlg;
            dlg.Act(h, QFileInfo(out).path());
            return written;
        }
        // The commands tell that they wrote a file.
        QSignalSpy wrote(ed.get(), &uPcE::eChkFld);
        ed->pcAct("ﾌｧｲﾙ", road);
        // When a file is written over, it exists in any case, so only the signal tells that the
        // command saved; for a new name the file has to be there as well.
        return wrote.count() == 1 && QFileInfo::exists(out);
    }

private slots:
    void init()
    {
        home = freshUser(dir, true);
        // The program's name is global and folderListGetsTheFolderInFront changes it, so it is set
        // again before each editor is made.
        gExeNm = "Fotrel";
        ed = editor(dir);
    }
    // The editor goes before the next init replaces the home folder it works in.
    void cleanup() { ed.reset(); }

    void formatAndDepthByExtension_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("written");
        // 40 and 80 are the codes for grey of 4 and 8 bits.
        const QList<int> depths = {1, 4, 40, 8, 80, 16, 24, 32};
        // What each format keeps, and what it is converted to otherwise.
        const QHash<QString, QPair<QString, QString>> rules = {{"jpg", {".80.24.", "24."}},
                                                               {"jpeg", {".80.24.", "24."}},
                                                               {"jp2", {".80.24.", "24."}},
                                                               {"png", {".1.4.40.8.80.24.32.", "24."}},
                                                               {"pcx", {".1.4.40.8.80.24.", "24."}},
                                                               {"gif", {".1.4.40.8.80.", "8."}},
                                                               {"bmp", {"", ""}},
                                                               {"tif", {".1.4.40.8.80.24.32.", "24."}}};
        for (auto it = rules.begin(); it != rules.end(); ++it)
            for (int d : depths) {
                const QString code = QString::number(d) + ".";
                const QString list = it.value().first;
                // An empty list means that each depth is kept. The dots on both sides make the
                // search match whole codes: for JPEG, ".4." is not found in ".80.24.", so 4
                // becomes "24.", while a bare "4" would have matched inside 24.
                QString out = (list.isEmpty() || list.contains("." + code)) ? code : it.value().second;
                if (it.key() == "pcx" && (d == 4 || d == 40)) // the PCX writer has no 4-bit form
                    out = d == 4 ? "8." : "80.";
                QTest::addRow("%s %d", qPrintable(it.key()), d) << it.key() << d << out;
            }
    }
    void formatAndDepthByExtension()
    {
        QFETCH(QString, ext);
        QFETCH(int, depth);
        QFETCH(QString, written);
        open(depth);
        const QString before = ed->DepthCode();
        // The extension is asked for in capitals and looked for in small letters below, so each
        // row also checks that the name is changed on saving.
        QString path = dir + "/out/x." + ext.toUpper();
        QDir().mkpath(dir + "/out");
        bool rct = false;
        ed->pcSaveAs(path, rct, false);
        const QString lower = dir + "/out/x." + ext;
        QVERIFY2(QFileInfo::exists(lower), qPrintable(Prompt::Script::Last().text));
        QCOMPARE(magicOf(TestSupport::readFile(lower)), ext == "jpeg" ? QString("jpg") : ext);
        QCOMPARE(codeOf(lower), written);
        // The editor's own picture keeps its depth; the file is registered as current.
        QCOMPARE(ed->DepthCode(), before);
        QCOMPARE(ed->prFile(), lower);
        QCOMPARE(ed->SaveExt(), ext);
        QCOMPARE(ed->EdtMode(), QString("読込"));
    }

    // A save that writes less than the file held asks first, and writes nothing
    // on No; an alpha channel stays where the format holds one. The sources are
    // made by ImageMagick's convert ("%1" is the file).
    void saveAsksBeforeLosing_data()
    {
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("road"); // the command that saves
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("lost"); // empty: nothing is lost, nothing asked
        QTest::addColumn<bool>("clear"); // the file written has transparent pixels
        const QStringList ramp = {"-size", "40x30", "gradient:red-blue"};
        // Sets the alpha of the whole picture to half, so no pixel is opaque and a lost channel
        // shows at once in the check of the written file.
        const QStringList half = {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"};
        // Four pictures of one colour each. The file's name has to stay last, as the WebP row cuts
        // it off to put its own in place.
        const QStringList anim = {"-size", "20x20", "xc:red", "xc:green", "xc:blue", "xc:yellow", "-loop", "0", "%1"};
        const QString deep = "16ﾋﾞｯﾄ/ﾁｬﾝﾈﾙの階調";
        const QString as = "名前を付けて保存", over = "上書き保存", detail = "別名保存(詳細指定)",
                      copy = "複写して新規";
        QTest::newRow("16-bit RGBA PNG as PNG")
            << ramp + half + QStringList{"-depth", "16", "PNG64:%1"} << "deep.png" << as << "png" << deep << true;
        QTest::newRow("grey PNG with alpha as PNG") << QStringList{"-size", "40x30", "gradient:"} + half
                + QStringList{"-define", "png:color-type=4", "-depth", "8", "PNG:%1"}
                                                    << "grey.png" << as << "png" << QString() << true;
        QTest::newRow("RGBA PNG as TIFF")
            << ramp + half + QStringList{"PNG32:%1"} << "clear.png" << as << "tif" << QString() << true;
        QTest::newRow("RGBA PNG as JPEG") << ramp + half + QStringList{"PNG32:%1"} << "clear.png" << as << "jpg"
                                          << "透明部分" << false;
        // Two losses at once are named in a single question, joined by a Japanese comma, in the
        // order depth and then transparency.
        QTest::newRow("16-bit RGBA PNG as JPEG") << ramp + half + QStringList{"-depth", "16", "PNG64:%1"} << "deep.png"
                                                 << as << "jpg" << deep + "、透明部分" << false;
        QTest::newRow("4-frame GIF as GIF") << anim << "anim.gif" << as << "gif"
                                            << "2枚目以降の画像 (全4枚)" << false;
        QTest::newRow("3-page TIFF as TIFF")
            << QStringList{"-size", "20x20", "xc:red", "xc:green", "xc:blue", "-depth", "8", "%1"} << "pages.tif" << as
            << "tif"
            << "2枚目以降の画像 (全3枚)" << false;
        QTest::newRow("16-bit TIFF as TIFF")
            << ramp + QStringList{"-depth", "16", "%1"} << "deep.tif" << as << "tif" << deep << false;
        // A control row: the format holds no alpha, but the picture has none to lose, so no
        // question may come.
        QTest::newRow("opaque PNG as JPEG")
            << ramp + QStringList{"PNG24:%1"} << "plain.png" << as << "jpg" << QString() << false;
        // "APNG:" stands for a PNG made into a 3-frame animation by the test.
        QTest::newRow("animated PNG as PNG") << ramp + QStringList{"APNG:%1"} << "anim.png" << as << "png"
                                             << "2枚目以降の画像 (全3枚)" << false;
        QTest::newRow("animated PNG over itself") << ramp + QStringList{"APNG:%1"} << "anim.png" << over << "png"
                                                  << "2枚目以降の画像 (全3枚)" << false;
        QTest::newRow("animated WebP as GIF")
            << anim.mid(0, anim.size() - 1) + QStringList{"WEBP:%1"} << "anim.webp" << as << "gif"
            << "2枚目以降の画像 (全4枚)" << false;
        QTest::newRow("CMYK JPEG over itself")
            << ramp + QStringList{"-colorspace", "CMYK", "JPG:%1"} << "cmyk.jpg" << over << "jpg"
            << "CMYKの色空間" << false;
        QTest::newRow("16-bit TIFF over itself")
            << ramp + QStringList{"-depth", "16", "%1"} << "deep.tif" << over << "tif" << deep << false;
        QTest::newRow("16-bit RGBA PNG by the detailed save as PNG")
            << ramp + half + QStringList{"-depth", "16", "PNG64:%1"} << "deep.png" << detail << "png" << deep << true;
        QTest::newRow("RGBA PNG by the detailed save as JPEG")
            << ramp + half + QStringList{"PNG32:%1"} << "clear.png" << detail << "jpg"
            << "透明部分" << false;
        QTest::newRow("4-frame GIF by the detailed save as GIF") << anim << "anim.gif" << detail << "gif"
                                                                 << "2枚目以降の画像 (全4枚)" << false;
        QTest::newRow("opaque PNG by the detailed save as JPEG")
            << ramp + QStringList{"PNG24:%1"} << "plain.png" << detail << "jpg" << QString() << false;
        QTest::newRow("animated PNG copied as new") << ramp + QStringList{"APNG:%1"} << "anim.png" << copy << "png"
                                                    << "2枚目以降の画像 (全3枚)" << false;
    }
    void saveAsksBeforeLosing()
    {
        QFETCH(QStringList, make);
        QFETCH(QString, source);
        QFETCH(QString, road);
        QFETCH(QString, ext);
        QFETCH(QString, lost);
        QFETCH(bool, clear);
        QDir().mkpath(dir + "/in");
        QDir().mkpath(dir + "/out");
        QString file = dir + "/in/" + source;
        // Noted before the prefix is replaced, since convert is given an ordinary PNG and the
        // frames are added afterwards.
        const bool apng = make.last().startsWith("APNG:");
        if (apng)
            make.last() = "PNG24:%1";
        // A negative result means that the tool is not there and skips the row; any other result
        // but 0 is a failure.
        const int made = TestSupport::convert(make, file);
        if (made < 0)
            QSKIP("ImageMagick's convert could not be installed");
        QCOMPARE(made, 0);
        if (apng)
            QVERIFY(animatePng(file, 3));
        ed->pcOpen(0, file, true);
        QCOMPARE(ed->prFile(), file);
        const QByteArray original = TestSupport::readFile(file);
        // Where the road writes, and whether the picture then belongs to that file.
        const QString out = road == "上書き保存" ? file
            : road == "複写して新規"             ? dir + "/in/" + QFileInfo(source).completeBaseName() + "~01." + ext
                                                 : dir + "/out/x." + ext;
        const bool registers = road == "上書き保存" || road == "名前を付けて保存";
        // The first round declines. The old file has to keep its bytes, a new one must not appear,
        // and the editor must still belong to the source; only then is the same save tried again
        // with Yes.
        if (!lost.isEmpty()) {
            Prompt::Script::Answer(Prompt::No);
            QVERIFY(!saveBy(road, out));
            QCOMPARE(lastMessage(), lost + " は保存時に失われます。保存しますか");
            if (out == file)
                QCOMPARE(TestSupport::readFile(file), original);
            else
                QVERIFY(!QFileInfo::exists(out));
            QCOMPARE(ed->prFile(), file);
            Prompt::Script::Answer(Prompt::Yes);
        }
        // Counted after the declined round, so that only the question of the accepted save is
        // added to it.
        const int asked = messages();
        QVERIFY(saveBy(road, out));
        QCOMPARE(messages(), asked + (lost.isEmpty() ? 0 : 1));
        QCOMPARE(ed->prFile(), registers ? out : file);
        // Read by Qt and not by the engine that wrote it, so a mistake shared by the engine's
        // reader and writer would still show.
        QImage written(out);
        QVERIFY(!written.isNull());
        QCOMPARE(!ImgOps::isOpaque(written), clear);
        if (!registers)
            return Prompt::Script::Clear();
        // The file now holds what the picture holds, but for transparency that the
        // format cannot take: saving it again asks about that only.
        const bool clearLost = lost.contains("透明部分");
        Prompt::Script::Answer(Prompt::Yes);
        ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        // For the 16-bit RGBA PNG saved as JPEG, the first save asks about depth and transparency
        // and this one about transparency alone, two questions in all. For the 16-bit TIFF the
        // depth is already gone and no second question comes.
        QCOMPARE(messages(), asked + (lost.isEmpty() ? 0 : 1) + (clearLost ? 1 : 0));
        if (clearLost)
            QCOMPARE(lastMessage(), QString("透明部分 は保存時に失われます。保存しますか"));
        Prompt::Script::Clear();
    }

    // A photograph's metadata blocks (EXIF with its GPS part, XMP, ICC, IPTC),
    // saved in each form: each block is in the file written, or named in the
    // question asked before anything is written. The sources are made from one
    // photograph by ImageMagick's convert ("%1" is the file).
    void photographBlocksKeptOrNamed_data()
    {
        QTest::addColumn<QStringList>("derive");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("ext");
        // derive holds the arguments that turn the photograph into the source. Six sources in five
        // formats make 30 rows.
        const struct {
            QStringList derive;
            const char* source;
        } sources[] = {{{"JPEG:%1"}, "photo.jpg"},
                       {{"-depth", "16", "PNG48:%1"}, "deep.png"},
                       {{"-colorspace", "gray", "JPEG:%1"}, "grey.jpg"},
                       {{"-colors", "16", "PNG8:%1"}, "palette.png"},
                       {{"-depth", "16", "TIFF:%1"}, "deep.tif"},
                       {{}, "drone.tif"}}; // written by the test
        for (const auto& src : sources)
            for (const char* ext : {"jpg", "png", "tif", "bmp", "gif"})
                QTest::addRow("%s as %s", src.source, ext) << src.derive << src.source << QString(ext);
    }
    void photographBlocksKeptOrNamed()
    {
        QFETCH(QStringList, derive);
        QFETCH(QString, source);
        QFETCH(QString, ext);
        const QString in = dir + "/in/", photo = in + "made.jpg", out = dir + "/out/x." + ext;
        QString file = in + source;
        QDir().mkpath(dir + "/out");
        // EXIF with a GPS part (its latitude's reference is the GPS entry looked for).
        const QByteArray gpsEntry("\x00\x01\x00\x02\x00\x00\x00\x02N\x00\x00\x00", 12);
        // A big-endian EXIF body with two entries, the orientation and the pointer to the GPS
        // directory. The pointer is 0x26 = 38, which is 8 for the header, 2 for the count, 24 for
        // the entries and 4 for the closing zero. Adding an entry moves it by 12.
        QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) + QByteArray("\x00\x02", 2)
            + QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x01\x00\x00", 12)
            + QByteArray("\x88\x25\x00\x04\x00\x00\x00\x01\x00\x00\x00\x26", 12) + QByteArray(4, '\0')
            + QByteArray("\x00\x01", 2) + gpsEntry + QByteArray(4, '\0');
        TestSupport::writeFile(in + "block.app1", QByteArray("Exif\0\0", 6) + tiff);
        TestSupport::writeFile(in + "block.xmp",
                               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                               "rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'><xmp:CreatorTool>Editor 1"
                               "</xmp:CreatorTool></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>");
        // Two IPTC records: a version of two bytes, then a caption whose length of 7 has to match
        // the word that follows.
        TestSupport::writeFile(in + "block.iptc",
                               QByteArray("\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x78\x00\x07", 12) + "caption");
        TestSupport::writeFile(in + "block.icc", QColorSpace(QColorSpace::SRgb).iccProfile());
        const int made = TestSupport::convert({"-size", "64x48", "gradient:#c04020-#2040c0", "-profile",
                                               "APP1:" + in + "block.app1", "-profile", in + "block.xmp", "-profile",
                                               in + "block.iptc", "-profile", in + "block.icc", "JPEG:%1"},
                                              photo);
        if (made < 0)
            QSKIP("ImageMagick's convert could not be installed");
        QCOMPARE(made, 0);
        if (derive.isEmpty())
            TestSupport::writeFile(file, droneTiff(TestSupport::readFile(in + "block.xmp")));
        else
            QCOMPARE(TestSupport::convert(QStringList{photo} + derive, file), 0);

        // What a file holds, as ImageMagick reads it back or as its bytes carry it.
        const auto blocksOf = [&](const QString& f) {
            ImgEngine e;
            e.FileName = f;
            QStringList held;
            if (!e.Load())
                return held;
            const QMap<QString, QByteArray> p = e.Profiles();
            const QByteArray bytes = TestSupport::readFile(f);
            // A writer may set a value of its own in it (the orientation), never drop a tag.
            // A TIFF holds them as directories of tags instead.
            const QList<quint16> tags = firstDirectoryTags(bytes);
            // The body is compared by its length only, 56 bytes and the 6 of the "Exif" prefix, as
            // the values inside may differ.
            if (p.value("exif").size() == tiff.size() + 6 || tags.contains(0x8769))
                held << "EXIF情報";
            if (p.value("exif").contains(gpsEntry) || tags.contains(0x8825))
                held << "GPSの位置情報";
            if (p.value("xmp").contains("Editor 1"))
                held << "XMP情報";
            if (p.contains("icc"))
                held << "ICCﾌﾟﾛﾌｧｲﾙ";
            // Depending on the format, the caption comes back as a block of its own or inside the
            // 8bim block, so either counts.
            if (p.value("iptc").contains("caption") || p.value("8bim").contains("caption"))
                held << "IPTC情報";
            ImgEngine::Free(e.Image());
            return held;
        };
        const QStringList held = blocksOf(file);
        // Without this a source that had lost its blocks on the way would pass, as there would be
        // nothing left to look for.
        QVERIFY2(held.size() >= 2, qPrintable(held.join(' '))); // the source is a photograph with its blocks

        ed->pcOpen(0, file, true);
        QCOMPARE(ed->prFile(), file);
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::No);
        QString path = out;
        bool rct = false;
        // The No is used only if something is asked. A save that loses nothing goes through at
        // once, leaves asked empty and has to have kept each block.
        const bool declined = !ed->pcSaveAs(path, rct, false);
        const QString asked = declined ? lastMessage() : QString();
        QCOMPARE(QFileInfo::exists(out), !declined); // asked before anything was written
        if (declined) {
            QVERIFY2(asked.endsWith(" は保存時に失われます。保存しますか"), qPrintable(asked));
            Prompt::Script::Answer(Prompt::Yes);
            path = out;
            QVERIFY(ed->pcSaveAs(path, rct, false));
        }
        const QStringList kept = blocksOf(out);
        // Goes by what the source held, not by all five blocks, since making the source may itself
        // have dropped some.
        for (const QString& b : held)
            QVERIFY2(kept.contains(b) || asked.contains(b),
                     qPrintable(b + " neither kept nor named; asked: " + asked + "; kept: " + kept.join(' ')));
        Prompt::Script::Clear();
    }

    void namesWithoutOrWithUnknownExtension()
    {
        open(24);
        QString path = dir + "/noext";
        bool rct = false;
        ed->pcSaveAs(path, rct, false);
        QCOMPARE(Prompt::Script::Last().text, QString("拡張子が指定されなかったので､bmpを使用しました"));
        QVERIFY(QFileInfo::exists(dir + "/noext.bmp"));
        QString bad = dir + "/x.xyz";
        ed->pcSaveAs(bad, rct, false);
        QCOMPARE(Prompt::Script::Last().text, QString("拡張子 .xyz の形式では保存できません"));
        QVERIFY(!QFileInfo::exists(bad));
        QString fpx = dir + "/x.fpx";
        ed->pcSaveAs(fpx, rct, false);
        QVERIFY(!QFileInfo::exists(fpx));
        // The dialog route: a chosen name without extension gets jpg.
        ed = std::make_unique<uPcE>();
        // From here the editor is asked with its third argument true, which shows the file dialog.
        // The name picked there counts, not the one suggested: "picked" becomes a JPEG although
        // start.png was offered.
        ed->cOn(nullptr, dir + "/Wrk/");
        open(24);
        Prompt::Script::Text(dir + "/picked");
        QString asked = dir + "/start.png";
        ed->pcSaveAs(asked, rct, true);
        QVERIFY(QFileInfo::exists(dir + "/picked.jpg"));
        QCOMPARE(magicOf(TestSupport::readFile(dir + "/picked.jpg")), QString("jpg"));
    }

    void rangeSavesOnlyTheSelection()
    {
        open(24, 60, 40);
        QString path = dir + "/r.png";
        // rct goes in as the wish to save the selection only and comes back as what was done.
        // Without a selection it returns false and the whole picture is written.
        bool rct = true;
        ed->pcSaveAs(path, rct, false);
        QVERIFY(!rct);
        ImgEngine e;
        e.FileName = path;
        QVERIFY(e.Load());
        QCOMPARE(e.Width(), 60);
        // Both edges belong to the selection, so 10 to 29 gives 20 columns and 10 to 19 gives 10
        // rows.
        ed->GetObject()->SetSelection(10, 10, 29, 19);
        // Set again, as the call before turned it to false.
        rct = true;
        path = dir + "/r2.png";
        ed->pcSaveAs(path, rct, false);
        QVERIFY(rct);
        e.FileName = path;
        QVERIFY(e.Load());
        QCOMPARE(QSize(e.Width(), e.Height()), QSize(20, 10));
        QCOMPARE(ed->GetObject()->Width(), 60);
    }

    void overwriteAndCommands()
    {
        open(24);
        const QString f = ed->prFile();
        ed->setSComent(QString::fromUtf8("説明"));
        ed->pcAct("明度", "明るく");
        QSignalSpy written(ed.get(), &uPcE::eChkFld);
        ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        QCOMPARE(written.count(), 1);
        QCOMPARE(ed->EdtMode(), QString("読込"));
        // Saving ends the edit, so nothing is left to undo afterwards.
        QCOMPARE(ed->UndoCount(), 0);
        // Save-as with the dialog cancelled writes nothing and keeps the edit.
        ed->pcAct("明度", "明るく");
        // An empty name stands for a cancelled file dialog.
        Prompt::Script::Text("");
        ed->pcAct("ﾌｧｲﾙ", "名前を付けて保存");
        QCOMPARE(Prompt::Script::Last().kind, QString("save"));
        QCOMPARE(ed->EdtMode(), QString("編集"));
        QCOMPARE(ed->prFile(), f);
        // An untitled picture asks for a name on overwrite.
        ed->pcAct("ﾌｧｲﾙ", "新規作成");
        QCOMPARE(ed->prFile(), QString());
        Prompt::Script::Text(dir + "/new.png");
        ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        QCOMPARE(ed->prFile(), dir + "/new.png");
        QCOMPARE(ed->SaveFolder(), dir);
    }

    void failedWriteKeepsTheOldFile()
    {
        open(24);
        QDir().mkpath(dir + "/ro");
        const QString keep = write(dir + "/ro/keep.bmp", picture(5, 5));
        const QByteArray old = TestSupport::readFile(keep);
        // A folder in the way of the file name cannot be written over.
        QDir().mkpath(dir + "/ro/taken.png");
        QString taken = dir + "/ro/taken.png";
        bool rct = false;
        ed->pcSaveAs(taken, rct, false);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾌｧｲﾙが作成できません"));
        // Root may write in spite of the folder's permissions, so this part would prove nothing
        // when run as root.
        if (geteuid() != 0) {
            QFile::setPermissions(dir + "/ro", QFile::ReadOwner | QFile::ExeOwner);
            QString k = keep;
            ed->pcSaveAs(k, rct, false);
            QCOMPARE(Prompt::Script::Last().text, QString("ﾌｧｲﾙが作成できません"));
            // Given back so that the temporary folder can be removed at the end.
            QFile::setPermissions(dir + "/ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QCOMPARE(TestSupport::readFile(keep), old);
        QCOMPARE(QDir(dir + "/ro").entryList(QDir::Files), QStringList{"keep.bmp"});
    }

    // A full disk: the save says so and the picture on the disk stays whole.
    void fullDiskKeepsTheOldPicture()
    {
        open(24, 8, 8);
        QString f = dir + "/small.png";
        bool rct = false;
        ed->pcSaveAs(f, rct, false);
        const QByteArray old = TestSupport::readFile(f);
        QVERIFY(old.startsWith("\x89PNG"));
        ed->pcAct("明度", "明るく");
        {
            // No file may grow beyond 0 bytes while this object lives. The block ends it before
            // the results are read, and keeps the limit away from the other writes of the test.
            TestSupport::FileSizeLimit full(0);
            ed->pcAct("ﾌｧｲﾙ", "上書き保存");
        }
        QCOMPARE(Prompt::Script::Last().text, QString("ﾌｧｲﾙが書き込みできません"));
        QCOMPARE(ed->EdtMode(), QString("編集"));
        QCOMPARE(TestSupport::readFile(f), old);
        // Hidden files are listed too, so a half-written file left beside the picture under a
        // longer name would be found.
        QCOMPARE(QDir(dir).entryList({"small.png*"}, QDir::Files | QDir::Hidden), QStringList{"small.png"});
    }

    void numberedCopies()
    {
        open(24);
        ed->pcAct("ﾌｧｲﾙ", "連番をつけて保存");
        QVERIFY(QFileInfo::exists(dir + "/Temp/00000.bmp"));
        // The next number is one above the highest found, so the gap at 1 and 2 is not filled and
        // 00003 leads to 00004. The name without a number is passed over.
        TestSupport::writeFile(dir + "/Temp/00003.bmp", "x");
        TestSupport::writeFile(dir + "/Temp/abc.bmp", "x");
        ed->pcAct("ﾌｧｲﾙ", "連番をつけて作業ﾌｫﾙﾀﾞに複写");
        QCOMPARE(ed->prFile(), dir + "/Temp/00004.bmp");
        QCOMPARE(magicOf(TestSupport::readFile(dir + "/Temp/00004.bmp")), QString("bmp"));
        QCOMPARE(TestSupport::readFile(dir + "/Temp/00003.bmp"), QByteArray("x"));
    }

    void copyToNew()
    {
        const QString jpg = write(dir + "/a.jpeg", picture(20, 10), 0, ImgFmt::Jpeg);
        QString p = jpg;
        ed->pcOpen(0, p, true);
        QSignalSpy files(ed.get(), &uPcE::eStFile);
        ed->pcAct("ﾌｧｲﾙ", "複写して新規");
        QCOMPARE(magicOf(TestSupport::readFile(dir + "/a~01.jpeg")), QString("jpg"));
        ed->pcAct("ﾌｧｲﾙ", "複写して新規");
        QVERIFY(QFileInfo::exists(dir + "/a~02.jpeg"));
        QCOMPARE(files.count(), 2);
        QCOMPARE(ed->prFile(), jpg);
        // A name that already ends in a number is counted on, so b~07 gives b~08 and not a second
        // number behind the first.
        QString png = write(dir + "/b~07.png", picture(20, 10), 0, ImgFmt::Png);
        ed->pcOpen(0, png, true);
        ed->pcAct("ﾌｧｲﾙ", "複写して新規");
        QVERIFY(QFileInfo::exists(dir + "/b~08.png"));
        // An untitled picture has no file whose name could be numbered, so the command only
        // reports that it failed.
        ed->pcAct("ﾌｧｲﾙ", "新規作成");
        ed->pcAct("ﾌｧｲﾙ", "複写して新規");
        QCOMPARE(Prompt::Script::Last().text, QString("複写して新規できませんでした"));
    }

    void folderListGetsTheFolderInFront()
    {
        gExeNm = "Dravett";
        yIni& ini = yIni::inst();
        ini.GetGtx("設定");
        ini.SetVal("PC_FOLD", "/a,/b");
        ini.SetGtx();
        open(24);
        QString path = dir + "/f.png";
        bool rct = false;
        ed->pcSaveAs(path, rct, false);
        // The section is read anew, because the save has changed the stored list since it was last
        // loaded.
        ini.GetGtx("設定");
        QCOMPARE(ini.vGtVal("PC_FOLD", QString()), dir + ",/a,/b");
    }

    void fileConversion()
    {
        const QString src = write(dir + "/c.bmp", picture(30, 20));
        // Starts at 0 so that the 100 checked below can only come from the conversion.
        int q = 0;
        ed->aeCnvPic(src, dir + "/c.GIF", q);
        QCOMPARE(q, 100);
        QCOMPARE(magicOf(TestSupport::readFile(dir + "/c.GIF")), QString("gif"));
        // A target without an extension is written as JPEG under just that name; unlike in
        // pcSaveAs, none is added.
        ed->aeCnvPic(src, dir + "/plain", q);
        QCOMPARE(magicOf(TestSupport::readFile(dir + "/plain")), QString("jpg"));
        ed->aeCnvPic(dir + "/missing.bmp", dir + "/m.png", q);
        QVERIFY(!QFileInfo::exists(dir + "/m.png"));
    }
};

QTEST_MAIN(TestSave)
#include "test_save.moc"
