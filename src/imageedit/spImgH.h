#pragma once
// The corrections dialog: brightness per channel, blur, sharpen, saturation,
// edge smoothing, noise removal and a tone curve, inside or outside the
// editor's selection, on a preview.
#include "imageedit/spImgTab.h"
#include <QVector>

class QCheckBox;
class QLabel;
class uSld;

class spImgH : public spImgTab {
    Q_OBJECT
public:
    explicit spImgH(QWidget* parent = nullptr);

    // The tone curve's five input and output levels for a centre c and an
    // emphasis e (both -100 to 100).
    static void Spline(double c, double e, QVector<int>& X, QVector<int>& Y);

    uSld* Sld[7] = {};
    QCheckBox* chImg = nullptr; // "RGB別のﾉｲｽﾞ除去"
    QCheckBox* chColor = nullptr; // "連動"
    QCheckBox* chSpline[3] = {};
    QRadioButton* opSpline[2] = {};
    QLabel* lbLevel = nullptr; // the level label of the one-slider page

protected:
    Op CurrentOp() override;
    void SetPage() override;

private:
    void linked(int index);
    QWidget* m_page[6] = {};
};
