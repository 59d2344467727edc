#pragma once
// sbProp: the page properties dialog "ﾍﾟｰｼﾞのﾌﾟﾛﾊﾟﾃｨ". It shows one placement of
// a page and the page: original or link (and for a link, the path to the
// original), tree or dated list, protection of the published page, left out of
// the site. OK writes the changed marks in one transaction and brings the
// nodes of the given tree in step; "ﾍﾟｰｼﾞを表示" opens the published file.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;
class uTrX;

class sbProp : public QDialog {
    Q_OBJECT
public:
    // Shows the placement (sNp, sNc) modally; the tree is the one whose
    // selected node it is. nTp is passed by the main window and not used.
    static void Act(const QString& sNp, const QString& sNc, qint32 nTp, uTrX* tree);

    explicit sbProp(uTrX* tree, QWidget* parent = nullptr);
    void Load(const QString& sNp, const QString& sNc);
    void cmOk_Click(int index);
    void ssCom_Click();
    // The published file of the placement, inside the site folder; empty when
    // the page's file name would lead outside it.
    QString PagePath() const;

    QLabel* lbPage = nullptr;
    QLabel* lbDoc = nullptr;
    QLabel* lbLink = nullptr;
    QRadioButton* opLink[2] = {};
    QRadioButton* opNode[2] = {};
    QCheckBox* chHogo = nullptr;
    QCheckBox* chHide = nullptr;
    QPushButton* ssCom = nullptr;
    QPushButton* cmOk[2] = {};
    QTextEdit* Rtex = nullptr;

private:
    uTrX* m_tree = nullptr;
    qint32 m_p = 0, m_c = 0;
    int m_cod = 0, m_hogo = 0, m_hide = 0, m_lnk = 0;
};
