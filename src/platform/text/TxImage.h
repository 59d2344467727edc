#pragma once
// Picture bytes of the engine: bounded decoding, sizes, the image format of the
// bytes, and the QTextImageFormat that carries a picture's settings.
#include "platform/text/TxTypes.h"

#include <QImage>
#include <QSize>
#include <QTextImageFormat>

namespace ptext::TxImage {
// Largest picture the engine accepts: bytes in a file or package, and pixels.
inline constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;
inline constexpr int kMaxSide = 16384;
inline constexpr qint64 kMaxPixels = 128ll * 1024 * 1024;

QSize pixelSize(const QByteArray& bytes); // empty when not a picture or too large
QImage decode(const QByteArray& bytes); // null when not a picture or too large
QString formatOf(const QByteArray& bytes); // "png", "jpeg", "gif", "bmp" ...; "" unknown
QString extensionOf(const QString& format); // file extension for a format name
QByteArray readFile(const QString& path, QString* error);
QByteArray encode(const QImage& img, const char* format, int quality = 90);

QTextImageFormat toFormat(const TxPicture& p);
TxPicture fromFormat(const QTextImageFormat& f);
} // namespace ptext::TxImage
