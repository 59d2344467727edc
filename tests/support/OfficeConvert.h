#pragma once
// LibreOffice opening the files a test wrote, as many as it can in one start.
#include <QString>
#include <QStringList>

namespace TestSupport {
// Converts files with LibreOffice into outDir in one start of it, with the
// profile folder given (the test program's own: a profile another program holds
// would hand the work to that program, or fail). Each copy keeps its file's base
// name with the extension of format ("txt", "pdf", "txt:Text"). Empty when
// every file was converted, else what went wrong; kOfficeMissing when
// LibreOffice is not installed (the caller skips, saying so).
inline const char* const kOfficeMissing = "LibreOffice could not be installed";
QString officeConvert(const QStringList& files, const QString& format, const QString& outDir, const QString& profile);
} // namespace TestSupport
