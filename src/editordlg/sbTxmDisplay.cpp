// Three small pages: display ("DP": view mode and zoom of the bound editor,
// kept in TX_DISP), start page ("IM": three tab-separated options) and picture
// layout ("TF": two digits).
#include "editordlg/sbTxmPageKit.h"

#include "core/shared/Usr.h"
#include "core/shared/Vb.h"
#include "editordlg/TxSettings.h"
#include "platform/text/TxView.h"

#include <QApplication>
#include <algorithm>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
using namespace sbTxmKit;

// Supplies three pages of the settings dialog, plus the zoom arithmetic and the view lookup that
// the display page needs. Each page fills its controls in Open and evaluates them in Ok, with the
// ids of the option buttons carrying the values. The start and picture pages turn a data text into
// controls and back, while the display page reads and changes the bound engine directly and leaves
// the answer text alone. The order of these steps must match the first five zoom options, because
// the option id is the index here.
constexpr int kZoomSteps[5] = {150, 125, 100, 75, 50};

// Zoom option ids are the same numbers DpZoom takes: 0-4 fixed steps, 5 whole page, 6 width, 7
// typed. The page keeps a reference to the dialog and must not outlive it.
class DisplayPage : public sbTxmPage {
public:
    DisplayPage(sbTxm& dlg, QWidget* parent) : sbTxmPage(parent), m_dlg(dlg)
    {
        QGroupBox* mode = group(this, QStringLiteral("Frame1_2"), QStringLiteral("ﾍﾟｰｼﾞの表示"), 60, 0, 2600, 1000);
        m_mode = new QButtonGroup(this);
        option(mode, m_mode, 0, QStringLiteral("opDP0"), QStringLiteral("ﾉｰﾏﾙ (境界線無し)"), 120, 260, 2400, 280);
        option(mode, m_mode, 1, QStringLiteral("opDP1"), QStringLiteral("ﾍﾟｰｼﾞ･ｾﾝﾀﾘﾝｸﾞ"), 120, 580, 2400, 280);
        QGroupBox* zoom = group(this, QStringLiteral("frZoom"), QStringLiteral("ｽﾞ-ﾑ"), 2760, 0, 3200, 2250);
        m_zoom = new QButtonGroup(this);
        const QStringList caps = {QStringLiteral("150 %"),  QStringLiteral("125 %"), QStringLiteral("100 %"),
                                  QStringLiteral(" 75 %"),  QStringLiteral(" 50 %"), QStringLiteral("ﾍﾟ-ｼﾞ合せ"),
                                  QStringLiteral("巾合せ"), QStringLiteral("指定")};
        // "指定" is followed on its line by the box for the typed zoom.
        for (int i = 0; i < 8; ++i)
            option(zoom, m_zoom, i, QStringLiteral("opZoom%1").arg(i), caps[i], i < 5 ? 120 : 1600,
                   250 + (i < 5 ? i : i - 5) * 380, i == 7 ? 850 : 1400, 300);
        // Option 7 stands in the third row of the right column, at 250 + 2 * 380 = 1010, which is
        // also the top of this box. Changing the row height means moving the box too.
        m_typed = box(zoom, QStringLiteral("txZoom"), 2500, 1010, 600, 300);
        // textEdited fires for typing only, not for setText, so Open has to check option 7 itself
        // when it fills the box.
        QObject::connect(m_typed, &QLineEdit::textEdited, this, [this] { checkId(m_zoom, 7); });
    }

    void Open(const QString&, bool) override
    {
        ptext::TxEngine* e = m_dlg.BoundTx();
        const int zoom = e ? e->zoom() : 100;
        // A view mode other than 0 opens as the centred option, which Ok writes back as mode 2.
        checkId(m_mode, e && e->viewMode() != 0 ? 1 : 0);
        // A zoom of 75 is found at index 3 and checks option 3. A zoom of 110 is not found, so
        // option 7 is checked and "110" goes into the box.
        const int* step = std::find(std::begin(kZoomSteps), std::end(kZoomSteps), zoom);
        // A zoom that was once fitted opens as its number.
        if (step != std::end(kZoomSteps)) {
            checkId(m_zoom, int(step - std::begin(kZoomSteps)));
        } else {
            checkId(m_zoom, 7);
            m_typed->setText(QString::number(zoom));
        }
    }

    bool Ok(QString&) override
    {
        ptext::TxEngine* e = m_dlg.BoundTx();
        // With no engine bound there is nothing to apply, and the dialog may still close.
        if (!e)
            return true;
        const int mode = m_mode->checkedId() == 1 ? 2 : 0;
        e->setViewMode(mode);
        double W = 0, H = 0;
        if (QWidget* v = m_dlg.BoundView()) {
            // Pixels are converted to twips because DpZoom compares the view with the page and
            // needs both in one unit.
            W = v->width() * Usr::TwipsPerPixelX();
            H = v->height() * Usr::TwipsPerPixelY();
        }
        // checkedId is -1 when no option is checked; it is raised to 0, the 150 % step.
        const int z =
            sbTxm::DpZoom(std::max(0, m_zoom->checkedId()), W, H, e->page().width, e->page().height, m_typed->text());
        // Without a page size to fit the zoom stays as it was (the mode is set).
        if (z < 0)
            return true;
        e->setZoom(z);
        // The stored zoom is the rounded and clamped figure the engine was given, not the text
        // that was typed.
        TxSettings::Display::WriteView(mode, z);
        return true;
    }

private:
    sbTxm& m_dlg;
    QButtonGroup* m_mode;
    QButtonGroup* m_zoom;
    QLineEdit* m_typed;
};

// The data text holds the page flag, the IME word and the save word in that order. "1", "ON" and
// "上書" tick both boxes and check save option 1; Ok writes the same form.
class StartPage : public sbTxmPage {
public:
    explicit StartPage(QWidget* parent) : sbTxmPage(parent)
    {
        m_page = check(this, QStringLiteral("chPage"), QStringLiteral("起動時に、前回の表示ﾍﾟｰｼﾞを開く"), 120, 60, 5800,
                       280);
        m_ime = check(this, QStringLiteral("chIME"), QStringLiteral("文書を開いた時は､自動的にIMEを全角にする"), 120,
                      400, 5800, 280);
        QGroupBox* g = group(this, QStringLiteral("Frame1_5"), QStringLiteral("文書が修正された後に､別文書を開く場合"),
                             60, 780, 5880, 1400);
        m_save = new QButtonGroup(this);
        const QStringList caps = {QStringLiteral("更新 (上書き保存) の確認をする"),
                                  QStringLiteral("自動的に更新 (上書き保存) する"),
                                  QStringLiteral("何もしない (確認無し･自動更新無し)")};
        for (int i = 0; i < 3; ++i)
            option(g, m_save, i, QStringLiteral("opSave%1").arg(i), caps[i], 200, 280 + i * 340, 5500, 300);
    }

    void Open(const QString& sData, bool) override
    {
        const QStringList f = sData.split(QLatin1Char('\t'));
        // A text without exactly three fields is not used in part: both boxes open unticked and
        // the save choice falls back to asking. An unknown save word also gives option 0.
        const bool three = f.size() == 3;
        m_page->setEnabled(true);
        m_page->setChecked(three && Vb::val(f[0]) != 0);
        m_ime->setChecked(three && f[1] == QLatin1String("ON"));
        const QString save = three ? f[2] : QString();
        checkId(m_save, save == QStringLiteral("上書") ? 1 : save == QStringLiteral("無視") ? 2 : 0);
    }

    bool Ok(QString& sAns) override
    {
        const int s = m_save->checkedId();
        // No checked save option (-1) is answered like option 0, so the answer has three fields in
        // each case.
        sAns = QString(m_page->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('\t')
            + (m_ime->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF")) + QLatin1Char('\t')
            + (s <= 0       ? QStringLiteral("確認")
                   : s == 1 ? QStringLiteral("上書")
                            : QStringLiteral("無視"));
        return true;
    }

    QWidget* FocusTarget() override { return m_ime; }

private:
    QCheckBox* m_page;
    QCheckBox* m_ime;
    QButtonGroup* m_save;
};

// The first digit is the layout option id plus one (1-4), the second the reduction id (0-2). "21"
// therefore opens as "左寄せ" with "256色".
class PictureLayoutPage : public sbTxmPage {
public:
    explicit PictureLayoutPage(QWidget* parent) : sbTxmPage(parent)
    {
        QGroupBox* lay = group(this, QStringLiteral("frImg0"), QStringLiteral("ﾚｲｱｳﾄ"), 60, 0, 2400, 1500);
        m_layout = new QButtonGroup(this);
        const QStringList lc = {QStringLiteral("行内"), QStringLiteral("左寄せ"), QStringLiteral("右寄せ"),
                                QStringLiteral("その他")};
        for (int i = 0; i < 4; ++i)
            option(lay, m_layout, i, QStringLiteral("opTxf%1").arg(i), lc[i], 120, 250 + i * 300, 2200, 280);
        QGroupBox* img = group(this, QStringLiteral("frImg1"), QStringLiteral("貼付時の減色"), 2560, 0, 2400, 1200);
        m_reduce = new QButtonGroup(this);
        const QStringList rc = {QStringLiteral("減色無し"), QStringLiteral("256色"), QStringLiteral("8ﾋﾞｯﾄｸﾞﾚｲ")};
        for (int i = 0; i < 3; ++i)
            option(img, m_reduce, i, QStringLiteral("opImg%1").arg(i), rc[i], 120, 250 + i * 300, 2200, 280);
        QLabel* note = label(this, QStringLiteral("Ctrl+Bでの貼付時の指定です Ctrl+Vでの貼付は、左寄せとなります"), 60,
                             1550, 5900, 300);
        note->setObjectName(QStringLiteral("lbTxf2"));
        QLabel* tip =
            label(this,
                  QStringLiteral(
                      "行内以外は、MS ワードの四角と同等です\nHtm・Epubへ出力する場合、その他以外を指定して下さい\n"),
                  60, 1850, 5900, 450);
        tip->setObjectName(QStringLiteral("txTfp"));
    }

    void Open(const QString& sData, bool) override
    {
        int layout = 0, reduce = 0;
        // Takes the first and last characters. A single character is the layout alone, and the
        // reduction stays 0.
        if (sData.size() >= 2) {
            layout = int(Vb::val(sData.left(1)));
            reduce = int(Vb::val(sData.right(1)));
        } else {
            layout = int(Vb::val(sData));
        }
        // An unusable layout opens as 1, the inline option.
        if (layout < 1 || layout > 4)
            layout = 1;
        checkId(m_layout, layout - 1);
        // An unusable reduction becomes -1, which is no option's id.
        checkId(m_reduce, reduce >= 0 && reduce <= 2 ? reduce : -1);
    }

    bool Ok(QString& sAns) override
    {
        // No reduction option checked answers the last one.
        const int r = m_reduce->checkedId();
        // Layout option 1 with no reduction checked gives "22": 1 + 1, then the fallback 2.
        sAns = QString::number(std::max(0, m_layout->checkedId()) + 1) + QString::number(r < 0 ? 2 : r);
        return true;
    }

private:
    QButtonGroup* m_layout;
    QButtonGroup* m_reduce;
};
} // namespace

// The page classes are local to this source, so these functions are the way to create them. Only
// the display page takes the dialog, for its bound engine and view.
sbTxmPage* sbTxmKit::makeDisplayPage(sbTxm& dlg, QWidget* parent) { return new DisplayPage(dlg, parent); }
sbTxmPage* sbTxmKit::makeStartPage(sbTxm&, QWidget* parent) { return new StartPage(parent); }
sbTxmPage* sbTxmKit::makePictureLayoutPage(sbTxm&, QWidget* parent) { return new PictureLayoutPage(parent); }

int sbTxm::DpZoom(int i, double W, double H, double PW, double PH, const QString& sTyped)
{
    double z = 0;
    if (i >= 0 && i < 5) {
        z = kZoomSteps[i];
    } else if (i == 5 || i == 6) {
        // Keeps the divisions below from a zero page size. Fitting the width needs no height, so
        // PH is tested for option 5 only.
        if (PW <= 0 || (i == 5 && PH <= 0))
            return -1;
        // Equal ratios use the height.
        z = i == 5 && !(H / PH > W / PW) ? H * 97 / PH : W * 97 / PW;
    } else {
        z = Vb::val(sTyped);
    }
    z = Vb::roundEven(z);
    // The limits apply to all options, so a typed 5 becomes 10 and a typed 900 becomes 400.
    return int(std::clamp(z, 10.0, 400.0));
}

QWidget* sbTxm::BoundView() const
{
    if (!m_tx)
        return nullptr;
    // The engine is matched against the views of the whole application, since the dialog keeps no
    // pointer to one. If several views share the engine, the first one found is returned.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* v = qobject_cast<ptext::TxView*>(w); v && v->engine() == m_tx)
            return v;
    return nullptr;
}
