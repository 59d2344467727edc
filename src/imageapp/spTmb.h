#pragma once
// The thumbnail layout: thumbnails per row, rows, picture size and whether
// file names show. The fields serve the layout dialog and the large-thumbnail
// window alike.
#include <QDialog>

class QCheckBox;
class QLineEdit;

class TmbFields : public QWidget {
    Q_OBJECT
public:
    explicit TmbFields(QWidget* parent = nullptr);
    QLineEdit* txCL = nullptr;
    QLineEdit* txRw = nullptr;
    QLineEdit* txSz = nullptr;
    QCheckBox* chFn = nullptr;
    void Set(int nCL, int nRw, int nSz, bool bFn);
    // The numbers as the view can show them: per row and rows 1-50, size 16-1024
    // pixels; a text that is no number counts as 0 and so as the least.
    void Get(int& nCL, int& nRw, int& nSz, bool& bFn) const;
    static void Clamp(int& nCL, int& nRw, int& nSz);
};

class spTmb : public QDialog {
    Q_OBJECT
public:
    // True on OK with the four results; false leaves them as they were.
    static bool Act(int& nCL, int& nRw, int& nSz, bool& bFn);
    explicit spTmb(QWidget* parent = nullptr);
    TmbFields* Fields = nullptr;
};
