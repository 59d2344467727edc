#pragma once
// Document databases with page placements for the tree tests, the main-window
// tests and the tree benchmark.
//
// The small database (BuildSmall):
//   1001 総論                       top level
//     1002 第一章
//       1005 節A                    original placement of 1005
//       1006 節B
//     1003 第二章
//       1005 節A (link)             link placement of 1005
//       1007 隠し節                 hidden
//     1004 日誌                     dated list (boCod 1): 1011, 1012, 1010 by save date
//     1020                          placement of a page missing from msDoc
//   1008 付録                       protected
//     1009 索引
//   1030 孤立                       a page without placement
// Page 1003's document tags 1009. Texts hold words for the search tests.
//
// The big database (BuildBig): 10,000 pages. 1,000 top-level pages; the first
// has 8,000 children (the wide shape); under the second hangs a chain of 40
// levels of 25 pages each (the deep shape), the first page of each level
// carrying the next level.
#include "tests/support/DbFixture.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

namespace TreeFixture {

enum Page : qint32 {
    Top = 1001,
    Ch1 = 1002,
    Ch2 = 1003,
    Diary = 1004,
    SecA = 1005,
    SecB = 1006,
    Hidden = 1007,
    Appx = 1008,
    Index = 1009,
    D1 = 1010,
    D2 = 1011,
    D3 = 1012,
    Ghost = 1020,
    Orphan = 1030,
};

inline zSvr& db() { return zSvr::inst(); }

// The text of page i of the search tests' words that share their trigrams
// with others, as a real vocabulary's do: a number of a run of fifteen, one of
// three kanji before a common ending, half-width kana, letters cut by a hyphen
// (on the first 40 pages and from the 4,300th) and by an apostrophe (on every
// third page).
inline QString SharingText(int i)
{
    QString t =
        QString("本文 %1 ").arg(70100 + i % 15) + QChar(0x6B00 + i % 3) + "り扱い ﾃﾞ" + QChar(0xFF71 + i % 2) + "ﾀ";
    if (i < 40 || i >= 4300)
        t += i % 2 ? " E-Klw" : " e-klw";
    if (i % 3 == 0)
        t += " d'qnx";
    return t;
}

// A date in January 2020 (day 1 = 1 January).
inline QDateTime day(int d, int hour = 12) { return QDateTime(QDate(2020, 1, d), QTime(hour, 0)); }

// Creates a new document database file at path and opens it as the shared database.
inline bool Open(const QString& path) { return zDbSchema::CreateFile(path) && db().D_StDcDb(path); }

inline bool AddPage(qint32 no, const QString& title, const QString& text = QString(), bool cod = false,
                    const QDateTime& udt = QDateTime())
{
    return TestSupport::plantPages(db(), "Insert Into msDoc (noDoc, szDoc, txDoc, boCod, dyUdt) Values (?, ?, ?, ?, ?)",
                                   {no, title, text, cod ? 1 : 0, udt.isValid() ? QVariant(udt) : QVariant()});
}

inline bool Place(qint32 p, qint32 c, int srt, const QString& caption, int lnk = 0, int hide = 0, int hogo = 0,
                  const QDateTime& dy = day(1))
{
    return db().D_ExeSqB("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo, dyUdt)"
                         " Values (?, ?, ?, ?, ?, ?, ?, ?)",
                         {p, c, srt, caption, lnk, hide, hogo, dy});
}

inline bool BuildSmall()
{
    bool ok = db().D_Tran(0);
    ok = ok && AddPage(Top, "総論", "全体の概要 overview", false, day(1));
    ok = ok && AddPage(Ch1, "第一章", "第一章の本文 alpha beta", false, day(2));
    ok = ok && AddPage(Ch2, "第二章", "第二章 alpha", false, day(3));
    ok = ok && AddPage(Diary, "日誌", "日誌の表紙", true, day(4));
    ok = ok && AddPage(SecA, "節A", "節の本文 it's quoted", false, day(5));
    ok = ok && AddPage(SecB, "節B", "100% 達成 a_b", false, day(6));
    ok = ok && AddPage(Hidden, "隠し節", "見えない", false, day(7));
    ok = ok && AddPage(Appx, "付録", "付録の本文", false, day(8));
    ok = ok && AddPage(Index, "索引", "索引 beta", false, day(9));
    ok = ok && AddPage(D1, "1月1日", "一日目", false, day(10));
    ok = ok && AddPage(D2, "1月2日", "二日目", false, day(12));
    ok = ok && AddPage(D3, "1月3日", "三日目", false, day(11));
    ok = ok && AddPage(Orphan, "孤立", "孤立した頁 alpha", false, day(13));
    ok = ok && TestSupport::plantPages(db(), "Update msDoc Set saTgs = ? Where noDoc = ?", {".1009.", int(Ch2)});
    ok = ok && Place(0, Top, 0, "総論");
    ok = ok && Place(Top, Ch1, 0, "第一章");
    ok = ok && Place(Ch1, SecA, 0, "節A", 0, 0, 0, day(1));
    ok = ok && Place(Ch1, SecB, 1, "節B");
    ok = ok && Place(Top, Ch2, 1, "第二章");
    ok = ok && Place(Ch2, SecA, 0, "節A", 1, 0, 0, day(5));
    ok = ok && Place(Ch2, Hidden, 1, "隠し節", 0, 1);
    ok = ok && Place(Top, Diary, 2, "日誌");
    ok = ok && Place(Diary, D1, 100, "1月1日");
    ok = ok && Place(Diary, D2, 100, "1月2日");
    ok = ok && Place(Diary, D3, 100, "1月3日");
    ok = ok && Place(Top, Ghost, 3, "幽霊");
    ok = ok && Place(0, Appx, 1, "付録", 0, 0, 1);
    ok = ok && Place(Appx, Index, 0, "索引");
    return db().D_Tran(ok ? 1 : 2) && ok;
}

// Builds the small database once at path (closed afterwards); copies are cheap.
inline bool MakeSmall(const QString& path)
{
    const bool ok = Open(path) && BuildSmall();
    db().D_Close();
    return ok;
}

// Opens a copy of a database file as the shared database.
inline bool OpenCopy(const QString& from, const QString& to)
{
    db().D_Close();
    QFile::remove(to);
    return QFile::copy(from, to) && db().D_StDcDb(to);
}

struct Big {
    int pages = 0;
    qint32 wideTop = 0; // the top page with the wide level
    qint32 deepTop = 0; // the top page above the chain
    qint32 deepLeaf = 0; // the page at the bottom of the chain
    int deepLevels = 0;
    int wideChildren = 0;
    int topPages = 0;
};

namespace detail {
// Inserts rows in blocks of multi-row statements (generated numbers and ASCII
// titles only).
inline bool insertRows(const QString& head, const QStringList& rows)
{
    constexpr int kBlock = 400;
    for (int i = 0; i < rows.size(); i += kBlock)
        if (!TestSupport::plantPages(db(), head + rows.mid(i, kBlock).join(',')))
            return false;
    return true;
}
} // namespace detail

inline Big BuildBig()
{
    Big b;
    b.topPages = 1000;
    b.wideChildren = 8000;
    b.deepLevels = 40;
    const int perLevel = 25;
    b.wideTop = 1001;
    b.deepTop = 1002;
    QStringList pages, places;
    auto page = [&](qint32 no, const QString& t) {
        pages << QString("(%1, '%2', 'text of %2 word%3')").arg(no).arg(t).arg(no % 97);
    };
    auto place = [&](qint32 p, qint32 c, int srt, const QString& t) {
        places << QString("(%1, %2, %3, '%4', 0, 0, 0)").arg(p).arg(c).arg(srt).arg(t);
    };
    qint32 no = 1001;
    for (int i = 0; i < b.topPages; ++i, ++no) {
        page(no, QString("T%1").arg(no));
        place(0, no, i, QString("T%1").arg(no));
    }
    for (int i = 0; i < b.wideChildren; ++i, ++no) {
        page(no, QString("W%1").arg(no));
        place(b.wideTop, no, i, QString("W%1").arg(no));
    }
    qint32 parent = b.deepTop;
    for (int l = 0; l < b.deepLevels; ++l) {
        const qint32 first = no;
        for (int i = 0; i < perLevel; ++i, ++no) {
            page(no, QString("D%1_%2").arg(l).arg(i));
            place(parent, no, i, QString("D%1_%2").arg(l).arg(i));
        }
        parent = first;
    }
    b.deepLeaf = parent;
    b.pages = int(pages.size());
    bool ok = db().D_Tran(0);
    ok = ok && detail::insertRows("Insert Into msDoc (noDoc, szDoc, txDoc) Values ", pages);
    ok = ok
        && detail::insertRows("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) Values ", places);
    db().D_Tran(ok ? 1 : 2);
    if (!ok)
        b.pages = 0;
    return b;
}

// Every placed page has exactly one original placement; gives the pages that break it.
inline QList<qint32> BadOriginals()
{
    QList<qint32> bad;
    const zAry a = db().R_Ary("Select noLfC, Sum(Case When boLnk = 0 Then 1 Else 0 End) From tbTree Group By noLfC");
    for (const QVariantList& r : a.rows)
        if (r.value(1).toInt() != 1)
            bad << r.value(0).toInt();
    return bad;
}

// The placements as "parent>child:boLnk" texts, ordered, for before/after comparisons.
inline QStringList Rows()
{
    QStringList l;
    const zAry a = db().R_Ary("Select noLfP, noLfC, boLnk, inSrt, szDoc From tbTree Order By noLfP, noLfC");
    for (const QVariantList& r : a.rows)
        l << QString("%1>%2:%3:%4:%5")
                 .arg(r[0].toInt())
                 .arg(r[1].toInt())
                 .arg(r[2].toInt())
                 .arg(r[3].toInt())
                 .arg(r[4].toString());
    return l;
}

// Makes the next write of the shared database that matches `when` (an SQLite
// trigger condition over NEW or OLD) fail, as a failing disk or server would.
inline bool InjectFailure(const QString& name, const QString& event, const QString& when)
{
    return db().D_ExeSq(
        QString("Create Trigger %1 Before %2 On tbTree When %3 Begin Select Raise(Abort, 'injected'); End")
            .arg(name, event, when));
}
inline bool DropFailure(const QString& name) { return db().D_ExeSq("Drop Trigger " + name); }

} // namespace TreeFixture
