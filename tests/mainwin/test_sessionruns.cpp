// The end of a session (a signal, a logout) while a window waits in a run of
// its own: a pop-up menu, a dialog that asks before it closes, a wait for
// Fotrel or another program, a site build. Menus and dialogs are real windows
// on the X display (the prompt seam answers nothing while they are open). The
// end closes the run, the program ends in order and keeps the page being
// edited, and the next start offers it back.
#include "DbFixture.h"
#include "LogCapture.h"
#include "MainFixture.h"
#include "RealProgram.h"
#include "StoppedProcess.h"
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "core/shared/SiteFd.h"
#include "core/shared/ToolPaths.h"
#include "core/shared/sbMapi.h"
#include "core/shared/sbWait.h"
#include "core/sbPwd.h"
#include "core/shared/yIni.h"
#include "core/zKtl.h"
#include "core/zSvr.h"
#include "editor/uTxm.h"
#include "editordlg/TxCmd.h"
#include "mainwin/PageRoad.h"
#include "mainwin/WordCopy.h"
#include "mainwin/UsrMain.h"
#include "mainwin/fmDoc.h"
#include "mainwin/sbDoc.h"
#include "platform/base/FailStep.h"
#include "platform/base/Prompt.h"
#include "platform/base/PromptRun.h"
#include "platform/sys/SessionEnd.h"
#include "platform/sys/Shell.h"
#include "platform/text/TxEngine.h"
#include "publish/books/sbEpub.h"
#include "publish/books/sbExpDc.h"
#include "publish/site/SiteFolders.h"
#include "sitetools/sbCss.h"
#include "sitetools/sbFtp.h"
#include "sitetools/sbHtm.h"
#include "tree/sbTrX.h"
#include "tree/uTrX.h"
#include "tree/uTrXViews.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
using TestSupport::RealProgram;

// The pages of the site the real program builds while its end is asked for.
constexpr int kSitePages = 3000;
// Stands in for a program the user keeps open (Fotrel, the mail program): it
// notes its process, sends its caller STAY_SIGNAL when set, and stays until
// the test lets it go (30 s at most); it notes when it ended by itself.
const char* const kStayingProgram = R"(#!/bin/sh
echo $$ > "$STAY_PID.new" && mv "$STAY_PID.new" "$STAY_PID"
[ -z "$STAY_SIGNAL" ] || kill -"$STAY_SIGNAL" $PPID
i=0
while [ ! -e "$STAY_STOP" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done
touch "$STAY_PID.done"
)";

// The top-level window of a class that is on the screen, or null.
template<class W> W* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = qobject_cast<W*>(w); x && x->isVisible())
            return x;
    return nullptr;
}

// A window that stays when first asked to close, as one still finishing its
// work would.
class SlowToClose : public QDialog {
public:
    using QDialog::QDialog;
    int asked = 0;
    bool menuOpened = false; // it closes once asked after its menu opened
    void done(int r) override
    {
        ++asked;
        if (menuOpened)
            QDialog::done(r);
    }
    void reject() override { done(Rejected); }
};

// Notes the text of each message box that shows once it is on.
class BoxWatch : public QObject {
public:
    explicit BoxWatch(QStringList& shown) : m_shown(shown) { }
    bool on = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (on && e->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(o))
                m_shown << box->text();
        return false;
    }

private:
    QStringList& m_shown;
};

// Closes what a user would close by hand: menus, dialogs.
void closeByHand()
{
    for (int i = 0; i < 32 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->done(QDialog::Rejected);
}
} // namespace

class TestSessionRuns : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QString db, stayPid, stayStop, ftpPort;

    void start(const QStringList& args)
    {
        Usr::Main(args);
        QVERIFY(gFm);
    }
    // Types at the end of the page in an editor, as the user does.
    static void type(uTxm* ed, const QString& text)
    {
        ptext::TxEngine* e = ed->engine();
        e->setSelection(e->textLength(), 0);
        e->setSelText(text);
        ed->bDcEdt(true);
    }
    void letGo() { TestSupport::writeFile(stayStop, "stop"); }
    // Points the web links of the first page the link check reads at url, and
    // adds n more there.
    static void linkFirstPageTo(const QString& url, int n)
    {
        zSvr& db = zSvr::inst();
        const qint64 first = db.R_Val("Select Min(noDoc) From msDoc", {}, {}).toLongLong();
        ptext::TxEngine e;
        QVERIFY(e.load(db.R_Row("Select obDoc From msDoc Where noDoc=?", {first}).value(0).toByteArray(), 9));
        for (int id = e.nextField(0); id != 0; id = e.nextField(id))
            if (e.fieldData(id).startsWith("http"))
                e.setFieldData(id, url);
        for (int i = 0; i < n; ++i) {
            e.setSelection(e.textLength(), 0);
            e.setFieldData(e.insertField("link"), url + QString::number(i));
        }
        QVERIFY(TestSupport::plantPages(db, "Update msDoc Set obDoc=? Where noDoc=?", {e.save(9), first}));
    }
    qint64 stayingPid() const { return QString::fromLatin1(TestSupport::readFile(stayPid)).trimmed().toLongLong(); }

    // Points the programs that open a page or folder at a script that notes them.
    QString recordOpened()
    {
        const QString opened = home->filePath("opened.log");
        const QString opener = TestSupport::writeFile(home->filePath("bin/opener"),
                                                      ("#!/bin/sh\necho \"$@\" >> '" + opened + "'\n").toUtf8());
        QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner);
        Shell::setOpener(opener);
        return opened;
    }
    // A copy of the demo whose page 1003 is newer than here and says so.
    QString newerSource()
    {
        const QString src = home->filePath("data/newer.txdb");
        if (!fixture::copyDemo(src))
            return {};
        zSvr s;
        if (!s.D_StDcDb(src)
            || !TestSupport::plantPages(s, "Update msDoc Set txDoc=?, dyUdt=? Where noDoc=1003",
                                        {QString("取り込まれない版"), QDateTime::currentDateTime().addDays(30)}))
            return {};
        s.D_Close();
        return src;
    }
    // The jobs that start on a page the user is editing, each ended by a signal
    // and by the close.
    static QStringList editedJobs()
    {
        return {"word backup", "optimize", "file insert", "upload", "large load", "large save"};
    }
    // The Word backups there are, and the page the backup writes after a page.
    static QStringList backups()
    {
        QStringList l;
        for (const QString& f : QDir(WordCopy::Folder()).entryList({"*.docx"}, QDir::Files, QDir::Name))
            l << WordCopy::Folder() + f;
        return l;
    }
    static qint32 backedUp(qint32 after)
    {
        const QString sq = "Select Min(noDoc) From msDoc Where obDoc Is Not Null And noDoc > ?";
        return zSvr::inst().R_Val(sq, {}, {after}).toInt();
    }
    // A row as the database file holds it (read on a connection of its own).
    QVariantList onDisk(const QString& sq, const zBinds& b = {}) const
    {
        zSvr d;
        d.bOpenReadOnly = true;
        if (!d.D_StDcDb(db))
            return {};
        const QVariantList r = d.R_Row(sq, b);
        d.D_Close();
        return r;
    }
    QVariantList page1003() const { return onDisk("Select txDoc, dyUdt, obDoc From msDoc Where noDoc=1003"); }
    // Changes the database file before the program opens it.
    bool plantOnDisk(const QString& sq, const zBinds& b = {}) const
    {
        zSvr d;
        const bool ok = d.D_StDcDb(db) && TestSupport::plantPages(d, sq, b);
        d.D_Close();
        return ok;
    }
    // Page 1003 as a very large page: its load and its save show the wait window.
    void plantLargePage() const
    {
        QString text;
        for (int i = 0; i < 12000; ++i)
            text += QString("%1 行目: 長いﾍﾟｰｼﾞの一行、読み込みにも保存にも待つ窓が出るほどの文書の中の一行です。\n")
                        .arg(i);
        ptext::TxEngine e;
        e.setText(text);
        QVERIFY(plantOnDisk("Update msDoc Set obDoc=? Where noDoc=1003", {e.save(ptext::FmtDoc)}));
    }
    // The text of a page where the end left it: kept for the next start, or saved.
    QString keptText(qint32 page) const
    {
        ptext::TxEngine e;
        if (QFile::exists(PageRoad::UnsavedDoc()) && e.loadFile(PageRoad::UnsavedDoc(), ptext::FmtDoc))
            return e.plainText();
        const QByteArray row = onDisk("Select obDoc From msDoc Where noDoc=?", {page}).value(0).toByteArray();
        return e.load(row, ptext::FmtDoc) ? e.plainText() : QString();
    }
    // A local FTP server for the upload, and in place of lftp a program that
    // notes itself and runs lftp once the test lets it go. Why not, when the
    // tools are missing.
    QString startUploadPeer(QProcess& server, const QString& remote)
    {
        const QString lftp = QStandardPaths::findExecutable("lftp", {"/usr/bin", "/bin"});
        if (lftp.isEmpty())
            return "lftp could not be installed: the upload cannot run";
        QDir().mkpath(remote);
        TestSupport::writeFile(remote + "/keep.htm", "put there before");
        ftpPort = QString::number(TestSupport::startFtpServer(server, remote, "site", "secret"));
        if (ftpPort == "0")
            return "python3-pyftpdlib could not be installed: no FTP server to upload to";
        const QString wrapper = TestSupport::writeFile(
            home->filePath("tools/lftp"),
            "#!/bin/sh\necho $$ > \"$STAY_PID.new\" && mv \"$STAY_PID.new\" \"$STAY_PID\"\ni=0\n"
            "while [ ! -e \"$STAY_STOP\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\nexec '"
                + lftp.toUtf8() + "' \"$@\"\n");
        QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFileDevice::ExeOwner);
        ToolPaths::set("FFFTP", wrapper);
        return {};
    }
    // Every file under a folder with its bytes.
    static QMap<QString, QByteArray> filesUnder(const QString& root)
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            out.insert(QDir(root).relativeFilePath(f), TestSupport::readFile(f));
        }
        return out;
    }

    // How many files there are under a folder.
    static qsizetype fileCount(const QString& root)
    {
        qsizetype n = 0;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    }

    // Pages under a page (three thousand unless told), and the book's settings filled in.
    void plantManyPages(qint32 parent, int count = 3000) const
    {
        QVERIFY(plantOnDisk("Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, dyUdt) Select 20000 + n.i, 'ﾍﾟｰｼﾞ' || n.i, "
                            "d.txDoc, d.obDoc, d.dyUdt From (With Recursive n(i) As (Select 1 Union All Select i + 1 "
                            "From n Where i < ?) Select i From n) n, msDoc d Where d.noDoc = 1003",
                            {count}));
        QVERIFY(plantOnDisk("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc, boLnk, boHide, boHogo) "
                            "Select ?, noDoc, noDoc - 20000, szDoc, 0, 0, 0 From msDoc Where noDoc > 20000",
                            {parent}));
        QVERIFY(plantOnDisk("Update kaUsr Set EsTtl='見本の本', EsName='book', EbFold=0, "
                            "EsUid='urn:uuid:0b7e5c4a-62d1-4c1e-9a55-2f0d6c1e8a11'"));
    }
    // Waits until no window of the program named name (a pattern) is on the screen.
    static bool windowGone(const RealProgram& p, const QString& name)
    {
        return QTest::qWaitFor([&] { return !p.shows(name); }, TestSupport::kEventBoundMs);
    }
    // Starts a long job of the real program from its main window's menus by
    // their keys, as a user does, up to its own dialog, or until it runs when
    // it has none of its own (its question and file dialog answered).
    void startJob(const QString& job, const RealProgram& p, const QString& main)
    {
        // The menu opens with its first item lit; then the keys to the item.
        const auto menu = [&](const QString& open, const QStringList& item) {
            RealProgram::activate(main);
            RealProgram::keys({open});
            QVERIFY(QTest::qWaitFor([&] { return p.windows().size() > 1; }, TestSupport::kEventBoundMs));
            RealProgram::keys(item);
        };
        if (job == "epub") {
            menu("alt+r", {"Down", "Down", "Return"}); // HTM 出力, 文書に出力, ePub出力
            QVERIFY2(!p.window("ePub出力の指定").isEmpty(), "the ePub dialog did not show");
        } else if (job == "word") {
            menu("alt+r", {"Down", "Return"});
            QVERIFY2(!p.window("文書出力の指定").isEmpty(), "the output dialog did not show");
        } else if (job == "site") {
            menu("alt+r", {"Right", "Down", "Right", "Return"}); // ｻｲﾄ > ｻｲﾄの更新 > 全てのﾍﾟｰｼﾞ
        } else if (job == "link check") {
            menu("alt+r", {"Right", "Up", "Up", "Return"}); // ｻｲﾄ > ﾘﾝｸ先の確認, next to last
        } else if (job == "optimize") {
            // 文書ﾌｧｲﾙ > 保守 > ﾃﾞｰﾀｰﾍﾞｰｽの最適化; はい to the question, then the compaction runs.
            menu("alt+f", {"Up", "Up", "Up", "Right", "Return"});
            QVERIFY2(!p.window("^Mivory$").isEmpty(), "the optimize's question did not show");
            RealProgram::keys({"Return"});
            QVERIFY2(windowGone(p, "^Mivory$"), "the optimize's question stayed");
        } else if (job == "file insert") {
            // 挿入 > 文書 > ﾜｰﾄﾞ・ﾜｰﾄﾞﾊﾟｯﾄ文書: a kind LibreOffice converts.
            const QString rtf = TestSupport::writeFile(home->filePath("in.rtf"), "{\\rtf1 \\u25407?\\u20837?\\par}");
            menu("alt+i", {"Right", "Return"});
            typeFileName(p, "文書の読み込み", rtf);
        }
    }
    // A file dialog of the program: the name typed over what it offers, and Return.
    static void typeFileName(const RealProgram& p, const QString& dialog, const QString& name)
    {
        QVERIFY2(!p.window(dialog).isEmpty(), qPrintable(dialog + " did not show"));
        RealProgram::keys({"ctrl+a"});
        RealProgram::type(name);
        RealProgram::keys({"Return"});
        QVERIFY2(windowGone(p, dialog), qPrintable(dialog + " stayed"));
    }

    struct Run {
        bool sent = false;
        bool stuck = false; // still open a bound after the signal: closed by hand
        qsizetype asked = 0; // questions the prompt seam answered before the signal
        QStringList shown; // message boxes shown after the signal
    };
    // Runs `open`, in which a window waits in a run of its own; at each turn of
    // whatever loop runs, `step` answers whether the run is on the screen (and
    // may post what a user does to get there). Then the signal goes (sig 0: the
    // run's own program sends it). What is still open a bound later is closed by
    // hand, as the user would have to.
    void signalDuring(Run& r, int sig, bool realWindows, const std::function<bool()>& step,
                      const std::function<void()>& open)
    {
        QElapsedTimer since;
        since.start();
        BoxWatch watch(r.shown);
        qApp->installEventFilter(&watch);
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] {
            if (r.sent) {
                // A box left waiting would hold the end up: the watch has noted it.
                if (auto* box = shownWindow<QMessageBox>())
                    box->done(QDialog::Rejected);
            }
            if (!r.sent && step()) {
                r.sent = true;
                watch.on = true;
                r.asked = Prompt::Script::AskedAll().size();
                since.restart();
                if (sig)
                    ::raise(sig);
            } else if (!r.stuck && since.elapsed() > TestSupport::kEventBoundMs) {
                r.stuck = true;
                closeByHand();
                letGo();
            }
        });
        Prompt::Script::Enable(!realWindows);
        turn.start();
        open();
        Prompt::Script::Enable(true);
        // The end runs once every run has returned, from the program's own loop.
        QTRY_VERIFY_WITH_TIMEOUT(r.sent || r.stuck, TestSupport::kEventBoundMs * 2);
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->isVisible() || r.stuck, TestSupport::kEventBoundMs * 2);
        turn.stop();
        qApp->removeEventFilter(&watch);
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Mivory"); }
    void init()
    {
        home = fixture::programHome();
        db = home->filePath("data/demo.txdb");
        QVERIFY(fixture::copyDemo(db));
        stayPid = home->filePath("stay.pid");
        stayStop = home->filePath("stay.stop");
        qputenv("STAY_PID", stayPid.toLocal8Bit());
        qputenv("STAY_STOP", stayStop.toLocal8Bit());
        const QString prog = TestSupport::writeFile(home->filePath("bin/fotrel"), kStayingProgram);
        QFile::setPermissions(prog, QFile::permissions(prog) | QFileDevice::ExeOwner);
        zKtl::release();
        ToolPaths::set("Fotrel", prog);
        ToolPaths::set("FFFTP", QString());
        sbMapi::setProgram(prog);
    }
    void cleanup()
    {
        FailStep::failAt = nullptr;
        Prompt::SetBeforeMessage({});
        letGo();
        qunsetenv("STAY_SIGNAL");
        Prompt::Script::Enable(true);
        sbMapi::setProgram("xdg-email");
        zKtl::release();
        fixture::closeMain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A signal while a run of its own is on the screen: the run is closed
    // without a question, nothing uses a window the end took away, the
    // program ends and keeps the edited page for the next start.
    void signalEndsTheRun_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("sig");
        QTest::addColumn<bool>("pageWindow"); // the edit and the run in the page-edit window
        QTest::newRow("text menu, main window") << "text menu" << int(SIGTERM) << false;
        QTest::newRow("text menu, main window, SIGINT") << "text menu" << int(SIGINT) << false;
        QTest::newRow("text menu, page-edit window") << "text menu" << int(SIGTERM) << true;
        QTest::newRow("page picker's menu") << "picker menu" << int(SIGTERM) << false;
        QTest::newRow("file dialog's menu") << "file dialog menu" << int(SIGTERM) << false;
        QTest::newRow("file dialog's menu, SIGHUP") << "file dialog menu" << int(SIGHUP) << false;
        QTest::newRow("template designer with a change") << "designer" << int(SIGTERM) << false;
        QTest::newRow("Fotrel, main window") << "Fotrel" << int(SIGTERM) << false;
        QTest::newRow("Fotrel, page-edit window") << "Fotrel" << int(SIGTERM) << true;
        QTest::newRow("mail program") << "mail" << int(SIGTERM) << false;
        // The check asks to save the main window's page first: the edit waits
        // in the page-edit window.
        QTest::newRow("link check waiting for a web answer") << "link check" << int(SIGTERM) << true;
        // The export's command goes on after its dialog: the upload asks for the
        // server's password, then would report the failed upload.
        QTest::newRow("upload's password after the export dialog") << "upload password" << int(SIGTERM) << true;
        // The click on a page of the tree lets events through before it shows
        // the page: the signal is heard there, under the window's own command.
        QTest::newRow("tree click, page-edit window") << "tree click" << int(SIGTERM) << true;
    }
    void signalEndsTheRun()
    {
        QFETCH(QString, run);
        QFETCH(int, sig);
        QFETCH(bool, pageWindow);
        start({db, "1002"});
        gFm->show();
        QVERIFY(QTest::qWaitForWindowExposed(gFm));
        PageWindow* win = nullptr;
        if (pageWindow) {
            gFm->trigger("mnTree", 24);
            win = sbDoc::Open();
            QVERIFY(win);
            win->tree()->SetLeaf("1003");
            QVERIFY(QTest::qWaitForWindowExposed(win));
        }
        uTxm* ed = win ? win->editor() : gFm->editor();
        const qint32 page = win ? win->curNo() : gFm->curNo();
        type(ed, "\n終わりに残す行");
        const auto trigger = [win](const char* arr, int idx) {
            if (win)
                win->trigger(arr, idx);
            else
                gFm->trigger(arr, idx);
        };

        bool realWindows = true;
        std::function<bool()> step = [] { return QApplication::activePopupWidget() != nullptr; };
        std::function<void()> open;
        bool asked = false; // the user's way to the run, taken once
        bool windowLived = true; // the window was still there when its command returned
        // A web server that takes the request and never answers.
        QTcpServer silent;
        QByteArray heard; // what it was asked
        if (run == "text menu") {
            open = [ed] { QTest::mouseClick(ed->view()->viewport(), Qt::RightButton, {}, QPoint(20, 20)); };
        } else if (run == "picker menu") {
            step = [&asked] {
                sbTrX* p = shownWindow<sbTrX>();
                if (p && !asked) {
                    asked = true;
                    QTimer::singleShot(0, p, [p] { emit p->uTrx->eRightClick(false); });
                }
                return QApplication::activePopupWidget() != nullptr;
            };
            open = [&] { trigger("mnCpT", 0); };
        } else if (run == "file dialog menu") {
            step = [&asked] {
                auto* d = shownWindow<QFileDialog>();
                auto* list = d ? d->findChild<QAbstractItemView*>("listView") : nullptr;
                if (list && !asked) {
                    asked = true;
                    QTimer::singleShot(0, list, [list] { emit list->customContextMenuRequested(QPoint(4, 4)); });
                }
                return QApplication::activePopupWidget() != nullptr;
            };
            open = [ed] {
                qint32 code = TxCmd::OpenFile;
                ed->rtAct(code);
            };
        } else if (run == "designer") {
            step = [] {
                sbCss* d = shownWindow<sbCss>();
                if (d)
                    d->bChg = true; // a change not yet written
                return d != nullptr;
            };
            open = [] { gFm->trigger("mnWeb", 6); };
        } else if (run == "Fotrel") {
            realWindows = false;
            step = [this] { return QFile::exists(stayPid); };
            open = [&] { trigger("mnLocal", 3); };
        } else if (run == "mail") {
            // The program waited for blocks the window thread: it sends the signal itself.
            qputenv("STAY_SIGNAL", QByteArray::number(sig));
            sig = 0;
            realWindows = false;
            step = [this] { return QFile::exists(stayPid); };
            open = [&] { trigger("mnMail", 2); };
        } else if (run == "upload password") {
            step = [&asked] {
                auto* d = shownWindow<sbHtm>();
                if (d && !asked) {
                    asked = true;
                    // Upload only, with the FTP program, to an address naming a user without a password.
                    QTimer::singleShot(0, d, [d] {
                        d->opFtp[2]->setChecked(true);
                        d->txFtp->setText("ftp://someone@127.0.0.1:1/site/");
                        d->mnRet_Click(2);
                    });
                }
                return shownWindow<sbPwd>() != nullptr;
            };
            open = [] { gFm->trigger("mnRet", 0); };
        } else if (run == "tree click") {
            uTrXView* view = win->tree()->trView;
            QTreeWidgetItem* other = nullptr;
            for (QTreeWidgetItemIterator it(view); *it && !other; ++it)
                if ((*it)->childCount() == 0 && *it != view->currentItem())
                    other = *it;
            QVERIFY(other);
            view->scrollToItem(other);
            const QPoint at = view->visualItemRect(other).center();
            realWindows = false;
            step = [] { return true; };
            open = [view, at, sig, &windowLived, win] {
                const QPointer<QWidget> guard(win);
                ::raise(sig);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                windowLived = guard != nullptr;
            };
            sig = 0;
        } else if (run == "link check") {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            connect(&silent, &QTcpServer::newConnection, this, [&] {
                while (QTcpSocket* s = silent.nextPendingConnection())
                    connect(s, &QTcpSocket::readyRead, this, [&heard, s] { heard += s->readAll(); });
            });
            // More links: a check that went on after the end would ask for the next.
            linkFirstPageTo(QString("http://127.0.0.1:%1/").arg(silent.serverPort()), 2);
            if (QTest::currentTestFailed())
                return;
            step = [&heard] { return heard.contains("HEAD "); };
            QAction* check = nullptr;
            for (QAction* a : gFm->findChildren<QAction*>())
                if (a->text() == "ﾘﾝｸ先の確認")
                    check = a;
            QVERIFY(check);
            open = [check] { check->trigger(); };
        }
        const QPointer<QWidget> pageWin = win;
        Prompt::Script::Clear();
        Run r;
        signalDuring(r, sig, realWindows, step, open);
        QVERIFY(r.sent);
        QVERIFY2(!r.stuck, "the run stayed open after the signal");
        QVERIFY2(windowLived, "the end took the window away while its command still ran");
        QVERIFY(!gFm->isVisible());
        QVERIFY(!pageWin || !pageWin->isVisible());
        // Nothing was asked at the end.
        for (const Prompt::Asked& a : Prompt::Script::AskedAll())
            QVERIFY2(a.kind != "msg" || !a.text.contains("閉じて良いですか"), qPrintable(a.text));
        // Nor shown or asked by what ran on after the signal.
        QVERIFY2(r.shown.isEmpty(), qPrintable(r.shown.join('\n')));
        QCOMPARE(Prompt::Script::AskedAll().size(), r.asked);
        // The end did not wait for the program.
        QVERIFY(!QFile::exists(stayPid + ".done"));
        if (run == "link check") {
            // The check stopped at the link it waited for.
            QCOMPARE(heard.count("HEAD "), 1);
        }
        if (run == "Fotrel") {
            // Fotrel is a program of its own: it is left running, not killed.
            QVERIFY(::kill(pid_t(stayingPid()), 0) == 0);
        }
        const QString slot = win ? QString::fromLatin1(sbDoc::kSlot) : QString();
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc(slot)));
        letGo();
        delete gFm;
        gFm = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        yIni::release();

        // The next start offers the kept page back.
        Prompt::Script::Clear();
        Prompt::Script::Answer(Prompt::Yes);
        start({});
        if (pageWindow) {
            win = sbDoc::Open();
            QVERIFY(win);
            QCOMPARE(win->curNo(), page);
            QVERIFY(win->editor()->engine()->plainText().contains("終わりに残す行"));
            Prompt::Script::Answer(Prompt::No);
            win->close();
        } else {
            QCOMPARE(gFm->curNo(), page);
            QVERIFY(gFm->editor()->engine()->plainText().contains("終わりに残す行"));
        }
    }

    // A signal, or the user's close of the main window, while a long job runs:
    // the job stops at its next step, writes nothing more and tells of no
    // success; the earlier output stays whole, the page the import would
    // replace stays, nothing is opened, and the program's end runs once the job
    // has returned, the database still open when it does. The import's question
    // is on the screen when the signal comes; the outputs get it as they read
    // their first page, the close when the wait window shows. The jobs that
    // start on an edited page (a large page's load and save from the tree among
    // them) get the end when the wait window shows, the backup once it wrote
    // its first page, the upload once its program started; the edit is kept or
    // saved, and the upload's program is stopped before it sends anything.
    void endStopsTheJob_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("end"); // a signal's name, or "close"
        QTest::newRow("import's question, SIGTERM") << "import"
                                                    << "SIGTERM";
        QTest::newRow("import's question, SIGHUP") << "import"
                                                   << "SIGHUP";
        QTest::newRow("ePub, SIGTERM") << "epub"
                                       << "SIGTERM";
        QTest::newRow("ePub, closed") << "epub"
                                      << "close";
        QTest::newRow("Word output, SIGTERM") << "word"
                                              << "SIGTERM";
        QTest::newRow("HTM output, SIGTERM") << "htm"
                                             << "SIGTERM";
        QTest::newRow("site build, closed") << "site"
                                            << "close";
        QTest::newRow("optimize's compaction, SIGTERM") << "compaction"
                                                        << "SIGTERM";
        for (const QString& job : editedJobs()) {
            QTest::addRow("%s, SIGTERM", qPrintable(job)) << job << "SIGTERM";
            QTest::addRow("%s, closed", qPrintable(job)) << job << "close";
        }
    }
    void endStopsTheJob()
    {
        QFETCH(QString, job);
        QFETCH(QString, end);
        const QString opened = recordOpened();
        const QString src = job == "import" ? newerSource() : QString();
        QVERIFY(job != "import" || !src.isEmpty());
        const bool large = job.startsWith("large");
        if (large)
            plantLargePage();
        if (QTest::currentTestFailed())
            return;
        if (job == "optimize") // a page no tree shows: the optimize would remove it
            QVERIFY(plantOnDisk("Insert Into msDoc (noDoc, txDoc) Values (9001, '枝のないﾍﾟｰｼﾞ')"));
        QProcess ftp;
        const QString remote = home->filePath("remote");
        if (job == "upload") {
            const QString why = startUploadPeer(ftp, remote);
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
        }
        // The Word backup starts beside the pages it writes first: the page shown
        // has a Word copy of the same name.
        start({db, job == "large save" ? "1003" : job == "word backup" ? "1004" : "1001"});
        if (job == "upload") {
            QVERIFY(SiteFolders::SetSiteFld());
            TestSupport::writeFile(QDir(SiteFd()).filePath("pub/1001.htm"), "the site's page");
        }
        Prompt::Script::Clear();
        const QVariantList before = page1003();
        QVERIFY(!before.isEmpty());
        const bool editing = editedJobs().contains(job);
        const qint32 page = gFm->curNo();
        if (editing)
            type(gFm->editor(), "\n終わりに残す行");
        bool ended = false;
        const auto endNow = [&ended, end] {
            ended = true;
            if (end == "close")
                gFm->close();
            else
                ::raise(end == "SIGHUP" ? SIGHUP : SIGTERM);
        };
        const auto endWhen = [&](const std::function<bool()>& seen) {
            return [&ended, endNow, seen] {
                if (!ended && seen())
                    endNow();
                return ended;
            };
        };
        const auto waitShows = [] { return sbWait::window() && sbWait::window()->isVisible(); };
        std::function<bool()> step;
        int questions = 0;
        QString earlier, firstBackup;
        if (job == "import") {
            // The source, keep the pages here; the question about the newer page
            // then shows as a real box.
            Prompt::Script::Text(src);
            Prompt::Script::Answer(Prompt::No);
            Prompt::SetBeforeMessage([&questions] {
                if (++questions == 3) // after the file dialog and the first question
                    Prompt::Script::Enable(false);
            });
            step = endWhen([] {
                auto* box = shownWindow<QMessageBox>();
                return box && box->text().contains("上書しないで良いですか");
            });
        } else if (job == "word backup") {
            // The backup has written its first page.
            step = endWhen([&firstBackup] { return QFile::exists(firstBackup); });
        } else if (job == "upload") {
            // The upload program has started.
            step = endWhen([this] { return QFile::exists(stayPid); });
        } else if (end == "close" || editing) {
            step = endWhen(waitShows);
        } else {
            // The outputs get the end as they read their first page, the
            // optimize's compaction as it begins.
            FailStep::failAt = [&](const QString& s) {
                if (!ended && (job == "compaction" ? s == "compact-vacuum" : s.contains("obDoc")))
                    endNow();
                return false;
            };
            step = [&ended] { return ended; };
        }
        // The earlier output, which a stopped job leaves as it is.
        QString item = "mnRet";
        int idx = 6;
        if (job == "epub") {
            earlier = gUsrFd + "ePub/book.epub";
            idx = 3;
            Prompt::Script::Dialog([](QDialog* d) {
                auto* dlg = qobject_cast<sbEpub*>(d);
                if (!dlg)
                    return int(QDialog::Rejected);
                dlg->opOut[0]->setChecked(true);
                dlg->txNam->setText("book");
                dlg->cmOk_Click(0); // an identifier is made first, and the dialog stays
                dlg->cmOk_Click(0);
                return dlg->result();
            });
        } else if (job == "word") {
            earlier = home->filePath("out/notes.docx");
            idx = 2;
            Prompt::Script::Dialog([](QDialog* d) {
                auto* x = qobject_cast<sbExpDc*>(d);
                if (!x)
                    return int(QDialog::Rejected);
                x->opDoc[2]->setChecked(true);
                x->opOut[2]->setChecked(true);
                x->cmOk_Click(0);
                return int(QDialog::Accepted);
            });
            Prompt::Script::Text(earlier);
        } else if (job == "htm") {
            earlier = gUsrFd + "Htm/demo/index.htm";
            idx = 0;
            Prompt::Script::Dialog([](QDialog* d) {
                auto* h = qobject_cast<sbHtm*>(d);
                if (!h)
                    return int(QDialog::Rejected);
                h->opHmt[0]->setChecked(true);
                h->opFtp[0]->setChecked(true);
                h->chDel->setChecked(false);
                h->txHtm->setText("index");
                h->mnRet_Click(0);
                return h->result();
            });
        } else if (job == "site") {
            item = "mnRetWb";
            idx = 0;
        } else if (job == "word backup") {
            // The second page's backup, which a backup stopped at its first keeps.
            firstBackup = WordCopy::Path(backedUp(0));
            earlier = WordCopy::Path(backedUp(backedUp(0)));
            idx = 10;
            Prompt::Script::Answer(Prompt::Yes); // the backup saves the edited page first
            Prompt::Script::Answer(Prompt::Ok);
        } else if (job == "optimize") {
            item = "mnDbRet";
            idx = 0;
            Prompt::Script::Answer(Prompt::Yes); // the pages no tree shows go too
        } else if (job == "compaction") {
            item = "mnDbRet";
            idx = 0;
            Prompt::Script::Answer(Prompt::No); // the compaction alone
        } else if (job == "file insert") {
            // A kind LibreOffice converts, behind the wait window.
            Prompt::Script::Text(TestSupport::writeFile(home->filePath("in.rtf"), "{\\rtf1 挿入された文\\par}"));
            item = "mnInsDc";
            idx = 0;
        } else if (job == "upload") {
            Prompt::Script::Dialog([this](QDialog* d) {
                auto* w = qobject_cast<sbFtp*>(d);
                if (!w)
                    return int(QDialog::Rejected);
                w->opFtp[1]->setChecked(true);
                w->txFtp[1]->setText("ftp://site:secret@127.0.0.1:" + ftpPort + "/");
                w->cmRet_Click(0);
                return int(QDialog::Accepted);
            });
            item = "mnWeb";
            idx = 13;
        } else if (job == "large save") {
            Prompt::Script::Answer(Prompt::Yes); // the edited page is saved before the next shows
        }
        const QByteArray mark = "the earlier output";
        if (!earlier.isEmpty())
            TestSupport::writeFile(earlier, mark);
        const QMap<QString, QByteArray> exported = filesUnder(gUsrFd + "Htm/demo");
        const QMap<QString, QByteArray> uploaded = filesUnder(remote);
        TestSupport::LogCapture log;
        bool returnedOpen = false; // the database and the window were there when the job returned
        const auto run = [&] {
            if (large)
                gFm->tree()->SetLeaf(job == "large load" ? "1003" : "1001");
            else
                gFm->trigger(item, idx);
            returnedOpen = zSvr::inst().bOpen() && gFm->isVisible();
        };
        Run r;
        signalDuring(r, 0, false, step, run);
        FailStep::failAt = nullptr;
        Prompt::SetBeforeMessage({});
        QVERIFY(r.sent);
        QVERIFY2(!r.stuck, "the job stayed open after the end");
        QVERIFY2(returnedOpen, "the end closed the database under the running job");
        QVERIFY(!gFm->isVisible());
        QVERIFY2(r.shown.isEmpty(), qPrintable(r.shown.join('\n')));
        for (const char* done : {"に出力しました", "ｲﾝﾎﾟｰﾄを実行しました", "完了しました", "最適化をしました"})
            QVERIFY2(!log.has(QString::fromUtf8(done)), done);
        QVERIFY2(!QFile::exists(opened), "something was opened after the end");
        if (!earlier.isEmpty())
            QCOMPARE(TestSupport::readFile(earlier), mark);
        QCOMPARE(filesUnder(gUsrFd + "Htm/demo"), exported);
        if (job != "large save")
            QCOMPARE(page1003(), before);
        if (job == "word backup") { // stopped at its first page; the shown page has its copy
            QStringList written{firstBackup, earlier, WordCopy::Path(page)};
            written.sort();
            QCOMPARE(backups(), written);
        }
        if (job == "optimize")
            QCOMPARE(onDisk("Select txDoc From msDoc Where noDoc=9001").value(0).toString(), QString("枝のないﾍﾟｰｼﾞ"));
        if (job == "upload") {
            // The upload program is stopped with the program: let go, it uploads nothing.
            const pid_t child = pid_t(stayingPid());
            letGo();
            QTRY_VERIFY_WITH_TIMEOUT(::kill(child, 0) != 0, TestSupport::kEventBoundMs);
            QCOMPARE(filesUnder(remote), uploaded);
            ftp.kill();
            ftp.waitForFinished(TestSupport::kEventBoundMs);
        }
        if (editing) {
            const QString text = keptText(page);
            QVERIFY2(text.contains("終わりに残す行"), qPrintable(text.left(200)));
            QVERIFY(!text.contains("挿入された文"));
        }
    }

    // The real program as the desktop runs it, with real windows, ended while a
    // long job runs: by a signal, by the window's close (Alt+F4 through the
    // window manager) or by 文書ﾌｧｲﾙ > 終了 typed at once, as a quick user does.
    // It ends with status 0 within the bound and leaves no program of its own;
    // nothing is told after the end (a box would hold the program), nothing is
    // written (the earlier book as it was, no document, the file whole) and
    // nothing is opened.
    void realProgramEndsDuringTheJob_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("end"); // a signal's name, "close" or "終了"
        QTest::newRow("ePub, SIGTERM") << "epub"
                                       << "SIGTERM";
        QTest::newRow("ePub, SIGHUP") << "epub"
                                      << "SIGHUP";
        QTest::newRow("ePub, 終了") << "epub"
                                    << "終了";
        QTest::newRow("site build, 終了") << "site"
                                          << "終了";
        QTest::newRow("site build, SIGTERM") << "site"
                                             << "SIGTERM";
        QTest::newRow("link check, 終了") << "link check"
                                          << "終了";
        QTest::newRow("optimize, 終了") << "optimize"
                                        << "終了";
        QTest::newRow("file insert, 終了") << "file insert"
                                           << "終了";
        QTest::newRow("Word output, 終了") << "word"
                                           << "終了";
        QTest::newRow("Word output, closed") << "word"
                                             << "close";
    }
    void realProgramEndsDuringTheJob()
    {
        QFETCH(QString, job);
        QFETCH(QString, end);
        if (const QString why = RealProgram::toolsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (job == "epub" || job == "word")
            plantManyPages(1009);
        if (job == "site") // far more pages than a build writes while the end is asked for
            plantManyPages(1004, kSitePages);
        if (job == "optimize") // a file whose compaction takes a while
            QVERIFY(plantOnDisk("Create Table ballast (b Blob)")
                    && plantOnDisk("Insert Into ballast Select randomblob(200000) From (With Recursive n(i) As "
                                   "(Select 1 Union All Select i + 1 From n Where i < 1000) Select i From n)"));
        // A web server that takes the link check's request and never answers.
        QTcpServer silent;
        QByteArray heard;
        if (job == "link check") {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            connect(&silent, &QTcpServer::newConnection, this, [&] {
                while (QTcpSocket* s = silent.nextPendingConnection())
                    connect(s, &QTcpSocket::readyRead, this, [&heard, s] { heard += s->readAll(); });
            });
            QVERIFY(zSvr::inst().D_StDcDb(db));
            linkFirstPageTo(QString("http://127.0.0.1:%1/").arg(silent.serverPort()), 2);
            zSvr::inst().D_Close();
        }
        if (QTest::currentTestFailed())
            return;
        // The user-data folder the program finds in this environment.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Mivory/";
        const QByteArray mark = "the earlier book";
        const QString book = TestSupport::writeFile(data + "ePub/book.epub", mark);
        const QString document = home->filePath("out/notes.docx");
        QDir().mkpath(home->filePath("out"));
        const QString opened = home->filePath("opened.log");
        const QString opener = TestSupport::writeFile(home->filePath("bin/opener"),
                                                      ("#!/bin/sh\necho \"$@\" >> '" + opened + "'\n").toUtf8());
        QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner);
        // Real message boxes; standard error is read for what the program
        // would have told after the end.
        RealProgram p;
        QVERIFY2(p.start("mivory", {db, job == "word" ? "1009" : "1002"},
                         {.prompts = true, .errors = true, .env = {{"MIVORY_OPENER", opener}}}),
                 qPrintable(p.why()));
        // The main window (its title is the database's path), then the menu by its keys.
        const QString main = p.window("demo.txdb");
        QVERIFY2(!main.isEmpty(), "the main window did not show");
        // The start's wait window, which would take the keys, has gone. Each
        // count is taken once: a look that meets a window closing under it
        // fails, so a second look must not judge the first.
        QVERIFY(QTest::qWaitFor([&] { return p.windows().size() == 1; }, TestSupport::kEventBoundMs));
        startJob(job, p, main);
        if (QTest::currentTestFailed())
            return;
        const QString site = data + "Site/demo";
        const qsizetype siteFiles = fileCount(site);
        if (job == "epub") {
            // The book's pages are being written behind the wait window; the
            // quick user types 終了 as soon as the dialog has gone.
            RealProgram::keys({"alt+o"});
            if (end == "終了")
                QVERIFY2(windowGone(p, "ePub出力の指定"), "the ePub dialog stayed");
            else
                QTRY_VERIFY_WITH_TIMEOUT(filesUnder(data + "ePub/demo").size() > 50, TestSupport::kEventBoundMs);
        } else if (job == "site") {
            // the build is seen writing its pages
            QTRY_VERIFY_WITH_TIMEOUT(fileCount(site) > siteFiles + 20, TestSupport::kEventBoundMs);
        } else if (job == "link check") {
            QTRY_VERIFY_WITH_TIMEOUT(heard.contains("HEAD "), TestSupport::kEventBoundMs);
        } else if (job == "word") {
            RealProgram::keys({"alt+o"}); // the whole branch below page 1009, with headings
            typeFileName(p, "文書の出力先", document);
        }
        if (QTest::currentTestFailed())
            return;
        {
            // On a busy machine the program may not run while the user types:
            // held while the keys go, it meets them at its next turn of
            // events, with most of the site's pages still before it.
            if (job == "site")
                RealProgram::activate(main);
            const TestSupport::StoppedProcess held(job == "site" && end != "SIGTERM" ? int(p.pid()) : 0);
            if (end == "終了")
                p.askEnd(main, {"alt+f", "x"});
            else if (end == "close")
                p.close(main);
        }
        const bool ended = end == "終了" || end == "close" ? p.waitEnd() : p.endBy(end == "SIGHUP" ? SIGHUP : SIGTERM);
        QVERIFY2(ended, "the program did not end");
        QCOMPARE(p.endFault(), QString());
        const QString told = p.errors();
        for (const char* after : {"に出力しました", "最適化をしました", "ﾘﾝｸの確認を中止しました", "を読み込めません"})
            QVERIFY2(!told.contains(QString::fromUtf8(after)), qPrintable(told.right(2000)));
        QCOMPARE(TestSupport::readFile(book), mark);
        QVERIFY2(!QFile::exists(document), "the document was written after the end");
        QVERIFY2(!QFile::exists(opened), qPrintable(QString::fromUtf8(TestSupport::readFile(opened))));
        if (job == "link check") // the check stopped at the link it waited for
            QCOMPARE(heard.count("HEAD "), 1);
        if (job == "site") // the build stopped before its next page
            QVERIFY(fileCount(site) < siteFiles + kSitePages);
        QCOMPARE(onDisk("Select Count(*) From msDoc").value(0).toInt() > 0, true);
        QVERIFY(p.childrenLeft().isEmpty());
    }

    // While a command lets events through, the main window takes no input: a
    // key to the editor and a menu item do nothing inside it. 文書ﾌｧｲﾙ > 終了
    // asks for the end, which closes the command's run and comes once the
    // command has returned, its database still open until then; the edit is kept.
    void commandHoldsTheWindow()
    {
        start({db, "1002"});
        gFm->show();
        QVERIFY(QTest::qWaitForWindowExposed(gFm));
        type(gFm->editor(), "\n終わりに残す行");
        ptext::TxEngine* e = gFm->editor()->engine();
        const QString typed = e->plainText();
        QWidget* view = gFm->editor()->view();
        bool closed = false;
        {
            const Prompt::Nested command({});
            // as a user types: to the widget that has the focus on the display
            view->activateWindow();
            view->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(
                QApplication::focusWidget()
                    && (QApplication::focusWidget() == view || view->isAncestorOf(QApplication::focusWidget())),
                TestSupport::kEventBoundMs);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
            QCOMPARE(e->plainText(), typed);
            gFm->trigger("mnDb", 6); // 閉じる
            QVERIFY(zSvr::inst().bOpen());
            gFm->trigger("mnExit", 1);
            QVERIFY2(zSvr::inst().bOpen() && gFm->isVisible(), "the end ran inside the command");
            closed = command.closed();
        }
        QVERIFY2(closed, "終了 did not close the command's run");
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->isVisible(), TestSupport::kEventBoundMs);
        QVERIFY(!zSvr::inst().bOpen());
        QVERIFY(keptText(1002).contains("終わりに残す行"));
    }

    // A later signal while the end waits for a window to return closes what is
    // open again, here a menu opened meanwhile.
    void laterSignalClosesAgain()
    {
        start({db, "1002"});
        type(gFm->editor(), "\n終わりに残す行");
        SlowToClose dlg(gFm);
        dlg.setWindowTitle("待つ窓");
        QMenu menu(&dlg);
        menu.addAction("項目");
        int stage = 0;
        bool stuck = false;
        QElapsedTimer since;
        since.start();
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] {
            if (stage == 0 && dlg.isVisible()) {
                stage = 1;
                ::raise(SIGTERM);
            } else if (stage == 1 && dlg.asked > 0) {
                stage = 2;
                QTimer::singleShot(0, &dlg, [&] {
                    dlg.menuOpened = true;
                    menu.exec(dlg.mapToGlobal(QPoint(10, 10)));
                });
            } else if (stage == 2 && QApplication::activePopupWidget()) {
                stage = 3;
                ::raise(SIGHUP);
            } else if (!stuck && since.elapsed() > TestSupport::kEventBoundMs) {
                stuck = true;
                closeByHand();
            }
        });
        Prompt::Script::Enable(false);
        turn.start();
        Prompt::Exec(&dlg);
        Prompt::Script::Enable(true);
        QTRY_VERIFY_WITH_TIMEOUT(!gFm->isVisible(), TestSupport::kEventBoundMs);
        turn.stop();
        QCOMPARE(stage, 3);
        QVERIFY2(!stuck, "the window stayed open after the second signal");
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc()));
    }

    // A signal during a site build: the build stops before its next page, as a
    // kill would stop it, the program ends, and nothing is opened afterwards.
    void signalStopsTheSiteBuild()
    {
        const QString opened = home->filePath("opened.log");
        const QString opener = TestSupport::writeFile(home->filePath("bin/opener"),
                                                      ("#!/bin/sh\necho \"$@\" >> '" + opened + "'\n").toUtf8());
        QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner);
        const QString keep = Shell::opener();
        Shell::setOpener(opener);
        start({db, "1002"});
        Prompt::Script::Clear();
        Run r;
        // The walk has passed a page: the signal comes while it goes on.
        bool bWalking = false;
        FailStep::failAt = [&bWalking](const QString& s) {
            bWalking = bWalking || s == "site-walk";
            return false;
        };
        signalDuring(
            r, SIGTERM, false, [&bWalking] { return bWalking; }, [] { gFm->trigger("mnRetWb", 0); });
        FailStep::failAt = nullptr;
        Shell::setOpener(keep);
        QVERIFY(r.sent);
        QVERIFY(!r.stuck);
        QVERIFY(!gFm->isVisible());
        QVERIFY2(!QFile::exists(opened), "a page was opened after the end");
        QVERIFY2(r.shown.isEmpty(), qPrintable(r.shown.join('\n')));
        delete gFm;
        gFm = nullptr;
        yIni::release();

        // What the stopped build left is whole: the next build finishes.
        Prompt::Script::Clear();
        start({db, "1002"});
        Shell::setOpener(opener);
        gFm->trigger("mnRetWb", 0);
        Shell::setOpener(keep);
        QVERIFY(QFile::exists(opened));
    }
};

QTEST_MAIN(TestSessionRuns)
#include "test_sessionruns.moc"
