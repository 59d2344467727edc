/*
 * Puts Qt's own texts into Japanese for the running application.
 */
#include "platform/base/QtLang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtLang {
bool LoadJapanese()
{
    // Static because the application keeps only a pointer to an installed translator.
    static QTranslator qt;
    if (!qt.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&qt);
    return true;
}
} // namespace QtLang
