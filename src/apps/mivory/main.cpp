#include "mainwin/UsrMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivory"));
    QApplication::setOrganizationName(QStringLiteral("Ambrooksoft"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Ended (SIGTERM, logout) while it started: already shut down.
    if (!Usr::Main(app.arguments().mid(1)))
        return 0;
    return app.exec();
}
