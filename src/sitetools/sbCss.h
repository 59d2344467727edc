#pragma once
// sbCss: "ﾃﾝﾌﾟﾚｰﾄの配色等", the template designer. It reads the design pair a
// page uses (template and navigation style sheet), shows the design as a
// mock-up of the page areas (logo, left menu, title, top menu, breadcrumbs,
// main area), lets the user change widths, layout, colours, menu styles and
// images, previews it in the browser and writes the pair back. The design
// lives in `m`; the controls show it and write into it.
#include "sitetools/SiteDesign.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

class sbCss : public QDialog {
    Q_OBJECT
public:
    // What the designer asks of the main window: the preview build of the work
    // pair ("Template/tpl_wrk.htm" over the current page).
    struct Host {
        std::function<void()> fnCssVw;
    };
    // Finds the template of page nDno (or the pages above it) and shows the
    // designer modally; without a template only the message is shown.
    static void Act(qint64& nDno, const Host& h = {});

    explicit sbCss(QWidget* parent = nullptr);
    // Act's first half: the site folder, the help pane, the key colours and the
    // pair of the page. False (message shown) when the page has no template.
    bool Load(qint64& nDno);
    Host host;

    // The design and the form state of the window.
    SiteDesign m;
    QString sSiteFd; // ends in "/"
    bool bChg = false;
    int iFnt = -1;
    QStringList aKyC;
    int iKyC = 0, nKyC = 0;

    // File menu: 0 new, 1 open, 3 update, 5 close. Tool menu: 0/1 logo/title
    // image, 3 preview, 4 colour summary.
    void mnFile_Click(int index);
    void mnTool_Click(int index);
    void MakeTpl(bool& bOk, QString& sMsg);
    void ViewTpl();
    void OpenTpl(bool bAsk);
    // False (after its message) when the pair cannot be read; the design stays.
    bool ReadTpl();
    void SetLout();

    // Key colours.
    static const QStringList& KyCNames();
    static QString KyCSchemes(const QString& family);
    static QColor nShortClr(const QString& code);
    void cbKyC_Click(int index);
    void cmKyC_Click(int index);
    void ApplyKyC();

    // Area colours: "title", "top", "main", "logo".
    void ChooseBack(const QString& area);
    // The colour summary put on the clipboard; also returned.
    QString ShowRgb();
    static void ClrTexts(const QColor& c, QString& rgb, QString& hex, QString& web);

    // Logo (true) or title image; an empty path asks for the file.
    void SetImg(bool bLogo, QString sPath);
    void EditImg(int index);

    // Menu styles: keys "top", "top_h", "top_n", "left", ... "pan_h".
    void EdtStyle(const QString& key);
    // The pop-up's visible items for a key (0 text colour, 1 background, 2 bold)
    // and the caption of the bold item.
    static QList<int> StyleItems(const QString& key, bool bold, QString& boldCaption);
    // Applies the chosen pop-up item; the colour dialog and the carry-over
    // questions go through the prompt seam.
    void ApplyStyle(const QString& key, int item);
    SiteLabel& label(const QString& key);

    // Design options.
    void chMnu_Click(int index);
    void ShwMnu(int index, bool shown, bool keepBox);
    void opLout_Click(int index);
    void chDrop_Click();

    // Controls.
    QLineEdit *txWide = nullptr, *txID = nullptr, *txLogo = nullptr, *txTitle = nullptr, *txTpW = nullptr;
    QRadioButton* opLout[2] = {};
    QCheckBox* chMnu[2] = {};
    QCheckBox* chDrop = nullptr;
    QComboBox* cbKyC = nullptr;
    QToolButton* cmKyC[2] = {};
    QLabel *lbTpl = nullptr, *lbMsg = nullptr, *pcLogoSz = nullptr, *pcTitleSz = nullptr, *imLogo = nullptr,
           *imTitle = nullptr;
    QGroupBox *frColor = nullptr, *frLogo = nullptr, *frLeft = nullptr, *frTitle = nullptr, *frTop = nullptr,
              *frPan = nullptr, *frMain = nullptr;
    QTextEdit* rtRtx = nullptr;
    QLabel* styleLabel(const QString& key) const;

    // Closing (the close box and "閉じる" alike) asks first when something changed.
    void reject() override;

private:
    // The window in steps: the page areas in order, the mock-up that holds
    // them, the menu bar.
    void build();
    void buildWholePage();
    void buildLeftColumn();
    void buildTitle();
    void buildTopNavi();
    void buildBreadcrumbs();
    void buildMainArea();
    QVBoxLayout* layoutMockUp();
    QMenuBar* buildMenuBar();
    // A text box of the design: an edit by the user marks the design changed.
    QLineEdit* editBox(QLineEdit*& e, const QString& text, int width);
    QPushButton* button(const QString& s, const std::function<void()>& fn);
    QGroupBox* area(const QString& name, const QString& caption);
    QLabel* addStyleLabel(QGroupBox* fr, const QString& key, const QString& caption, const QString& tip);
    void ShowHelp();
    void AddHelp(const QString& head, const QString& text, bool shortGap);
    void showDesign(); // the model into the controls
    void paintAreas(); // frame colours and the style labels
    void paintImage(bool bLogo);
    bool pickColour(QColor& c); // the colour dialog starting from c; false when cancelled
    void showDrop(); // the drop-down's labels and item width follow bDrop
    bool askClose();
    void StPos(bool bSave);
    bool m_closing = false;
    bool m_filling = false;
    QMap<QString, QLabel*> m_labels;
    QLabel* m_tpwCaps[2] = {};
};
