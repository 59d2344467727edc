#pragma once
// The pages of the page editor's settings dialog, as sbTxm::Act opens them. The
// short texts are fixed: the dialog hands the normalised one back to its caller.
#include <QString>

namespace TxDlg {
enum Mode : int {
    Table, // "TB" table settings
    PageSetup, // "PG" page setup
    UserStyles, // "US" user text formats
    Display, // "DP" display settings
    Link, // "LK" link target with caption
    LinkObject, // "LK_OBJ" link target only (pictures, inline frames)
    StartOptions, // "IM" start page, input method, save question
    Find, // "FD" find
    Replace, // "RP" find and replace
    PicLayout // "TF" picture layout and paste colour reduction
};

inline QString code(Mode m)
{
    static const char* const codes[] = {"TB", "PG", "US", "DP", "LK", "LK_OBJ", "IM", "FD", "RP", "TF"};
    return QString::fromLatin1(codes[m]);
}
} // namespace TxDlg
