#pragma once
// The site tools' window groups in the settings store, one record each, read
// and written here only; the groups and keys are the file's.
#include "tree/WinPlace.h"

#include <QList>

// RCNT_位置: the recent pages window: its place and its five column widths in
// pixels (none stored: the list's own widths).
struct RcntSettings {
    WinPlace::Place place;
    QList<int> columns;
    static RcntSettings Read();
    void Write() const;
};

// NoUse_位置: the unneeded files window: its place and the list's height in twips.
struct NoUseSettings {
    WinPlace::Place place;
    int listHeight = 8000;
    static NoUseSettings Read();
    void Write() const;
};

// CSS_位置: the template designer's place.
struct CssSettings {
    WinPlace::Place place;
    static CssSettings Read();
    void Write() const;
};
