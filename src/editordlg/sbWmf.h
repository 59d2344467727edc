#pragma once
// sbWmf: the picture sizing window. A vector picture (a Windows or enhanced
// metafile, an SVG drawing, or any picture file Qt reads; see ImgVector) is
// shown stretched to the window; the user sizes it by resizing the window, and
// OK draws it at exactly that size into a 96-dpi bitmap file that the editor
// then inserts. Modal; one window a use. Closing it by its close box is Cancel.
#include <QDialog>
#include <QRect>
#include <QSize>
#include <memory>

class ImgVector;
class QImage;
class QPushButton;

class sbWmf : public QDialog {
    Q_OBJECT
public:
    // The metafile on the clipboard, sized into sFp.
    static void ActCp(const QString& sFp, qint32 nMaxWd, bool& bOk);
    // The picture file sFw, sized into sFp. nMaxWd limits the first width
    // (twips; below 1 no limit).
    static void Act(const QString& sFw, const QString& sFp, qint32 nMaxWd, bool& bOk);
    // Writes a picture as the bitmap file sFp beside it and renames it in place,
    // every step checked; when that fails the user is told and the answer is false.
    static bool SaveBitmap(const QImage& img, const QString& sFp);

    // ---- the window while it shows (tests) ----
    QWidget* Image1() const { return m_img; }
    QPushButton* cmRet(int i) const { return m_cmRet[i == 0 ? 0 : 1]; }
    // The picture size and the window size in twips.
    QSize PictureTw() const;
    QSize WindowTw() const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    sbWmf(std::unique_ptr<ImgVector> pic, const QString& sFp);
    ~sbWmf() override;
    static void run(std::unique_ptr<ImgVector> pic, const QString& sFp, qint32 nMaxWd, bool& bOk);
    void SetPic(qint32 nMaxWd);
    void SetCtrl(bool bResize);
    void cmRet_Click(int index);
    static double twipsPerPx();
    static QRect screenArea(const QPoint& at);
    static QSize frameAllowance();

    std::unique_ptr<ImgVector> m_pic;
    QString m_out;
    QWidget* m_img = nullptr;
    QPushButton* m_cmRet[2] = {nullptr, nullptr};
    bool m_ok = false;
    QSize m_winTw, m_picTw; // window and picture size in twips
    bool m_starting = true; // the first layout is ours, not the user's resizing
};
