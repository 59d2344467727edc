#pragma once
// uFky: the function-key bar at the bottom of a page window. Keys F1-F12 and,
// with Ctrl held, C1-C12 are bound to menu items of the host window; a key press
// (or a click on the key) runs the bound item through the host's dispatcher
// fnMenu with the item's menu group and index, the same road a menu click takes.
// Beside the keys a status panel shows a message with an icon, and a progress bar
// takes the panel's place during long work.
//
// The host window implements uFkyHost: its menu arrays are reached by the names
// of the group table (1 "mnJb" ... 16 "mnRep").
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
namespace pui {
class FKeyBar;
}

class uFkyHost {
public:
    virtual ~uFkyHost() = default;
    // Item iIndex of the host's menu array sArray; null when there is none.
    virtual QAction* FkyMenuItem(const QString& sArray, int iIndex) = 0;
    // The host's menu dispatcher.
    virtual void fnMenu(qint32& iMenu, qint16& iNdx) = 0;
};

class uFky : public QWidget {
    Q_OBJECT
public:
    explicit uFky(QWidget* parent = nullptr);

    // xFm: the host window (a uFkyHost); bFullGrp: keys in groups "4|4|4".
    void cOn(QWidget* xFm, bool bFullGrp);
    void cOff();
    // Binds key sFkY ("F1"-"F12", "C1"-"C12") to item iNdx of menu group iMn.
    void cKey(const QString& sFkY, qint32 iMn, qint16 iNdx, const QString& sCp, const QString& sTp = QString());
    void cCap(const QString& sFkY, const QString& sCp);
    void SetEnb(qint32 iMnu, const QString& sNdx, bool bCan, bool bVsbl);
    void SetEnbByMenu();
    void SetEnbKy(const QString& sFmn, bool bCan);
    void SetDef();
    // fOpt 1, 2 and 4 show the icons 3, 2 and 1; anything else icon 0.
    void PanelTx(const QString& sTx, qint32 fOpt);
    void pbMax(qint32 nCn);
    void pbVAL(qint32 nCn);
    void StSize();

    // The key map: entries key name, "=", menu code, "," in binding order.
    QString KeyMap() const;
    // Menu code of a group and index: one character each (0-9, then "A" for 10 ...).
    static QString sHex(int iMn, int iNdx);
    static bool iHex(const QString& sCode, int& iMn, int& iNdx);
    static QString GroupArray(int iMn);

    pui::FKeyBar* keyControl() const { return m_keys; }
    QLabel* panel() const { return m_pnl; }
    QProgressBar* progressBar() const { return m_bar; }
    int statusIcon() const { return m_icon; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QAction* GtMenu(int iMn, int iNdx) const;
    QString sGtKey(int iMn, int iNdx) const;
    static bool splitKey(const QString& sKey, QString& layer, int& no);
    void onKeyPress(int key, int shift, bool& handled);
    void SetLyr(const QString& layer);

    pui::FKeyBar* m_keys = nullptr;
    QLabel* m_pnl = nullptr;
    QLabel* m_pnlIcon = nullptr;
    QWidget* m_pnlBox = nullptr;
    QProgressBar* m_bar = nullptr;
    QPointer<QWidget> m_host;
    QList<QPair<QString, QString>> m_map;
    int m_icon = -1;
};
