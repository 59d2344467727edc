/*
 * Turns picture files into small thumbnails and keeps them, encoded, in binary cache files. Make
 * tries Qt's reader first and ImageMagick second, with WMF and EMF going to the vector renderer,
 * and Encode and Decode convert between images and the bytes a table holds. For names in thumbDir,
 * FolderOf recovers the folder that FileName put in, from the name itself or, if it is hashed,
 * from the file's header. Read and Write have to agree on field order and stream version.
 */
#include "imageapp/ThumbCache.h"
#include "imageapp/TildeCode.h"

#include "platform/image/ImgEngine.h"

#include <Magick++.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>

namespace ThumbCache {
namespace {
const QByteArray kMagic("FOTRTHMB");
constexpr quint32 kVersion = 1;
constexpr int kMaxPart = 200; // bytes of the encoded path in a file name
const QString kHashMark = QStringLiteral("%%");

// "~NNN.Dat" at the end of a name in the "Thumb" folder.
const QRegularExpression& nameRe()
{
    // The greedy first group runs up to the last "~", so "a~120~096.Dat" gives "a~120" and 096.
    // Sizes above 999 simply have more digits.
    static const QRegularExpression re(QStringLiteral("\\A(.*)~(\\d{3,})\\.Dat\\z"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

bool readHeader(QDataStream& in, QString& folder, int& size)
{
    QByteArray magic(kMagic.size(), '\0');
    if (in.readRawData(magic.data(), int(magic.size())) != magic.size() || magic != kMagic)
        return false;
    quint32 version = 0;
    qint32 sz = 0;
    in >> version;
    if (version != kVersion)
        return false;
    in >> folder >> sz;
    size = sz;
    return in.status() == QDataStream::Ok;
}

QImage magickThumb(const QString& path, int size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = f.readAll();
    try {
        Magick::Image im;
        im.quiet(true);
        // Limits reading to the first frame, so an animation or a multi-page file costs only one
        // image.
        im.subImage(0);
        im.subRange(1);
        const std::string ext = QFileInfo(path).suffix().toUpper().toStdString();
        // A blob carries no file name, so the extension is passed on as the format hint.
        if (!ext.empty())
            im.magick(ext);
        im.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        Magick::Geometry g{size_t(size), size_t(size)};
        g.greater(true); // only ever shrink
        im.thumbnail(g);
        const int w = int(im.columns()), h = int(im.rows());
        if (w <= 0 || h <= 0)
            return QImage();
        QImage out(w, h, QImage::Format_ARGB32);
        // Four bytes per pixel leave no padding between rows, so one call can fill the whole
        // QImage. BGRA is the byte order of ARGB32 on little-endian machines.
        im.write(0, 0, size_t(w), size_t(h), "BGRA", Magick::CharPixel, out.bits());
        return out;
    } catch (const std::exception&) {
        return QImage();
    }
}

QImage fit(const QImage& img, int size)
{
    if (img.isNull() || (img.width() <= size && img.height() <= size))
        return img;
    return img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
} // namespace

QString EncodePath(const QString& folder) { return TildeCode::encode(folder, '/', TildeCode::Percent::All); }

bool DecodePath(const QString& part, QString& folder)
{
    return TildeCode::decode(part, QStringLiteral("/"), TildeCode::Percent::All, folder);
}

QString FileName(const QString& folder, int size, bool inFolder, const QString& thumbDir)
{
    const QString n = QString::number(size).rightJustified(3, '0');
    if (inFolder)
        return folder + (folder.endsWith('/') ? "" : "/") + "Thmb" + n + ".Dat";
    QString part = EncodePath(folder);
    if (part.toUtf8().size() > kMaxPart) {
        // Too long for a file name: a readable head and the hash of the whole path.
        QString head;
        for (QChar c : part) {
            // 44 bytes are held back for the mark and the 40 hex digits of the SHA-1: 156 + 42 =
            // 198, within kMaxPart.
            if ((head + c).toUtf8().size() > kMaxPart - 44)
                break;
            head += c;
        }
        // Drops an escape that the cut left with fewer than two characters after its percent sign:
        // "ab%2" shrinks to "ab", while "ab%2F" stays.
        while (head.contains('%') && head.size() - head.lastIndexOf('%') < 3)
            head.chop(1);
        part = head + kHashMark
            + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return thumbDir + (thumbDir.endsWith('/') ? "" : "/") + part + "~" + n + ".Dat";
}

bool FolderOf(const QString& cacheFile, QString& folder, int& size)
{
    const auto m = nameRe().match(QFileInfo(cacheFile).fileName());
    if (!m.hasMatch())
        return false;
    size = m.captured(2).toInt();
    const QString part = m.captured(1);
    if (!part.contains(kHashMark))
        return DecodePath(part, folder);
    QFile f(cacheFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&f);
    int sz = 0;
    return readHeader(in, folder, sz);
}

bool Read(const QString& cacheFile, QString& folder, int& size, Table& table)
{
    table.clear();
    QFile f(cacheFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_4);
    if (!readHeader(in, folder, size))
        return false;
    quint32 count = 0;
    in >> count;
    // The count comes from the file, so the status is tested in each round: a count larger than
    // the data ends at the first failed read.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        Entry e;
        in >> name >> e.size >> e.mtime >> e.bytes;
        if (in.status() == QDataStream::Ok)
            table.insert(name, e);
    }
    if (in.status() != QDataStream::Ok) {
        table.clear();
        return false;
    }
    return true;
}

bool Write(const QString& cacheFile, const QString& folder, int size, const Table& table)
{
    // QSaveFile replaces the old cache only on commit, so a failed write leaves the previous file
    // as it was.
    QSaveFile f(cacheFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData(kMagic.constData(), int(kMagic.size()));
    out << kVersion << folder << qint32(size) << quint32(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        out << it.key() << it->size << it->mtime << it->bytes;
    if (out.status() != QDataStream::Ok) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QImage Make(const QString& path, int size)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "wmf" || ext == "emf") {
        // The first call is only for the native size. At size 100, a 400x200 picture is drawn at
        // 100x50; a 50x20 one scales to 100x40 and boundedTo brings it back to 50x20.
        QSize nat;
        ImgEngine::RenderVector(path, QSize(), &nat);
        if (nat.isEmpty())
            return QImage();
        return ImgEngine::RenderVector(path, nat.scaled(size, size, Qt::KeepAspectRatio).boundedTo(nat));
    }
    QImageReader r(path);
    r.setAutoTransform(true);
    if (r.canRead()) {
        // This is the size before any rotation, but the bound is square, so a turned picture fits
        // too. At size 100, 5000x10 scales to 100x0, which expandedTo lifts to 100x1.
        const QSize s = r.size();
        // Readers that can scale while decoding (JPEG) do far less work this way.
        if (s.isValid() && (s.width() > size || s.height() > size))
            r.setScaledSize(s.scaled(size, size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        const QImage img = r.read();
        if (!img.isNull())
            return fit(img, size);
    }
    return fit(magickThumb(path, size), size);
}

QByteArray Encode(const QImage& img)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // JPEG cannot hold transparency. The test looks at the pixel format, so thumbnails from
    // magickThumb, being ARGB32, are stored as PNG even when opaque.
    if (img.hasAlphaChannel())
        img.save(&buf, "PNG");
    else
        img.save(&buf, "JPG", 90);
    return out;
}

QImage Decode(const QByteArray& bytes) { return QImage::fromData(bytes); }

} // namespace ThumbCache
