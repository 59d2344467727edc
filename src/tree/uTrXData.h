#pragma once
// What the tree control keeps in its items, shared by its source files.
#include <QColor>
#include <QList>
#include <QString>
#include <Qt>

class QTreeWidgetItem;

namespace uTrXData {

// Item data of a tree node (column 0).
enum Role : int {
    RKey = Qt::UserRole + 1, // node key
    RLnk, // link placement
    RCod, // the page's children form a dated list
    RCh, // -1 no image (root), 0 no children, 1 collapsed, 2 expanded
    RHogo, // protected from output
    RHide, // hidden
    RCut, // marked by a cut
};

// Item data of the search and recent lists, and key of a dated-list entry.
constexpr int RNo = Qt::UserRole + 1;

inline const QColor kHogo{192, 0, 0};
inline const QColor kHide{240, 240, 220};
inline const QColor kCut{224, 224, 224};

// The twips of the layout tables, in pixels of this screen.
int px(double twips);

bool isPageNo(const QString& s, qint32& no); // a whole number greater than 0

// The children of a node in display order.
QList<QTreeWidgetItem*> childrenOf(const QTreeWidgetItem* it);

inline const QString kNewNode = QStringLiteral("NewNode");
inline const QString kNewEnt = QStringLiteral("NEW");
inline const QString kNewCaption = QStringLiteral("新規ﾍﾟｰｼﾞ");
inline const QString kMsgDiscard = QStringLiteral("新規ﾍﾟｰｼﾞを破棄しました");
inline const QString kMsgDelAsk = QStringLiteral("現在のﾍﾟｰｼﾞを削除して良いですか");
inline const QString kMsgNewFail =
    QStringLiteral("新規ﾍﾟｰｼﾞの位置をﾂﾘｰに登録できませんでした。\nもう一度保存して下さい");

} // namespace uTrXData
