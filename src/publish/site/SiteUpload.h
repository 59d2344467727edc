#pragma once
// The upload of the site: the chosen tool mirrors what the site publishes to
// the web server (never deleting there), and only after it succeeded does the
// published top page open.
#include <QString>
#include <QStringList>
#include <functional>

namespace SiteUpload {
// Asks for the upload method (0 none, 1 the upload tool, 2 the FTP program)
// and its setting name; bOk false when the user did not confirm. sPwd gets a
// password the user typed into the address, which is kept for this upload only.
using Ask = std::function<void(int& iFtp, QString& sSync, bool& bOk, QString& sPwd)>;
// Uploads the site of the open database; true when a tool ran and succeeded.
// An address that names a user without a password the FTP program can find
// (the address, ~/.netrc) asks for it first. Then the top page opens at the
// home address the settings dialog stored.
bool FtpSync(const Ask& ask);
// What of the site folder is never uploaded (regular expressions on paths
// relative to it): the templates, previews and site-map work files of
// "Template", and the template designer's work files in "cmn".
QStringList Unpublished();
// The address without its password; the password, if any, goes to *pPwd.
// Names that are not addresses (an lftp bookmark) come back as they are.
QString WithoutPassword(const QString& sSync, QString* pPwd = nullptr);
// What the settings keep of a typed upload setting for method iFtp: an address
// loses its password (to *pPwd, for this upload only); the upload tool's
// setting name (iFtp 1) stays as typed.
QString ForSettings(int iFtp, const QString& sTyped, QString* pPwd);
// Mirrors the folder sLocal up with the FTP program; an address naming a user
// whose password neither sPwd, the address nor ~/.netrc gives asks for it.
bool Mirror(const QString& sSync, const QString& sLocal, QString sPwd, const QStringList& aSkip = {});
} // namespace SiteUpload
