// Scanning: the choice of the scanner, our own options dialog (SANE devices have
// no window of their own), and the scanned picture taken over as a new, untitled
// picture.
#include "imageedit/uPcE.h"
#include "platform/image/ImgEngine.h"
#include "platform/image/ImgScan.h"
#include "platform/base/Prompt.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The device list; a failure is told with the engine's message.
bool listDevices(QList<ImgScan::Device>& devices)
{
    int err = 0;
    devices = ImgScan::Devices(err);
    if (err) {
        Prompt::MsgBox(uPcE::IkErrMsg(err));
        return false;
    }
    return true;
}
} // namespace

// Keeps the remembered device as long as the fresh list still names it; otherwise the first one
// listed takes its place. TwAcq calls this when m_scanOpen is not yet set, so one successful
// listing serves the scans after it.
bool uPcE::ScanOpen()
{
    // Marked open only when a device answered.
    QList<ImgScan::Device> devices;
    if (!listDevices(devices))
        return false;
    if (m_scanDev.isEmpty() || std::none_of(devices.begin(), devices.end(), [this](const ImgScan::Device& d) {
            return d.name == m_scanDev;
        }))
        m_scanDev = devices.first().name;
    m_scanOpen = true;
    return true;
}

void uPcE::TwSrc()
{
    QList<ImgScan::Device> devices;
    if (!listDevices(devices))
        return;
    m_scanOpen = true;
    QDialog dlg(window());
    dlg.setWindowTitle("ｽｷｬﾝｿｰｽ");
    auto* list = new QListWidget(&dlg);
    list->setObjectName("devices");
    for (const ImgScan::Device& d : devices) {
        // The row's text is decorated for reading, so the bare device name travels separately
        // under Qt::UserRole; that is the form m_scanDev is compared with and ImgScan::Scan
        // receives.
        auto* it = new QListWidgetItem(d.label.trimmed().isEmpty() ? d.name : d.label + " (" + d.name + ")", list);
        it->setData(Qt::UserRole, d.name);
        if (d.name == m_scanDev)
            list->setCurrentItem(it);
    }
    // When the remembered device is not in the list, the first row is preselected, so that OK has
    // a row to take over.
    if (!list->currentItem())
        list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* v = new QVBoxLayout(&dlg);
    v->addWidget(list);
    v->addWidget(buttons);
    // Cancel leaves m_scanDev as it was.
    if (Prompt::Exec(&dlg) == QDialog::Accepted && list->currentItem())
        m_scanDev = list->currentItem()->data(Qt::UserRole).toString();
}

// The scan settings the device's own window would ask for; false on cancel.
bool uPcE::ScanOptions(ImgScan::Options& o)
{
    // The fields start from m_scanOpt and are written back to it only on OK, so the next scan
    // offers the last accepted settings and a cancelled dialog changes nothing.
    QDialog dlg(window());
    dlg.setWindowTitle("ｽｷｬﾅｰから読込");
    auto* dpi = new QSpinBox(&dlg);
    dpi->setObjectName("dpi");
    dpi->setRange(25, 4800);
    dpi->setValue(m_scanOpt.dpi);
    auto* mode = new QComboBox(&dlg);
    mode->setObjectName("mode");
    mode->addItems({"ｶﾗｰ", "ｸﾞﾚｰ"});
    mode->setCurrentIndex(m_scanOpt.colour ? 0 : 1);
    // Builds a length field. Qt shows the special text in place of the minimum, so 0 reads as "全体"
    // and is passed on as a plain 0 in widthMm or heightMm.
    auto mm = [&dlg](const char* name, double v) {
        auto* s = new QDoubleSpinBox(&dlg);
        s->setObjectName(name);
        s->setRange(0, 2000);
        s->setDecimals(1);
        s->setSpecialValueText("全体");
        s->setValue(v);
        return s;
    };
    auto* wd = mm("width", m_scanOpt.widthMm);
    auto* hi = mm("height", m_scanOpt.heightMm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* form = new QFormLayout(&dlg);
    form->addRow("解像度 (dpi)", dpi);
    form->addRow("色", mode);
    form->addRow("巾 (mm)", wd);
    form->addRow("高さ (mm)", hi);
    form->addRow(buttons);
    if (Prompt::Exec(&dlg) != QDialog::Accepted)
        return false;
    o.dpi = dpi->value();
    // Depends on the order of the entries above: index 0 is colour, 1 is grey.
    o.colour = mode->currentIndex() == 0;
    o.widthMm = wd->value();
    o.heightMm = hi->value();
    m_scanOpt = o;
    return true;
}

void uPcE::TwAcq()
{
    // The busy pointer covers the device search and later the scan itself, but is taken off in
    // between while the options dialog waits for the user.
    BusyPtr(true);
    const bool open = m_scanOpen || ScanOpen();
    BusyPtr(false);
    ImgScan::Options o;
    if (!open || !ScanOptions(o))
        return;
    BusyPtr(true);
    int err = 0;
    const QImage img = ImgScan::Scan(m_scanDev, o, err);
    BusyPtr(false);
    // A null picture is what counts as failure here. IkErrMsg gives an empty text for codes 0 and
    // 1, so these end without a message.
    if (img.isNull()) {
        const QString m = IkErrMsg(err);
        if (!m.isEmpty())
            Prompt::MsgBox(m);
        return;
    }
    TakeAcquired(img);
}

void uPcE::TakeAcquired(const QImage& img, bool keepAlpha)
{
    // The old handle must be noted before Import puts the new picture in its place, and is freed
    // only once that has succeeded.
    const int old = ikImg->Image();
    if (!ikImg->Import(img, keepAlpha)) {
        ShowIkErr();
        return;
    }
    ImgEngine::Free(old);
    // QImage holds dots per metre and an inch is 0.0254 m: 11811 * 0.0254 = 299.9994, rounded to
    // 300 dpi.
    ShowAcquired(qRound(img.dotsPerMeterX() * 0.0254), qRound(img.dotsPerMeterY() * 0.0254));
}

void uPcE::ShowAcquired(int dpiX, int dpiY)
{
    ikImg->SetDpi(dpiX, dpiY);
    ikImg->ApplyDpi();
    // View mode 0 means none has been chosen yet; mode 1 is the one pcView calls "ｽｹｰﾙ".
    if (m_view == 0)
        m_view = 1;
    if (!ikImg->Draw(m_view)) {
        ShowIkErr();
        return;
    }
    ikImg->Refresh();
    // The picture has no file behind it, so every remembered name goes. StStatus must come after
    // this, because it sends m_file on with the status text.
    emit eStFile(QString());
    m_coment.clear();
    m_loaded.clear();
    m_file.clear();
    m_vector = false;
    SetEdtMode("読込");
    StStatus();
}
