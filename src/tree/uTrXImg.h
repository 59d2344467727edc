#pragma once
// The tree's image list: fifteen 16 x 16 pictures drawn once per process.
//   ndlef / lklef   page of an original / link placement without children
//   ndcls / lkcls   closed folder (children, collapsed)
//   ndopn / lkopn   open folder (expanded)
//   tgcls / tgopn   tag node, collapsed / expanded
//   ndcod / lkcod   page whose children form a dated list (a calendar)
//   tree, find, rireki   the three tabs (hierarchy, magnifier, clock)
//   title, ndweb    a heading page and a web page
// Link pictures carry a small arrow in the lower left corner.
#include <QIcon>
#include <QString>
#include <QStringList>

namespace uTrXImg {
QIcon icon(const QString& key); // null icon for an unknown key
QStringList keys();
} // namespace uTrXImg
