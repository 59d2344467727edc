#pragma once
// A small GIF89a writer for palette images: Qt reads GIF but cannot write it.
// The site's background stripe and the logo and title images are saved with it.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace SiteGif {

// The GIF bytes of an 8-bit palette image (QImage::Format_Indexed8, at most 256
// colours). `transparent` is the palette index drawn transparent, or -1.
// Empty when the image is not a palette image.
QByteArray Encode(const QImage& indexed, int transparent = -1);

// Writes Encode() to the path; false when the image or the file fails.
bool Save(const QImage& indexed, const QString& path, int transparent = -1);

} // namespace SiteGif
