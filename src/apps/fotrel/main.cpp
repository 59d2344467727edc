// Fotrel: the picture browser and editor, on its own or for a calling program.
#include "imageapp/UsrMain.h"
#include "imageapp/fmMain.h"
#include "platform/base/Background.h"
#include "platform/base/QtLang.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Everything that runs beside the windows ends before the application.
    const Background::Owner owner;
    QApplication::setApplicationName("Fotrel");
    QApplication::setApplicationDisplayName("Fotrel");
    QtLang::LoadJapanese(); // Qt's own dialogs and buttons speak Japanese too
    if (!Usr::Main(app.arguments().mid(1)))
        return 0;
    // Alone, the program ends with its main window, however that was closed.
    if (fmMain* fm = Usr::MainWnd())
        QObject::connect(fm, &QObject::destroyed, &app, &QCoreApplication::quit);
    const int code = app.exec();
    // A picture read the end had to leave inside ImageMagick ends with the process.
    if (Background::LeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
