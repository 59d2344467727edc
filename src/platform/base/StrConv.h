#pragma once
// Character-width, kana and case conversions of Japanese text, one helper for
// every dialog that converts what the user typed (find and replace, the tooltip
// dictionary, the viewer). Flags combine like the classic StrConv constants.
#include <QString>

namespace StrConv {
enum Flag : int {
    Upper = 1, // upper case
    Lower = 2, // lower case
    Proper = 3, // first letter of every word upper, the rest lower
    Wide = 4, // every character to its full-width form (ASCII, half-width katakana)
    Narrow = 8, // every character to its half-width form (full-width ASCII, katakana)
    Katakana = 16, // hiragana to katakana
    Hiragana = 32 // katakana to hiragana
};
// Kana conversions come first, then width, then case.
QString conv(const QString& s, int flags);
} // namespace StrConv
