#pragma once
// A picture that can be drawn at any size, read from whatever it was made as:
// a Windows metafile (ImageMagick's libwmf), an enhanced metafile or a DXF
// drawing (LibreOffice Draw turns them into SVG), an SVG drawing (QtSvg) or a
// raster picture (Qt's readers). The picture-sizing windows of both programs
// load through it.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QTemporaryDir;

class ImgVector {
public:
    // Why a picture could not be read.
    enum class Fault { None, Unreadable, NoDraw };

    // The kind is told by the bytes; an EMF or DXF needs LibreOffice Draw.
    static std::unique_ptr<ImgVector> FromFile(const QString& path, Fault* fault = nullptr);
    static std::unique_ptr<ImgVector> FromBytes(const QByteArray& bytes, Fault* fault = nullptr);
    // What the user is told when an EMF or DXF comes and Draw is not installed.
    static QString NoDrawText();

    ~ImgVector();
    // The picture's own size in pixels at 96 dpi.
    QSize NaturalPx() const { return m_px; }
    // The picture drawn on white at size px, 96 dpi; a null image when it cannot be.
    QImage Render(const QSize& px) const { return m_render ? m_render(px) : QImage(); }

private:
    ImgVector() = default;
    QSize m_px;
    std::function<QImage(const QSize&)> m_render;
    std::unique_ptr<QTemporaryDir> m_tmp; // the SVG LibreOffice made
};
