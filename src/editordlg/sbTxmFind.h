#pragma once
// The find and replace page of the editor's settings dialog: find, replace with
// plain text, and replace with text that carries its own character format, on
// the engine of the editor the dialog is bound to. The histories of the find
// boxes live as long as the page; each opening starts the search afresh.
#include "editordlg/sbTxm.h"

#include <array>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace ptext {
class TxView;
}

class sbTxmFind : public sbTxmPage {
    Q_OBJECT
public:
    sbTxmFind(sbTxm& dlg, QWidget* parent);

    void Open(const QString& sData, bool bReplace) override { FdIni(bReplace); }
    QWidget* FocusTarget() override;

    void FdIni(bool bReplace);
    void FdHist(int i);
    void FdRepFmt();

    // page state, read by tests
    int lastPos() const { return m_lastPos; }
    ptext::TxEngine* replacementPane() const { return m_fmt; }

private:
    void build();
    QWidget* buildFindTab();
    QWidget* buildReplaceTab(bool formatted);
    void onTab(int k);
    void onFind(int i);
    void onReplace(bool formatted, int i);
    void onUndo(int i);
    void onConvert(int i);
    void onFont();
    ptext::TxEngine* tx() const { return m_dlg.BoundTx(); }
    int find(const QString& text, int start, int options);

    sbTxm& m_dlg;
    QTabWidget* m_tab = nullptr;
    std::array<QComboBox*, 4> m_cbFnd{};
    std::array<QCheckBox*, 3> m_chMatch{};
    std::array<QPushButton*, 3> m_ssCom{};
    std::array<QToolButton*, 2> m_ssUndo{};
    ptext::TxEngine* m_fmt = nullptr;
    ptext::TxView* m_txFndR = nullptr;
    int m_lastPos = 0;
    QString m_lastFound;
};
