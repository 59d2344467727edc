#pragma once
// HTML of the engine's documents. The export has the shape the page converter
// reads: a head with a base address, a body element with the document font,
// paragraphs as p elements with inline declarations in points, runs as spans,
// typed fields as links (tooltips as "#TP_..."), tables with cellspacing,
// cellpadding, cols and a column group in pixels, pictures as files in the
// folder "<name>_Images" beside the file, text frames as coloured div elements
// with their size in points and their float.
#include <QString>

namespace ptext {
class TxEngine;

namespace TxHtml {
// The HTML text; pictures are referenced but not written.
QString exportHtml(const TxEngine& e, const QString& path);
// Writes the HTML file (UTF-8) and its pictures.
bool exportFile(const TxEngine& e, const QString& path, QString* error = nullptr);
// The HTML text as exportFile would write it to path, with its pictures written
// beside path and the file itself not; ok false when a picture could not be written.
// *pictures: how many picture files it wrote. With pictureDir the picture folder
// is made there instead, for its caller to move beside path; the text refers to
// it as beside path all the same.
QString exportPictures(const TxEngine& e, const QString& path, bool& ok, QString* error = nullptr,
                       int* pictures = nullptr, const QString& pictureDir = QString());
// Reads HTML into an empty engine; links become typed fields and local pictures
// (relative to baseDir) become pictures. A page past the reader's limits gives
// false and the reason in error.
bool import(const QString& html, const QString& baseDir, TxEngine& into, QString* error = nullptr);
} // namespace TxHtml
} // namespace ptext
