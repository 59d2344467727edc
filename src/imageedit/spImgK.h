#pragma once
// The effects dialog: emboss, mosaic, outline, motion blur, wave, ripple, swirl,
// lens, canvas and channel inversion, inside or outside the editor's
// selection, on a preview.
#include "imageedit/spImgTab.h"

class QCheckBox;
class QComboBox;
class QLabel;
class uSld;

class spImgK : public spImgTab {
    Q_OBJECT
public:
    explicit spImgK(QWidget* parent = nullptr);

    uSld* Sld[3] = {};
    QComboBox* cbImg[3] = {};
    QLabel* Label1[6] = {};
    QCheckBox* chRGB[3] = {};

protected:
    Op CurrentOp() override;
    void SetPage() override;

private:
    void SetList(int index, const QString& items);
    QWidget* m_page[4] = {};
};
