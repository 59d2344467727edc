#pragma once
// Conversions through LibreOffice in headless mode (RTF, Word 97-2003 .doc,
// OpenDocument), found at run time. Without it the conversion fails with a
// Japanese message the caller shows.
#include <QByteArray>
#include <QString>

namespace ptext::TxOffice {
QString program(); // path of soffice, empty when not installed
QString missingMessage();
// Converts bytes of a file with extension fromExt into the format of toExt.
bool convert(const QByteArray& in, const QString& fromExt, const QString& toExt, QByteArray& out, QString* error);
} // namespace ptext::TxOffice
