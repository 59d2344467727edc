// The folder browser: tree loading and path walking, the file list, the folder
// check that follows changes on disk, thumbnails with their cache, cache cleaning.
#include "imageapp/ThumbPane.h"
#include "imageapp/Usr.h"
#include "imageapp/uTrP.h"
#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "core/shared/yIni.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <utime.h>

namespace {
// Folder times one minute back, so that any change made now counts as later.
void backdate(const QString& path)
{
    const time_t t = time(nullptr) - 60;
    utimbuf b{t, t};
    // Writing or removing an entry sets its folder's modification time to now, so call this after
    // the setup files are written and before a browser loads the folder.
    utime(QFile::encodeName(path).constData(), &b);
}

// Reads direct children only, in tree order, so a comparison checks the sorting as well as the
// names.
QStringList childTexts(QTreeWidgetItem* n)
{
    QStringList out;
    for (int i = 0; i < n->childCount(); ++i)
        out << n->child(i)->text(0);
    return out;
}

QStringList listTexts(QTreeWidget* l, int col = 0)
{
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(col);
    return out;
}

// The match is exact, letter case included, and gives null when nothing fits. Callers dereference
// the result at once, so ask only for names the tree must hold.
QTreeWidgetItem* child(QTreeWidgetItem* n, const QString& text)
{
    for (int i = 0; i < n->childCount(); ++i)
        if (n->child(i)->text(0) == text)
            return n->child(i);
    return nullptr;
}

void picture(const QString& path, int w = 160, int h = 120, QColor c = QColor(40, 90, 160))
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    // The suffix of the path picks the image format. A failing QVERIFY returns from this helper
    // only: the test is marked as failed, but its caller runs on.
    QVERIFY(img.save(path));
}
} // namespace

// QtTest runs each private slot as a test, except init, which it calls before every one of them. A
// test can therefore change folders and globals without upsetting the next.
class TestBrowser : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    // Kept without a trailing slash; init sets it to a folder inside the temporary home, which the
    // unique_ptr owns and replaces for each test.
    QString root;

    void mk(const QString& rel) { QVERIFY(QDir().mkpath(root + "/" + rel)); }
    void backdateAll()
    {
        // The iterator yields the folders below root but not root itself, hence the separate call
        // at the end.
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            backdate(it.next());
        backdate(root);
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        // The trailing slash is part of the value: paths such as the Thumb folder are made by
        // plain joining.
        gUsrFd = home->path() + "/ud/";
        QDir().mkpath(gUsrFd + "Thumb");
        gRun = true;
        // Has to be reset for each test, since thumbnailsAndTheirCache leaves it true and cache
        // paths would then point into the picture folders.
        gTmbDr = false;
        yIni::release();
        root = home->path() + "/pics";
        QDir().mkpath(root);
    }

    void treeAndPaths()
    {
        mk("b");
        mk("a/x");
        mk("C");
        mk(".hidden");
        uTrP b;
        QSignalSpy dirs(&b, &uTrP::eCngDr);
        // Passed with a trailing slash on purpose; the tree text and Root() must both come back
        // without it.
        QString rt = root + "/";
        b.cOn(rt, root + "/a/x", false, "");
        QTreeWidgetItem* r = b.Tree()->topLevelItem(0);
        QCOMPARE(r->text(0), root);
        QCOMPARE(b.Root(), root);
        // Sorting ignores letter case, as plain code order would put "C" first. The hidden folder
        // is left out.
        QCOMPARE(childTexts(r), (QStringList{"a", "b", "C"}));
        QCOMPARE(b.Path(), root + "/a/x");
        QCOMPARE(dirs.last().at(0).toString(), root + "/a/x");
        // A folder with sub-folders shows an expand mark until read; one without none.
        QCOMPARE(child(r, "b")->childCount(), 0);
        QCOMPARE(childTexts(child(r, "a")), QStringList{"x"});

        // Outside the root: the root is chosen, the host hears the path as given.
        b.setPath(home->path() + "/elsewhere");
        QCOMPARE(b.Path(), root);
        QCOMPARE(dirs.last().at(0).toString(), home->path() + "/elsewhere");
        // A missing part: the deepest folder that exists.
        b.setPath(root + "/a/nothere/deeper");
        // The walk goes from root to "a", finds no "nothere" and stops there, so "deeper" is never
        // reached.
        QCOMPARE(b.Path(), root + "/a");
        // Letter case counts: "c" is not "C".
        b.setPath(root + "/c");
        QCOMPARE(b.Path(), root);
        // A root that is missing becomes the user-data folder.
        QString missing = root + "/gone";
        b.setRoot(missing);
        // setRoot writes the folder it settled on back into its argument, so it needs a variable.
        // Root() gives the same folder less the final slash, hence chopped(1).
        QCOMPARE(missing, gUsrFd);
        QCOMPARE(b.Root(), gUsrFd.chopped(1));
    }

    void fileList()
    {
        TestSupport::writeFile(root + "/p1.jpg", QByteArray(1234, 'x'));
        // Near misses matter here: "jp" is only the start of "jpg", and "PC" is no picture suffix,
        // so both stay out. "PNG" has no dot at all and is still expected in the list.
        for (const char* n : {"p2.TIFF", "x.tif", "notes.txt", "a.PC", ".hidden.png", "PNG", "m.jp"})
            TestSupport::writeFile(root + "/" + n, "x");
        uTrP b;
        QSignalSpy chosen(&b, &uTrP::eSlcFL);
        QString rt = root;
        b.cOn(rt, root, false, "");
        // The order ignores case: "p2" comes before "PNG" because '2' sorts before 'n'. In plain
        // code order "PNG" would lead.
        QCOMPARE(listTexts(b.List()), (QStringList{"p1.jpg", "p2.TIFF", "PNG", "x.tif"}));
        QCOMPARE(b.List()->topLevelItem(0)->text(1), QString("1,234"));
        QCOMPARE(b.List()->topLevelItem(0)->text(2).size(), 8); // yy/MM/dd

        // Making the item current and clicking it twice must raise eSlcFL once in all; a click on
        // the file already chosen stays silent.
        b.List()->setCurrentItem(b.List()->topLevelItem(1));
        emit b.List()->itemClicked(b.List()->topLevelItem(1), 0);
        emit b.List()->itemClicked(b.List()->topLevelItem(1), 0);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.last().at(0).toString(), root + "/p2.TIFF");

        b.MoveNxt(-1);
        QCOMPARE(chosen.last().at(0).toString(), root + "/p1.jpg");
        // Steps wrap round at both ends: from index 0 a step of -1 lands on the last file, x.tif,
        // and the +1 that follows returns to p1.jpg.
        b.MoveNxt(-1);
        QCOMPARE(chosen.last().at(0).toString(), root + "/x.tif");
        b.MoveNxt(1);
        QCOMPARE(chosen.last().at(0).toString(), root + "/p1.jpg");
        QCOMPARE(b.sGetFls(),
                 QStringList({root + "/p1.jpg", root + "/p2.TIFF", root + "/PNG", root + "/x.tif"}).join('\t'));
        QCOMPARE(b.sGetFls(true), root + "/p1.jpg");
        QCOMPARE(b.iGetFls(), 1);

        // After the host deleted the chosen file its neighbour is chosen.
        QFile::remove(root + "/p1.jpg");
        // The host removes the file first and calls this afterwards. The four rows become three,
        // and p2.TIFF moves up into the place of p1.jpg.
        b.AftDel();
        QCOMPARE(chosen.last().at(0).toString(), root + "/p2.TIFF");
        QCOMPARE(b.List()->topLevelItemCount(), 3);

        // The file to choose at start is chosen and raised.
        uTrP c;
        // The spy must exist before cOn, which raises the signal itself; a spy records only what
        // is emitted after it is made.
        QSignalSpy chosen2(&c, &uTrP::eSlcFL);
        rt = root;
        c.cOn(rt, root, false, root + "/x.tif");
        QCOMPARE(chosen2.count(), 1);
        QCOMPARE(c.LastChosen(), root + "/x.tif");

        b.setSClWds("3000/1500/1200");
        QCOMPARE(b.sClWds(), QString("3000/1500/1200"));
        b.setSClWds("");
        QCOMPARE(b.sClWds(), QString("3000/1500/1200"));
    }

    void folderCheckFollowsTheDisk()
    {
        mk("abc");
        mk("zz/inner");
        mk("empty");
        TestSupport::writeFile(root + "/abc/one.png", "x");
        // Done after all folders and files are made, since writing one.png renews the time of abc,
        // and before cOn, so that the browser loads the old times.
        backdateAll();
        uTrP b;
        QString rt = root;
        b.cOn(rt, root + "/abc", false, "");
        QTreeWidgetItem* r = b.Tree()->topLevelItem(0);
        QCOMPARE(listTexts(b.List()), QStringList{"one.png"});
        // Opened while it has no children, so the later check covers a first sub-folder appearing
        // in a folder that was already expanded.
        child(r, "empty")->setExpanded(true);

        // "abc" is a prefix of "abcd" and also the current folder, so comparing paths by their
        // beginnings alone would confuse the two.
        mk("abcd");
        mk("empty/first");
        TestSupport::writeFile(root + "/abc/two.png", "x");
        b.ChkFld();
        QCOMPARE(childTexts(r), (QStringList{"abc", "abcd", "empty", "zz"}));
        QCOMPARE(childTexts(child(r, "empty")), QStringList{"first"});
        QCOMPARE(listTexts(b.List()), (QStringList{"one.png", "two.png"}));

        // Removed on disk: the file leaves the list, the folder leaves the tree.
        QFile::remove(root + "/abc/one.png");
        QDir(root + "/zz").removeRecursively();
        b.ChkFld();
        QCOMPARE(listTexts(b.List()), QStringList{"two.png"});
        QCOMPARE(childTexts(r), (QStringList{"abc", "abcd", "empty"}));
        const int nodes = b.NodeCount();
        // The five are the root, abc, abcd, empty and first.
        QVERIFY(nodes >= 5);

        // The root itself removed: the tree is empty.
        QDir(root).removeRecursively();
        // A vanished root clears tree, root and path together. It does not fall back to the
        // user-data folder as setRoot does for a missing one.
        b.ChkFld();
        QCOMPARE(b.Tree()->topLevelItemCount(), 0);
        QCOMPARE(b.Root(), QString());
        QCOMPARE(b.Path(), QString());
    }

    void timerFollowsNewPictures()
    {
        TestSupport::writeFile(root + "/a.png", "x");
        backdate(root);
        uTrP b;
        QString rt = root;
        b.cOn(rt, root, false, "");
        b.show();
        TestSupport::writeFile(root + "/b.png", "x");
        // Nothing calls ChkFld here, so the browser has to notice b.png by itself. The macro keeps
        // the event loop running while it waits.
        QTRY_COMPARE_WITH_TIMEOUT(b.List()->topLevelItemCount(), 2, TestSupport::kEventBoundMs);
    }

    void thumbnailsAndTheirCache()
    {
        for (int i = 0; i < 40; ++i)
            picture(root + QString("/p%1.png").arg(i, 2, 10, QChar('0')), 200 + i, 150);
        backdate(root);
        uTrP b;
        b.resize(300, 600);
        QString rt = root;
        b.cOn(rt, root, false, "");
        QSignalSpy built(b.Thumbs(), &ThumbPane::built);
        b.ShwThmb(true);
        // The signal may have come before this line, and wait() sees only later ones, so the count
        // is looked at first.
        QVERIFY(built.count() == 1 || built.wait(20000));
        QCOMPARE(b.Thumbs()->Count(), 40);
        for (int pos = 1; pos <= 40; ++pos)
            QVERIFY2(!b.Thumbs()->ThumbAt(pos).isNull(), qPrintable(QString::number(pos)));
        QCOMPARE(b.Thumbs()->ThumbAt(1).width(), 100);
        const QString cache = uTrP::sThmbFL(root, 100);
        // Each slash of the folder path becomes '~' and the size follows: /t/pics at 100 gives
        // ~t~pics~100.Dat.
        QCOMPARE(cache, gUsrFd + "Thumb/" + QString(root).replace('/', '~') + "~100.Dat");
        QVERIFY(QFile::exists(cache));

        // A second browser takes the thumbnails from the cache: a picture whose
        // bytes are spoilt but whose size and time are unchanged still shows.
        const QString spoilt = root + "/p05.png";
        const QFileInfo before(spoilt);
        QFile f(spoilt);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(int(before.size()), '\0'));
        // The buffered bytes must reach the disk before the time is set back; written out later by
        // close(), they would renew the modification time and the cached entry would no longer
        // match.
        f.flush();
        f.setFileTime(before.lastModified(), QFileDevice::FileModificationTime);
        f.close();
        uTrP b2;
        b2.resize(300, 600);
        rt = root;
        b2.cOn(rt, root, false, "");
        QSignalSpy built2(b2.Thumbs(), &ThumbPane::built);
        b2.ShwThmb(true);
        QVERIFY(built2.count() == 1 || built2.wait(20000));
        // Positions count from 1 and names from p00, so p05 is at 6. Its bytes are now all zero
        // and cannot be decoded, so a thumbnail can only come from the cache.
        QVERIFY(!b2.Thumbs()->ThumbAt(6).isNull());

        // Choosing a thumbnail raises its path; a picture added on disk appears.
        QSignalSpy chosen(&b2, &uTrP::eSlcFL);
        b2.Thumbs()->Select(3);
        QCOMPARE(chosen.last().at(0).toString(), root + "/p02.png");
        // From position 3, three steps back give 0, which wraps to the last position, 40, holding
        // p39.png.
        b2.MoveNxt(-3);
        QCOMPARE(chosen.last().at(0).toString(), root + "/p39.png");
        picture(root + "/p40.png");
        b2.ChkFld();
        QCOMPARE(b2.Thumbs()->Count(), 41);
        QCOMPARE(b2.LastChosen(), root + "/p39.png");
        QCOMPARE(b2.Thumbs()->Current(), 40);
        QTRY_VERIFY_WITH_TIMEOUT(!b2.Thumbs()->ThumbAt(41).isNull(), TestSupport::kEventBoundMs);
        // The cache now holds the new picture too.
        QTRY_VERIFY_WITH_TIMEOUT(!b2.Thumbs()->Busy(), TestSupport::kEventBoundMs);
        QString folder;
        int size = 0;
        ThumbCache::Table t;
        QVERIFY(ThumbCache::Read(cache, folder, size, t));
        QCOMPARE(t.size(), 41);

        // In-folder caches when the setting asks for them.
        gTmbDr = true;
        QCOMPARE(uTrP::sThmbFL(root, 100), root + "/Thmb100.Dat");
    }

    void thumbnailGridAndListedSpellings()
    {
        // Every spelling the editor opens is listed.
        const QStringList names = {"a.jpeg", "b.jpe", "c.webp", "d.JPG", "e.png", "f.jfif"};
        for (const QString& n : names) {
            // Every file holds PNG data under another suffix, so the test needs no writer for the
            // other formats. The rename also takes tmp.png away before the folder is listed.
            picture(root + "/tmp.png", 40, 30);
            QVERIFY(QFile::rename(root + "/tmp.png", root + "/" + n));
        }
        backdate(root);
        uTrP b;
        b.resize(900, 600);
        QString rt = root;
        b.cOn(rt, root, false, "");
        QSignalSpy built(b.Thumbs(), &ThumbPane::built);
        b.ShwThmb(true);
        b.show();
        // visualRect is compared below, so the window must be on screen and laid out at its real
        // size first.
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QVERIFY(built.count() == 1 || built.wait(20000));
        QCOMPARE(b.Thumbs()->Count(), int(names.size()));
        QVERIFY(b.Thumbs()->viewport()->width() > 5 * 40);
        // The grid shows as many columns as set.
        for (int cols : {2, 3, 4, 5}) {
            b.Thumbs()->PerRow = cols;
            b.Thumbs()->ApplyLayout();
            QCoreApplication::processEvents();
            const QAbstractItemModel* m = b.Thumbs()->model();
            const int top = b.Thumbs()->visualRect(m->index(0, 0)).top();
            for (int i = 1; i < cols; ++i)
                QCOMPARE(b.Thumbs()->visualRect(m->index(i, 0)).top(), top);
            QVERIFY(b.Thumbs()->visualRect(m->index(cols, 0)).top() > top);
        }
    }

    void cleanThumbCaches()
    {
        // The '~' in the folder name is also what replaces slashes in cache names, so the name
        // alone could mean live/a/b as well. The cache must still be recognised as belonging to a
        // living folder.
        mk("live/a~b");
        const QString live = uTrP::sThmbFL(root + "/live/a~b", 100);
        const QString live4 = uTrP::sThmbFL(root + "/live", 1000);
        const QString longDir = root + "/live/" + QString(200, 'x');
        QDir().mkpath(longDir);
        const QString liveLong = uTrP::sThmbFL(longDir, 100);
        const QString stale = uTrP::sThmbFL(root + "/gone", 100);
        // The folder recorded in these files is no real one, so whether live and live4 are kept
        // has to follow from the file name. Only the long-named cache below records its true
        // folder.
        for (const QString& f : {live, live4, stale})
            QVERIFY(ThumbCache::Write(f, "unused", 100, {}));
        QVERIFY(ThumbCache::Write(liveLong, longDir, 100, {}));
        TestSupport::writeFile(gUsrFd + "Thumb/unknown.Dat", "x");
        uTrP b;
        QVERIFY(b.CleanThmb());
        QVERIFY(QFile::exists(live));
        QVERIFY(QFile::exists(live4));
        QVERIFY(QFile::exists(liveLong));
        QVERIFY(!QFile::exists(stale));
        const QString report = Prompt::Script::Last().text;
        QVERIFY(report.endsWith("を削除しました"));
        // Two removed paths, each on its own line, and the closing message make three lines.
        QCOMPARE(report.split('\n').size(), 3);
        QVERIFY(report.contains(stale + "\n"));
        QVERIFY(report.contains(gUsrFd + "Thumb/unknown.Dat\n"));
        // With nothing left to remove the call still succeeds and only the message differs; it
        // returns false once the Thumb folder itself is gone.
        QVERIFY(b.CleanThmb());
        QCOMPARE(Prompt::Script::Last().text, QString("不要なｻﾑﾈｲﾙはありませんでした"));
        QDir(gUsrFd + "Thumb").removeRecursively();
        QVERIFY(!b.CleanThmb());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below for the test
// slots to be found.
QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
