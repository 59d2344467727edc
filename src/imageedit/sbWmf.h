#pragma once
// The vector picture viewer: shows a vector picture (SVG, WMF, EMF, DXF; read
// through ImgVector) in a window that the user sizes; on OK it returns the
// picture rasterised at the shown size. Fotrel's own window: Mivory's picture
// sizing window of the same name lives outside this namespace.
#include <QDialog>
#include <QImage>
#include <functional>

class QLabel;

namespace fotrel {

class sbWmf : public QDialog {
    Q_OBJECT
public:
    explicit sbWmf(QWidget* parent = nullptr);
    // Reads the picture; EMF and DXF go through LibreOffice when it is installed.
    bool Load(const QString& path);
    // A picture from elsewhere (the clipboard): a renderer for any size.
    void SetPicture(std::function<QImage(const QSize&)> render, const QSize& natural);
    QSize NaturalSize() const { return m_natural; }
    // Left, top, width and height in twips; xPc gets the picture when bOk.
    void Act(int nLf, int nTp, int nWd, int nHi, QImage& xPc, bool& bOk);
    // The picture area for a window size: the window less the frame's room.
    QSize PictureSize() const;
    // The window's place and size (pixels) for a wanted one, inside the screen's work area.
    QRect FitWorkArea(const QRect& want) const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void preview();
    QLabel* Image1 = nullptr;
    std::function<QImage(const QSize&)> m_render;
    QSize m_natural;
    bool m_ready = false;
};

} // namespace fotrel
