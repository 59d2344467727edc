#pragma once
// The registration of up to three external image editors: for each a caption
// for the menu and the path of its program. Closing the window cancels.
#include <QDialog>

class QLineEdit;

class spPex : public QDialog {
    Q_OBJECT
public:
    // Each entry is caption "," program. True on OK, with the entries rewritten
    // (an empty row becomes ","); false leaves them as they were.
    static bool Act(QWidget* owner, QString& sEx1, QString& sEx2, QString& sEx3);

    explicit spPex(QWidget* parent = nullptr);
    QLineEdit* txName[3] = {};
    QLineEdit* txExe[3] = {};
    // The ".." button of a row: a cancelled file dialog keeps what the box held.
    void cmFile_Click(int i);
    // A caption may not hold ",": that would move its rest into the path.
    bool CheckNames();
};
