#pragma once
// sbLogoPic: "ロゴ画像" / "タイトル画像", the small image editor of the
// template designer (named apart from Fotrel's second editor window sbPic).
// The user opens, pastes or starts a blank picture, draws on it with
// a few figures, trims, resizes, rotates, changes its colour depth, picks a
// transparent colour and saves it as "logo_wrk" or "title_wrk" (.gif, .png or
// .jpg) into the site's "cmn" folder; the designer then takes that file.
#include <QDialog>
#include <QFont>
#include <QImage>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QHBoxLayout;
class QMenu;
class QMenuBar;
class QRadioButton;
class QToolBar;
class PicView;

class sbLogoPic : public QDialog {
    Q_OBJECT
public:
    // bLg: the logo (else the title); sPh: the folder of the work file, ending
    // in "/". bOk: a work file was saved and the editor was not left through
    // "終了(&X)"; sFL its path then.
    static void Act(bool& bLg, QString& sPh, QString& sFL, bool& bOk);

    explicit sbLogoPic(bool bLg, const QString& sPh, QWidget* parent = nullptr);

    // Colour-depth codes: bits per pixel, 40 and 80 for 4- and 8-bit grey.
    static int DepthCode(const QImage& img);
    static QImage ToDepth(const QImage& img, int code);
    static bool IsHigh(int code) { return code == 80 || code == 16 || code == 24 || code == 32; }

    void NewPic();
    void PastePic();
    void OpenPic(const QString& path = QString()); // empty: asks for the file
    void SavePic();
    // Brings the image to a depth the chosen format stores; "GIF", "PNG" or "JPG".
    QString sSaveFmt();
    void ChgDepth(int code);
    void RotPic(const QString& caption);
    void ResizePic(int mode);
    void TrimPic();
    void SetZoom(double factor);
    void SetDisp(bool bScale);
    void ShowTool(bool bShow);
    bool bCanSel() const;
    // The transparent colour from the pixel at (x, y) of the image.
    void PickTrans(int x, int y);
    void opPic_Click(int index);

    QImage img; // the picture; null when none
    QRect sel; // the selection in image pixels; empty when none
    bool bLgImg = true;
    QString sPicFd, sWrkFL;
    bool bWrkOk = false;
    bool bTool = false;
    int nDisp = 3; // 1 scaled to the view, 3 zoomed by nZoom
    double nZoom = 1.0;
    int nTrR = 0, nTrG = 0, nTrB = 0;
    bool bTransSet = false;

    QRadioButton* opPic[3] = {};
    QCheckBox* chTrans = nullptr;
    QLabel *lbColor = nullptr, *lbSize = nullptr;
    PicView* ikImg = nullptr;
    QToolBar* tool = nullptr;
    QAction* acTool = nullptr;
    QMenu* mnEdt = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The window in steps: the options above the picture, the drawing
    // toolbar beside it, and the two menus.
    void build();
    QHBoxLayout* buildOptions();
    void buildToolBar();
    void buildFileMenu(QMenuBar* bar);
    void buildEditMenu(QMenuBar* bar);
    void addDepthMenu();
    void addViewMenus();
    QAction* menuItem(QMenu* menu, const QString& cap, const std::function<void()>& fn);
    void changed(); // the image changed: show it and its size
    void ShowSize();
    void ClrSel();
    bool m_started = false;
};
