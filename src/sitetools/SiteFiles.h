#pragma once
// The files of the written site that no published page needs any longer:
// pages and pictures below the site folder that no published placement, tag,
// local link or kept sub page names. Paths are site-relative ("/pub/x.htm")
// and keep their real names; they are compared ignoring case.
#include <QSet>
#include <QString>
#include <QStringList>

class SiteFiles {
public:
    // Marks what is published: tbTree.boUse 1 on the placements reached from
    // the top (each page walked once), msDoc.boUse 1 on pages with a shown placement.
    static void MarkPublished();

    // Reads the picture settings, builds the needed set (rewriting the tag list
    // of every published page read) and scans the site. False when the site
    // was never written.
    bool Build();
    bool bNeeded(const QString& sRel) const { return m_need.contains(sRel.toLower()); }
    // The related pictures of a listed page file, site-relative, and the page's
    // own picture folder when pictures are kept per page (empty otherwise).
    QStringList RelFiles(const QString& sRel, QString* sFolder = nullptr) const;
    // Moves a listed file and its pictures to the trash; returns the paths
    // that could not be moved (empty when all went).
    QStringList Recycle(const QString& sRel) const;

    QString sRoot; // the site folder
    int iPicMode = 0; // 1 one shared picture folder, 0 a folder per page
    QString sPicFd; // the shared picture folder's name
    QStringList aList; // the unneeded files, in the order found
    QStringList aFailed; // published pages whose document could not be read

private:
    void AddNeed(const QString& sRel);
    void MkNeed();
    void ScanFld(int iDepth, const QString& sRel);
    QSet<QString> m_need;
};
