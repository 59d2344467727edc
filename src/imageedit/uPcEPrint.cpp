// Printing: the printer set-up kept in the user's printer settings file, and the
// picture printed at its physical size (never enlarged, shrunk to the printable
// area when it does not fit).
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgOps.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <cmath>

namespace {
QString settingsFile() { return gUsrFd + "IkPrn.Ik"; }

// Reads the kept set-up into the printer; false when there is none to read.
bool loadPrinter(QPrinter& p)
{
    if (!QFileInfo::exists(settingsFile()))
        return false;
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup("Print");
    const QString out = s.value("OutputFile").toString();
    const QString name = s.value("Printer").toString();
    if (out.isEmpty() && name.isEmpty())
        return false;
    if (!out.isEmpty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(out);
    } else
        p.setPrinterName(name);
    const int size = s.value("PageSize", int(QPageSize::A4)).toInt();
    p.setPageSize(QPageSize(QPageSize::PageSizeId(std::clamp(size, 0, int(QPageSize::LastPageSize)))));
    p.setPageOrientation(s.value("Landscape", false).toBool() ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setCopyCount(std::max(1, s.value("Copies", 1).toInt()));
    return p.isValid();
}

void savePrinter(const QPrinter& p)
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup("Print");
    s.setValue("Printer", p.outputFileName().isEmpty() ? p.printerName() : QString());
    s.setValue("OutputFile", p.outputFileName());
    s.setValue("PageSize", int(p.pageLayout().pageSize().id()));
    s.setValue("Landscape", p.pageLayout().orientation() == QPageLayout::Landscape);
    s.setValue("Copies", p.copyCount());
}

// A fresh set-up on the system's default printer; false when there is none.
bool defaultPrinter(QPrinter& p)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    p.setPrinterName(info.printerName());
    return p.isValid();
}
} // namespace

void uPcE::PrnSet()
{
    QPrinter p(QPrinter::HighResolution);
    if (!loadPrinter(p))
        defaultPrinter(p);
    QPrintDialog dlg(&p, window());
    dlg.setWindowTitle("印刷設定");
    if (Prompt::Exec(&dlg) == QDialog::Accepted)
        savePrinter(p);
}

bool uPcE::PrnOut()
{
    if (!hasImage())
        return false;
    int bits = 0;
    ReadInfo(bits);
    // Tenths of a millimetre at the picture's own resolution (72 dpi when it has none).
    double wd = std::round(m_w / double(m_dpiX) * 254), hi = std::round(m_h / double(m_dpiY) * 254);
    QPrinter p(QPrinter::HighResolution);
    if (!loadPrinter(p) && !defaultPrinter(p)) {
        // Nothing to print on: say so instead of ending silently.
        Prompt::MsgBox("印刷の設定ができません。\nﾌﾟﾘﾝﾀｰが設定されているかﾁｪｯｸして下さい", Prompt::Exclamation);
        return false;
    }
    p.setDocName("Print Out");
    QPainter painter;
    if (!painter.begin(&p)) {
        Prompt::MsgBox("印刷を開始できませんでした", Prompt::Exclamation);
        return false;
    }
    const QRectF area = p.pageLayout().paintRect(QPageLayout::Millimeter);
    const double scale = std::min(area.width() * 10 / wd, area.height() * 10 / hi);
    if (scale > 0 && scale < 1) {
        wd = std::round(wd * scale);
        hi = std::round(hi * scale);
    }
    const double dots = p.resolution() / 254.0;
    painter.drawImage(QRectF(0, 0, wd * dots, hi * dots), ImgOps::onWhite(ikImg->ToQImage()));
    m_ret = painter.end();
    if (!m_ret)
        Prompt::MsgBox("印刷できませんでした", Prompt::Exclamation);
    return m_ret;
}
