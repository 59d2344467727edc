#pragma once
// Thumbnails of picture files and their cache files. One cache file holds the
// thumbnails of one folder at one picture size: the folder's path, then per file
// its name, size, modification time and the thumbnail as JPEG or PNG bytes.
// Everything here is safe to call from worker threads.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

namespace ThumbCache {

struct Entry {
    qint64 size = 0;
    qint64 mtime = 0; // milliseconds since the epoch
    QByteArray bytes; // the encoded thumbnail
};
using Table = QHash<QString, Entry>;

// The cache file of a folder (without a trailing "/") at a picture size: inside
// the folder when inFolder, else in thumbDir under a name that encodes the path.
QString FileName(const QString& folder, int size, bool inFolder, const QString& thumbDir);
// The folder and size a cache file name in the "Thumb" folder stands for; false
// when the name is none of ours. Long paths get a hashed name: folder is then
// read from the file itself.
bool FolderOf(const QString& cacheFile, QString& folder, int& size);
// Encodes a folder path into a file-name part that decodes back to the same path.
QString EncodePath(const QString& folder);
bool DecodePath(const QString& part, QString& folder);

bool Read(const QString& cacheFile, QString& folder, int& size, Table& table);
bool Write(const QString& cacheFile, const QString& folder, int size, const Table& table);

// A thumbnail of a picture file that fits size x size (never enlarged); a null
// image when the file cannot be read.
QImage Make(const QString& path, int size);
QByteArray Encode(const QImage& img);
QImage Decode(const QByteArray& bytes);
} // namespace ThumbCache
