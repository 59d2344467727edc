/*
 * Removes every occurrence of six characters, changing the caller's text in place.
 */
#include "core/TitleText.h"

void T_HtmMoji(QString& sWd)
{
    for (const QChar c : {QChar(' '), QChar('&'), QChar('<'), QChar('>'), QChar('"'), QChar('\'')})
        sWd.remove(c);
}
