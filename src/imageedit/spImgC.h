#pragma once
// The colour-depth dialog: the depth the editor's picture is to have, shown
// converted on a preview; black and white takes a threshold and can be inverted.
// OK writes the preview back, Cancel leaves the editor as it was.
#include "imageedit/spImgFrm.h"

class QCheckBox;
class QRadioButton;
class uSld;

class spImgC : public spImgFrm {
    Q_OBJECT
public:
    explicit spImgC(QWidget* parent = nullptr);

    void Act(ImgEngine* xImg, int& iDmd, const QString& sBt, bool& bOkC);

    // The depth code of each option, in their order.
    static int Code(int index);

    QRadioButton* opColor[8] = {};
    QCheckBox* chBmp[2] = {};
    uSld* Threshold = nullptr;
    QPushButton* cmRvC = nullptr;
    QRadioButton* opDisp[2] = {};
    QPushButton* cmOk[2] = {};

    void ChgDepth();
    void cmRvC_Click();
    bool LastResult() const { return m_ret; }

private:
    void option(int index);
    void view();

    int m_hnd = 0;
    int m_own = 0;
    int m_target = 0;
    bool m_scale = false;
    bool m_ret = false;
};
