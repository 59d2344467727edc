/*
 * Turns SQL written in a classic dialect (bracketed names, #..# dates, TOP, Convert(datetime, ..))
 * into text for SQLite or PostgreSQL. The text is cut into tokens, a fixed series of passes edits
 * the token list, and joining the tokens gives SQL again; strings, quoted names and comments are
 * tokens of their own, so keywords inside them are not touched. The same tokens are searched to
 * tell whether a text writes a given table. Beside this, the code maps column types, reads and
 * writes dates, escapes LIKE patterns and puts values into ? placeholders. Nothing is remembered
 * between calls except constant patterns and tables.
 */
#include "core/zSqlDialect.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace zSqlDialect {
namespace {

// A token keeps its source text in full, quotes and comment marks included, so joining untouched
// tokens gives back the input exactly. Passes that change the list must therefore take care of the
// blanks around what they add or remove.
struct Tok {
    enum Kind { Space, Word, Num, Str, QId, Hash, Punct } k;
    QString t;
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Reads a quoted run starting at i (the opening character); a doubled closing
// character stands for itself. Returns the index after the run.
int quotedEnd(const QString& s, int i, QChar close)
{
    int j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            // A closing ] has no doubled form here, so a bracketed name ends at its first ]. For
            // the other quotes 'it''s' steps over the pair at 3 and 4 and returns 7.
            if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    // An unterminated run reaches to the end of the text.
    return int(s.size());
}

// A string with backslash escapes (PostgreSQL's E'...'), from its quote at i.
int escapedEnd(const QString& s, int i)
{
    int j = i + 1;
    while (j < s.size()) {
        // A backslash takes the next character with it, so \' does not end the string.
        if (s[j] == '\\')
            j += 2;
        else if (s[j] == '\'' && j + 1 < s.size() && s[j + 1] == '\'')
            j += 2;
        else if (s[j] == '\'')
            return j + 1;
        else
            ++j;
    }
    // A backslash as the last character leaves j one past the end; returning the size keeps the
    // index in range.
    return int(s.size());
}

// The length of a dollar quote's delimiter ($$ or $tag$) at i, or 0.
int dollarDelimiter(const QString& s, int i)
{
    // A tag cannot start with a digit, so a numbered parameter such as $1 is not taken for a
    // delimiter. The match is anchored at i; without that, a delimiter further on would be
    // reported as standing here.
    static const QRegularExpression delim(QStringLiteral("\\$(?:[A-Za-z_][A-Za-z0-9_]*)?\\$"));
    const QRegularExpressionMatch m =
        delim.match(s, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? int(m.capturedLength()) : 0;
}

// The end of the token that starts at i, and its kind. Comments count as
// blanks; E'...' keeps its escapes and U&"..." is a quoted name.
int tokenEnd(const QString& s, int i, Tok::Kind& k)
{
    static const QRegularExpression hashBody(QStringLiteral("^#[0-9/:.\\- APMapm]+#$"));
    const QChar c = s[i];
    const QChar d = i + 1 < s.size() ? s[i + 1] : QChar();
    const int n = int(s.size());
    int j = i + 1;
    // Whatever no branch below claims becomes a Punct of one character. As j is past i from the
    // start, tokenize moves forward on every call.
    k = Tok::Punct;
    if (c.isSpace()) {
        while (j < n && s[j].isSpace())
            ++j;
        k = Tok::Space;
    } else if (c == '-' && d == '-') {
        // The line break stays out of the comment and becomes part of the next blank token.
        j = int(s.indexOf('\n', i));
        j = j < 0 ? n : j;
        k = Tok::Space;
    } else if (c == '/' && d == '*') {
        j = int(s.indexOf(QLatin1String("*/"), i + 2));
        j = j < 0 ? n : j + 2;
        k = Tok::Space;
    } else if (c == '\'') {
        j = quotedEnd(s, i, '\'');
        k = Tok::Str;
    } else if (c == '"' || c == '`') {
        j = quotedEnd(s, i, c);
        k = Tok::QId;
    } else if (c == '[') {
        j = quotedEnd(s, i, ']');
        k = Tok::QId;
    } else if ((c == 'E' || c == 'e') && d == '\'') {
        // This test and the U& one must come before the word branch, since E and U are word
        // characters too. Otherwise E'a\'b' would be read as the word E and a string that ends at
        // the escaped quote.
        j = escapedEnd(s, i + 1);
        k = Tok::Str;
    } else if ((c == 'U' || c == 'u') && d == '&' && i + 2 < n && s[i + 2] == '"') {
        j = quotedEnd(s, i + 2, '"');
        k = Tok::QId;
    } else if (c == '#') {
        // Only digits, date separators, blanks and the letters of AM and PM between two # make a
        // date literal; any other # stays a single Punct.
        const int e = int(s.indexOf('#', i + 1));
        if (e > i && hashBody.match(s.mid(i, e - i + 1)).hasMatch()) {
            j = e + 1;
            k = Tok::Hash;
        }
    } else if (c.isDigit()) {
        // A sign is not part of the number, and 1e5 gives the number 1 and the word e5, which join
        // back unchanged.
        while (j < n && (s[j].isDigit() || s[j] == '.'))
            ++j;
        k = Tok::Num;
    } else if (isWordChar(c)) {
        while (j < n && isWordChar(s[j]))
            ++j;
        k = Tok::Word;
    }
    return j;
}

// A dollar-quoted body ($$...$$, a function's or a DO block's) is read as
// statements of its own, between its delimiters.
QList<Tok> tokenize(const QString& s)
{
    QList<Tok> v;
    int i = 0;
    while (i < s.size()) {
        const int d = s[i] == '$' ? dollarDelimiter(s, i) : 0;
        // For $$ab$$ the delimiter length is 2 and close is 4, so the body is the two characters
        // from 2 and reading goes on at 6. Without a closing delimiter the $ is read as ordinary
        // punctuation.
        const int close = d > 0 ? int(s.indexOf(QStringView(s).mid(i, d), i + d)) : -1;
        if (close > 0) {
            v.append(Tok{Tok::Punct, s.mid(i, d)});
            // The body's tokens are put into the same flat list, so every pass, and the search for
            // writes, also sees the statements inside it. A body with another tag within is opened
            // the same way.
            v.append(tokenize(s.mid(i + d, close - i - d)));
            v.append(Tok{Tok::Punct, s.mid(close, d)});
            i = close + d;
            continue;
        }
        Tok::Kind k = Tok::Punct;
        const int j = tokenEnd(s, i, k);
        v.append(Tok{k, s.mid(i, j - i)});
        i = j;
    }
    return v;
}

QString join(const QList<Tok>& v)
{
    QString s;
    for (const Tok& t : v)
        s += t.t;
    return s;
}

// Gives the next token that is neither blank nor comment; i = -1 finds the first one. At the end
// it returns v.size(), which isWord and isPunct answer with false, so lookups can be chained
// without a range check after each step. Direct access to v[..] still needs one.
int nextSig(const QList<Tok>& v, int i)
{
    for (int j = i + 1; j < v.size(); ++j)
        if (v[j].k != Tok::Space)
            return j;
    return int(v.size());
}

// Only bare words match, in any letter case; a quoted name or a string that spells a keyword does
// not.
bool isWord(const QList<Tok>& v, int i, const char* w)
{
    return i < v.size() && v[i].k == Tok::Word && v[i].t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool isPunct(const QList<Tok>& v, int i, char c) { return i < v.size() && v[i].k == Tok::Punct && v[i].t == QChar(c); }

// The size test keeps a lone quote from being counted as both the opening and the closing one; an
// unterminated string loses only its opening quote.
QString unquoteStr(const QString& t)
{
    QString s = t.mid(1, t.size() >= 2 && t.endsWith('\'') ? t.size() - 2 : t.size() - 1);
    return s.replace("''", "'");
}

// Date and time in the classic forms: month/day/year (US order, as the file
// database reads its #..# literals) unless the first number has four digits.
QDateTime parseClassic(QString s)
{
    s = s.trimmed();
    // The form with a T between date and time, as in 2024-03-05T10:20, is brought to the form with
    // a blank.
    if (s.size() > 10 && s[10] == 'T')
        s[10] = ' ';
    const int sp = int(s.indexOf(' '));
    const QString dp = sp < 0 ? s : s.left(sp);
    const QString tp = sp < 0 ? QString() : s.mid(sp + 1).trimmed();
    const QStringList d = dp.split(QRegularExpression(QStringLiteral("[/\\-]")));
    if (d.size() != 3)
        return {};
    bool ok1 = false, ok2 = false, ok3 = false;
    int a = d[0].toInt(&ok1), b = d[1].toInt(&ok2), c = d[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return {};
    int y, m, day;
    // The number of digits decides, not the value: 2024-3-5 is read as year, month, day, and
    // 3/5/2024 as March 5.
    if (d[0].size() == 4) {
        y = a, m = b, day = c;
    } else {
        m = a, day = b, y = c;
        // Years of one or two digits turn at 30: 3/5/29 is in 2029, 3/5/30 in 1930.
        if (d[2].size() <= 2)
            y += y < 30 ? 2000 : 1900;
    }
    const QDate date(y, m, day);
    if (!date.isValid())
        return {};
    // A date without a time means midnight.
    QTime time(0, 0);
    if (!tp.isEmpty()) {
        QString t = tp.toUpper();
        const bool pm = t.endsWith("PM"), am = t.endsWith("AM");
        if (pm || am)
            t = t.chopped(2).trimmed();
        // Hours and minutes are both required and seconds are optional, so "5 PM" alone makes the
        // whole text invalid.
        const QStringList p = t.split(':');
        if (p.size() < 2 || p.size() > 3)
            return {};
        int h = p[0].toInt(&ok1), mi = p[1].toInt(&ok2);
        const double sec = p.size() == 3 ? p[2].toDouble(&ok3) : 0.0;
        if (!ok1 || !ok2 || (p.size() == 3 && !ok3))
            return {};
        // On the twelve-hour clock 1:05 PM becomes 13:05 and 12:30 AM becomes 0:30, while 12:30 PM
        // stays as it is.
        if (pm && h < 12)
            h += 12;
        if (am && h == 12)
            h = 0;
        // Fractions of a second are dropped, not rounded: 59.9 gives 59, so the minute cannot
        // overflow.
        time = QTime(h, mi, int(std::floor(sec)));
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

// Brings both date notations to one quoted form: #3/5/2024# and Convert(datetime, '3/5/2024') each
// become '2024-03-05 00:00:00'. A date that cannot be read is left as it was written.
void rewriteDates(QList<Tok>& v)
{
    for (int i = 0; i < v.size(); ++i) {
        if (v[i].k == Tok::Hash) {
            const QDateTime d = parseClassic(v[i].t.mid(1, v[i].t.size() - 2));
            if (d.isValid())
                v[i] = Tok{Tok::Str, DateSq(d)};
            continue;
        }
        if (!isWord(v, i, "convert"))
            continue;
        // The six parts may have blanks between them. The string must be followed directly by the
        // closing parenthesis, so a Convert with a style argument is left alone.
        const int p1 = nextSig(v, i), w = nextSig(v, p1), c = nextSig(v, w), s = nextSig(v, c), p2 = nextSig(v, s);
        if (!isPunct(v, p1, '(') || !isWord(v, w, "datetime") || !isPunct(v, c, ',') || s >= v.size()
            || v[s].k != Tok::Str || !isPunct(v, p2, ')'))
            continue;
        const QDateTime d = parseClassic(unquoteStr(v[s].t));
        if (!d.isValid())
            continue;
        v[i] = Tok{Tok::Str, DateSq(d)};
        // Removes everything after the new string up to and including the closing parenthesis:
        // with i = 0 and p2 = 5, the five tokens 1 to 5.
        v.remove(i + 1, p2 - i);
    }
}

// [Total] becomes Total and [Order Date] becomes "Order Date". Plain names are left bare because
// PostgreSQL compares a quoted name case by case but folds a bare one to lower case, so quoting
// them could change which column is found.
void rewriteBrackets(QList<Tok>& v)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (Tok& t : v) {
        if (t.k != Tok::QId || !t.t.startsWith('['))
            continue;
        const QString name = t.t.mid(1, t.t.size() - 2);
        t = ident.match(name).hasMatch() ? Tok{Tok::Word, name}
                                         : Tok{Tok::QId, '"' + QString(name).replace('"', "\"\"") + '"'};
    }
}

// The index where the select that starts at i ends: its closing parenthesis, or
// the end of the statement before blanks and a final ";".
int selectEnd(const QList<Tok>& v, int i)
{
    // Counting starts after the select, so a parenthesis that closes at depth 0 is the one around
    // it. In (select a from f(x)) the first ) only takes the depth from 1 back to 0, and the
    // second ends the select.
    int depth = 0;
    for (int j = i + 1; j < v.size(); ++j) {
        if (isPunct(v, j, '('))
            ++depth;
        else if (isPunct(v, j, ')') && depth-- == 0)
            return j;
    }
    int e = int(v.size());
    // Trailing comments count as blanks and are stepped over as well, so a LIMIT put here is not
    // swallowed by a final -- comment.
    while (e > i && (v[e - 1].k == Tok::Space || isPunct(v, e - 1, ';')))
        --e;
    return e;
}

// Select Top 5 a From t; becomes Select a From t LIMIT 5; and the count moves to the end of its
// own select. The loop goes on inside the statement, so a subselect with its own Top gets its own
// LIMIT before its closing parenthesis.
void rewriteTop(QList<Tok>& v)
{
    for (int i = 0; i < v.size(); ++i) {
        if (!isWord(v, i, "select"))
            continue;
        int t = nextSig(v, i);
        if (isWord(v, t, "distinct"))
            t = nextSig(v, t);
        const int n = nextSig(v, t);
        if (!isWord(v, t, "top") || n >= v.size() || v[n].k != Tok::Num || v[n].t.contains('.'))
            continue;
        const QString count = v[n].t;
        int cut = n + 1;
        // The blank after the count goes too, as the one before Top remains.
        if (cut < v.size() && v[cut].k == Tok::Space)
            ++cut;
        v.remove(t, cut - t);
        // The end is looked up after the removal, because that shifts the indexes behind it.
        const int e = selectEnd(v, i);
        // The text brings its own leading blank, since the blanks before the end of the select
        // have been stepped over.
        v.insert(e, Tok{Tok::Word, " LIMIT " + count});
    }
}

// LIKE in PostgreSQL tells upper from lower case and ILIKE does not; SQLite's LIKE already ignores
// case for ASCII letters, so Translate runs this for PostgreSQL only.
void rewriteLike(QList<Tok>& v)
{
    for (int i = 0; i < v.size(); ++i)
        if (isWord(v, i, "like"))
            v[i].t = QStringLiteral("ILIKE");
}

// Splits tokens [from, to) at the commas outside parentheses.
QList<QList<Tok>> splitTop(const QList<Tok>& v, int from)
{
    // There is at least one part, possibly empty. The comma in Decimal(10,2) lies at depth 1 and
    // does not split.
    QList<QList<Tok>> parts(1);
    int depth = 0;
    for (int i = from; i < v.size(); ++i) {
        if (isPunct(v, i, '('))
            ++depth;
        if (isPunct(v, i, ')'))
            --depth;
        if (depth == 0 && isPunct(v, i, ',')) {
            parts.append(QList<Tok>());
            continue;
        }
        parts.last().append(v[i]);
    }
    return parts;
}

// Rewrites one column definition: the name is kept, the type mapped and the rest copied. Name
// Text(50) becomes Name TEXT, and Price Currency Not Null becomes Price NUMERIC Not Null. An empty
// part gives an empty string, which rewriteAlter skips.
QString columnDef(QList<Tok> def, Engine e)
{
    while (!def.isEmpty() && def.first().k == Tok::Space)
        def.removeFirst();
    if (def.isEmpty())
        return {};
    QString out = def.first().t;
    const int t = nextSig(def, 0);
    if (t < def.size() && def[t].k == Tok::Word) {
        const QString mapped = ColumnType(def[t].t, e);
        out += ' ' + mapped;
        int rest = t + 1;
        int p = nextSig(def, t);
        if (isWord(def, p, "precision")) // "double precision" is one type
            rest = p + 1, p = nextSig(def, p);
        // Lengths of text columns are not kept: both engines hold any length.
        if (mapped != def[t].t && isPunct(def, p, '(')) {
            // Moves rest past the closing parenthesis. This is done only when the mapping changed
            // the type's text; a type ColumnType doesn't know keeps its parentheses.
            rest = p;
            while (rest < def.size() && !isPunct(def, rest, ')'))
                ++rest;
            ++rest;
        }
        out += join(def.mid(rest));
    } else {
        out += join(def.mid(1));
    }
    return out.trimmed();
}

// "Alter Table t Add a x, b y" and "Alter Table t Drop Column a, b": one
// statement per column (SQLite takes one column per statement).
bool rewriteAlter(const QList<Tok>& v, Engine e, QStringList& out)
{
    // Returns false and leaves out alone for a statement of another kind, and Translate then joins
    // the tokens as they are. For Alter Table t Add a Long, b Text(20) it gives ALTER TABLE t ADD
    // COLUMN a INTEGER and ALTER TABLE t ADD COLUMN b TEXT.
    const int a = nextSig(v, -1), t = nextSig(v, a), name = nextSig(v, t), op = nextSig(v, name);
    if (!isWord(v, a, "alter") || !isWord(v, t, "table") || name >= v.size())
        return false;
    const bool add = isWord(v, op, "add"), drop = isWord(v, op, "drop");
    if (!add && !drop)
        return false;
    int from = nextSig(v, op);
    if (isWord(v, from, "column"))
        from = nextSig(v, from);
    const QString head = "ALTER TABLE " + v[name].t + (add ? " ADD COLUMN " : " DROP COLUMN ");
    for (const QList<Tok>& part : splitTop(v, from)) {
        const QString body = add ? columnDef(part, e) : join(part).trimmed();
        if (!body.isEmpty())
            out << head + body;
    }
    // The answer rests on what out holds, so the caller must pass it in empty.
    return !out.isEmpty();
}

// A name as the engine reads it: quotes taken off, U&"..." escapes decoded.
QString nameText(const Tok& t)
{
    if (t.k == Tok::Word)
        return t.t;
    const bool unicode = t.t.startsWith(QLatin1String("U&"), Qt::CaseInsensitive);
    // U&" takes three characters in front and the closing quote one behind, four in all; a plain
    // quoted name loses one at each end.
    const QString body = t.t.mid(unicode ? 3 : 1, t.t.size() - (unicode ? 4 : 2));
    if (t.t.startsWith('['))
        return body;
    const QChar q = t.t[unicode ? 2 : 0];
    QString name = QString(body).replace(QString(2, q), QString(q));
    if (!unicode)
        return name;
    static const QRegularExpression esc(QStringLiteral("\\\\(?:\\+([0-9A-Fa-f]{6})|([0-9A-Fa-f]{4})|(\\\\))"));
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : esc.globalMatch(name)) {
        out += name.mid(at, m.capturedStart() - at);
        const QString hex = m.captured(1) + m.captured(2);
        const char32_t code = hex.toUInt(nullptr, 16);
        // Without hex digits the match was the doubled backslash, which stands for a single one.
        out += hex.isEmpty() ? QStringLiteral("\\") : QString::fromUcs4(&code, 1);
        at = m.capturedEnd();
    }
    return out + name.mid(at);
}

// The name at i (schema.table: the table), or empty when none stands there.
QString targetAt(const QList<Tok>& v, int i)
{
    QString name;
    // Each dotted part replaces the one before, so the last remains: main.orders gives orders.
    // Strings are accepted too, because SQLite lets a name stand in single quotes.
    while (i < v.size() && (v[i].k == Tok::Word || v[i].k == Tok::QId || v[i].k == Tok::Str)) {
        name = v[i].k == Tok::Str ? unquoteStr(v[i].t) : nameText(v[i]);
        const int dot = nextSig(v, i);
        if (!isPunct(v, dot, '.'))
            break;
        i = nextSig(v, dot);
    }
    return name;
}

// Skips the optional word w at i.
int skipWord(const QList<Tok>& v, int i, const char* w) { return isWord(v, i, w) ? nextSig(v, i) : i; }

// Where the target of the write that begins at i stands (Insert [Or x] Into,
// Replace Into, Update [Or x] [Only], Delete From [Only], Merge Into [Only],
// Truncate [Table] [Only]), or -1 when no write begins there.
int writeTarget(const QList<Tok>& v, int i)
{
    const int n = nextSig(v, i);
    if (isWord(v, i, "insert") || isWord(v, i, "replace")) {
        // In Insert Or Replace Into t the word after Or is skipped unread. The index returned may
        // be v.size() when the text breaks off, which targetAt answers with an empty name.
        const int into = isWord(v, n, "or") ? nextSig(v, nextSig(v, n)) : n;
        return isWord(v, into, "into") ? nextSig(v, into) : -1;
    }
    if (isWord(v, i, "update"))
        return skipWord(v, isWord(v, n, "or") ? nextSig(v, nextSig(v, n)) : n, "only");
    if (isWord(v, i, "delete") || isWord(v, i, "merge"))
        return isWord(v, n, isWord(v, i, "delete") ? "from" : "into") ? skipWord(v, nextSig(v, n), "only") : -1;
    if (isWord(v, i, "truncate"))
        return skipWord(v, skipWord(v, n, "table"), "only");
    return -1;
}

// Truncate names several tables: where the name after the one at i stands, or -1.
int nextListed(const QList<Tok>& v, int i)
{
    // Going from comma to comma steps over the further parts of a dotted name and over options; a
    // semicolon ends the list.
    for (int j = nextSig(v, i); j < v.size(); j = nextSig(v, j)) {
        if (isPunct(v, j, ','))
            return skipWord(v, nextSig(v, j), "only");
        if (isPunct(v, j, ';'))
            return -1;
    }
    return -1;
}

} // namespace

// Gives the statements to run, in order. There is more than one only for an Alter Table with
// several columns; an empty text gives a list with one empty string.
QStringList Translate(const QString& sQ, Engine e)
{
    QList<Tok> v = tokenize(sQ);
    // Brackets go first and the Alter split last, so the statements split off already carry the
    // rewritten names and dates.
    rewriteBrackets(v);
    rewriteDates(v);
    rewriteTop(v);
    if (e == Postgres)
        rewriteLike(v);
    QStringList out;
    if (rewriteAlter(v, e, out))
        return out;
    return {join(v)};
}

bool WritesTable(const QString& sQ, const QString& table)
{
    // Only a text that names the table, plainly or escaped, can write it.
    if (!sQ.contains(table, Qt::CaseInsensitive) && !sQ.contains(QLatin1String("U&"), Qt::CaseInsensitive))
        return false;
    const QList<Tok> v = tokenize(sQ);
    // Every token is tried as the start of a write, so writes behind a With clause, in a later
    // statement or in a dollar-quoted body are found as well. The schema is not compared: a table
    // of that name in any schema counts.
    for (int i = 0; i < v.size(); ++i) {
        // Only Truncate goes on to further names; for the other writes the loop ends after one
        // target.
        for (int t = writeTarget(v, i); t >= 0; t = isWord(v, i, "truncate") ? nextListed(v, t) : -1)
            if (targetAt(v, t).compare(table, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

QString ColumnType(const QString& classic, Engine e)
{
    // The number is the group that the switch below turns into the engine's type. Yes/no types
    // share the small integer group, which can hold the -1 and 0 that sqlText writes for a bare
    // boolean.
    static const QHash<QString, int> kinds = {
        {"text", 0},          {"memo", 0},       {"ntext", 0},   {"longtext", 0},  {"note", 0},
        {"longchar", 0},      {"varchar", 0},    {"char", 0},    {"nvarchar", 0},  {"nchar", 0},
        {"string", 0},        {"long", 1},       {"integer", 1}, {"int", 1},       {"counter", 1},
        {"autoincrement", 1}, {"int4", 1},       {"short", 2},   {"smallint", 2},  {"byte", 2},
        {"bit", 2},           {"yesno", 2},      {"tinyint", 2}, {"logical", 2},   {"int2", 2},
        {"double", 3},        {"float", 3},      {"real", 3},    {"single", 3},    {"float8", 3},
        {"date", 4},          {"datetime", 4},   {"time", 4},    {"timestamp", 4}, {"smalldatetime", 4},
        {"binary", 5},        {"longbinary", 5}, {"image", 5},   {"oleobject", 5}, {"varbinary", 5},
        {"blob", 5},          {"general", 5},    {"bytea", 5},   {"currency", 6},  {"money", 6},
        {"decimal", 6},       {"numeric", 6}};
    const bool pg = e == Postgres;
    switch (kinds.value(classic.toLower(), -1)) {
    case 0:
        return QStringLiteral("TEXT");
    case 1:
        return QStringLiteral("INTEGER");
    case 2:
        return QStringLiteral("SMALLINT");
    case 3:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
    case 4:
        return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    case 5:
        return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    case 6:
        return QStringLiteral("NUMERIC");
    default:
        // An unknown type comes back exactly as written, by which columnDef knows that nothing was
        // mapped.
        return classic;
    }
}

// The parts have a fixed width and run from year to second, so sorting the texts also sorts the
// times, which matters where SQLite compares dates as text. Fractions of a second are lost, and an
// invalid date gives an empty text.
QString DateText(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString DateSq(const QDateTime& d) { return '\'' + DateText(d) + '\''; }

namespace {

// The stored form 'yyyy-MM-dd HH:mm:ss', met for every date read from a file:
// read without the general parse (invalid when s is in any other form).
QDateTime storedForm(const QString& s)
{
    // A 0 marks a place for a digit; the other characters must stand there exactly.
    static const char kForm[] = "0000-00-00 00:00:00";
    if (s.size() != 19)
        return {};
    int f[6] = {}, k = 0;
    for (int i = 0; i < 19; ++i) {
        const char16_t c = s[i].unicode();
        if (kForm[i] != '0') {
            if (c != char16_t(kForm[i]))
                return {};
            // Each separator moves on to the next number, so 2024-03-05 10:20:30 fills f with
            // 2024, 3, 5, 10, 20 and 30.
            ++k;
        } else if (c < u'0' || c > u'9') {
            return {};
        } else {
            f[k] = f[k] * 10 + (c - u'0');
        }
    }
    const QDate date(f[0], f[1], f[2]);
    const QTime time(f[3], f[4], f[5]);
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

QDateTime ParseDate(const QString& s)
{
    // The quick reading is tried first; the classic forms follow only when it fails. The result is
    // invalid when neither can read the text.
    const QDateTime d = storedForm(s);
    return d.isValid() ? d : parseClassic(s);
}

// Makes a text match itself in a LIKE pattern: 50%_a becomes 50\%\_a. PostgreSQL takes the
// backslash as the escape character by default, while SQLite needs an ESCAPE clause in the query.
// Single quotes are not doubled here.
QString LikeEsc(const QString& s)
{
    QString r;
    r.reserve(s.size() + 4);
    for (QChar c : s) {
        if (c == '\\' || c == '%' || c == '_')
            r += '\\';
        r += c;
    }
    return r;
}

namespace {

// Texts that may stand bare in SQL: the column names, numbers, number lists and
// date literals that the programs supply themselves.
bool safeBare(const QString& t)
{
    // The pattern covers the whole text: Orders.Id, "1, 2, 3" and #3/5/2024# match, while "a b"
    // does not and is quoted by sqlText. An empty text passes too, so a bare placeholder then
    // simply disappears.
    static const QRegularExpression re(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z_][A-Za-z0-9_]*)?"
                       "|\\s*[-+]?\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?(?:\\s*,\\s*[-+]?\\d+(?:\\.\\d+)?)*\\s*"
                       "|#[0-9/: APMapm\\-]+#"
                       "|'[0-9/: \\-]+'"
                       "|convert\\(datetime,\\s*'[0-9/: \\-]+'\\))$"),
        QRegularExpression::CaseInsensitiveOption);
    return t.isEmpty() || re.match(t).hasMatch();
}

QString numberText(double d)
{
    // Whole numbers below 2 to the power of 53 are exact in a double and are written as integers,
    // so 1e15 gives all its digits instead of an exponent. For the rest, 17 digits are enough to
    // read back the same double.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
}

// The text a value takes in SQL, inside quotes (quoted) or bare.
QString sqlText(const QVariant& v, bool quoted)
{
    // A missing value is the keyword Null where it stands bare, but an empty string between
    // quotes.
    if (!v.isValid() || v.isNull())
        return quoted ? QString() : QStringLiteral("Null");
    switch (v.typeId()) {
    case QMetaType::Bool:
        if (quoted)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::ULongLong:
        return QString::number(v.toULongLong());
    case QMetaType::QDateTime:
        return quoted ? DateText(v.toDateTime()) : DateSq(v.toDateTime());
    // A date without a time is written with midnight, so it has the same form as the other dates.
    case QMetaType::QDate: {
        const QDateTime d(v.toDate(), QTime(0, 0));
        return quoted ? DateText(d) : DateSq(d);
    }
    default:
        break;
    }
    const QString t = v.toString();
    // The quotes around the placeholder are already in the SQL, so only those inside the value are
    // doubled.
    if (quoted)
        return QString(t).replace('\'', "''");
    return safeBare(t) ? t : '\'' + QString(t).replace('\'', "''") + '\'';
}

} // namespace

// Fills the ? placeholders from left to right: a='?' And b=? with the values it's and 5 becomes
// a='it''s' And b=5. Values left over are ignored, and placeholders left over stay in the text.
void FillSql(QString& sQ, const QVariantList& values)
{
    int from = 0;
    for (const QVariant& v : values) {
        const int p = int(sQ.indexOf('?', from));
        if (p < 0)
            return;
        // Only quotes directly on both sides of the ? make it a quoted placeholder.
        const bool quoted = p > 0 && sQ[p - 1] == '\'' && p + 1 < sQ.size() && sQ[p + 1] == '\'';
        const QString t = sqlText(v, quoted);
        sQ.replace(p, 1, t);
        // The search goes on behind the inserted text, so a ? inside a value is not taken for the
        // next placeholder.
        from = p + int(t.size());
    }
}

} // namespace zSqlDialect
