// The main window's batch outputs run from their menu items on the demo
// database, the dialogs answered through the prompt seam: what each writes, and
// the page in the editor afterwards. The writers' own checks live beside them.
#include "MainFixture.h"
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "editordlg/sbDmp.h"
#include "mainwin/DemoDb.h"
#include "mainwin/UsrMain.h"
#include "mainwin/WordCopy.h"
#include "mainwin/fmDoc.h"
#include "platform/base/Prompt.h"
#include "platform/sys/Shell.h"
#include "platform/text/TxEngine.h"
#include "publish/books/sbEpub.h"
#include "publish/books/sbExpDc.h"
#include "sitetools/sbHtm.h"
#include "tree/uTrX.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

class TestMainOut : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db, opened;

    void start(const QString& page)
    {
        Usr::Main({db, page});
        QVERIFY(gFm);
    }
    QString editorText() const { return gFm->editor()->engine()->plainText(); }
    QString storedText(qint32 n) const
    {
        return zSvr::inst().R_Val("Select txDoc From msDoc Where noDoc=?", QString(), {n}).toString();
    }
    QStringList openedFiles() const
    {
        return QString::fromUtf8(TestSupport::readFile(opened)).split('\n', Qt::SkipEmptyParts);
    }
    // The page the editor held before the command is current and shown again.
    void pageIsBack(qint32 n)
    {
        QCOMPARE(gFm->curNo(), n);
        QCOMPARE(editorText().simplified(), storedText(n).simplified());
        QVERIFY(!gBusy);
    }

    // Answers the document export's options with a format and a scope.
    static void exportAs(int iFormat, int iScope)
    {
        Prompt::Script::Dialog([iFormat, iScope](QDialog* d) {
            auto* x = qobject_cast<sbExpDc*>(d);
            if (!x)
                return int(QDialog::Rejected);
            x->opDoc[iFormat]->setChecked(true);
            x->opOut[iScope]->setChecked(true);
            x->cmOk_Click(0);
            return int(QDialog::Accepted);
        });
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Mivory"); }
    void init()
    {
        home = fixture::programHome();
        db = home->filePath("data/demo.txdb");
        QVERIFY(fixture::copyDemo(db));
        opened = home->filePath("opened.txt");
        const QString script =
            TestSupport::writeFile(home->filePath("open.sh"), "#!/bin/sh\necho \"$1\" >> '" + opened.toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        Shell::setOpener(script);
    }
    void cleanup() { fixture::closeMain(); }

    // The built outputs are enabled with a database open and not without one.
    void batchRowsFollowTheDatabase()
    {
        start("1002");
        const QList<QPair<QString, int>> rows = {{"mnRet", 0},  {"mnRet", 2},     {"mnRet", 3},     {"mnRet", 8},
                                                 {"mnRet", 10}, {"mnRetView", 0}, {"mnRetView", 1}, {"mnRetView", 2}};
        for (const auto& [arr, idx] : rows)
            QVERIFY2(gFm->act(arr, idx)->isEnabled(), qPrintable(arr + QString::number(idx)));
        Prompt::Script::Answer(Prompt::No);
        gFm->trigger("mnDb", 6);
        for (const auto& [arr, idx] : rows)
            QVERIFY2(!gFm->act(arr, idx)->isEnabled(), qPrintable(arr + QString::number(idx)));
    }

    // "HTM 出力" with the tree menu: every visible page gets its file, the first
    // page is opened, and the page being edited is back in the editor.
    void htmlExport()
    {
        start("1006");
        int shown = 0;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* h = qobject_cast<sbHtm*>(d);
            if (!h)
                return int(QDialog::Rejected);
            ++shown;
            h->opHmt[0]->setChecked(true);
            h->opFtp[0]->setChecked(true);
            h->chDel->setChecked(false);
            h->txHtm->setText("index");
            h->mnRet_Click(0);
            return h->result();
        });
        for (int i = 0; i < 4; ++i)
            Prompt::Script::Answer(Prompt::Yes); // the protected page may be written
        gFm->trigger("mnRet", 0);
        QCOMPARE(shown, 1);
        const QString fd = gUsrFd + "Htm/demo/";
        for (const char* f : {"index.htm", "1002.htm", "1006.htm", "1009.htm", "cmn/menu.js"})
            QVERIFY2(QFileInfo::exists(fd + f), f);
        QVERIFY(!QFileInfo::exists(fd + "1011.htm")); // hidden
        QTRY_COMPARE_WITH_TIMEOUT(openedFiles(), QStringList{fd + "index.htm"}, TestSupport::kEventBoundMs);
        pageIsBack(1006);
    }

    // An edited page is asked about first; Cancel ends the command before its dialog.
    void outputAsksAboutTheEditedPage()
    {
        start("1002");
        ptext::TxEngine* e = gFm->editor()->engine();
        e->setSelection(e->textLength(), 0);
        e->setSelText("x");
        gFm->editor()->bDcEdt(true);
        Prompt::Script::Answer(Prompt::Cancel);
        gFm->trigger("mnRet", 3);
        QCOMPARE(Prompt::Script::AskedAll().size(), 1);
        QVERIFY(Prompt::Script::Last().kind == "msg");
        QVERIFY(!QFileInfo::exists(gUsrFd + "ePub"));
    }

    // "ePub出力" of all pages writes the book and brings the page back.
    void epubExport()
    {
        start("1003");
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* dlg = qobject_cast<sbEpub*>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            dlg->opOut[0]->setChecked(true);
            dlg->vSpr->item(0, 1)->setText("見本 & 'q'");
            dlg->txNam->setText("book");
            dlg->cmOk_Click(0); // an identifier is made first, and the dialog stays
            dlg->cmOk_Click(0);
            return dlg->result();
        });
        Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnRet", 3);
        QVERIFY2(QFileInfo(gUsrFd + "ePub/book.epub").size() > 1000, qPrintable(Prompt::Script::Last().text));
        QCOMPARE(Prompt::Script::Last().text, gUsrFd + "ePub/book.epub に出力しました");
        pageIsBack(1003);
    }

    // "現在のノード以降全て" in the viewer from 1006: the last page shown is
    // picked and the tree opens there.
    void viewerOpensTheTreeAtThePageShown()
    {
        start("1006");
        QStringList captions;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* v = qobject_cast<sbDmp*>(d);
            if (!v)
                return int(QDialog::Rejected);
            captions << v->windowTitle();
            QTest::keyClick(v->view(), Qt::Key_End);
            captions << v->windowTitle();
            v->cmExit(0)->click();
            return v->result();
        });
        gFm->trigger("mnRetView", 2);
        QCOMPARE(captions.size(), 2);
        QCOMPARE(gFm->iSiteMd, 2);
        QVERIFY(gFm->tree()->SlctdKy().endsWith("-1009"));
        QCOMPARE(gFm->curNo(), 1009);
    }

    // "文書(txt,doc)に出力" as text: the node and its children in the text view,
    // each under its heading.
    void documentExportAsText()
    {
        start("1006");
        exportAs(0, 1);
        QString shown;
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* v = qobject_cast<sbDmp*>(d);
            if (!v)
                return int(QDialog::Rejected);
            shown = v->engine()->plainText();
            v->cmExit(1)->click();
            return int(QDialog::Rejected);
        });
        gFm->trigger("mnRet", 2);
        QCOMPARE(gFm->iSiteMd, 1);
        for (const char* line : {"日誌", "■ １ 二月一日", "■ ３ 二月十日", "とつなぎました"})
            QVERIFY2(shown.contains(QString::fromUtf8(line)), qPrintable(shown));
        pageIsBack(1006);
    }

    // As Word: the document goes where the user says and opens in the desktop's
    // program; ".doc" is made from it by LibreOffice.
    void documentExportAsWord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("docx") << "notes.docx"
                              << "notes.docx";
        QTest::newRow("no extension") << "notes"
                                      << "notes.docx";
        QTest::newRow("doc") << "notes.doc"
                             << "notes.doc";
    }
    void documentExportAsWord()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        start("1003");
        exportAs(2, 2);
        const QString out = home->filePath("out/");
        QDir().mkpath(out);
        Prompt::Script::Text(out + name);
        gFm->trigger("mnRet", 2);
        // The dialog starts in a folder that exists: the documents folder (or home),
        // then the folder this export wrote to, never the site's Template folder.
        QString start;
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            if (a.kind == "save")
                start = QFileInfo(a.extra.section('|', 0, 0)).absolutePath();
        QVERIFY2(QFileInfo(start).isDir() && !start.contains("Template"), qPrintable(start));
        if (written.endsWith(".doc") && !QFileInfo::exists(out + written)
            && Prompt::Script::Last().text.contains("LibreOffice"))
            QSKIP("LibreOffice could not be installed");
        QVERIFY2(QFileInfo(out + written).size() > 1000, qPrintable(Prompt::Script::Last().text));
        QTRY_COMPARE_WITH_TIMEOUT(openedFiles(), QStringList{out + written}, TestSupport::kEventBoundMs);
        if (written.endsWith(".docx")) {
            ptext::TxEngine e;
            QVERIFY(e.load(TestSupport::readFile(out + written), ptext::FmtDocx));
            QVERIFY(e.plainText().contains("キーの一覧"));
        }
        pageIsBack(1003);
    }

    // "ﾜｰﾄﾞ文書にﾊﾞｯｸｱｯﾌﾟ" writes one Word file per page into the Word copies' folder.
    void wordBackup()
    {
        start("1002");
        Prompt::Script::Answer(Prompt::Ok);
        Prompt::Script::Answer(Prompt::Ok);
        gFm->trigger("mnRet", 10);
        QCOMPARE(Prompt::Script::Last().text, QString("ﾜｰﾄﾞで一括ﾊﾞｯｸｱｯﾌﾟを完了しました"));
        const int pages = zSvr::inst().R_Val("Select Count(*) From msDoc Where obDoc Is Not Null", 0).toInt();
        QCOMPARE(QDir(WordCopy::Folder()).entryList({"*.docx"}, QDir::Files).size(), pages);
        ptext::TxEngine e;
        QVERIFY(e.load(TestSupport::readFile(WordCopy::Path(1004)), ptext::FmtDocx));
        QCOMPARE(e.plainText().simplified(), storedText(1004).simplified());
        pageIsBack(1002);
    }
};

QTEST_MAIN(TestMainOut)
#include "test_mainout.moc"
