/*
 * Turns text into the forms that markup, style sheets and addresses need, and back again. Text and
 * attribute escaping share one loop that differs only in the single quote. Decoding walks the
 * string once and asks reference() what each name stands for. The functions keep no state between
 * calls, so they need no order.
 */
#include "platform/base/Esc.h"

#include "platform/base/StrConv.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
QString escape(const QString& s, bool single)
{
    QString o;
    o.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            o += QLatin1String("&amp;");
            break;
        case '<':
            o += QLatin1String("&lt;");
            break;
        case '>':
            o += QLatin1String("&gt;");
            break;
        case '"':
            o += QLatin1String("&quot;");
            break;
        case '\'':
            if (single) {
                o += QLatin1String("&#39;");
                break;
            }
            // In text the single quote is copied like an ordinary character.
            [[fallthrough]];
        default:
            o += c;
        }
    }
    return o;
}

// The text a reference name (between "&" and ";") stands for; empty when unknown.
QString reference(const QString& ent)
{
    if (ent == QLatin1String("amp"))
        return QStringLiteral("&");
    if (ent == QLatin1String("lt"))
        return QStringLiteral("<");
    if (ent == QLatin1String("gt"))
        return QStringLiteral(">");
    if (ent == QLatin1String("quot"))
        return QStringLiteral("\"");
    if (ent == QLatin1String("apos"))
        return QStringLiteral("'");
    if (ent == QLatin1String("nbsp"))
        return QStringLiteral(" ");
    if (ent.size() < 2 || ent.at(0) != '#')
        return QString();
    bool ok = false;
    // "#65" and "#x41" both give 65, the letter "A".
    const bool hex = ent.at(1) == 'x' || ent.at(1) == 'X';
    const uint cp = hex ? ent.mid(2).toUInt(&ok, 16) : ent.mid(1).toUInt(&ok, 10);
    // Zero, surrogates and values above U+10FFFF count as unknown, so decode() leaves "&#xD800;"
    // as written.
    if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return QString();
    const char32_t u = cp;
    return QString::fromUcs4(&u, 1);
}
} // namespace

QString Esc::text(const QString& s) { return escape(s, false); }

QString Esc::attr(const QString& s) { return escape(s, true); }

QString Esc::decode(const QString& s)
{
    if (!s.contains('&'))
        return s;
    QString o;
    o.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype semi = s.at(i) == '&' ? s.indexOf(';', i + 1) : -1;
        // The ";" may stand at most 10 places after the "&", so a name has at most 9 characters
        // and a stray "&" is not paired with a distant ";".
        const QString rep = semi > i && semi - i <= 10 ? reference(s.mid(i + 1, semi - i - 1)) : QString();
        if (rep.isEmpty()) {
            o += s.at(i);
            continue;
        }
        o += rep;
        i = semi;
    }
    return o;
}

QString Esc::fontFamily(const QString& family)
{
    QString o;
    for (QChar c : family)
        if (c.unicode() >= 0x20 && !QStringLiteral("'\";<>\\{}&").contains(c))
            o += c;
    return o.trimmed();
}

QString Esc::urlSegment(const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); }

QString Esc::urlPath(const QString& path)
{
    QStringList parts = path.split('/');
    // Encoding each part by itself keeps the slashes: "a b/c#" becomes "a%20b/c%23".
    for (QString& p : parts)
        p = urlSegment(p);
    return parts.join('/');
}

QString Esc::fromUrlPath(const QString& url) { return QUrl::fromPercentEncoding(url.toUtf8()); }

bool Esc::hasScheme(const QString& s)
{
    // The pattern wants at least two characters before the colon, which is what keeps "C:" out.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const auto m = re.match(s);
    return m.hasMatch() && m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) != 0;
}

QString Esc::narrow(const QString& s) { return StrConv::conv(s, StrConv::Narrow); }

QString Esc::wide(const QString& s) { return StrConv::conv(s, StrConv::Wide); }
