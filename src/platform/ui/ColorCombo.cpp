/*
 * Stores each entry's key and colour as a list in its item data, which selectedColor and
 * clickEntry read back.
 */
#include "platform/ui/ColorCombo.h"

#include "platform/text/TxTypes.h"

#include <QPainter>
#include <QPixmap>

namespace pui {

ColorCombo::ColorCombo(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(14, 14));
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { emit entryClicked(); });
}

void ColorCombo::addEntry(const QString& key, const QString& caption, int winColor)
{
    QPixmap pm(14, 14);
    pm.fill(ptext::winToColor(winColor));
    // The one-pixel outline spans 0 to 13, the pixmap's full 14.
    QPainter(&pm).drawRect(0, 0, 13, 13);
    addItem(QIcon(pm), caption, QVariantList{key, winColor});
    // Qt selects the first item added to an empty combo; this restores the placeholder, dropping
    // any earlier choice too.
    setCurrentIndex(-1);
}

int ColorCombo::selectedColor() const { return currentIndex() < 0 ? -1 : currentData().toList().value(1).toInt(); }

QString ColorCombo::text() const { return currentIndex() < 0 ? placeholderText() : currentText(); }

bool ColorCombo::clickEntry(const QString& key)
{
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).toList().value(0).toString() == key) {
            setCurrentIndex(i);
            // setCurrentIndex doesn't raise activated, so the signal is emitted here.
            emit entryClicked();
            return true;
        }
    }
    return false;
}

} // namespace pui
