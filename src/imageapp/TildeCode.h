#pragma once
// One line of text that stands for something with separators in it: a folder path
// as a cache file's name ("/" as "~"), a macro text as one setting (a line break as
// "~"). A "~" of the text itself is written "%7E" and a "%" that would read back as
// an escape "%25", so every text comes back as it went in.
#include <QString>

namespace TildeCode {
// Which "%" are written "%25": every one (file names, read back strictly), or only
// those followed by "7E" or "25" (settings, where "50%" stays readable).
enum class Percent { All, Ambiguous };

QString encode(const QString& text, QChar separator, Percent percent);
// "~" reads back as `separator`. With Percent::All a "%" that starts no escape
// makes the text none of ours (false); otherwise it stays as it is.
bool decode(const QString& coded, const QString& separator, Percent percent, QString& text);
} // namespace TildeCode
