#pragma once
// The settings group 設定 in the settings store ("User.xml"), read and written
// here only: the image editor's five keys, then the options of Fotrel's folder
// browser. A host of the editor alone writes the editor's keys only.
#include <QString>

struct ImgOptions {
    // the image editor's
    int jpg = 0; // JPEG quality (0: not chosen yet)
    int update = 0; // how an edit reaches the file: 0 ask, 1 don't ask, 2 at once
    int mouse = 0; // what a mouse drag does
    QString scale = QStringLiteral("ｽｹｰﾙ"); // the view's name
    QString saveExt; // the format a save writes
    // Fotrel's folder browser
    QString beforeDelete = QStringLiteral("確認有");
    QString rowPick = QStringLiteral("選択時"); // a row acts when chosen or when moved to
    QString root, path; // the tree's root and current folder
    QString pictureFolders; // joined by ","
    QString folderPane; // 表示F, 表示T (with thumbnails) or 非表示
    QString storeFolder, storePrefix, storeExt = QStringLiteral("bmp");

    static ImgOptions Read(const QString& saveExtDefault);
    void Write() const;
    void WriteEditor() const;
    // Puts a folder in front of the picture-folder list, the others kept behind it.
    static void PutPictureFolderFirst(const QString& folder);
};
