/*
 * Turns values into text and puts them into the placeholders of a template, working from left to
 * right and resuming the search behind each inserted text.
 */
#include "core/shared/TextFill.h"

#include "core/shared/Vb.h"

#include <QDate>
#include <QDateTime>

QString T_ValText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    case QMetaType::Double:
    case QMetaType::Float:
        return Vb::numText(v.toDouble());
    case QMetaType::QDateTime:
        return Vb::dateText(v.toDateTime());
    case QMetaType::QDate:
        return v.toDate().toString("yyyy/MM/dd");
    default:
        return v.toString();
    }
}

void T_CnvSq(QString& sQ, const QVariantList& values, bool bSql)
{
    int from = 0;
    for (const QVariant& v : values) {
        const int p = sQ.indexOf('?', from);
        // Surplus values are ignored; with too few values the remaining "?" stay in the text.
        if (p < 0)
            return;
        if (!v.isValid() || v.isNull()) {
            sQ.remove(p, 1);
            // The text behind has moved up by one, so the next "?" may stand at p itself.
            from = p;
            continue;
        }
        QString t = T_ValText(v);
        // With bSql, the value it's in '?' gives 'it''s'; a "?" without quotes around it takes the
        // value undoubled.
        t.remove('?');
        if (bSql && p > 0 && sQ[p - 1] == '\'' && p + 1 < sQ.size() && sQ[p + 1] == '\'')
            t.replace('\'', "''");
        sQ.replace(p, 1, t);
        from = p + int(t.size());
    }
}
