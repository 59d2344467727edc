#pragma once
// sbTvw: the page view window and the printing of the editor's document. One
// instance serves the application: cAct shows the pages one at a time as they
// will print (modal), cPrint prints, cSetPrn runs the printer setup. The printer
// choice and options persist in the printer settings record ("Page.prndt");
// paper size and orientation always come from the document.
#include "editordlg/PrinterSetupRecord.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QRect>
#include <memory>

class QAction;
class QScrollArea;
class QFrame;
namespace ptext {
class TxEngine;
}

class sbTvw : public QDialog {
    Q_OBJECT
public:
    static sbTvw& inst();
    ~sbTvw() override;

    void cAct(ptext::TxEngine* vTx, const QString& sImgFL, const QString& sFL);
    void cPrint(ptext::TxEngine* vTx, bool bRet, const QString& sFL);
    void cSetPrn(ptext::TxEngine* vTx, const QString& sFL);

    // ---- state, read by tests and the menus ----
    int iPage = 1, iPages = 1, iZmFit = 100;
    int Zoom() const { return m_zoom; } // page-rendering zoom in percent
    QRect PageBoxTw() const; // the page box in twips
    bool HasPicture() const { return m_bPic; }
    ptext::TxEngine* Document() const { return m_tx; } // the document shown
    QWidget* PageBox() const;
    QAction* item(const QString& menu, int index) const;
    QPrinter& printer() { return *m_printer; }
    const PrinterSetupRecord& record() const { return m_rec; }
    QString sPrnFL, sPrnDef;
    qint16 nPaperCd = PrinterSetupRecord::kUserPaper;

    // ---- procedures of the record ----
    void SetPrnFL(const QString& sFL, bool bAsGiven);
    void SetPaperCd();
    bool LoadPrn(const QString& sFL);
    void GetPrnSet() { m_rec.GetPrnSet(*m_printer); }
    void SetPrnSet();
    // Returns copies (0 = cancelled); flags 0 print, 0x40 printer setup.
    int PrnDlg(qint32 flags, int& first, int& last);
    void SavePrn();
    // Prints pages of the bound document; false when nothing was printed.
    bool PrintDoc(bool bUseStored);

    // The page box fitted into a client area (twips) at 90 %, and the zoom of it.
    static QRect FitRect(const QSize& client, double PW, double PH, int& zoomFit);
    // Zoom menu index (0-5 steps, 7 whole page) and page menu index (0-3).
    void mnZoom(int i);
    void mnPage(int i);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    sbTvw();
    void buildMenus();
    bool bind(ptext::TxEngine* vTx, const QString& sFL);
    void PageMode();
    void EndPageMode();
    void fit();
    void MovePage(const QRect& tw, int shadow);
    void SetPageMn();
    void paintBox(QPainter& p);
    QSize clientTw() const;

    friend class sbTvwBox;
    QPointer<ptext::TxEngine> m_tx;
    std::unique_ptr<QPrinter> m_printer;
    PrinterSetupRecord m_rec;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    QWidget* m_box = nullptr;
    QFrame* m_shadow[2] = {nullptr, nullptr};
    QRect m_fit, m_boxTw;
    QImage m_pic;
    bool m_bPic = false, m_bMode = false, m_zoomed = false;
    int m_zoom = 100;
    QHash<QString, QHash<int, QAction*>> m_items;
};
