/*
 * Builds the dotted page list by appending to a text that starts as ".".
 */
#include "core/TagList.h"

#include <QStringList>

namespace TagList {

void Add(QString& sList, const QString& sTagValue)
{
    if (sList.isEmpty())
        sList = QStringLiteral(".");
    // Without "_" the whole value is the page: "12" and "1001_12" both give "12".
    const QString page = sTagValue.trimmed().section('_', -1);
    if (page.isEmpty())
        return;
    // The dots on both sides keep page 1 from matching inside ".12.".
    if (!sList.contains('.' + page + '.', Qt::CaseInsensitive))
        sList += page + '.';
}

QString Of(const QStringList& aTargets)
{
    QString list = QStringLiteral(".");
    for (const QString& t : aTargets)
        if (t.startsWith(QLatin1String("TG_"), Qt::CaseInsensitive))
            Add(list, t.mid(3));
    return list;
}

} // namespace TagList
