#include "platform/base/FontList.h"

#include <QFontDatabase>
#include <QThreadPool>

namespace FontList {
void WarmUp()
{
    // The font database may be asked from any thread: the first ask fills it.
    QThreadPool::globalInstance()->start([] { (void)QFontDatabase::families(); });
}
} // namespace FontList
