#pragma once
// Options of the export of a part of the tree into a new document database
// ("文書出力の指定"): only the scope, in the same window as the document
// export's options without its format frame.
#include "publish/books/sbExpDc.h"

class sbExpDb : public sbExpDc {
public:
    explicit sbExpDb(QWidget* parent = nullptr) : sbExpDc(false, parent) { }
    // iRet 1 after OK, 0 after Cancel or close; iTr 1 "現在のﾉｰﾄﾞ" or 2
    // "現在のﾉｰﾄﾞ以降全て" (unchanged when cancelled).
    static void Act(int& iRet, int& iTr) { ActDb(iRet, iTr); }
};
