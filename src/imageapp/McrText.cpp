/*
 * Splits the macro text into names, bodies and command pairs, appends recordings to it and
 * converts it for storage. Names and Body both rest on nameEnds, so position k means the same
 * macro in each. The functions keep no state; positions are offsets into the text passed in and go
 * stale once it changes.
 */
#include "imageapp/McrText.h"
#include "imageapp/TildeCode.h"

namespace McrText {
namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The next "[" that starts a line: a "[" inside a command line (a folder named
// "Photos [2020]") is data, not a macro name.
int nameOpen(const QString& text, int from)
{
    for (int at = int(text.indexOf('[', from)); at >= 0; at = int(text.indexOf('[', at + 1)))
        if (at == 0 || text[at - 1] == '\n')
            return at;
    return -1;
}

// Each macro name's "[" and the "]" that ends it.
QVector<QPair<int, int>> nameEnds(const QString& text)
{
    QVector<QPair<int, int>> ends;
    int from = 0;
    for (;;) {
        const int open = nameOpen(text, from);
        if (open < 0)
            break;
        const int close = int(text.indexOf(']', open + 1));
        if (close < 0)
            break;
        ends.append({open, close});
        // Searching on behind the "]" keeps the two brackets of each pair together and the pairs
        // from overlapping.
        from = close + 1;
    }
    return ends;
}
} // namespace

QStringList Names(const QString& text)
{
    QStringList names;
    for (const auto& [open, close] : nameEnds(text)) {
        names << text.mid(open + 1, close - open - 1).trimmed();
    }
    return names;
}

QString Body(const QString& text, int k)
{
    const QVector<QPair<int, int>> ends = nameEnds(text);
    if (k < 0 || k >= ends.size())
        return QString();
    // For "[A]", CR LF, "X⇒Y", two CR LF and "[B]", body 0 starts at 3, the next name opens at 12,
    // and trimming leaves "X⇒Y".
    const int start = ends[k].second + 1;
    const int next = nameOpen(text, start);
    QString body = text.mid(start, next < 0 ? -1 : next - start);
    while (body.startsWith(kCrLf))
        body.remove(0, 2);
    while (body.endsWith(kCrLf))
        body.chop(2);
    return body;
}

QVector<QPair<QString, QString>> Lines(const QString& body)
{
    QVector<QPair<QString, QString>> out;
    for (const QString& line : body.split(kCrLf)) {
        // Only the first "⇒" splits the line; a later one stays in the item.
        const int at = int(line.indexOf(QStringLiteral("⇒")));
        if (at >= 0)
            out.append({line.left(at), line.mid(at + 1)});
    }
    return out;
}

QString Append(const QString& text, const QString& recorded, int* namePos)
{
    QString out = text;
    // Leaves one blank line before the new name: text ending in a single CR LF gets one more, text
    // without any gets two.
    if (!out.isEmpty() && !out.endsWith(kCrLf + kCrLf))
        out += out.endsWith(kCrLf) ? kCrLf : kCrLf + kCrLf;
    // One past the coming "[", so the position points at the name itself.
    if (namePos)
        *namePos = int(out.size()) + 1;
    out += QStringLiteral("[新規マクロ]") + kCrLf + recorded;
    return out;
}

QString ToStored(const QString& text)
{
    QString lines = text;
    // Each line break becomes one character first, because encode is given a single character to
    // treat as the break.
    lines.replace(kCrLf, QStringLiteral("\n"));
    return TildeCode::encode(lines, '\n', TildeCode::Percent::Ambiguous);
}

QString FromStored(const QString& stored)
{
    QString text;
    TildeCode::decode(stored, kCrLf, TildeCode::Percent::Ambiguous, text);
    return text;
}
} // namespace McrText
