/*
 * Holds the fixed URIs of the package's XML and binds the prefixes to them on an element being
 * written. Prefixes go out as plain text, so names such as w:p are only right under an element
 * that carries these declarations.
 */
#pragma once
// Namespaces and relationship types of the document data package.
#include <QXmlStreamWriter>

namespace ptext {

// A macro, so that it joins a literal beside it: kMvQ "sz" becomes "mv:sz". It must match the
// prefix bound in writeNamespaces.
#define kMvQ "mv:"
inline constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* kNsMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
// Our own settings; declared ignorable, so other programs skip them.
inline constexpr const char* kNsMv = "urn:mivory:text:1";
inline constexpr const char* kPicUri = "http://schemas.openxmlformats.org/drawingml/2006/picture";

inline constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Repeats kRelBase because a pointer cannot be joined to a literal; change both together.
#define TX_REL(x) "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" x
inline constexpr const char* kRelImage = TX_REL("image");
inline constexpr const char* kRelLink = TX_REL("hyperlink");
inline constexpr const char* kRelHeader = TX_REL("header");
inline constexpr const char* kRelFooter = TX_REL("footer");
inline constexpr const char* kRelStyles = TX_REL("styles");
inline constexpr const char* kRelNumbering = TX_REL("numbering");
inline constexpr const char* kRelSettings = TX_REL("settings");
#undef TX_REL

// Call right after the start element is written, before its text or children, while its tag still
// takes attributes.
inline void writeNamespaces(QXmlStreamWriter& w)
{
    w.writeAttribute("xmlns:w", kNsW);
    w.writeAttribute("xmlns:r", kNsR);
    w.writeAttribute("xmlns:wp", kNsWp);
    w.writeAttribute("xmlns:a", kNsA);
    w.writeAttribute("xmlns:pic", kNsPic);
    w.writeAttribute("xmlns:mc", kNsMc);
    w.writeAttribute("xmlns:mv", kNsMv);
    // The value is a prefix, not a URI, so it depends on the xmlns:mv declaration above.
    w.writeAttribute("mc:Ignorable", "mv");
}

} // namespace ptext
