#include "core/Frmt.h"

#include "core/shared/Globals.h"
#include "platform/base/Background.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <map>

namespace Frmt {
namespace {
std::multimap<int, void (*)()>& steps()
{
    static std::multimap<int, void (*)()> m;
    return m;
}
} // namespace

void AddShutdownStep(int order, void (*step)())
{
    for (auto [k, v] : steps())
        if (v == step)
            return;
    steps().emplace(order, step);
}

void WaitCur(bool bOn)
{
    if (bOn)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    QApplication::processEvents();
}

void AppEnd()
{
    // Windows close first so that the places they save reach the file.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w->isVisible() && w != gFmWnd)
            w->close();
    // Work beside the windows (searches, index builds, pools) ends before the
    // database closes.
    Background::Shutdown();
    yIni::inst().SetTxt();
    yIni::release();
    // Registered services (launcher, database) close in their order.
    for (auto& [order, step] : steps())
        step();
}

QString FsOpnDlg(const QString& sTitle, const QString& sFL, const QString& sFilter, const QString& sInitDir)
{
    QString start = sFL;
    if (!sFL.contains('/') && !sInitDir.isEmpty())
        start = sInitDir + (sInitDir.endsWith('/') ? "" : "/") + sFL;
    return Prompt::OpenFile(sTitle, start, sFilter);
}

void SpltLnkKy(const QString& sKy, QString& sKnd, QString& sTgt)
{
    const QString head = sKy.left(3).toUpper();
    if (head == "TG_" || head == "TP_") {
        sKnd = head.left(2);
        sTgt = sKy.mid(3);
    } else {
        sKnd = "LK";
        sTgt = sKy;
    }
}

} // namespace Frmt
