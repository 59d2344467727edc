/*
 * Starts one headless soffice process for all the files, waits for it within a bound, and judges
 * success by the files found in outDir, not by the exit status.
 */
#include "OfficeConvert.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace TestSupport {

QString officeConvert(const QStringList& files, const QString& format, const QString& outDir, const QString& profile)
{
    QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        soffice = QStandardPaths::findExecutable("libreoffice");
    if (soffice.isEmpty())
        return kOfficeMissing;
    QDir().mkpath(outDir);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice,
            QStringList{"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(), "--headless", "--norestore",
                        "--nologo", "--convert-to", format, "--outdir", outDir}
                + files);
    if (!p.waitForFinished(kToolBoundMs))
        p.kill();
    // Waits again so that a killed process is gone before its output is read.
    p.waitForFinished(kEventBoundMs);
    // "txt:Text" names a filter too; the extension is "txt".
    const QString ext = format.section(':', 0, 0);
    // A missing file has size 0, so missing and empty copies fail alike.
    for (const QString& f : files)
        if (QFileInfo(QDir(outDir).filePath(QFileInfo(f).completeBaseName() + '.' + ext)).size() <= 0)
            return "LibreOffice did not convert " + f + ": " + QString::fromLocal8Bit(p.readAll());
    return {};
}

} // namespace TestSupport
