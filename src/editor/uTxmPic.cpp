// Pictures prepared in Fotrel: the request through the launcher, and the one
// routine that places every picture file by the picture layout setting.
#include "editor/uTxm.h"

#include "core/shared/Globals.h"
#include "core/shared/Vb.h"
#include "core/zKtl.h"
#include "editordlg/sbWmf.h"
#include "platform/base/Prompt.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Engine alignment codes of picture layouts 2 (left), 3 (right) and 4 (other).
int alignOfLayout(int layout)
{
    switch (layout) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

bool inWorkFolder(const QString& path)
{
    return !gWkFd.isEmpty()
        && QDir::cleanPath(QFileInfo(path).absolutePath()) == QDir::cleanPath(QFileInfo(gWkFd).absoluteFilePath());
}
} // namespace

void uTxm::txPutPic(const QString& sFL)
{
    const int scale = int(Vb::roundEven(9600.0 / (m_dpi > 0 ? m_dpi : 96)));
    const int layout = m_frAlign == 0 ? 1 : m_frAlign;
    int id = 0;
    int saveMode = 1;
    if (m_iTy == 3) {
        // This editor keeps its pictures as references to their files.
        id = m_eng->insertPicture(sFL, -1, scale, scale);
        saveMode = 0;
    } else if (layout == 1) {
        id = m_eng->insertPicture(sFL, -1, scale, scale);
    } else {
        id = m_eng->insertAnchoredPicture(sFL, -1, alignOfLayout(layout), 0, 0, scale, scale, 3, 320, 320, 320, 320);
    }
    if (id == 0)
        return; // the engine could not read the picture: nothing placed, nothing said
    ptext::TxPicture p = m_eng->picture(id);
    p.saveMode = saveMode;
    p.fileName = sFL;
    m_eng->setPicture(id, p);
}

bool uTxm::askPic(float gWd, float gHi, QString& sFL)
{
    bool bGf = false;
    bool bOk = false;
    sFL.clear();
    zKtl::inst().ActPic(m_iTy, gWkFd, sFL, gWd, gHi, bGf, bOk);
    if (!bOk)
        return false;
    // The picture lies in the work folder only for this editor; an editor that
    // refers to its files keeps them.
    if (m_iTy != 3 && inWorkFolder(sFL))
        NoteWorkPic(sFL);
    return true;
}

void uTxm::txInsPic(bool& bOk)
{
    QString sFL;
    bOk = askPic(0, 0, sFL);
    if (bOk)
        txPutPic(sFL);
}

void uTxm::txPicSz(float gWd, float gHi)
{
    QString sFL;
    if (askPic(gWd, gHi, sFL))
        txPutPic(sFL);
}

void uTxm::txEdtPic(int iObj)
{
    QString sFL;
    if (askPic(0, 0, sFL)) {
        m_eng->deleteObject(iObj);
        txPutPic(sFL);
    }
    bDcEdt(true);
    RfrTlBar();
}

void uTxm::jbInsPic(const QVariant&, bool& bOk) { txInsPic(bOk); }
void uTxm::jbInsWmf(const QVariant&, bool& bOk) { txInsWmf(bOk); }

// The widest picture the text area takes (twips).
int uTxm::textWidthTw() const
{
    const ptext::TxPage p = m_eng->page();
    return int(Vb::roundEven(p.width - p.right - p.left));
}

// A metafile (Windows or enhanced) or SVG drawing chosen by the user, sized in
// the picture sizing window and placed as the work file "Wrk.bmp".
void uTxm::txInsWmf(bool& bOk)
{
    bOk = false;
    txIME(false);
    const QString folder = QFileInfo(m_wmfFd).isDir() ? m_wmfFd : QString();
    const QString file = Prompt::OpenFile(
        QString(), folder, QStringLiteral("ﾒﾀﾌｧｲﾙ (*.wmf *.WMF *.emf *.EMF *.svg *.SVG);;全てのﾌｧｲﾙ (*)"));
    if (file.isEmpty())
        return;
    m_wmfFd = QFileInfo(file).absolutePath();
    const QString work = gWkFd + QStringLiteral("Wrk.bmp");
    bool ok = false;
    sbWmf::Act(file, work, textWidthTw(), ok);
    if (!ok)
        return;
    txPutPic(work);
    bOk = true;
}
