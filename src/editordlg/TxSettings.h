#pragma once
// The page editor's settings groups in the settings store ("User.xml"), one
// record each, read and written here only; the groups and keys are the file's.
// The editor of the reverse lookup keeps its display and bars under the suffix
// "_RV" of its groups.
#include <QString>
#include <QtGlobal>

namespace TxSettings {

// TX_PAGE: the page of a new document, in twips (the page setup's default).
struct Page {
    int width = 12240, height = 15840;
    double left = 850.5, top = 850.5;
    int right = 567, bottom = 567;
    static Page Read();
    void Write() const;
};

// TX_DISP: view mode, zoom in percent, control characters shown.
struct Display {
    int mode = 0, zoom = 100;
    bool controlChars = false;
    static Display Read(const QString& suffix, bool controlCharsDefault);
    void Write(const QString& suffix) const;
    // The display dialog keeps the view only (mode and zoom) of the main editor.
    static void WriteView(int mode, int zoom);
};

// TX_BAR: the rulers shown, the layout of the bar's bands.
struct Bars {
    bool ruler = false;
    QString bands;
    static Bars Read(const QString& suffix);
    void Write(const QString& suffix) const;
};

// TX_USR: the input method ("ON"/"OFF"), the save question, the metafile folder,
// how text flows round a new frame, how a pasted picture is reduced.
struct User {
    QString ime = QStringLiteral("OFF");
    QString savePrompt = QStringLiteral("確認");
    QString wmfFolder;
    int frameAlign = 1;
    int pasteReduce = 0;
    static User Read(int frameAlignDefault);
    void Write() const;
};

// TX_LINK: the folder the link page last picked a favourite from, and the
// address its search button opens (the user's own entry: never written).
struct Link {
    QString favourites;
    QString search = QStringLiteral("https://www.google.co.jp/");
    static Link Read();
    void Write() const;
};

// DMP<mode>_位置: the many-pages viewer's place in twips (its frame) and, in
// page mode (2), the entries of its zoom, view-mode and page-turn lists.
struct Viewer {
    qint32 left = 0, top = 0, width = 0, height = 0;
    int zoom = 0, page = 0, timer = 0;
    static Viewer Read(int mode);
    void Write(int mode) const;
};

} // namespace TxSettings
