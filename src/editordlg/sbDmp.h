#pragma once
// sbDmp: the viewer "一括表示" of many pages, read only. Text mode (ActT) shows
// the plain text of every listed page in one view under bold "■ " headings;
// page mode (ActP) shows the pages one at a time with first, previous, next and
// last, a view-mode list, a zoom list and an automatic page turn, reading the
// following page ahead, and returns the page shown when "頁選択" is pressed.
#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
namespace ptext {
class TxEngine;
class TxView;
} // namespace ptext

class sbDmp : public QDialog {
    Q_OBJECT
public:
    explicit sbDmp(QWidget* parent = nullptr);
    ~sbDmp() override;

    // sKys: "parent-page" placements separated by ","; sNos: outline labels,
    // paired with the keys from the end.
    void ActT(const QString& sKys, const QString& sNos);
    // nNo: the page chosen with "頁選択", 0 when closed any other way.
    void ActP(const QString& sKys, qint32& nNo);

    // ---- state, read by tests ----
    qint16 iMode = 1;
    bool bAuto = false;
    int iCur = 0, iMax = -1;
    QStringList aNos;
    qint32 nRet = 0;
    int iPend = 0;
    ptext::TxEngine* engine() const { return m_eng; }
    ptext::TxView* view() const { return m_view; }
    QPushButton* cmRet(int i) const { return m_ret[i]; }
    QPushButton* cmExit(int i) const { return m_exit[i]; }
    QComboBox* cbTime() const { return m_time; }
    QComboBox* cbZoom() const { return m_zoom; }
    QComboBox* cbPage() const { return m_page; }
    QCheckBox* chPage() const { return m_auto; }
    QTimer& Timer1() { return m_timer1; }

    // The heading of one page in text mode; the body with its line breaks.
    static QString Heading(const QString& label, const QString& caption);
    static QString Body(const QString& text);
    // Labels paired with keys from the end (missing ones empty).
    static QStringList PairLabels(int keys, const QStringList& labels);
    // The page numbers of a key list: each once, first place wins, 0 skipped.
    static QStringList PageList(const QString& sKys);

    void cmRetClick(int i);
    void cmExitClick(int i);
    void Timer1Tick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void MakeTxt(const QString& sKys, const QString& sNos);
    void ShowPg(int iPg, bool bPre);
    void SetAuto();
    void RwSetting(bool bSave);
    void layoutControls();
    void cbZoomClick();
    void cbPageClick();
    // One page's stored document and title; false when it has no row.
    bool readPage(int pos, QByteArray& doc, QString& title) const;

    ptext::TxEngine* m_eng;
    ptext::TxView* m_view;
    QPushButton* m_exit[2];
    QPushButton* m_ret[4];
    QComboBox* m_time;
    QComboBox* m_zoom;
    QComboBox* m_page;
    QCheckBox* m_auto;
    QLabel* m_lbZoom;
    QLabel* m_lbPage;
    QTimer m_timer1, m_timer2;
    // The read-ahead buffer: the next page's document and title, and whether
    // its row was there.
    QByteArray yDoc;
    QString sTitle;
    bool m_aheadFound = false;
    bool m_asking = false;
};
