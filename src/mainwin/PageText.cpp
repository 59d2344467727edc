#include "mainwin/PageText.h"

#include "platform/text/TxEngine.h"
#include "core/TitleText.h"

namespace PageText {

QString TagList(const ptext::TxEngine& eng)
{
    QString list = QStringLiteral(".");
    for (int id = eng.nextField(0); id != 0; id = eng.nextField(id)) {
        const QString data = eng.fieldData(id);
        if (!data.startsWith(QLatin1String("TG_"), Qt::CaseInsensitive))
            continue;
        // "TG_12" or "TG_1001_12": the list holds the page, the number after the last "_".
        const QString target = data.mid(3).section('_', -1);
        if (target.isEmpty())
            continue;
        if (!list.contains('.' + target + '.', Qt::CaseInsensitive))
            list += target + '.';
    }
    return list;
}

QString FirstLineTitle(const QString& plain)
{
    const int lf = int(plain.indexOf(QChar(10)));
    return lf < 0 ? QString() : plain.left(lf).left(50);
}

QString CleanTitle(const QString& title)
{
    QString s = title;
    T_HtmMoji(s);
    return s;
}

} // namespace PageText
