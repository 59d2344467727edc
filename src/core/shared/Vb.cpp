/*
 * Converts between numbers, dates and text by rules that the other files share. Rounding takes
 * halves to even, and conversion to an integer clamps at the ends of the range. Number text is
 * read as far as it makes sense, and date text is tried against a list of formats. The functions
 * keep no state, and unreadable text gives 0 or an invalid date instead of an error.
 */
#include "core/shared/Vb.h"

#include <cmath>
#include <limits>

namespace Vb {

// 2.5 gives 2 and 3.5 gives 4; infinities and NaN come back unchanged.
double roundEven(double v)
{
    if (!std::isfinite(v))
        return v;
    return std::nearbyint(v); // the default rounding mode rounds halves to even
}

qint32 toInt32(double v)
{
    double r = roundEven(v);
    // Only NaN differs from itself. It would pass both range checks below, and its conversion to
    // an integer is undefined.
    if (!(r == r))
        return 0;
    if (r > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (r < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(r);
}

// Takes the number at the start and ignores the rest: "12.5kg" gives 12.5, "1 2" gives 12 and
// "abc" gives 0.
double val(const QString& in)
{
    // Blanks, tabs and line feeds are ignored wherever they stand.
    QString s;
    s.reserve(in.size());
    for (QChar c : in)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            s.append(c);
    // "&H1F" gives 31 and "&O17" gives 15; the first character that is no digit of the base ends
    // the number, so "&O18" gives 1.
    if (s.startsWith("&H", Qt::CaseInsensitive) || s.startsWith("&O", Qt::CaseInsensitive)) {
        const int base = s[1].toUpper() == 'H' ? 16 : 8;
        qint64 n = 0;
        for (int i = 2; i < s.size(); ++i) {
            int d = s[i].isDigit()                                               ? s[i].digitValue()
                : (base == 16 && s[i].toUpper() >= 'A' && s[i].toUpper() <= 'F') ? s[i].toUpper().unicode() - 'A' + 10
                                                                                 : -1;
            if (d < 0 || d >= base)
                break;
            n = n * base + d;
        }
        return double(n);
    }
    int i = 0;
    QString num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        num += s[i++];
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        num += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        num += s[i++];
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            num += s[i++];
            digits = true;
        }
    }
    // A sign or a point alone is not a number.
    if (!digits)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        int j = i + 1;
        QString e = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            e += s[j++];
        bool ed = false;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            e += s[j++];
            ed = true;
        }
        if (ed)
            num += e;
    }
    return num.toDouble();
}

// 0xFF10 is the full-width zero, so "5" becomes U+FF15; other characters stay as they are.
QString toFullDigits(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= '0' && c <= '9')
            c = QChar(c.unicode() - '0' + 0xFF10);
    return r;
}

bool InStrOk(const QString& sTx, const QString& vWd, int& vPos)
{
    // Positions count from 1, and 0 means not found. An empty word sets vPos to 1, yet the result
    // is false.
    vPos = int(sTx.indexOf(vWd, 0, Qt::CaseInsensitive)) + 1;
    return !vWd.isEmpty() && vPos > 0;
}

QString numText(double v)
{
    // Whole numbers print exactly up to 2^53 (page identities are that large).
    if (v == std::floor(v) && std::fabs(v) <= 9007199254740992.0)
        return QString::number(qint64(v));
    // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 prints as 0.3.
    return QString::number(v, 'g', 15);
}

QString dateText(const QDateTime& d)
{
    // The text of a date at exactly midnight cannot be told from that of a date without a time.
    if (d.time() == QTime(0, 0))
        return d.toString("yyyy/MM/dd");
    return d.toString("yyyy/MM/dd HH:mm:ss");
}

QDateTime parseDate(const QString& in, bool* ok)
{
    const QString s = in.trimmed();
    static const char* fmts[] = {"yyyy/MM/dd HH:mm:ss", "yyyy/M/d H:mm:ss",    "yyyy/MM/dd HH:mm",
                                 "yyyy/M/d H:mm",       "yyyy/MM/dd",          "yyyy/M/d",
                                 "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"};
    // The first format that fits wins. Text that fits none goes to Qt's ISO reader, which also
    // takes a zone suffix; ok may be null.
    for (const char* f : fmts) {
        QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid()) {
            if (ok)
                *ok = true;
            return d;
        }
    }
    QDateTime d = QDateTime::fromString(s, Qt::ISODate);
    if (ok)
        *ok = d.isValid();
    return d;
}

} // namespace Vb
