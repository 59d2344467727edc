#pragma once
// The save-as dialog with format options: saves a copy of the editor's picture
// as uncompressed or compressed BMP, progressive JPEG, interlaced GIF or PNG,
// LZW TIFF or JPEG 2000 (file or code stream), with a JPEG quality and a
// transparent colour picked on the preview. The editor's picture never changes.
#include <QColor>
#include <QDialog>

class ImgEngine;
class ImgView;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;

class spImgSV : public QDialog {
    Q_OBJECT
public:
    explicit spImgSV(QWidget* parent = nullptr);
    ~spImgSV() override;

    // Shows the dialog on a copy of the picture of handle nHd (the file dialog starts
    // in folder); returns when it closes.
    void Act(int nHd, const QString& folder = QString());

    // The format options, by their index in the dialog (0 "BMP(非圧縮)" ... 13 "JP2 CodeStream").
    struct Choice {
        const char* caption;
        int format;
        const char* ext;
        bool interlace;
        bool enabled;
    };
    static const QVector<Choice>& Choices();
    // The file name with the chosen format's extension, unless it has one of its spellings.
    static QString WithExtension(const QString& path, const QString& ext);

    QButtonGroup* Options() const { return m_opts; }
    QSlider* Quality() const { return m_quality; }
    QCheckBox* TransparentBox() const { return chTrans; }
    void SetTransparentColour(const QColor& c);
    // Writes the copy (the "保存" button); false when nothing was written.
    bool SaveDtl();

private:
    // The chosen format's code, extension and interlace flag; brings the picture
    // in onto (a scratch copy) into the format's depths.
    bool TrnsPrep(ImgEngine* onto, int& format, QString& ext, bool& interlace);
    void pick(int button, int x, int y);
    QString askName(const QString& ext); // the file to write; "" when cancelled

    ImgEngine* ikImg = nullptr;
    ImgView* m_view = nullptr;
    QButtonGroup* m_opts = nullptr;
    QSlider* m_quality = nullptr;
    QCheckBox* chDsp = nullptr;
    QCheckBox* chTrans = nullptr;
    QLabel* lbColor = nullptr;
    QColor m_trans = Qt::black;
    int m_hnd = 0;
    QString m_folder;
};
