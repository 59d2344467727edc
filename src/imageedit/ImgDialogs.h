#pragma once
// The adjustment dialogs the editor opens by choice number (0 colour depth,
// 1 corrections, 2 effects, 3 rotation, 4 resolution).
#include "imageedit/uPcE.h"
#include <QHash>

namespace ImgDialogs {
QHash<int, uPcE::DialogFn> BuiltIn();
}
