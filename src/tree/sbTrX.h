#pragma once
// sbTrX: the page picker, the read-only page browser and the list of pages
// without a placement: its own tree control on the left, a read-only view of
// the page on the right, and below the view the tag text row and the zoom.
//
//   Act(caption, no, title, bTag)  modal picker; returns the chosen page, for a
//                                  tag on a link placement "parent_page"
//   ActS()                         modeless browser with a copy menu on the page
//   ActR(no)                       modeless list of the pages without placement
//
// The tree starts from the state of the main window's tree (MainTree). One
// picker serves every window (Picker()); each editor owns its own browser.
#include <QDialog>
#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class sbTxm;
class uTrX;
namespace ptext {
class TxEngine;
class TxView;
} // namespace ptext

class sbTrX : public QDialog {
    Q_OBJECT
public:
    explicit sbTrX(QWidget* parent = nullptr);
    ~sbTrX() override;

    // The shared picker of the page windows.
    static sbTrX& Picker();
    // The main window's tree, whose order and expanded nodes the window starts from.
    static inline QPointer<uTrX> MainTree;

    void Act(const QString& sCp, QString& sNo, QString& sSz, bool bTg);
    void ActS();
    void ActR(qint32 nNo);

    // Leaves the window through the menu: 0 "選択", 1 "閉じる".
    void mnJb_Click(int index);
    void mnDspF_Click(int index);
    void Reload();

    // The controls.
    uTrX* uTrx = nullptr;
    ptext::TxEngine* tx = nullptr;
    ptext::TxView* tTxt = nullptr;
    QComboBox* cbZoom = nullptr;
    QCheckBox* chTgHg = nullptr;
    QLineEdit* txTag = nullptr;
    QMenuBar* bar = nullptr;
    QAction* mnJb[4] = {};
    QAction* mnDspF[3] = {};
    QAction* mnDisp2 = nullptr;
    QMenu* mnPop = nullptr;

    int mode() const { return m_mode; }
    QString shownNo() const { return m_shown[1]; }
    // The copy menu of the browser (right button on the page).
    void CopyMenu();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void begin(int mode, const QString& caption);
    void LdTree();
    void SetPos(bool bSave);
    void SetLout();
    void ShowDoc(const QString& sNoP, const QString& sNo, const QString& sSz, int iJb);
    void chTgHg_Click();
    void setZoom(int index);

    sbTxm* m_menus = nullptr; // the copy menu's host
    int m_mode = 1;
    bool m_tag = false;
    QString m_base;
    QString m_shown[3]; // parent, page, caption of the page in the view
    QString m_selText;
    QString m_shownCaption;
    QString m_exp, m_act; // the tree's expanded nodes and current node
    bool m_confirmed = false;
    int m_treeWd = 0;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_zoomSet = false;
};
