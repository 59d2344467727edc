#include "mainwin/PageText.h"

#include "platform/text/TxEngine.h"
#include "core/TagList.h"
#include "core/TitleText.h"

#include <QStringList>

namespace PageText {

QString TagList(const ptext::TxEngine& eng)
{
    // one walk for all the fields: a page's save is linear in what it holds
    QStringList targets;
    for (const ptext::TxField& f : eng.fields())
        targets << f.data;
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
