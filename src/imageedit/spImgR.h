#pragma once
// The rotation dialog: half and quarter turns, flips, and a free turn that makes
// a reference line, set by two clicks on the preview, horizontal or vertical.
// Turns accumulate on the preview until it is reset or written back.
#include "imageedit/spImgFrm.h"
#include <QPoint>

class QCheckBox;
class QLabel;
class QRadioButton;

class spImgR : public spImgFrm {
    Q_OBJECT
public:
    explicit spImgR(QWidget* parent = nullptr);

    void Act(ImgEngine* xImg, int& iDmd, const QString& sBt, bool& bOkC);

    // The turn of a reference line: hundredths of a degree that make it
    // horizontal (vertical = false) or vertical; 0 when it is already level.
    static int LineAngle(QPoint a, QPoint b, bool vertical);

    QCheckBox* chDsp = nullptr;
    QLabel* lbPoint = nullptr;
    QPushButton* cmLine[2] = {};
    QPushButton* cmClr = nullptr;
    QRadioButton* opSize[2] = {};
    QPushButton* cmRect[6] = {};
    QPushButton* imDsp = nullptr;

    void RotImg(int angle, bool mirror, bool flip);
    void Click(int x, int y);
    void cmLine_Click(int index);
    void cmClr_Click();
    bool LastResult() const { return m_ret; }

protected:
    void resetPreview() override;

private:
    void DrawLine();

    int m_hnd = 0;
    QString m_bit;
    QPoint m_p1, m_p2;
    int m_state = 0;
    bool m_ret = false;
};
