/*
 * Converts the text formats and line spacing between the globals gUsFmt and gUsLsp and the tagged
 * text in kaUsr.DmFmt. Loading cuts out the value of each tag and parses it field by field, with
 * DefFmt supplying what does not parse; saving writes the text from the globals. The two editor
 * switches travel separately, through the yIni group.
 */
#include "core/UserTextFormat.h"

#include "core/zClt.h"
#include "core/zSvr.h"
#include "core/shared/Vb.h"
#include "core/shared/yIni.h"

#include <QStringList>
#include <limits>

std::array<UserTextFormat, 8> gUsFmt;
float gUsLsp = 0;
bool gUsDtp = false;
bool gUsEnt = false;

namespace Frmt {
namespace {

constexpr float kDefLsp = 1.2f;
const QString kGroup = QStringLiteral("TX_FORMAT");

QString tagOf(int index) { return QStringLiteral("USR_FORMAT_%1").arg(index); }

QString entry(const QString& text, const QString& tag)
{
    return zClt::inst().TsBtwn(text, "<" + tag + ">", "</" + tag + ">");
}

// The leading number of a field rounded to a whole number; the default when it
// does not fit the field's width.
template<class T> T field(const QString& s, T def)
{
    // The range is tested before the cast because converting a double that does not fit an integer
    // type is undefined. For a qint16 field, 40000 therefore gives the default.
    const double v = Vb::roundEven(Vb::val(s));
    if (v < double(std::numeric_limits<T>::min()) || v > double(std::numeric_limits<T>::max()))
        return def;
    return T(v);
}

void setDefaults()
{
    for (int i = 0; i < 8; ++i)
        gUsFmt[size_t(i)] = DefFmt(i);
    gUsLsp = kDefLsp;
}

// Seven significant digits hide the float's rounding error: 1.2f is 1.2000000477 as a double but
// is written as "1.2".
QString lspText(float v) { return QString::number(double(v), 'g', 7); }

// Writes whatever the globals hold at the moment; callers put the wanted formats there first.
QString dmFmtText()
{
    QString text;
    T_AddTag(text, QStringLiteral("USR_LSP"), lspText(gUsLsp));
    for (int i = 0; i < 8; ++i) {
        QString f;
        T_FmtTx(f, i);
        T_AddTag(text, tagOf(i), f);
    }
    return text;
}

} // namespace

UserTextFormat DefFmt(int index)
{
    // The a-numbers count attributes from 1, so a6 lands in attr[5]; those without a column stay
    // 0. Colours carry blue in the high byte: 0x505A85 is red 0x85, green 0x5A, blue 0x50.
    struct Row {
        qint16 size;
        qint32 colour;
        qint16 a1, a2, a6, a7, a8;
    };
    static const Row rows[8] = {{14, 0x505A85, 1, 0, 160, 180, 160},
                                {12, 0x4D6854, 1, 0, 160, 140, 120},
                                {11, 0x563F3A, 1, 0, 160, 100, 80},
                                {10, 0, 0, 0, 60, 0, 0},
                                {10, 0, 1, 0, 60, 0, 0},
                                {9, 0x808080, 0, 0, 60, 0, 0},
                                {9, 0x563F3A, 0, 1, 0, 0, 0},
                                {9, 0x563F3A, 0, 1, 0, 0, 0}};
    UserTextFormat f;
    // An index outside 0 to 7 gives a blank format with size 0, not one of the defaults.
    if (index < 0 || index > 7)
        return f;
    const Row& r = rows[index];
    f.font = QStringLiteral("ＭＳ Ｐゴシック");
    f.size = r.size;
    f.colour = r.colour;
    f.background = 0xFFFFFF;
    f.attr = {r.a1, r.a2, 0, 0, 0, r.a6, r.a7, r.a8, 0, 0};
    return f;
}

void T_TxFmt(const QString& text, int index)
{
    if (index < 0 || index > 7)
        return;
    const UserTextFormat d = DefFmt(index);
    const QStringList p = text.split('|');
    UserTextFormat& f = gUsFmt[size_t(index)];
    // 14 is the four leading fields plus ten attributes. A font name containing "|" would change
    // the count and bring back the defaults.
    if (text.isEmpty() || p.size() != 14) {
        f = d;
        return;
    }
    f.font = p[0];
    f.size = field<qint16>(p[1], d.size);
    f.colour = field<qint32>(p[2], d.colour);
    f.background = field<qint32>(p[3], d.background);
    for (int i = 0; i < 10; ++i)
        f.attr[size_t(i)] = field<qint16>(p[4 + i], d.attr[size_t(i)]);
    // p[8] is the fifth attribute, attr[4]. A stored 32 becomes 7936 in memory, and the next save
    // writes 7936.
    if (p[8] == QLatin1String("32"))
        f.attr[4] = 7936;
}

void T_FmtTx(QString& text, int index)
{
    // An index out of range is clamped here, while T_TxFmt ignores it: 9 gives the text of format
    // 7.
    const UserTextFormat& f = gUsFmt[size_t(qBound(0, index, 7))];
    QStringList p{f.font, QString::number(f.size), QString::number(f.colour), QString::number(f.background)};
    for (qint16 a : f.attr)
        p << QString::number(a);
    text = p.join('|');
}

void T_AddTag(QString& text, const QString& tag, const QString& value)
{
    text += "<" + tag + ">" + value + "</" + tag + ">" + QChar('\r');
}

QString DefDmFmt()
{
    // dmFmtText reads only the globals, so they hold the defaults for a moment and the loaded
    // formats are put back afterwards.
    const auto keepFmt = gUsFmt;
    const float keepLsp = gUsLsp;
    setDefaults();
    const QString t = dmFmtText();
    gUsFmt = keepFmt;
    gUsLsp = keepLsp;
    return t;
}

void ClearFmt()
{
    gUsFmt = {};
    gUsLsp = 0;
    gUsDtp = gUsEnt = false;
}

void LdFrmt(bool& bOk)
{
    setDefaults();
    QString text;
    zSvr::inst().R_GtVaL(QStringLiteral("Select DmFmt From kaUsr"), text, QString());
    const double lsp = Vb::val(entry(text, QStringLiteral("USR_LSP")));
    // A spacing outside 1 to 2 is replaced, not clamped: 2.5 gives 1.2.
    gUsLsp = (lsp < 1 || lsp > 2) ? kDefLsp : float(lsp);
    for (int i = 0; i < 8; ++i)
        T_TxFmt(entry(text, tagOf(i)), i);
    yIni& ini = yIni::inst();
    ini.GetGtx(kGroup);
    gUsDtp = ini.vGtVal(QStringLiteral("USR_DTP"), true);
    gUsEnt = ini.vGtVal(QStringLiteral("USR_ENT_SHIFT"), true);
    bOk = true;
}

bool SvFrmt()
{
    // The switches are stored even when this write fails; the result speaks for the database
    // alone.
    const bool ok = zSvr::inst().D_PutRow(QStringLiteral("kaUsr"), {}, {{QStringLiteral("DmFmt"), dmFmtText()}});
    yIni& ini = yIni::inst();
    ini.GetGtx(kGroup);
    ini.SetVal(QStringLiteral("USR_DTP"), gUsDtp);
    ini.SetVal(QStringLiteral("USR_ENT_SHIFT"), gUsEnt);
    ini.SetGtx();
    return ok;
}

} // namespace Frmt
