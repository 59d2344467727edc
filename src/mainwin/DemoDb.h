#pragma once
// Builds a document database from the readable sources of the demo
// (resources/demo: a placement list and one small markup file per page). The
// demo program and the tests' fixtures use the same builder.
#include <QByteArray>
#include <QString>

namespace ptext {
class TxEngine;
}

class DemoDb {
public:
    // The demo sources of the source tree.
    static QString SourceDir();
    // Creates the database file sPath (which must not exist) from sSrc
    // (SourceDir() when empty). False, with a Japanese reason in sErr, on failure.
    static bool Build(const QString& sPath, const QString& sSrc, QString& sErr);
    // Fills the engine with a page written in the demo markup; pictures are read
    // from sPicDir. The engine is cleared first.
    static void FillPage(ptext::TxEngine& eng, const QString& sBody, const QString& sPicDir);
    // Draws the logo of the shipped site design, with the template designer's
    // figures, into sFolder as "logo.png". The design carries no title picture:
    // each site's is drawn from its own title when it is first built.
    static bool SitePictures(const QString& sFolder, QString& sErr);
    // The document data of a page written in the demo markup.
    static QByteArray PageData(const QString& sBody, const QString& sPicDir = QString());
};
