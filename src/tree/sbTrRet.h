#pragma once
// sbTrRet: the batch dialog "文脈の一括 複写・移動". It lists the children of
// one page with tick boxes and links, copies, moves or deletes the ticked ones
// as one operation (TreeBatch). The other page is picked in the dialog's own
// tree control. One instance serves every window; it keeps its tree between
// openings on the same database.
//
// After ActS, ActG or ActD the caller repairs the original marks and rebuilds
// its tree, whatever happened.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class uTrX;

class sbTrRet : public QDialog {
    Q_OBJECT
public:
    static sbTrRet& inst();

    void ActS(uTrX* xTr); // send the current page's children to a page picked here
    void ActG(uTrX* xTr); // take the children of a page picked here
    void ActD(uTrX* xTr); // delete the current page's children

    // The controls, for the caller's tests.
    QPushButton* cmRet[4] = {};
    QLabel* lbRet = nullptr;
    QCheckBox* chLnk = nullptr;
    QTreeWidget* trView = nullptr;
    uTrX* uTrx = nullptr;
    QLabel* Label1 = nullptr;

    int mode() const { return m_mode; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    sbTrRet();
    bool run(int mode, uTrX* xTr);
    void LdTree(bool bForce);
    void SetChLst(const QString& sNoP, const QString& sNoC, bool& bHas);
    void cmRet_Click(int index);
    QList<qint32> tickedPages() const;
    void unload();

    uTrX* m_caller = nullptr;
    int m_mode = 0; // 0 send, 1 get, 2 delete
    QString m_srcP, m_srcC; // the placement whose children are listed
    bool m_ready = false;
    QString m_lastSvr;
};
