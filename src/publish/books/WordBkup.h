#pragma once
// "ﾜｰﾄﾞ文書にﾊﾞｯｸｱｯﾌﾟ": every page with a stored document as a Word file of its
// own, in the folder of the pages' Word copies. Each page goes through a scratch
// engine, so the page in the editor is never touched and a page that fails
// leaves the others and the editor as they were.
#include <QString>
#include <QStringList>
#include <functional>

namespace WordBkup {
// Writes the pages in ascending number to pathOf(page); the pages that could not
// be read or written come back in aFail. Returns the number of pages tried.
int Run(const std::function<QString(qint32)>& pathOf, QStringList& aFail);
// Asks, writes and reports. sFolder is the backup folder shown in the question.
void Act(const QString& sFolder, const std::function<QString(qint32)>& pathOf);
} // namespace WordBkup
