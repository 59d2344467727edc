#pragma once
// The page picker's settings group in the settings store, one per mode
// (TXR<mode>_位置), read and written here only: its place, the zoom entry and
// the tree it shows.
#include "tree/WinPlace.h"

struct PickerSettings {
    WinPlace::Place place;
    int zoom = 2; // index into the zoom list
    int tree = 0; // 0 to 2: which tree the display menu shows
    static PickerSettings Read(int mode);
    void Write(int mode) const;
};
