#include "mainwin/PageText.h"

#include "platform/text/TxEngine.h"
#include "core/TagList.h"
#include "core/TitleText.h"

#include <QStringList>

namespace PageText {

QString TagList(const ptext::TxEngine& eng)
{
    QStringList targets;
    for (int id = eng.nextField(0); id != 0; id = eng.nextField(id))
        targets << eng.fieldData(id);
    return ::TagList::Of(targets);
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
