// Paste by kind: text as one paragraph with line breaks, the engine's own paste
// for objects, and pictures prepared as a 96 dpi work file and placed by the
// picture layout.
#include "editor/uTxm.h"

#include "core/shared/Globals.h"
#include "editordlg/sbTxm.h"
#include "editordlg/sbWmf.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>

void uTxm::jbPaste(const QVariant& vArg, bool&) { txPaste(vArg.toString()); }

void uTxm::txPaste(const QString& kind)
{
    QClipboard* cb = QApplication::clipboard();
    if (m_title->hasFocus()) {
        m_title->insert(cb->text());
        return;
    }
    if (iStyAt() < 3)
        txSetSty(3, std::nullopt, true);
    bool bTx = false, bPc = false, bMt = false, bLk = false;
    int ret = 0;
    ChkClp(bTx, bPc, bMt, bLk, ret);
    if (kind == QLatin1String("TXT")) {
        {
            Busy busy(*this);
            QString t = cb->text().trimmed();
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\v"));
            t.replace(QLatin1Char('\n'), QLatin1Char('\v')); // a lone line feed is a line end here too
            m_view->setFocus();
            m_eng->setSelText(t);
        }
        txChg();
    } else if (kind == QLatin1String("OBJ")) {
        {
            Busy busy(*this);
            m_view->setFocus();
            m_eng->clipboardAction(3);
        }
        bDcEdt(true);
        RfrTlBar();
    } else if (kind == QLatin1String("PIC")) {
        if (bLk || bPc) {
            txPastePic(bLk);
        } else if (bMt) {
            const QString work = gWkFd + QStringLiteral("Wrk.bmp");
            bool ok = false;
            sbWmf::ActCp(work, textWidthTw(), ok);
            if (ok) {
                txPutPic(work);
            } else {
                m_view->setFocus();
                m_eng->clipboardAction(3);
            }
        }
    }
}

// The clipboard's picture as the work file "Wrk.bmp": full colour at 96 dpi,
// reduced as the paste setting says, then placed like any picture.
void uTxm::txPastePic(bool bLink)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QMimeData* md = QApplication::clipboard()->mimeData();
    QImage img;
    if (md && bLink)
        img = QImage::fromData(md->data(QString::fromLatin1(ptext::kPictureMime)));
    if (img.isNull() && md && md->hasImage())
        img = qvariant_cast<QImage>(md->imageData());
    if (!img.isNull()) {
        if (bLink || img.hasAlphaChannel()) {
            // Transparent parts become white, as on paper.
            QImage flat(img.size(), QImage::Format_RGB888);
            flat.fill(Qt::white);
            QPainter(&flat).drawImage(0, 0, img);
            img = flat;
        } else if (img.depth() != 1 && img.depth() != 4 && img.depth() != 8 && img.depth() != 24) {
            img = img.convertToFormat(QImage::Format_RGB888);
        }
        const int dpm = qRound(96 / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        if (m_pcClr == 1)
            img = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        else if (m_pcClr == 2)
            img = img.convertToFormat(QImage::Format_Grayscale8);
        const QString work = gWkFd + QStringLiteral("Wrk.bmp");
        if (sbWmf::SaveBitmap(img, work)) {
            txPutPic(work);
            txSetSty(3, std::nullopt, true);
        }
    }
    QApplication::restoreOverrideCursor();
}
