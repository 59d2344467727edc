#pragma once
// Number and text rules that stored data and user input rely on: rounding with
// halves to the even number, leading-number parsing, full-/half-width digits.
#include <QString>
#include <QDateTime>

namespace Vb {
// Rounds to the nearest whole number, halves to the even number (2.5 -> 2, 3.5 -> 4).
double roundEven(double v);
// The same, clamped into 32-bit range.
qint32 toInt32(double v);
// The leading number of a text: blanks are skipped, an optional sign, digits, a
// decimal point and an exponent; "&H" and "&O" prefixes read hexadecimal and octal.
// A text without a leading number gives 0.
double val(const QString& s);
// ASCII digits to full-width digits (０-９).
QString toFullDigits(const QString& s);
// The text form of a number: whole numbers without a point, others with "." and
// up to 15 significant digits.
QString numText(double v);
// vPos = 1-based position of vWd in sTx, case ignored (0 when absent); true when
// vWd is not empty and was found.
bool InStrOk(const QString& sTx, const QString& vWd, int& vPos);
// The short date-and-time text of the programs ("yyyy/MM/dd HH:mm:ss"; the time is
// left out at midnight), and its reading (also ISO and date-only forms).
QString dateText(const QDateTime& d);
QDateTime parseDate(const QString& s, bool* ok = nullptr);
} // namespace Vb
