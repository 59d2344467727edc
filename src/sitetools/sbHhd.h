#pragma once
// sbHhd: "サイト出力時の指定", the settings of the site output. Site-wide (the
// settings row kaUsr): home address and alternate-address use, document type,
// site-map depth, where written pages keep their pictures. Per page (tbHtm,
// picked in the page tree): head texts, template, own file name and place, sub
// pages, table width and picture format. A page without a row inherits from
// the pages above it; saving a page rewrites the heads of the written pages its
// row reaches, or marks them to be written again.
#include "sitetools/SiteOut.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class uTrX;

class sbHhd : public QDialog {
    Q_OBJECT
public:
    // Shows the window modally with page nNo selected.
    static void Act(qint64 nNo);

    explicit sbHhd(QWidget* parent = nullptr);
    // Fills the window from the database with page nNo selected (Act's first half).
    void Load(qint64 nNo);
    void LdPage(qint64 nNo);
    // 0 save site-wide, 1 save the page, 2 delete the page's row, 3 close.
    void cmRet_Click(int index);
    // Grid button cells: (3,5) picks the template, (7,6) sub pages.
    void ButtonCell(int col, int row);
    // Double click on a label cell: the hint of rows 2 to 4.
    void LabelHint(int col, int row);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& s);
    bool rootChecked() const;
    void setRootChecked(bool on);
    qint64 curPage() const { return m_no; }
    QString tplFolder() const;

    uTrX* tree = nullptr;
    QLineEdit* txHome = nullptr;
    QCheckBox* chWeb = nullptr;
    QRadioButton* opDocTyp[4] = {};
    QComboBox* cbNst = nullptr;
    QRadioButton* opPic[2] = {};
    QLineEdit* txPcfd = nullptr;
    QTableWidget* vSpr = nullptr;
    QCheckBox* chRobots = nullptr;
    QCheckBox* chTable = nullptr;
    QRadioButton* opPng[3] = {};
    QLabel* lbMsg = nullptr;
    QPlainTextEdit* txHtm = nullptr;
    QPushButton* cmRet[4] = {};

private:
    // The window in steps.
    void makeControls();
    void makePageGrid();
    void layOut();
    void wire();
    void siteChanged();
    void SvSite();
    void SvPage();
    void DelPage();
    bool ClsChk();
    SiteOut::PageRow fromControls() const;
    bool bFileNameFree(const SiteOut::PageRow& r) const;

    bool m_loading = false;
    qint64 m_no = 0, m_top = 0;
    SiteOut::PageRow m_base;
    QString m_homeAtOpen;
};
