// The page menu's mail: the page's text as the body, its caption as the
// subject, and the page as a PDF or Word file when asked, through the
// desktop's mail program.
#include "mainwin/fmDoc.h"

#include "core/shared/Globals.h"
#include "core/shared/sbMapi.h"
#include "editor/uTxm.h"

#include <QFile>
#include <QFileInfo>

void fmDoc::Mail(int idx)
{
    static const char* const kExt[] = {".pdf", ".doc"};
    QString file;
    if (idx == 0 || idx == 1) {
        file = gWkFd + QString::number(curNo()) + kExt[idx];
        // A file left from an earlier mail must not go out in place of this page.
        QFile::remove(file);
        QString out = file;
        m_txm->txSaveAs(out, true);
        if (!QFileInfo(file).isFile())
            return; // the editor has told why
    }
    QString text, caption;
    m_txm->GetMTxt(text, caption);
    sbMapi::inst().Mail(caption.left(25), text, file.isEmpty() ? QStringList() : QStringList{file});
}
