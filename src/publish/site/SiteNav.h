#pragma once
// Navigation of the site's pages: the node list of the visible placements in tree
// order, the top menus, breadcrumbs, the side menu of a placement and the
// previous/next block. The site build asks for these page by page.
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

class SiteNav {
public:
    struct Node {
        int iLv = 0; // 0 at the top
        qint64 nP = 0; // parent page (0 at the top)
        qint64 nC = 0; // page
        QString sFile; // file name of the placement
        QString sCap; // caption, cleaned for HTML
        int iKids = -1; // 1 has visible children, 0 none, -1 a dated-list page (not descended)
    };

    // Builds the node list depth first; a page already on the way down is not
    // entered again, so link cycles end, nor are the pages of aShut (dated lists).
    void SetNdAry(const QSet<qint64>& aShut);
    // The top menu for the top-level row iRow (plain, or with each page's children).
    static QString TopMenu(int iRow, bool bDD);
    static QString SubMenu(qint64 nPg);
    // The breadcrumb of a placement from its parent's.
    static QString Crumb(const QString& sParent, const QString& sFile, const QString& sCaption);
    // An entry of a side menu: its kind ("CN", "C", "PN", "P", "PX") and node.
    struct Item {
        const char* sKnd = "C";
        int iNd = 0;
    };
    // The side menu of placement (nP, nC) as entries; moves the cursor past it.
    QVector<Item> LeftItems(qint64 nP, qint64 nC);
    // The same menu as list items.
    QString MkLeftMn(qint64 nP, qint64 nC);
    static QString MnItem(const QString& sKnd, const Node& n);
    // Adds the top anchor and the previous/next links to a finished page.
    void SetPrvNxt(QString& sPage, const QString& sOwnFile) const { SetPrvNxt(sPage, sOwnFile, nNdPos - 1); }
    // The same for node k (another thread assembles pages while the cursor moves on).
    void SetPrvNxt(QString& sPage, const QString& sOwnFile, int k) const;

    QVector<Node> aNd; // vNdAry
    int nNdPos = 0; // one row past the node of the page last given a side menu

private:
    struct Row {
        qint64 nC = 0;
        int iLnk = 0;
        QString sCap;
        bool bCod = false;
    };
    void Fill(const QHash<qint64, QVector<Row>>& rows, qint64 nP, int iLv, QSet<qint64>& aPath);
};
