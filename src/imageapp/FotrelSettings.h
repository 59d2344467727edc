#pragma once
// Fotrel's own settings groups in the settings store ("User.xml"), one record
// each, read and written here only; the groups and keys are the file's. The
// group 設定 is the image editor's and the browser's together (ImgOptions).
#include <QString>

// 画面: the window and what it shows.
struct FotrelScreen {
    // the window's place in twips; a size of 0 keeps it maximized
    qint32 left = 0, top = 0, width = 0, height = 0;
    qint32 dirHeight = 0; // the folder list's share of the folder pane
    qint32 treeWidth = 0, pictureHeight = 0;
    QString stamp; // the tool bar's stamp picture
    QString editors[3]; // external editors: caption "," program
    QString ranges; // the user's selection ranges
    bool thumbDrag = false; // thumbnails are dragged as files
    // The window's place defaults to the middle of a screen of this size (twips).
    static FotrelScreen Read(qint32 screenWidth, qint32 screenHeight);
    void Write() const;
};

// マクロ: every macro, kept in one line ("~" for a line break).
struct FotrelMacros {
    QString text;
    static FotrelMacros Read();
    void Write() const;
};

// The four keys of a thumbnail layout: pictures a row, rows, picture size in
// pixels, names shown.
struct FotrelThumbLayout {
    int columns = 0, rows = 0, size = 0;
    bool names = false;
};

// THUMB_LIST: the browser's thumbnail list.
struct FotrelThumbList {
    FotrelThumbLayout layout{1, 3, 100, false};
    static FotrelThumbList Read();
    void Write() const;
};

// THUMB: the large-thumbnail window: its place in twips (kept unrounded, a
// size of 0 keeps the designed place), then its layout.
struct FotrelThumbWindow {
    double left = 0, top = 0, width = 0, height = 0;
    FotrelThumbLayout layout{3, 5, 200, false};
    static FotrelThumbWindow Read();
    void Write() const;
};
