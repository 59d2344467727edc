#include "mainwin/UsrMain.h"
#include "platform/base/Background.h"
#include "platform/base/FontList.h"
#include "platform/base/LocalZone.h"
#include "platform/base/PicPlugins.h"
#include "platform/base/QtLang.h"

#include <QApplication>

int main(int argc, char** argv)
{
    LocalZone::Pin();
    QApplication app(argc, argv);
    // Everything that runs beside the windows ends before the application.
    const Background::Owner owner;
    PicPlugins::WarmUp();
    FontList::WarmUp();
    QApplication::setApplicationName(QStringLiteral("Mivory"));
    QApplication::setOrganizationName(QStringLiteral("Ambrooksoft"));
    QApplication::setQuitOnLastWindowClosed(true);
    QtLang::LoadJapanese(); // Qt's own dialogs and buttons speak Japanese too
    // Closed or ended, the main window goes with what it owns as main leaves.
    const Usr::MainWindow window(app.arguments().mid(1));
    // Ended (SIGTERM, logout) while it started: already shut down.
    if (!window.started())
        return 0;
    return app.exec();
}
