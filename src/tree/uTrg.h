#pragma once
// uTrg: the reverse-lookup tree. A search lists at the top every page whose
// plain text holds the search text; opening a node tells the host which page to
// show and adds the pages it is placed under, so each branch climbs from a found
// page toward the top. The host can hang a page below the selected node
// (tgTree) when the user follows a tag. It reads the database only.
//
// Node keys: "N<n>-<page>" found pages and parents, "X<n>-<page>" pages hung by
// tgTree. Images: 1/2 hung page open/closed, 3 nothing to climb, 6/7 page
// open/closed.
#include <QWidget>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class uTrg : public QWidget {
    Q_OBJECT
public:
    explicit uTrg(QWidget* parent = nullptr);

    void cOn() { }
    void cOff();
    void tgTree(const QString& sSz, qint32 nNo);
    void StSize();

    void FindTxt();
    void OpnNd();
    // The image number of a node (1, 2, 3, 6 or 7).
    static int imageOf(const QTreeWidgetItem* it);
    static qint32 pageOf(const QTreeWidgetItem* it);

    QComboBox* cbFind = nullptr;
    QPushButton* cmFind = nullptr;
    QTreeWidget* trView = nullptr;

signals:
    void eShwDoc(const QString& sNo, const QString& sWd);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& caption, int image);
    void AddPrNds(QTreeWidgetItem* it);
    int GetPrImg(qint32 page) const;
    QString MakeTgKy(qint32 page, QChar kind);
    void SetOpnImg(QTreeWidgetItem* it, int mode);

    int m_kyCnt = 0;
    QString m_hist = QStringLiteral(".");
    QString m_wd;
    bool m_layoutOff = true;
};
