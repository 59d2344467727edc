/*
 * Has a pool thread fill Qt's format list; the result is dropped.
 */
#include "platform/base/PicPlugins.h"

#include <QImageReader>
#include <QThreadPool>

namespace PicPlugins {
void WarmUp()
{
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
}
} // namespace PicPlugins
