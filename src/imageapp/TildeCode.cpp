/*
 * Turns text into one line and back in a single pass each way. Both directions use the same escape
 * test, so an escape that encode writes is one that decode recognises.
 */
#include "imageapp/TildeCode.h"

namespace TildeCode {
namespace {
// Near the end of the text mid() returns fewer than two characters, so a cut-off "%2" is no
// escape.
bool isEscape(const QString& text, int at, Qt::CaseSensitivity hexCase)
{
    const QString code = text.mid(at + 1, 2);
    return code == QLatin1String("25") || code.compare(QLatin1String("7E"), hexCase) == 0;
}
} // namespace

QString encode(const QString& text, QChar separator, Percent percent)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == separator)
            out += '~';
        else if (c == '~')
            out += QLatin1String("%7E");
        else if (c == '%' && (percent == Percent::All || isEscape(text, i, Qt::CaseSensitive)))
            out += QLatin1String("%25");
        else
            out += c;
    }
    return out;
}

bool decode(const QString& coded, const QString& separator, Percent percent, QString& text)
{
    text.clear();
    text.reserve(coded.size() + 16);
    // File names may come with the escape's letter small; settings are read as written.
    const Qt::CaseSensitivity hexCase = percent == Percent::All ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < coded.size(); ++i) {
        const QChar c = coded[i];
        if (c == '~') {
            text += separator;
        } else if (c == '%' && isEscape(coded, i, hexCase)) {
            text += coded[i + 1] == '2' ? QChar('%') : QChar('~');
            i += 2;
        } else if (c == '%' && percent == Percent::All) {
            // text keeps what was decoded so far, so go by the result, not by text.
            return false;
        } else {
            text += c;
        }
    }
    return true;
}
} // namespace TildeCode
