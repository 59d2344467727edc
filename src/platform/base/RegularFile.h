#pragma once
// A file of the user's folders read by its fixed name (a site's title picture,
// a template, a style sheet): only a regular file, or a link to one, of at most
// maxBytes. A FIFO left under the name would block the open for ever and a
// device (a link to /dev/zero) would never end: neither is read, nor is a file
// that is, or grows while it is read, past the bound.
#include <QByteArray>
#include <QString>

namespace RegularFile {

enum class Result { Read, Missing, NotRegular, TooLarge, Failed };

// out holds the whole file when Read, else nothing.
Result read(const QString& path, QByteArray& out, qint64 maxBytes);

} // namespace RegularFile
