#pragma once
// The upload of the site: the chosen tool mirrors the site folder to the web
// server, and only after it succeeded does the published top page open.
#include <QString>
#include <functional>

namespace SiteUpload {
// Asks for the upload method (0 none, 1 the upload tool, 2 the FTP program)
// and its setting name; bOk false when the user did not confirm.
using Ask = std::function<void(int& iFtp, QString& sSync, bool& bOk)>;
// Uploads the site of the open database; true when a tool ran and succeeded.
// Then the top page opens at the home address (gHmUrl, which the settings
// dialog keeps up to date).
bool FtpSync(const Ask& ask);
}
