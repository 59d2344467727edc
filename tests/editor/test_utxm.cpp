// The editor control as a host sees it: switching on and off with its settings,
// loading and saving page documents with the save question, the command
// dispatcher, menu states and layout.
#include "BoundedChild.h"
#include "EditorHost.h"
#include "TestSupport.h"
#include "platform/base/Prompt.h"
#include "platform/text/TxImage.h"
#include "platform/text/TxZip.h"
#include "core/shared/sbWait.h"
#include "editordlg/sbTxm.h"
#include "platform/ui/ColorCombo.h"
#include "platform/ui/CoolBar.h"
#include "publish/converter/yHtm.h"

#include <QAction>
#include <QImage>
#include <QClipboard>
#include <QMimeData>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QToolBar>
#include <QtTest>

// The cases drive uTxm through an EditorHost, which plays the host window: it answers the save
// request, records the signals in its log and keeps what was saved. Settings go into the yIni
// singleton before cOn, which reads them, and are read back after cOff, which writes them.
// Questions and dialogs are answered through Prompt::Script, queued before the command that opens
// them. init() gives each row a fresh home folder and resets the globals, since settings, work
// folder and HTML converter are shared by the editors of a process.
class TestUTxm : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    // A page's document data: its body and, beside it, one picture part.
    static QByteArray packageOf(const QByteArray& body)
    {
        QImage dot(2, 2, QImage::Format_RGB32);
        dot.fill(Qt::red);
        const QByteArray png = ptext::TxImage::encode(dot, "png");
        ptext::TxZipWriter z;
        // The mv namespace must be declared here because the bodies carry mv:data, mv:fid and
        // mv:save; an undeclared prefix would make the XML invalid.
        z.add("word/document.xml",
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
              " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
              " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
              " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
              " xmlns:mv=\"urn:mivory:text:1\"><w:body>"
                  + body + "</w:body></w:document>");
        // The Id rIdP is what the a:blip element in picturesPage refers to; the target is relative
        // to the word folder, where the picture part is added next.
        z.add("word/_rels/document.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rIdP\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/image\" Target=\"media/dot.png\"/></Relationships>");
        z.add("word/media/dot.png", png, false);
        return z.finish();
    }
    // Paragraphs each of a letter and a link whose text is only a line break.
    static QByteArray emptyFieldsPage(int fields)
    {
        QByteArray body;
        // Field numbers start at 1. Each paragraph keeps one "t" outside its link, so
        // largePageSaves can count the letters once the fields are gone.
        for (int i = 0; i < fields; ++i)
            body += "<w:p><w:r><w:t>t</w:t></w:r><w:hyperlink mv:data=\"http://x/\" mv:fid=\""
                + QByteArray::number(i + 1) + "\"><w:r><w:br/></w:r></w:hyperlink></w:p>";
        return packageOf(body);
    }
    // Paragraphs of text, some holding a picture that refers to its file.
    static QByteArray picturesPage(int pictures, int paragraphs)
    {
        // 6350 EMU is half a point, as a point has 12700. The value mv:save="0" marks the picture
        // as kept in a file, which the save is expected to change.
        const QByteArray picture = "<w:r><w:drawing><wp:inline mv:save=\"0\"><wp:extent cx=\"6350\" cy=\"6350\"/>"
                                   "<a:blip r:embed=\"rIdP\"/></wp:inline></w:drawing></w:r>";
        QByteArray body;
        // With 200,000 paragraphs and 2,000 pictures the step is 100, so paragraphs 0, 100, 200
        // and so on carry one. Pictures must be above zero and not more than paragraphs, or the
        // step cannot be computed; if the division leaves a remainder, the page may get more
        // pictures than asked for.
        for (int i = 0; i < paragraphs; ++i)
            body += "<w:p><w:r><w:t>line</w:t></w:r>" + (i % (paragraphs / pictures) == 0 ? picture : QByteArray())
                + "</w:p>";
        return packageOf(body);
    }

    // The group is fetched, changed and put back. This must happen before cOn, as an editor
    // already switched on has read its settings.
    static void setUsr(const QString& key, const QString& value)
    {
        yIni& ini = yIni::inst();
        ini.GetGtx(QStringLiteral("TX_USR"));
        ini.SetVal(key, value);
        ini.SetGtx();
    }
    static QString readVal(const QString& group, const QString& key)
    {
        yIni& ini = yIni::inst();
        ini.GetGtx(group);
        return ini.vGtVal(key, QStringLiteral("<none>"));
    }
    // A host with its editor on and page A loaded, then edited.
    static std::unique_ptr<EditorHost> editedHost(const QString& savePrompt)
    {
        // The answer to the save question is stored first, because cOn picks it up.
        setUsr(QStringLiteral("更新確認"), savePrompt);
        auto h = std::make_unique<EditorHost>();
        h->ed->cOn(h.get(), 2);
        bool ok = false;
        h->ed->SetData(pageData(QStringLiteral("page A")), ok);
        // Offset 6 is the end of "page A", so typing gives "page A edited" and sets the edited
        // flag. The log is emptied afterwards, so a case sees only its own signals.
        h->ed->engine()->setSelection(6, 0);
        h->type(QStringLiteral(" edited"));
        h->log.clear();
        return h;
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
    }

    void switchOnReadsSettings()
    {
        // The settings are written group by group; SetGtx has to close one group before the next
        // is fetched, or its values would not be stored.
        yIni& ini = yIni::inst();
        ini.GetGtx(QStringLiteral("TX_PAGE"));
        // 11906 twips is the width of an A4 sheet, 210 mm.
        ini.SetVal(QStringLiteral("WIDTH"), 11906);
        ini.SetGtx();
        ini.GetGtx(QStringLiteral("TX_DISP"));
        ini.SetVal(QStringLiteral("ZOOM"), 150);
        ini.SetGtx();
        ini.GetGtx(QStringLiteral("TX_BAR"));
        ini.SetVal(QStringLiteral("RULE"), QStringLiteral("表示"));
        // A band is number, width, N or R and the bar's name, joined by "-" and closed by ":".
        // Width 0 means the bar is hidden.
        ini.SetVal(QStringLiteral("C_BR"),
                   QStringLiteral("1-3000-N-tlBar:2-0-R-frFmt:3-2000-N-vButton:4-1500-R-vStatus:"));
        ini.SetGtx();
        EditorHost h;
        h.ed->cOn(&h, 2);
        QVERIFY(h.ed->isOn());
        QCOMPARE(h.ed->engine()->page().width, 11906.0);
        // No left margin was stored, so this is the default beside a width that was read.
        QCOMPARE(h.ed->engine()->page().left, 850.5);
        QCOMPARE(h.ed->engine()->zoom(), 150);
        QVERIFY(h.ed->engine()->controlChars());
        QVERIFY(h.ed->rulerFlag());
        // Bar 2, the format frame, has width 0 in the stored text and is therefore the one that is
        // off.
        QVERIFY(h.ed->barFlag(1) && !h.ed->barFlag(2) && h.ed->barFlag(3) && h.ed->barFlag(4));
        QVERIFY(!h.ed->suppressed());
        sbTxm* m = h.ed->menuHost();
        // Menu items count from 0 and bars from 1: item 0 is bar 1, item 1 is bar 2. Item 4 is the
        // ruler.
        QVERIFY(m->item(sbTxm::mnDisp, 0)->isChecked());
        QVERIFY(!m->item(sbTxm::mnDisp, 1)->isChecked());
        QVERIFY(m->item(sbTxm::mnDisp, 4)->isChecked());
        QVERIFY(!m->item(sbTxm::mnLocal, 7)->isVisible());
        QCOMPARE(h.ed->sGtBand(), QStringLiteral("1-3000-N-tlBar:2-0-R-frFmt:3-2000-N-vButton:4-1500-R-vStatus:"));
        QCOMPARE(h.ed->textColorList()->entryCount(), 10);
        // A second start keeps the colour lists and leaves events enabled.
        h.ed->cOn(&h, 2);
        QCOMPARE(h.ed->textColorList()->entryCount(), 10);
        QVERIFY(!h.ed->suppressed());
    }

    void bandText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("bars"); // bar flags 1-4
        QTest::addColumn<QString>("marks"); // check marks of the four bar items
        QTest::addColumn<QString>("written");
        // The bands are stored as 3, 1, 2, 4. Flags go by the bar's name, and the text is written
        // back sorted by number.
        QTest::newRow("out of order") << "3-2000-N-vButton:1-3000-N-tlBar:2-0-R-frFmt:4-1500-R-vStatus:"
                                      << "1011"
                                      << "1011"
                                      << "1-3000-N-tlBar:2-0-R-frFmt:3-2000-N-vButton:4-1500-R-vStatus:";
        // A bar named twice keeps its first band; the colour list keeps its own.
        QTest::newRow("bar named twice") << "1-3000-N-tlBar:2-900-R-frFmt:3-2000-N-tlBar:4-1500-R-vStatus:"
                                         << "1101"
                                         << "1101"
                                         << "1-3000-N-tlBar:2-900-R-frFmt:3-0-N-vButton:4-1500-R-vStatus:";
        // An entry that cannot be split leaves its own bar off and lets the others show, but no
        // menu item gets its mark. The empty last column tells bandText to skip the comparison of
        // the written text.
        QTest::newRow("broken entry") << "1-3000-N-tlBar:2-900-R-frFmt:bad:4-1500-R-vStatus:"
                                      << "1101"
                                      << "0000"
                                      << "";
    }
    void bandText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, bars);
        QFETCH(QString, marks);
        QFETCH(QString, written);
        yIni& ini = yIni::inst();
        ini.GetGtx(QStringLiteral("TX_BAR"));
        ini.SetVal(QStringLiteral("C_BR"), stored);
        ini.SetGtx();
        EditorHost h;
        h.ed->cOn(&h, 2);
        QString b, m;
        // The same loop reads flags 1 to 4 and menu items 0 to 3, giving two texts such as "1011"
        // that show at once which bar is out of step.
        for (int i = 1; i <= 4; ++i) {
            b += h.ed->barFlag(i) ? '1' : '0';
            m += h.ed->menuHost()->item(sbTxm::mnDisp, i - 1)->isChecked() ? '1' : '0';
        }
        QCOMPARE(b, bars);
        QCOMPARE(m, marks);
        if (!written.isEmpty())
            QCOMPARE(h.ed->sGtBand(), written);
    }

    void firstStartHasNoBars()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        // Flag 0 is included, so neither the ruler nor one of the four bars may show when nothing
        // is stored.
        for (int i = 0; i <= 4; ++i)
            QVERIFY(!h.ed->barFlag(i));
        QVERIFY(h.ed->coolBar()->isHidden());
        for (int i = 0; i <= 3; ++i)
            QVERIFY(!h.ed->menuHost()->item(sbTxm::mnDisp, i)->isChecked());
        // With an empty home these are the built-in defaults: frame alignment 1 and asking before
        // an edited page is dropped.
        QCOMPARE(h.ed->frameAlign(), 1);
        QCOMPARE(h.ed->savePrompt(), QStringLiteral("確認"));
    }

    void switchOffWritesSettings()
    {
        const QString file = home->filePath("User.xml");
        bool ok = false;
        // Reading the file first ties the singleton to it: SetTxt, called further down, gets no
        // path of its own.
        yIni::inst().GetTxt(file, ok);
        {
            // The block ends the host's life before the settings are read, so the values below
            // must have been written by cOff and not come from a living editor.
            EditorHost h;
            h.ed->cOn(&h, 2);
            h.ed->rtAct(TxCmd::Bars, 7); // every bar and the rulers on
            h.ed->rtAct(TxCmd::Zoom, QStringLiteral("拡大"));
            // The sign gives the direction: -2 switches bar 2 off, while the other bars stay as
            // command 7 set them.
            h.ed->rtAct(TxCmd::Bars, -2); // format frame off
            h.ed->cOff();
            QVERIFY(!h.ed->isOn());
            QVERIFY(!h.ed->menuHost());
        }
        QCOMPARE(readVal("TX_DISP", "ZOOM"), QStringLiteral("120"));
        QCOMPARE(readVal("TX_DISP", "C_CH"), QStringLiteral("表示"));
        QCOMPARE(readVal("TX_BAR", "RULE"), QStringLiteral("表示"));
        // The widths of the visible bars depend on the layout, so any number not starting with 0
        // will do; the hidden format frame must be written with exactly 0.
        const QRegularExpression bands(
            QStringLiteral("^1-[1-9][0-9]*-N-tlBar:2-0-R-frFmt:3-[1-9][0-9]*-N-vButton:4-[1-9][0-9]*-R-vStatus:$"));
        QVERIFY2(bands.match(readVal("TX_BAR", "C_BR")).hasMatch(), qPrintable(readVal("TX_BAR", "C_BR")));
        QCOMPARE(readVal("TX_USR", "更新確認"), QStringLiteral("確認"));
        QCOMPARE(readVal("TX_USR", "TX_FLW"), QStringLiteral("1"));
        QCOMPARE(readVal("TX_USR", "IME"), QStringLiteral("OFF"));
        // The reverse lookup keeps its display and bars in groups of its own.
        {
            EditorHost rv;
            // The last argument is added to the group names, TX_DISP becoming TX_DISP_RV. Nothing
            // is stored there yet, so the zoom starts at 100 although the main editor just stored
            // 120.
            rv.ed->cOn(&rv, 2, false, QStringLiteral("_RV"));
            QCOMPARE(rv.ed->engine()->zoom(), 100);
            QVERIFY(!rv.ed->titleFlag());
            rv.ed->rtAct(TxCmd::Zoom, QStringLiteral("縮小"));
            rv.ed->cOff();
        }
        QCOMPARE(readVal("TX_DISP_RV", "ZOOM"), QStringLiteral("80"));
        // The main editor's zoom must not have been overwritten by the second editor.
        QCOMPARE(readVal("TX_DISP", "ZOOM"), QStringLiteral("120"));
        QCOMPARE(readVal("TX_BAR_RV", "C_BR"), QStringLiteral("1-0-N-tlBar:2-0-R-frFmt:3-0-N-vButton:4-0-R-vStatus:"));
        // and they reach the file when the host writes it.
        ok = false;
        yIni::inst().SetTxt(ok);
        QVERIFY(ok);
        // Dropping the singleton throws away the values held in memory, so the last comparison can
        // succeed only through the file.
        yIni::release();
        yIni::inst().GetTxt(file, ok);
        QCOMPARE(readVal("TX_DISP_RV", "ZOOM"), QStringLiteral("80"));
    }

    void readOnlyEngineAtStart()
    {
        EditorHost h;
        // Read-only is set before switching on, so cOn itself has to leave out the title and the
        // bars.
        h.ed->ReadOnly(true);
        h.ed->cOn(&h, 2);
        QVERIFY(!h.ed->titleFlag());
        QVERIFY(h.ed->coolBar()->isHidden());
        QVERIFY(h.ed->bBusy());
        // A toolbar button of a read-only editor does nothing.
        h.ed->toolBar()->findChild<QAction*>(QStringLiteral("Save"))->trigger();
        // The save button was triggered directly on its action, which gets past a toolbar that is
        // merely hidden; the host must still not be asked to save.
        QCOMPARE(h.saves, 0);
    }

    // ---- page documents and the save question ----------------------------------------------

    void saveQuestionOnLoad_data()
    {
        // The columns are the stored setting, the answer to the question, whether the host's save
        // succeeds, and then what must follow: a question, the number of save requests, and
        // whether page B replaces page A.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("hostSaves");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("saves");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("ask, yes") << "確認" << int(Prompt::Yes) << true << true << 1 << true;
        // The request is counted even though it fails. The new page must then be refused, or the
        // unsaved edit would be lost.
        QTest::newRow("ask, yes, save fails") << "確認" << int(Prompt::Yes) << false << true << 1 << false;
        QTest::newRow("ask, no") << "確認" << int(Prompt::No) << true << true << 0 << true;
        // The box closed without a button (Escape, its close box, the end) keeps the edit.
        QTest::newRow("ask, closed") << "確認" << int(Prompt::Closed) << true << true << 0 << false;
        QTest::newRow("ask, cancel") << "確認" << int(Prompt::Cancel) << true << true << 0 << false;
        // The settings that do not ask have 0 as their answer; it is never queued.
        QTest::newRow("overwrite") << "上書" << 0 << true << false << 1 << true;
        QTest::newRow("ignore") << "無視" << 0 << true << false << 0 << true;
        // A setting with an unknown text behaves like the one that drops the edit without asking.
        QTest::newRow("other value") << "?" << 0 << true << false << 0 << true;
    }
    void saveQuestionOnLoad()
    {
        QFETCH(QString, setting);
        QFETCH(int, answer);
        QFETCH(bool, hostSaves);
        QFETCH(bool, asked);
        QFETCH(int, saves);
        QFETCH(bool, loaded);
        auto h = editedHost(setting);
        QVERIFY(h->ed->bDcEdt());
        h->saveOk = hostSaves;
        // An answer is queued only where a question is expected, so none is left over for a later
        // box.
        if (asked)
            Prompt::Script::Answer(answer);
        // Starts as true, so the rows that keep page A prove that SetData itself cleared it.
        bool ok = true;
        h->ed->SetData(pageData(QStringLiteral("page B")), ok);
        QCOMPARE(Prompt::Script::AskedAll().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(Prompt::Script::Last().text, QStringLiteral("現在の文書を保存しますか"));
            QCOMPARE(Prompt::Script::Last().style, int(Prompt::YesNoCancel));
        }
        QCOMPARE(h->saves, saves);
        // The host must receive the old page: saving comes before the new data replaces it.
        if (saves)
            QCOMPARE(h->savedText, QStringLiteral("page A edited"));
        QCOMPARE(ok, loaded);
        QCOMPARE(h->ed->engine()->plainText(), loaded ? QStringLiteral("page B") : QStringLiteral("page A edited"));
        // A loaded page starts clean, while a refused load leaves the edit marked, so the next
        // attempt would ask again.
        QCOMPARE(h->ed->bDcEdt(), !loaded);
    }

    void loadWithoutQuestion()
    {
        auto h = editedHost(QStringLiteral("確認"));
        bool ok = false;
        // The third argument skips the save question, and the edit of page A is dropped on
        // purpose.
        h->ed->SetData(pageData(QStringLiteral("new")), ok, true);
        QVERIFY(ok);
        QCOMPARE(h->saves, 0);
        QVERIFY(Prompt::Script::AskedAll().isEmpty());
        QVERIFY(!h->ed->bDcEdt());
        // Loading over an edited page reports the change of the flag once, and nothing else
        // reaches the host.
        QCOMPARE(h->log, QStringList{QStringLiteral("eEdtCng:0")});
        // Empty data is an empty page; bytes the engine refuses leave the page.
        h->ed->SetData(QByteArray(), ok);
        QVERIFY(ok);
        QCOMPARE(h->ed->engine()->plainText(), QString());
        // The page is clean at this point, so no question comes between; "kept" is the content
        // that the broken data must not wipe out.
        h->ed->SetData(pageData(QStringLiteral("kept")), ok);
        h->ed->SetData(QByteArray("not a document"), ok);
        QVERIFY(!ok);
        QCOMPARE(h->ed->engine()->plainText(), QStringLiteral("kept"));
    }

    void loadFromFileReportsFailure()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        const QString good = TestSupport::writeFile(home->filePath("w/1001.docx"), pageData(QStringLiteral("copy")));
        bool ok = false;
        h.ed->SetDcFL(good, ok);
        QVERIFY(ok);
        QCOMPARE(h.ed->engine()->plainText(), QStringLiteral("copy"));
        h.ed->SetDcFL(home->filePath("w/missing.docx"), ok);
        QVERIFY(!ok);
        // A missing file must leave the page of the earlier load in place and not an empty one.
        QCOMPARE(h.ed->engine()->plainText(), QStringLiteral("copy"));
    }

    void checkBeforeLeaving_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("hostSaves");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("edited");
        QTest::newRow("cancel") << "確認" << int(Prompt::Cancel) << true << true << true;
        QTest::newRow("no") << "確認" << int(Prompt::No) << true << false << false;
        QTest::newRow("yes") << "確認" << int(Prompt::Yes) << true << false << false;
        QTest::newRow("yes, save fails") << "確認" << int(Prompt::Yes) << false << true << true;
        // Leaving with this setting clears the edited flag although nothing was saved, so the
        // window can close without a further question.
        QTest::newRow("ignore drops, never cancels") << "無視" << 0 << true << false << false;
    }
    void checkBeforeLeaving()
    {
        QFETCH(QString, setting);
        QFETCH(int, answer);
        QFETCH(bool, hostSaves);
        QFETCH(bool, cancel);
        QFETCH(bool, edited);
        auto h = editedHost(setting);
        h->saveOk = hostSaves;
        // Only this setting opens the box; with the other one there would be neither an answer to
        // use nor a last question to look at.
        if (setting == QStringLiteral("確認"))
            Prompt::Script::Answer(answer);
        bool bCancel = false;
        h->ed->ChkUdt(bCancel);
        QCOMPARE(bCancel, cancel);
        QCOMPARE(h->ed->bDcEdt(), edited);
        if (setting == QStringLiteral("確認"))
            QCOMPARE(Prompt::Script::Last().style, int(Prompt::YesNoCancel));
    }

    void saveCommandFollowsHost()
    {
        auto h = editedHost(QStringLiteral("確認"));
        h->ed->Title(QStringLiteral("Title A"));
        h->ed->rtAct(TxCmd::Save);
        QCOMPARE(h->saves, 1);
        QCOMPARE(h->savedTitle, QStringLiteral("Title A"));
        QVERIFY(!h->ed->bDcEdt());
        // The order matters: the flag falls only after the host has stored the page, the fields
        // are updated after that, and the dispatcher's own signal for code 4 closes the command.
        QCOMPARE(h->log, (QStringList{"eAskSavePh", "eSaveDB", "eEdtCng:0", "eUdtFld", "eRtAct:4"}));
        // The stored data loads back into another editor.
        EditorHost other;
        bool ok = false;
        other.ed->SetData(h->savedData, ok);
        QCOMPARE(other.ed->engine()->plainText(), QStringLiteral("page A edited"));

        // A new edit followed by a failing save: the flag must stay set, otherwise the unsaved "!"
        // could be lost without a question.
        h->type(QStringLiteral("!"));
        h->saveOk = false;
        h->ed->rtAct(TxCmd::Save);
        QVERIFY(h->ed->bDcEdt());
    }

    void wordCopyWhenAsked()
    {
        auto h = editedHost(QStringLiteral("確認"));
        // Database name and page number make up the path of the copy: "demo" and 7 give
        // Dbs/demo_doc/7.docx below the user folder.
        gDbNm = QStringLiteral("demo");
        h->ed->nTmpNo = 7;
        h->ed->rtAct(TxCmd::Save);
        const QString copy = gUsrFd + QStringLiteral("Dbs/demo_doc/7.docx");
        // Copies are off at first, so the first save must not write one; the same path is checked
        // again once the command has switched them on.
        QVERIFY(!QFileInfo::exists(copy));
        h->ed->rtAct(TxCmd::WordCopies, true);
        QVERIFY(h->ed->wordCopy());
        h->ed->rtAct(TxCmd::Save);
        // The copy is byte for byte what the host was given to store.
        QCOMPARE(TestSupport::readFile(copy), h->savedData);
    }

    void emptyFieldsGoBeforeSave()
    {
        auto h = editedHost(QStringLiteral("確認"));
        ptext::TxEngine* e = h->ed->engine();
        e->setSelection(0, 0);
        // Character 11 is the line break inside a paragraph. A field showing nothing else counts
        // as empty and is taken out by the save.
        const int f = e->insertField(QString(QChar(11)));
        e->setFieldData(f, QStringLiteral("http://x/"));
        e->setSelection(0, 0);
        // A blank is text that can be seen and clicked, so this field has to stay; it goes in at
        // offset 0, in front of the other.
        const int g = e->insertField(QStringLiteral(" "));
        e->setFieldData(g, QStringLiteral("http://y/"));
        h->ed->rtAct(TxCmd::Save);
        QCOMPARE(e->fieldIds(), QList<int>{g});
    }

    // A page's save walks the page once whatever it holds: before, each empty
    // field's removal and each picture walked it again (run in a child whose
    // work is bounded).
    void largePageSaves_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("50,000 empty fields") << "fields";
        QTest::newRow("2,000 pictures kept as files among 200,000 paragraphs") << "pictures";
    }

    void largePageSaves()
    {
        QFETCH(QString, shape);
        // In the parent process the row only starts itself again as a child and reports that
        // child's faults; the work below runs in the child, after its limits are set. Without the
        // return the parent would do the whole job unbounded.
        if (!BoundedChild::inChild()) {
            const QStringList faults = BoundedChild::runRow();
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
            return;
        }
        BoundedChild::limit();
        const bool fields = shape == "fields";
        auto h = editedHost(QStringLiteral("確認"));
        bool ok = false;
        // The page from editedHost is still marked as edited, so the third argument is needed to
        // keep the save question from opening.
        h->ed->SetData(fields ? emptyFieldsPage(50000) : picturesPage(2000, 200000), ok, true);
        QVERIFY(ok);
        // Loading left the page clean; it is marked by hand so that the save finds an edited page.
        h->ed->bDcEdt(true);
        const int saves = h->saves;
        h->ed->rtAct(TxCmd::Save);
        QCOMPARE(h->saves, saves + 1);
        // The saved bytes are read by a bare engine, so the result does not rest on what the
        // editor still holds in memory.
        ptext::TxEngine back;
        QVERIFY2(back.load(h->savedData, ptext::FmtDoc), qPrintable(back.lastError()));
        if (fields) {
            QVERIFY(back.fieldIds().isEmpty());
            // Each paragraph held one "t" beside its link, so 50,000 letters show that removing
            // the fields took no other text along.
            QCOMPARE(back.plainText().count('t'), 50000);
            return;
        }
        const QList<int> pictures = back.pictureIds();
        QCOMPARE(pictures.size(), 2000);
        // The pictures went in with mv:save="0" and come back with mode 1. The first and the last
        // are looked at, so a pass that stops early would show.
        QCOMPARE(back.picture(pictures.first()).saveMode, 1);
        QCOMPARE(back.picture(pictures.last()).saveMode, 1);
    }

    void titleAndText()
    {
        EditorHost h;
        // Without a title box the title is taken from the text. The single line "abc" gives none,
        // while a text with breaks gives its part before the first one, here the line break "\v".
        h.ed->cOn(&h, 2, false);
        h.ed->SetText(QStringLiteral("abc"));
        QCOMPARE(h.ed->Title(), QString());
        h.ed->SetText(QStringLiteral("first\vline\nsecond"));
        QCOMPARE(h.ed->Title(), QStringLiteral("first"));
        QVERIFY(!h.ed->bDcEdt());
        EditorHost t;
        t.ed->cOn(&t, 2);
        t.ed->Title(QStringLiteral("見出し"));
        // Setting a title from the program is not an edit by the user and must leave the flag
        // alone.
        QVERIFY(!t.ed->bDcEdt());
        QCOMPARE(t.ed->Title(), QStringLiteral("見出し"));
        gRun = false;
        QCOMPARE(t.ed->Title(), QString());
    }

    void haveDataAndFind()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        h.ed->SetText(QStringLiteral("  \n \n"));
        // Blanks and breaks alone do not count as content here, unlike in documentPresent, where a
        // single blank typed is enough.
        QVERIFY(!h.ed->bHaveData());
        h.ed->SetText(QStringLiteral("x"));
        QVERIFY(h.ed->bHaveData());
        // The text is emptied first, so the picture is the one thing that can make the page count
        // as filled.
        h.ed->SetText(QString());
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString pic = home->filePath("p.png");
        img.save(pic);
        h.ed->engine()->insertPicture(pic);
        QVERIFY(h.ed->bHaveData());

        h.ed->SetText(QStringLiteral("one foo two"));
        // Two words are searched in a text that holds just the first of them; that one must be
        // found and left selected.
        h.ed->FndWd(QStringLiteral("foo bar"));
        QCOMPARE(h.ed->SelTxt(), QStringLiteral("foo"));
        QCOMPARE(h.ed->PageWdIn(), 816);
    }

    void insertMarksEdited()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        bool ok = false;
        h.ed->SetData(pageData(QStringLiteral("AB")), ok);
        h.ed->engine()->setSelection(1, 0);
        h.ed->ApndData(pageData(QStringLiteral("x")), ok);
        QVERIFY(ok);
        // Appending is done by the program and leaves the page clean; inserting right after it is
        // treated as an edit. The order of the two checks matters, as the flag would stay set.
        QVERIFY(!h.ed->bDcEdt());
        h.ed->InsData(pageData(QStringLiteral("y")), ok);
        QVERIFY(ok);
        QVERIFY(h.ed->bDcEdt());
        QVERIFY(h.ed->engine()->plainText().contains(QStringLiteral("y")));
        QByteArray d;
        QString tx, ttl;
        h.ed->Title(QStringLiteral("T"));
        h.ed->GetData(d, tx, ttl, ok);
        QVERIFY(ok);
        QCOMPARE(ttl, QStringLiteral("T"));
        QVERIFY(!d.isEmpty());
    }

    void mailText()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        ptext::TxEngine* e = h.ed->engine();
        h.ed->SetText(QStringLiteral("intro\nHeading\nbody\nlast"));
        // The caret is put at the start of each line and the format applied there: the second line
        // becomes a heading (2), the others body text (3).
        for (int p = 0; p < 4; ++p) {
            e->setSelection(e->text().indexOf(QStringLiteral("intro\nHeading\nbody\nlast").split('\n')[p]), 0);
            applyFormat(*e, p == 1 ? 2 : 3);
        }
        QString tx, cp;
        h.ed->GetMTxt(tx, cp);
        QCOMPARE(cp, QStringLiteral("Heading"));
        // In the mail text a heading is set off by an empty line before it and a square mark in
        // front; its bare text comes back in the second argument.
        QCOMPARE(tx, QStringLiteral("intro\n\n　■　Heading\nbody\nlast"));
        // An ideographic-space indent is the writer's and stays; half-width blanks go.
        h.ed->SetText(QStringLiteral("　indented \n  plain"));
        h.ed->GetMTxt(tx, cp);
        QCOMPARE(tx, QStringLiteral("　indented\nplain"));
    }

    void htmlInScratchEngine()
    {
        auto h = editedHost(QStringLiteral("確認"));
        QString sHd, sBd;
        bool ok = false;
        // The HTML is made from the data handed in, not from the page on screen, so the edited
        // page and its flag have to come through unchanged.
        h->ed->GetHtm(pageData(QStringLiteral("site page")), gWkFd + QStringLiteral("p.htm"), sHd, sBd, ok);
        QVERIFY(ok);
        QVERIFY(sBd.contains(QStringLiteral("site page")));
        QCOMPARE(h->count(QStringLiteral("eAskHtmHd")), 1);
        QCOMPARE(h->ed->engine()->plainText(), QStringLiteral("page A edited"));
        QVERIFY(h->ed->bDcEdt());
        // The shared converter worked on another engine meanwhile and must point to the editor's
        // own again, or later calls would reach the wrong text.
        QCOMPARE(yHtm::inst().xTx.data(), static_cast<QObject*>(h->ed->engine()));
        // Page data the engine cannot read gives no page.
        ok = true;
        h->ed->GetHtm(QByteArray("not a document"), gWkFd + QStringLiteral("p.htm"), sHd, sBd, ok);
        QVERIFY(!ok);
        // On failure both results are emptied, so head and body of the successful call before
        // cannot be taken for the new page.
        QVERIFY(sHd.isEmpty() && sBd.isEmpty());
        QCOMPARE(h->ed->engine()->plainText(), QStringLiteral("page A edited"));
    }

    void sharedConverterAndWorkPictures()
    {
        auto a = std::make_unique<EditorHost>();
        auto b = std::make_unique<EditorHost>();
        a->ed->cOn(a.get(), 2);
        b->ed->cOn(b.get(), 2);
        // There is one converter for the process, and the editor switched on last holds it.
        QCOMPARE(yHtm::inst().xTx.data(), static_cast<QObject*>(b->ed->engine()));
        const QString pa = TestSupport::writeFile(gWkFd + "001.png", "a");
        const QString pb = TestSupport::writeFile(gWkFd + "002.png", "b");
        // This file is in the same folder but noted by neither editor. It shows that switching off
        // deletes an editor's own pictures and not the folder's content.
        const QString other = TestSupport::writeFile(gWkFd + "003.png", "c");
        a->ed->NoteWorkPic(pa);
        b->ed->NoteWorkPic(pb);
        // Only b's picture may go, since a is still on and may need its own.
        b->ed->cOff();
        QVERIFY(!QFileInfo::exists(pb));
        QVERIFY(QFileInfo::exists(pa) && QFileInfo::exists(other));
        // The converter stays for the editor still on, bound to its engine.
        QCOMPARE(yHtm::inst().xTx.data(), static_cast<QObject*>(a->ed->engine()));
        // A marker in the converter: destroying an editor that is already off must not clear it
        // while the other one is still using it.
        yHtm::inst().sClsLst = QStringLiteral("kept");
        b.reset();
        QCOMPARE(yHtm::inst().sClsLst, QStringLiteral("kept"));
        a->ed->cOff();
        QVERIFY(!QFileInfo::exists(pa));
        // When the last editor goes off the converter is let go; asking for it again gives a new
        // state without engine and without the marker.
        QVERIFY(yHtm::inst().xTx.isNull());
        QCOMPARE(yHtm::inst().sClsLst, QString());
    }

    // ---- dispatcher ---------------------------------------------------------------------------

    void everyCodeHasItsPlace()
    {
        const QList<int> valid = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24,
                                  25, 26, 27, 30, 32, 33, 34, 35, 40, 41, 44, 45, 50, 51, 52, 53, 54, 55, 56, 60, 61,
                                  62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 80, 81, 82, 83, 84, 85, 86, 87, 88};
        // The range runs past both ends of the list, so -1, 0, 89 and 90 are checked as well as
        // the gaps, such as 17 to 19.
        for (int c = -1; c <= 90; ++c)
            QCOMPARE(uTxm::JobKnown(c), valid.contains(c));
        for (int c : {2, 4, 9, 11, 12, 13, 14, 15, 16, 20, 21, 24, 34, 53, 54, 56, 61, 62, 84, 86, 87, 88})
            QVERIFY(uTxm::JobBuilt(c));
        QVERIFY(!uTxm::JobBuilt(31));
    }

    void frameOfEveryCommand()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        h.ed->SetText(QStringLiteral("text"));
        const QList<int> codes = {17, 31, 42, 0, 89, 50}; // unknown, or not built yet
        for (int c : codes) {
            h.log.clear();
            // rtAct takes the code by reference so that the host may change it, hence a variable
            // of exactly this type.
            qint32 code = c;
            h.ed->rtAct(code, QStringLiteral("OBJ"));
            QCOMPARE(h.log, QStringList{QStringLiteral("eRtAct:%1").arg(c)});
            // The host is called while events are suppressed, and the suppression must be gone on
            // return, also for a code that leads to no action.
            QVERIFY(h.suppressedInRtAct);
            QVERIFY(!h.ed->suppressed());
            QVERIFY(!h.ed->bDcEdt());
            QCOMPARE(h.ed->engine()->plainText(), QStringLiteral("text"));
        }
        // The host may answer a code by changing it; a nested command inside the
        // answer does not leave events suppressed either.
        h.onRtAct = [&](qint32& j) {
            if (j == 31) {
                h.onRtAct = nullptr;
                h.ed->rtAct(TxCmd::PageBreak);
                j = 0;
            }
        };
        qint32 code = 31;
        h.ed->rtAct(code);
        // The host's 0 comes back to the caller through the reference. The flag is set by the page
        // break that ran inside the answer.
        QCOMPARE(code, 0);
        QVERIFY(!h.ed->suppressed());
        QVERIFY(h.ed->bDcEdt());
    }

    void editedFlagByCommand()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        h.ed->SetText(QStringLiteral("abc"));
        h.ed->rtAct(TxCmd::PageBreak);
        QVERIFY(h.ed->bDcEdt());
        // Character 12 is the page break in the engine's text.
        QVERIFY(h.ed->engine()->text().contains(QChar(12)));
        h.ed->SetText(QStringLiteral("abc"));
        h.ed->rtAct(TxCmd::HeaderFooter, 1);
        // Asking for the same header twice must neither remove it nor add a second kind.
        h.ed->rtAct(TxCmd::HeaderFooter, 1);
        QCOMPARE(h.ed->engine()->headerFooterKinds(), 1);
        QCOMPARE(h.ed->engine()->viewMode(), 2);
        h.ed->SetText(QStringLiteral("abc"));
        h.ed->rtAct(TxCmd::HeaderFooter, -4);
        // New text replaces the body but not the header, so kind 1 is still there, and the command
        // with -4 leaves it alone.
        QCOMPARE(h.ed->engine()->headerFooterKinds(), 1);
        QVERIFY(h.ed->bDcEdt());
        bool p = false, f = false, fp = false, ff = false;
        h.ed->HeadFtMn(p, f, fp, ff);
        QVERIFY(p && !f && !fp && !ff);
    }

    void dialogCommandsFollowTheirAnswer()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        h.ed->SetText(QStringLiteral("abc"));
        h.ed->engine()->setSelection(0, 3);
        // Cancelled font dialog: the flag stays as it was (clean here).
        h.ed->rtAct(TxCmd::Font);
        QCOMPARE(Prompt::Script::Last().kind, QStringLiteral("dialog"));
        QVERIFY(!h.ed->bDcEdt());
        // The function stands in for the user: it is queued before the command, sets the field
        // found by its object name and returns the button pressed. Without one the dialog counts
        // as cancelled, as above.
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QDoubleSpinBox*>("size")->setValue(20);
            return QDialog::Accepted;
        });
        h.ed->rtAct(TxCmd::Font);
        QCOMPARE(h.ed->engine()->fontSize(), 20.0);
        QVERIFY(h.ed->bDcEdt());
        // Cancelled after earlier edits, the flag stays set.
        h.ed->rtAct(TxCmd::TextColor);
        QVERIFY(h.ed->bDcEdt());
        Prompt::Script::Dialog([](QDialog* d) {
            qobject_cast<QColorDialog*>(d)->setCurrentColor(Qt::red);
            return QDialog::Accepted;
        });
        h.ed->rtAct(TxCmd::TextColor);
        QCOMPARE(Prompt::Script::Last().title, QStringLiteral("文字色"));
        // Colours keep red in the low byte, so pure red is 0x0000FF and not 0xFF0000.
        QCOMPARE(h.ed->engine()->textColor(), 0x0000FF);
    }

    void formatDialogs()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        ptext::TxEngine* e = h.ed->engine();
        h.ed->SetText(QStringLiteral("abc"));
        h.ed->rtAct(TxCmd::Paragraph); // cancelled
        QVERIFY(!h.ed->bDcEdt());
        Prompt::Script::Dialog([](QDialog* d) {
            // 567 twips is one centimetre (1440 / 2.54).
            d->findChild<QSpinBox*>("left")->setValue(567);
            d->findChild<QComboBox*>("align")->setCurrentIndex(2);
            return QDialog::Accepted;
        });
        h.ed->rtAct(TxCmd::Paragraph);
        QCOMPARE(e->attr(ptext::TxAttr::IndentLeft), 567);
        QCOMPARE(e->alignment(), 2);
        QVERIFY(h.ed->bDcEdt());
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QComboBox*>("list")->setCurrentIndex(1);
            return QDialog::Accepted;
        });
        h.ed->rtAct(TxCmd::List);
        // The list box counts from 0 and the engine's setting differs: entry 1 gives setting 2.
        QCOMPARE(e->listSetting(), 2);

        h.ed->SetText(QString());
        e->insertTable(2, 2, 0);
        const int t = e->tableIds().value(0);
        // cellStart counts from one, so one is taken off for the zero-based caret. The last cell
        // is used so that a caret jumping back to the table's start would be noticed.
        e->setSelection(e->cellStart(t, 2, 2) - 1, 0);
        Prompt::Script::Dialog([](QDialog* d) {
            d->findChild<QSpinBox*>("padding")->setValue(200);
            return QDialog::Accepted;
        });
        h.ed->rtAct(TxCmd::TableProps, QStringLiteral("ｾﾙ"));
        QCOMPARE(e->cellPadding(), 200);
        // The command may select cells to do its work, but the caret has to be back where the user
        // left it.
        QCOMPARE(e->selStart(), e->cellStart(t, 2, 2) - 1);
        QVERIFY(h.ed->bDcEdt());
    }

    void settingsPagesNotYetBuilt()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        h.ed->SetText(QStringLiteral("abc"));
        h.ed->rtAct(TxCmd::PicLayout);
        QCOMPARE(Prompt::Script::Last().title, QStringLiteral("画像ﾚｲｱｳﾄの既定値"));
        // The dialog is not answered, so the default stays; the save question's setting below
        // likewise.
        QCOMPARE(h.ed->frameAlign(), 1);
        h.ed->rtAct(TxCmd::StartOptions);
        QCOMPARE(h.ed->savePrompt(), QStringLiteral("確認"));
    }

    void zoom_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("zoom");
        // Larger and smaller move by 20 from the starting 100.
        QTest::newRow("larger") << "拡大" << 120;
        QTest::newRow("smaller") << "縮小" << 80;
        QTest::newRow("number") << "150" << 150;
        // 10 and 1000 are numbers but out of range: they are ignored and not pulled to the nearest
        // limit, so the zoom stays at 100, as it does for a text that is no number.
        QTest::newRow("ten") << "10" << 100;
        QTest::newRow("text") << "abc" << 100;
        QTest::newRow("thousand") << "1000" << 100;
    }
    void zoom()
    {
        QFETCH(QString, arg);
        QFETCH(int, zoom);
        EditorHost h;
        h.ed->cOn(&h, 2);
        h.ed->rtAct(TxCmd::Zoom, arg);
        QCOMPARE(h.ed->engine()->zoom(), zoom);
    }

    void gridAndClipboard()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        const bool grid = h.ed->engine()->gridLines();
        h.ed->rtAct(TxCmd::Grid);
        // The command is a switch, so calling it twice must lead back to the state read at the
        // start, whichever that was.
        h.ed->rtAct(TxCmd::Grid);
        QCOMPARE(h.ed->engine()->gridLines(), grid);
        h.ed->SetText(QStringLiteral("hello world"));
        h.ed->rtAct(TxCmd::SelectAll);
        QCOMPARE(h.ed->SelTxt(), QStringLiteral("hello world"));
        // Six characters take the blank along, so "world" is left without a leading one.
        h.ed->engine()->setSelection(0, 6);
        h.ed->rtAct(TxCmd::Cut);
        QCOMPARE(h.ed->engine()->plainText(), QStringLiteral("world"));
        h.ed->rtAct(TxCmd::Undo); // the engine's own undo
        QCOMPARE(h.ed->engine()->plainText(), QStringLiteral("hello world"));
        h.ed->rtAct(TxCmd::Redo);
        QCOMPARE(h.ed->engine()->plainText(), QStringLiteral("world"));
    }

    void undoNeverBringsBackAnotherPage()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        bool ok = false;
        h.ed->SetData(pageData(QStringLiteral("page A")), ok);
        h.ed->rtAct(TxCmd::FmtPaste); // takes the snapshot of page A
        // The third argument loads page B without the save question. The snapshot of page A must
        // be dropped with it, or the undo below would put A's content into page B.
        h.ed->SetData(pageData(QStringLiteral("page B")), ok, true);
        h.ed->rtAct(TxCmd::Undo);
        QCOMPARE(h.ed->engine()->plainText(), QStringLiteral("page B"));
    }

    void formatSample()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        ptext::TxEngine* e = h.ed->engine();
        h.ed->SetText(QStringLiteral("abcd"));
        e->setSelection(0, 1);
        e->setTextColor(0x0000FF);
        e->setBold(true);
        // The sample is taken at a caret with nothing selected, in front of the red, bold "a".
        e->setSelection(0, 0);
        h.ed->rtAct(TxCmd::FmtCopy);
        // The target "cd" does not touch the sample, so its colour and weight can only come from
        // the copied format.
        e->setSelection(2, 2);
        h.ed->rtAct(TxCmd::FmtPaste);
        QCOMPARE(e->textColor(), 0x0000FF);
        QVERIFY(e->bold());
        QVERIFY(h.ed->bDcEdt());
    }

    void tables()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        ptext::TxEngine* e = h.ed->engine();
        e->insertTable(2, 2, 0);
        const int t = e->tableIds().value(0);
        // The caret has to stand in the table, since the commands work on the cell they find
        // there.
        e->setSelection(e->cellStart(t, 1, 1) - 1, 0);
        // Right adds a column and below adds a row, which takes the table from 2 x 2 to 3 x 3;
        // deleting a column at the end brings the columns back to 2.
        h.ed->rtAct(TxCmd::TableInsert, QStringLiteral("右"));
        QCOMPARE(e->columnCount(t), 3);
        h.ed->rtAct(TxCmd::TableInsert, QStringLiteral("下"));
        QCOMPARE(e->rowCount(t), 3);
        bool grd, ins, insC, insR, delC, delR, slc, spl, hd, tf;
        // The menu states are filled through references: in a body table, selecting and adding a
        // column are possible, while heading and text frame are not reported.
        h.ed->ChkJbMn5(grd, ins, insC, insR, delC, delR, slc, spl, hd, tf);
        QVERIFY(slc && insC && !hd && !tf);
        h.ed->rtAct(TxCmd::TableDelete, QStringLiteral("列"));
        QCOMPARE(e->columnCount(t), 2);
    }

    void colourListAppliesColour()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        h.ed->SetText(QStringLiteral("abc"));
        h.ed->engine()->setSelection(0, 3);
        // Until a colour is chosen the list shows its own name. Entries are found by a short key,
        // here "Bl", and shown by their full name, "Blue".
        QCOMPARE(h.ed->textColorList()->text(), QStringLiteral("文字色"));
        h.ed->textColorList()->clickEntry(QStringLiteral("Bl"));
        QCOMPARE(h.ed->engine()->textColor(), 0xFFFF00); // 0, 255, 255
        QVERIFY(h.ed->bDcEdt());
        QCOMPARE(h.ed->textColorList()->text(), QStringLiteral("Blue"));
    }

    // ---- menu states and toolbar ----------------------------------------------------------------

    void menuStates()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        // Both start as true, so the empty page has to clear them; after one typed letter both
        // must be set again.
        bool ex = true, ov = true;
        h.ed->ChkJbMn0(ex, ov);
        QVERIFY(!ex && !ov);
        h.type(QStringLiteral("x"));
        h.ed->ChkJbMn0(ex, ov);
        QVERIFY(ex && ov);
        QAction* save = h.ed->toolBar()->findChild<QAction*>(QStringLiteral("Save"));
        QVERIFY(save->isEnabled());
        QVERIFY(!h.ed->toolBar()->findChild<QAction*>(QStringLiteral("New"))->isVisible());

        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        bool u, r, c, p, tx = false, pc = false, mt = false, lk = false;
        int ret = 0;
        h.ed->ChkJbMn1(u, r, c, p, ex, ov, tx, pc, mt, lk, ret);
        QVERIFY(tx && !pc && !lk);
        // The sum of the clipboard's kinds: text counts 1, and a picture beside it adds 2, which
        // gives the 3 further down.
        QCOMPARE(ret, 1);
        auto* md = new QMimeData;
        md->setText(QStringLiteral("t"));
        md->setImageData(QImage(2, 2, QImage::Format_RGB32));
        // The clipboard takes over the object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(md);
        // Cleared between the calls, so that the second result cannot rest on the first.
        tx = pc = mt = lk = false;
        ret = 0;
        h.ed->ChkJbMn1(u, r, c, p, ex, ov, tx, pc, mt, lk, ret);
        QVERIFY(tx && pc);
        QCOMPARE(ret, 3);

        // The field at the caret: a two-character selection whose second one is a tag.
        h.ed->SetText(QStringLiteral("ab"));
        ptext::TxEngine* e = h.ed->engine();
        e->setSelection(2, 0);
        const int f = e->insertField(QStringLiteral("tag"));
        e->setFieldData(f, QStringLiteral("TG_12_34"));
        // The selection covers the "b" and the first character of the field behind it, so looking
        // only at its start would miss the tag.
        e->setSelection(1, 2);
        bool hd = true, tf = true;
        QString kind;
        h.ed->ChkJbMn3(hd, tf, &kind);
        // The kind is the part of the field's data before the first underscore, "TG" out of
        // "TG_12_34".
        QCOMPARE(kind, QStringLiteral("TG"));
        // Finding the field must not move the user's selection, as menu states are asked for at
        // any time.
        QCOMPARE(e->selStart(), 1);
        QCOMPARE(e->selLength(), 2);
        QVERIFY(!tf);
    }

    // The toolbar's icons are read when first drawn; drawn, they are the style's.
    void toolbarIcons()
    {
        // The editor is not switched on: the toolbar and its icons exist before cOn.
        EditorHost h;
        const QList<QPair<const char*, QStyle::StandardPixmap>> icons = {{"New", QStyle::SP_FileIcon},
                                                                         {"Save", QStyle::SP_DialogSaveButton},
                                                                         {"Cut", QStyle::SP_TrashIcon},
                                                                         {"Undo", QStyle::SP_ArrowBack},
                                                                         {"Find", QStyle::SP_FileDialogInfoView}};
        for (const auto& [key, sp] : icons) {
            const QIcon icon = h.ed->toolBar()->findChild<QAction*>(QString::fromLatin1(key))->icon();
            QVERIFY2(!icon.isNull(), key);
            // Icons cannot be compared directly, so their drawn pictures are, at 16 pixels and
            // again in the disabled look, which is drawn separately.
            QCOMPARE(icon.pixmap(16, 16).toImage(), h.ed->style()->standardIcon(sp).pixmap(16, 16).toImage());
            QCOMPARE(icon.pixmap(16, 16, QIcon::Disabled).toImage(),
                     h.ed->style()->standardIcon(sp).pixmap(16, 16, QIcon::Disabled).toImage());
        }
    }

    // What the toolbar and the menus count as a document: any character typed
    // (a lone paragraph break or blank too), or a picture standing alone.
    void documentPresent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("present");
        QTest::newRow("empty") << QString() << false << false;
        QTest::newRow("a paragraph break") << QStringLiteral("\n") << false << true;
        QTest::newRow("a blank") << QStringLiteral(" ") << false << true;
        QTest::newRow("text") << QStringLiteral("abc") << false << true;
        QTest::newRow("a picture alone") << QString() << true << true;
    }

    void documentPresent()
    {
        QFETCH(QString, typed);
        QFETCH(bool, picture);
        QFETCH(bool, present);
        EditorHost h;
        h.ed->cOn(&h, 2);
        // Typed like a user would, so the toolbar has to follow by itself without a load that
        // refreshes it.
        if (!typed.isEmpty())
            h.type(typed);
        if (picture) {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(Qt::red);
            const QString pic = home->filePath("p.png");
            img.save(pic);
            QVERIFY(h.ed->engine()->insertPicture(pic) > 0);
        }
        // Starts as the opposite of what is expected, so a call that leaves it untouched fails in
        // each row.
        bool ex = !present, ov = true;
        h.ed->ChkJbMn0(ex, ov);
        QCOMPARE(ex, present);
        // Button and menu must agree on what counts as a document.
        QCOMPARE(h.ed->toolBar()->findChild<QAction*>(QStringLiteral("Print"))->isEnabled(), present);
    }

    void headingState()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        ptext::TxEngine* e = h.ed->engine();
        h.ed->SetText(QStringLiteral("Title\nbody"));
        e->setSelection(0, 0);
        applyFormat(*e, 0);
        QCOMPARE(h.ed->iStyAt(), 0);
        bool hd = false, tf = true;
        h.ed->ChkJbMn3(hd, tf);
        QVERIFY(hd);
        // "Title" and its break take offsets 0 to 5, so 7 is inside "body" and the format goes to
        // the second paragraph alone.
        e->setSelection(7, 0);
        applyFormat(*e, 3);
        QCOMPARE(h.ed->iStyAt(), 3);
        // The heading state is still true from the first call and has to be cleared for body text.
        h.ed->ChkJbMn3(hd, tf);
        QVERIFY(!hd);
    }

    // ---- layout -------------------------------------------------------------------------------

    void layout()
    {
        EditorHost h;
        h.resize(600, 400);
        h.ed->cOn(&h, 2);
        // At 15 twips to the pixel 20 twips come to 1.33, cut to 1.
        QCOMPARE(h.ed->titleBox()->geometry().top(), 1); // 20 twips
        QCOMPARE(h.ed->view()->geometry().left(), 0);
        h.ed->rtAct(TxCmd::Bars, 5);
        QVERIFY(h.ed->rulerFlag());
        // 330 twips at 15 to the pixel are the 22 pixels that the ruler takes from the text's left
        // side.
        QCOMPARE(h.ed->view()->geometry().left(), 22); // (300 + 30) twips
        QVERIFY(h.ed->menuHost()->item(sbTxm::mnDisp, 4)->isChecked());
        h.ed->rtAct(TxCmd::Bars, 1);
        QVERIFY(!h.ed->coolBar()->isHidden());
        // The bar and the title box are stacked, so showing the bar has to push the title down.
        QVERIFY(h.ed->titleBox()->geometry().top() > h.ed->coolBar()->geometry().bottom());
        h.ed->rtAct(TxCmd::Bars, -8);
        QVERIFY(h.ed->coolBar()->isHidden());
        QVERIFY(!h.ed->rulerFlag());
        for (int i = 0; i <= 4; ++i)
            QVERIFY(!h.ed->menuHost()->item(sbTxm::mnDisp, i)->isChecked());
        const QRect before = h.ed->view()->geometry();
        // Five pixels are 75 twips. A window this small keeps the old geometry, which avoids
        // negative sizes when the bars are taken off.
        h.ed->resize(5, 5); // under 100 twips: no layout
        QCOMPARE(h.ed->view()->geometry(), before);
    }

    // A large page shows the wait window while it loads and saves; a window
    // that already shows (start-up) keeps its text and stays.
    void largePageShowsWaitWindow()
    {
        EditorHost h;
        h.ed->cOn(&h, 2);
        ptext::TxEngine big;
        // 6000 paragraphs of 200 letters and a break, about 1.2 million characters, enough to
        // count as large.
        big.setText(QString(QString(200, QChar('x')) + '\n').repeated(6000));
        const QByteArray data = big.save(ptext::FmtDoc);
        bool ok = false;
        bool shownAtLoad = false;
        // The timer fires only when the load lets events run, so it looks from inside SetData,
        // while the window should be up.
        QTimer::singleShot(0, [&] { shownAtLoad = sbWait::window() != nullptr; });
        h.ed->SetData(data, ok);
        QVERIFY(ok);
        QVERIFY(shownAtLoad);
        QVERIFY(!sbWait::window());
        bool shownAtSave = false;
        // The host's save signal comes in the middle of the save, the moment at which the wait
        // window must show. The flag lives in this method, as does the editor that sends the
        // signal.
        connect(h.ed, &uTxm::eSaveDB, this, [&](bool&) { shownAtSave = sbWait::window() != nullptr; });
        h.type(QStringLiteral("!"));
        h.ed->rtAct(TxCmd::Save);
        QVERIFY(shownAtSave);
        QVERIFY(!sbWait::window());

        // Now the window belongs to someone else, as at start-up. The load may neither change its
        // text nor close it, so it is ended by hand here.
        sbWait::cMsg(QStringLiteral("起動中"));
        h.ed->SetData(data, ok, true);
        QVERIFY(sbWait::window());
        QCOMPARE(sbWait::text(), QStringLiteral("起動中"));
        sbWait::cEnd();

        // A small page shows nothing (looked at once the load has let the events run).
        shownAtLoad = false;
        // A second flag is needed: shownAtLoad is false both when no window was seen and when the
        // timer has not run yet.
        bool looked = false;
        QTimer::singleShot(0, [&] {
            shownAtLoad = sbWait::window() != nullptr;
            looked = true;
        });
        h.ed->SetData(pageData(QStringLiteral("small")), ok);
        // Waits, within a bound, until the timer has really looked; without this the check below
        // could pass before it had a chance to fail.
        QTRY_VERIFY_WITH_TIMEOUT(looked, TestSupport::kEventBoundMs);
        QVERIFY(!shownAtLoad);
    }
};

// Supplies main(). The moc file is included after it because a class with Q_OBJECT defined in a
// .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestUTxm)
#include "test_utxm.moc"
