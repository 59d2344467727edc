#pragma once
// The engine's document data: an Office Open XML word-processing package (.docx)
// written and read by our own code. Everything the engine holds round-trips
// through it; settings Word has no place for travel in attributes of our own
// namespace, which the package declares ignorable so Word and LibreOffice open it.
#include <QByteArray>
#include <QString>

namespace ptext {
class TxEngine;

namespace TxDocx {
// compress false stores the parts uncompressed (the fast in-process snapshot).
QByteArray write(const TxEngine& engine, bool compress = true, bool* ok = nullptr);
// Reads a package into an empty engine. Damaged, truncated or oversized input,
// and XML with a document type declaration, give false and the reason.
bool read(const QByteArray& package, TxEngine& into, QString* error = nullptr);
}
}  // namespace ptext
