#pragma once
// The frame the adjustment dialogs share: a private preview engine holding a
// copy of the editor's picture, a scaled or actual-size view of it, the image
// menu ("更新" / "閉じる"), writing the result back into the editor's engine,
// and the OK flag reported to the caller.
#include <QDialog>
#include <QString>

class ImgEngine;
class ImgView;
class QPushButton;

class spImgFrm : public QDialog {
    Q_OBJECT
public:
    explicit spImgFrm(const QString& caption, QWidget* parent = nullptr);
    ~spImgFrm() override;

    ImgEngine* Preview() const { return ikImg; }
    bool OkFlag() const { return m_ok; }
    // The image menu's two items, by their command captions.
    static QString MenuUpdate() { return "更新"; }
    static QString MenuClose() { return "閉じる"; }
    // What follows the image menu: "更新" writes the preview back; any other
    // answer, a menu closed without a choice included, writes nothing. The window
    // closes in every case.
    virtual void MenuResult(const QString& cap);

    // Sizes a dialog to its contents and centres it over the main window.
    static void CentreOnMain(QDialog* dlg);

    QPushButton* lbCom[2] = {nullptr, nullptr}; // "画像(&F)" opens the menu, "戻す(&U)" resets

protected:
    // The preview takes a copy of handle h as its image (its old image freed).
    void takeCopy(int h);
    // Replaces the preview's image by handle h, which it then owns.
    void setPreview(int h);
    bool drawPreview();
    // 3 actual size at zoom 1, 1 scaled.
    void setViewMode(int mode);
    // The editor's engine takes a copy of handle h (the preview's when 0) and shows it.
    void writeBack(int h = 0);
    // Places the window over the main window and runs it modally.
    int runModal();
    // Called for "戻す(&U)".
    virtual void resetPreview() { }
    void reject() override;

    ImgEngine* ikImg = nullptr; // the preview
    ImgView* m_view = nullptr;
    ImgEngine* m_caller = nullptr; // the editor's engine
    int m_iDmd = 1; // the editor's view mode, for its redraw
    int m_prvMode = 1;
    bool m_ok = false;

private:
    QString popMenu();
};
