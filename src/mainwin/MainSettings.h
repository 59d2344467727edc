#pragma once
// The main window's settings in the settings store: geometry, key bar and
// tree-pane width (group 位置), the last database, start page and recent
// databases (最近), the preview size (IE_画面) and the four save options
// (DC_保存). No widgets: the window applies what was read and fills in what
// is written.
#include <QString>
#include <QStringList>

struct MainSettings {
    static constexpr int nRecentMax = 9;

    // 位置 (twips)
    qint32 nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
    qint32 nTrxWd = 2800;
    bool bFkyShow = true;
    // 最近
    QString sAct; // the last database (absolute path)
    bool bStrNo = false; // open the last page at start (開始頁 "開く")
    QString sStartNo; // the tree path of that page (開始頁NO)
    QStringList recent; // recent databases, newest first, existing files only
    // IE_画面
    qint32 nIeWd = 1024, nIeHi = 768;
    // DC_保存
    bool bSaveDoc = true, bSaveDb = true, bDocCash = false;
    int iAutoSave = 0;

    void Read();
    // Writes every group but the preview size, which its menu writes alone.
    void Write() const;
    void WritePreview() const;

    // Puts a database at the top of the recent list; one already listed keeps
    // the order. The list holds at most nine.
    void AddRcnt(const QString& sPath);
    void DropRcnt(const QString& sPath);

    // Paths inside the user-data folder are stored relative to it.
    static QString ToStored(const QString& sPath);
    static QString FromStored(const QString& sValue);
};
