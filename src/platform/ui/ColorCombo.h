#pragma once
// ColorCombo: a colour list with a picture beside each entry. Every entry has a
// key, a caption and a colour (Windows value: blue*65536 + green*256 + red).
// Until the user picks an entry the list shows its placeholder text.
#include <QComboBox>

namespace pui {

class ColorCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ColorCombo(QWidget* parent = nullptr);
    void addEntry(const QString& key, const QString& caption, int winColor);
    int entryCount() const { return count(); }
    // Colour of the chosen entry; -1 before a choice.
    int selectedColor() const;
    // The list's text: the chosen caption, or the placeholder.
    QString text() const;
    // Chooses the entry with this key as a user click would (emits entryClicked).
    bool clickEntry(const QString& key);

signals:
    void entryClicked();
};

} // namespace pui
