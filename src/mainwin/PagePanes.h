#pragma once
// The page road's host over the panes of a page window: its page tree, its
// editor and its key bar's status panel. Both page windows are one: each
// makes its panes here and answers for what differs (PageSaved).
#include "mainwin/PageHost.h"

class QSplitter;
class QWidget;
class uFky;
class uTrX;
class uTxm;

class PagePanes : public PageHost {
public:
    PagePanes() = default;
    PagePanes(uTrX* tree, uTxm* txm, uFky* fky) : m_tree(tree), m_txm(txm), m_fky(fky) { }
    // Makes a window's tree, editor and key bar and lays them out: tree and
    // editor side by side in a splitter, the key bar below. Returns the body.
    QWidget* MakePanes(QSplitter*& split);

    uTrX* tree() const { return m_tree; }
    uTxm* editor() const { return m_txm; }
    uFky* keyBar() const { return m_fky; }

    void edAct(int iJb, const QVariant& vArg = QVariant()) override;
    void edChkUdt(bool& bCancel) override;
    bool edSetData(const QByteArray& yDt) override;
    QString edLoadError() const override;
    bool edSetFile(const QString& sFL) override;
    bool edInsData(const QByteArray& yDt) override;
    bool edSaveAs(const QString& sFL) override;
    QString edTitle() const override;
    void edSetTitle(const QString& s) override;
    bool edChanged() const override;
    void edSetChanged(bool b) override;
    void edSetPageNo(qint32 n) override;
    ptext::TxEngine* edEngine() override;
    void edEndEngine() override;
    void trSetTmpKy() override;
    void trSetRcnt(const QString& sNo, const QString& sSz) override;
    void trFocus() override;
    void trUdtNd(QString& sSz, const QString& sSzB, qint32 nNo) override;
    void trTagTree(const QString& sSz, const QString& sNo) override;
    QString trSlctdKy() const override;
    QString trNodeText() const override;
    void trNew(int iPos) override;
    void trNdDL(const QString& sMsg) override;
    void trRefresh() override;
    void trCdNew() override;
    void trDropNew(qint32 nShown = 0) override;
    void ShowMsg(const QString& sText, int iKind) override;
    bool PickPage(const QString& sCaption, QString& sNo, QString& sTitle) override;
    bool SaveEnabled() const override;

protected:
    uTrX* m_tree = nullptr;
    uTxm* m_txm = nullptr;
    uFky* m_fky = nullptr;
};
