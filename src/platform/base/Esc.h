#pragma once
// The one kit for text that goes into pages, books and addresses: escaping for
// HTML and XML, one-pass entity decoding, file names as URL path segments and
// full/half-width conversion. Every output of the programs uses it, so the same
// text comes out the same in every kind of output.
#include <QString>

namespace Esc {
// Text between tags: "&", "<", ">" and the double quote become references.
QString text(const QString& s);
// An attribute value in either kind of quote: text() plus the single quote.
QString attr(const QString& s);
// Decodes named ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" as a blank)
// and numeric references in one pass from left to right, so "&amp;lt;" is the text
// "&lt;"; an "&" that starts no known reference stays as it stands.
QString decode(const QString& s);

// A font family as a plain name for a quoted CSS value: quotes, ";", "<", ">",
// "\", braces, "&" and control characters are dropped, so a stored name can never
// close the value, the rule or the style element it stands in.
QString fontFamily(const QString& family);

// A file or folder name as one URL path segment: the percent-encoding of its UTF-8
// (only letters, digits and "-._~" stay), so "#", "?", "%" and blanks stay part of
// the name.
QString urlSegment(const QString& name);
// A relative or absolute "/"-separated path as a URL path: every segment encoded.
QString urlPath(const QString& path);
// The file path a URL path names: percent-encoding decoded as UTF-8.
QString fromUrlPath(const QString& url);

// True when the address starts with a scheme of its own (http:, https:, mailto:,
// ftp: ...); "file:" addresses and drive letters ("C:") are paths of this computer.
bool hasScheme(const QString& s);

// Full-width and half-width forms (ASCII, blanks, katakana) through StrConv.
QString narrow(const QString& s);
QString wide(const QString& s);
} // namespace Esc
