#pragma once
// The engine's document data: an Office Open XML word-processing package (.docx)
// written and read by our own code. Everything the engine holds round-trips
// through it; settings Word has no place for travel in attributes of our own
// namespace, which the package declares ignorable so Word and LibreOffice open it.
#include <QByteArray>
#include <QString>

namespace ptext {
class TxEngine;
class TxLoadBudget;

namespace TxDocx {
// The reader's limits, which the writer keeps too: a page is never saved in a
// form that cannot be read back.
inline constexpr qint64 kMaxPartBytes = 64ll << 20; // one part of the package, unpacked
inline constexpr qint64 kMaxPackageBytes = 256ll << 20; // all parts read, unpacked
inline constexpr int kMaxElements = 3'000'000; // elements of one XML part
// Decoded pixels of all distinct pictures of one document (4 bytes each).
inline constexpr qint64 kMaxDocumentPixels = 256ll << 20;

// compress false stores the parts uncompressed (the fast in-process snapshot).
// A document past the reader's limits, or (compressed) past its budget, gives
// false and the reason in error.
QByteArray write(const TxEngine& engine, bool compress = true, bool* ok = nullptr, QString* error = nullptr);
// Reads a package into an empty engine. Damaged, truncated or oversized input,
// input that would build more than its budget allows (TxLoadBudget.h), and XML
// with a document type declaration, give false and the reason.
// spent, when given, receives what the load's budget spent and allowed.
bool read(const QByteArray& package, TxEngine& into, QString* error = nullptr, TxLoadBudget* spent = nullptr);
} // namespace TxDocx
} // namespace ptext
