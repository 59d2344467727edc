#pragma once
// The base-and-preview scheme of the corrections and effects dialogs: a tab strip
// picks the operation, "Draw" applies it to the preview whenever a value changes,
// a tab change commits it so that operations stack, "戻す" drops the current one.
// The preview works on a reduced copy of large pictures, computed off the
// window's thread so that a slider drag stays smooth; "更新" applies the stacked
// operations to the picture itself.
#include "imageedit/spImgFrm.h"
#include <QPolygon>
#include <array>
#include <functional>
#include <vector>

class QRadioButton;
class QStackedWidget;
class QTabBar;
class QThreadPool;

class spImgTab : public spImgFrm {
    Q_OBJECT
public:
    spImgTab(const QString& caption, const QStringList& tabs, QWidget* parent = nullptr);
    ~spImgTab() override;

    // vPs: the editor's selection as left, right, top, bottom (all 0 = none).
    void Act(ImgEngine* xImg, int& iDmd, const std::array<int, 4>& vPs, bool& bOkC);

    // Applies the current tab's operation with its values to the preview.
    void DrawPrv();
    // Returns once no preview is being computed.
    void waitPreview();
    // "戻す": the preview goes back to the base (committed operations stay).
    void resetPreview() override;
    void MenuResult(const QString& cap) override;

    // The longest side of the preview copy; larger pictures are previewed reduced.
    static int PreviewSide;
    // The pool the previews run on (tests hold it to catch a preview midway).
    static QThreadPool& PreviewPool();
    double Scale() const { return m_scale; }
    QString CurrentTab() const { return m_tab; }
    bool Applied() const;

    QTabBar* TabS = nullptr;
    QStackedWidget* frImg = nullptr;
    QRadioButton* opRect[2] = {};
    QRadioButton* opDisp[2] = {};
    QPushButton* ssRbn = nullptr;

protected:
    // An operation with the values of the moment; s is the preview's scale, by
    // which lengths in pixels shrink.
    using Op = std::function<bool(ImgEngine* e, const QPolygon& p, double s)>;
    virtual Op CurrentOp() = 0;
    // Sets up the page of the current tab (gBusy is set meanwhile).
    virtual void SetPage() = 0;
    // A control's change reaches DrawPrv through here, unless gBusy is set.
    void changed()
    {
        if (!gBusyNow())
            DrawPrv();
    }
    static bool gBusyNow();
    void addPage(QWidget* page);
    // A length in pixels at the preview's scale.
    static int scaled(double v, double s) { return v <= 0 ? 0 : std::max(1, qRound(v * s)); }

    QString m_tab;

private:
    struct Step {
        Op op;
        int side = 1;
        int mode = 1;
    };
    void SetTab();
    void SetRng();
    QPolygon polygon(double s) const;
    void finished(int h, bool ok, const Step& st);

    ImgEngine* ikImg2 = nullptr; // the base of the current tab
    int m_remember = 0;
    double m_scale = 1.0;
    std::array<int, 4> m_rng{};
    std::vector<Step> m_done; // committed by tab changes
    Step m_cur; // what the preview shows beyond the base
    bool m_running = false, m_again = false;
    std::shared_ptr<bool> m_alive;
};
