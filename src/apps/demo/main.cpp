// mivory-demo <path.txdb> [source folder]: builds the demo document database.
// mivory-demo --site-pictures <folder>: draws the logo of the shipped site design
// (resources/site/Moto/cmn holds it).
#include "mainwin/DemoDb.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // The builder lays out text but shows nothing: no display is needed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: mivory-demo <path.txdb> [source folder]\n");
        return 2;
    }
    QString err;
    const bool pictures = args[0] == QLatin1String("--site-pictures");
    if (pictures && args.size() < 2) {
        std::fprintf(stderr, "usage: mivory-demo --site-pictures <folder>\n");
        return 2;
    }
    if (pictures ? !DemoDb::SitePictures(args[1], err) : !DemoDb::Build(args[0], args.value(1), err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    return 0;
}
