#pragma once
// The settings groups of Mivory's other windows, one record each, read and
// written in MainSettings.cpp with the main window's groups.
#include "tree/WinPlace.h"

// 位置SUB: the page-edit window: its place and tree-pane width in twips, the
// key bar shown.
struct SubWindowSettings {
    qint32 left = 0, top = 0, width = 0, height = 0;
    qint32 tree = 3600;
    bool keyBar = true;
    static SubWindowSettings Read();
    void Write() const;
};

// REV_位置: the reverse-lookup window: its place and the target tree's width in twips.
struct RevSettings {
    WinPlace::Place place;
    qint32 targetWidth = 3600;
    static RevSettings Read();
    void Write() const;
};
