#pragma once
// A run's font as the engine keeps it: one name rather than Qt's list of
// names. Qt's format table hashes every list alike, so each new format of
// another font was compared with all the formats before it.
#include <QString>
#include <QTextCharFormat>

namespace ptext {

inline void setFontName(QTextCharFormat& f, const QString& family) { f.setProperty(QTextFormat::FontFamilies, family); }

} // namespace ptext
