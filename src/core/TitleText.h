#pragma once
// The cleaning of page titles and captions for use in web pages and file names:
// the tree, the main window and the HTML converter all clean titles the same way.
#include <QString>

// Deletes blanks, &, <, >, " and ' from a title or caption.
void T_HtmMoji(QString& sWd);
