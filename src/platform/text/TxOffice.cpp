#include "platform/text/TxOffice.h"

#include "platform/base/PromptRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace ptext::TxOffice {

QString program()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        QString p = QStandardPaths::findExecutable(name);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

QString missingMessage()
{
    return QStringLiteral("この形式の変換には LibreOffice が必要です。\nLibreOffice (libreoffice-writer-nogui) "
                          "をインストールしてから、もう一度実行して下さい。");
}

// LibreOffice needs a writable profile; building one takes most of a call's
// time, so the program keeps one in its cache folder and reuses it.
static QString profileFolder(const QTemporaryDir& fallback)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QString dir = base + "/mivory-soffice-profile";
    if (!base.isEmpty() && QDir().mkpath(dir))
        return dir;
    return fallback.filePath("profile");
}

bool convert(const QByteArray& in, const QString& fromExt, const QString& toExt, QByteArray& out, QString* error)
{
    QString soffice = program();
    if (soffice.isEmpty()) {
        if (error)
            *error = missingMessage();
        return false;
    }
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return false;
    QString src = tmp.filePath("in." + fromExt);
    QFile f(src);
    if (!f.open(QIODevice::WriteOnly) || f.write(in) != in.size())
        return false;
    f.close();
    QDir().mkpath(tmp.filePath("out"));
    QString filter = toExt;
    if (toExt == "doc")
        filter = "doc:MS Word 97";
    else if (toExt == "docx")
        filter = "docx:MS Word 2007 XML";
    else if (toExt == "rtf")
        filter = "rtf:Rich Text Format";
    // A shared profile that another conversion holds, or that a killed run left
    // damaged, makes LibreOffice fail without a word: try once more on a fresh one.
    const QString outFile = tmp.filePath("out/in." + toExt);
    const QStringList profiles{profileFolder(tmp), tmp.filePath("profile-retry")};
    for (const QString& profile : profiles) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(soffice,
                {"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(), "--headless", "--norestore",
                 "--nologo", "--convert-to", filter, "--outdir", tmp.filePath("out"), src});
        // A first start of LibreOffice on a busy machine takes minutes; only a hang ends here.
        if (!Prompt::WaitFor(p, 600000)) {
            // A hang, or the end of the session: the conversion is given up.
            p.kill();
            Prompt::WaitFor(p, 5000);
            if (error)
                *error = QStringLiteral("LibreOffice による変換が終わりませんでした。");
            return false;
        }
        // soffice exits 0 even when it could not load the input: look at the output
        if (QFileInfo(outFile).size() > 0)
            break;
    }
    QFile res(outFile);
    if (!res.open(QIODevice::ReadOnly) || res.size() == 0) {
        if (error)
            *error = QStringLiteral("LibreOffice で変換できませんでした。");
        return false;
    }
    out = res.readAll();
    return true;
}

} // namespace ptext::TxOffice
