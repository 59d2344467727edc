#include "mainwin/UsrMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mivory"));
    QApplication::setOrganizationName(QStringLiteral("Ambrooksoft"));
    QApplication::setQuitOnLastWindowClosed(true);
    Usr::Main(app.arguments().mid(1));
    return app.exec();
}
