/*
 * Turns strings into JavaScript source text and names the script after its content. array passes
 * each item through quote, while fileName takes finished text and depends on nothing else.
 */
#include "publish/converter/MenuScript.h"

#include <QCryptographicHash>

namespace MenuScript {

namespace {
// A backslash, "u" and four lower-case hex digits: a menu of Japanese captions is mostly these.
void appendEscape(QString& o, char16_t u)
{
    static const char16_t kHex[] = u"0123456789abcdef";
    const char16_t e[] = {u'\\', u'u', kHex[(u >> 12) & 15], kHex[(u >> 8) & 15], kHex[(u >> 4) & 15], kHex[u & 15]};
    o.append(reinterpret_cast<const QChar*>(e), 6);
}
} // namespace

QString quote(const QString& s)
{
    // Works on UTF-16 units, so a character beyond U+FFFF becomes two escapes, which JavaScript
    // reads as one surrogate pair.
    QString o;
    o.reserve(s.size() + 2);
    o += '\'';
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '\'')
            o += QChar('\\'), o += c;
        else if (u == '\r')
            o += QStringLiteral("\\r");
        else if (u == '\n')
            o += QStringLiteral("\\n");
        else if (u == '/')
            o += QStringLiteral("\\/");
        else if (u < 0x20 || u > 0x7E)
            appendEscape(o, u);
        else
            o += c;
    }
    return o + '\'';
}

QString array(const QStringList& items)
{
    // An empty list gives "[]".
    QString o = QStringLiteral("[");
    for (qsizetype i = 0; i < items.size(); ++i)
        o += (i ? QStringLiteral(",\r\n ") : QString()) + quote(items[i]);
    return o + ']';
}

QString fileName(const QString& text)
{
    // Sixteen hex digits are the first 8 bytes of the hash.
    const QByteArray h = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("mn") + QString::fromLatin1(h) + QStringLiteral(".js");
}

} // namespace MenuScript
