#include "publish/converter/MenuScript.h"

#include <QCryptographicHash>

namespace MenuScript {

QString quote(const QString& s)
{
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
            o += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar('0'));
        else
            o += c;
    }
    return o + '\'';
}

QString array(const QStringList& items)
{
    QString o = QStringLiteral("[");
    for (qsizetype i = 0; i < items.size(); ++i)
        o += (i ? QStringLiteral(",\r\n ") : QString()) + quote(items[i]);
    return o + ']';
}

QString fileName(const QString& text)
{
    const QByteArray h = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("mn") + QString::fromLatin1(h) + QStringLiteral(".js");
}

} // namespace MenuScript
