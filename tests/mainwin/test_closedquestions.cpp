// The questions whose いいえ writes over a page or drops the user's work, shown
// as real boxes on the display and closed without a button: by Escape, by the
// box's close box through the window manager (Alt+F4), and by the end of the
// session. A closed box is no one's いいえ: nothing is written or dropped.
#include "DbFixture.h"
#include "TestSupport.h"
#include "tests/editor/EditorHost.h"
#include "core/zDbSchema.h"
#include "core/zSvr.h"
#include "core/shared/Globals.h"
#include "editordlg/TxCmd.h"
#include "mainwin/DbImport.h"
#include "mainwin/PageRoad.h"
#include "platform/base/Prompt.h"
#include "platform/sys/SessionEnd.h"
#include "platform/text/TxEngine.h"

#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {
enum class Way { Escape, CloseBox, End };

void setUsr(const QString& key, const QString& value)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(QStringLiteral("TX_USR"));
    ini.SetVal(key, value);
    ini.SetGtx();
}

void plantPage(zSvr& d, int no, const QString& text, const char* date)
{
    ptext::TxEngine e;
    e.setSelText(text);
    QVERIFY(TestSupport::plantPages(d,
                                    "Insert Into msDoc (noDoc, szDoc, txDoc, obDoc, saTgs, dyUdt, wkRnd) "
                                    "Values (?, ?, ?, ?, '.', ?, 777)",
                                    {no, text, text, e.save(ptext::FmtDoc), QString(date)}));
}
} // namespace

class TestClosedQuestions : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    QProcess m_xdotool;
    int m_ends = 0;
    bool m_shown = false; // the real box was on the screen

    // Closes the real box that shows `text` once it is on the screen, as `way` says.
    void closeWhenShown(Way way, const QString& text)
    {
        auto* look = new QTimer(this);
        look->setInterval(20);
        connect(look, &QTimer::timeout, this, [this, look, way, text] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->text().contains(text))
                    box = b;
            if (!box)
                return;
            look->deleteLater();
            m_shown = true;
            if (way == Way::Escape) {
                QWidget* to = QApplication::focusWidget();
                QTest::keyClick(to && to->window() == box ? to : box, Qt::Key_Escape);
            } else if (way == Way::CloseBox) {
                m_xdotool.start(
                    "xdotool",
                    {"windowactivate", "--sync", QString::number(box->winId()), "key", "--clearmodifiers", "alt+F4"});
            } else {
                ::raise(SIGTERM);
            }
        });
        look->start();
    }

    // The question asked as a real box, closed by way; the `scripted`
    // questions before it take their answers from the queue.
    void askClosed(Way way, const QString& text, const std::function<void()>& ask, int scripted = 0)
    {
        m_shown = false;
        Prompt::SetBeforeMessage([scripted]() mutable {
            if (scripted-- == 0)
                Prompt::Script::Enable(false);
        });
        closeWhenShown(way, text);
        ask();
        Prompt::SetBeforeMessage({});
        Prompt::Script::Enable(true);
        QVERIFY2(m_shown, qPrintable("not asked: " + text));
        if (way == Way::CloseBox) {
            QVERIFY(m_xdotool.state() == QProcess::NotRunning || m_xdotool.waitForFinished(TestSupport::kEventBoundMs));
            QCOMPARE(m_xdotool.exitCode(), 0);
        }
        if (way == Way::End)
            QTRY_VERIFY_WITH_TIMEOUT(m_ends == 1, TestSupport::kEventBoundMs);
    }

    static std::unique_ptr<EditorHost> editedHost()
    {
        setUsr(QStringLiteral("更新確認"), QStringLiteral("確認"));
        auto h = std::make_unique<EditorHost>();
        h->ed->cOn(h.get(), 2);
        bool ok = false;
        h->ed->SetData(pageData(QStringLiteral("page A")), ok);
        h->ed->engine()->setSelection(6, 0);
        h->type(QStringLiteral(" typed"));
        h->show();
        return h;
    }

    // 一括 > 文書ﾃﾞｰﾀｰﾍﾞｰｽからｲﾝﾎﾟｰﾄ of a source whose copy of page 1002 is
    // newer, the pages here kept at the first question: the page is not replaced.
    void importNewerPage(Way way)
    {
        zSvr& here = zSvr::inst();
        const QString db = home->filePath("here.txdb");
        QVERIFY(zDbSchema::CreateFile(db));
        QVERIFY(here.D_StDcDb(db));
        plantPage(here, 1002, "ここの版", "2010-01-01 00:00:00");
        QVERIFY(here.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (0, 1002, 1, 'x')"));
        const QString src = home->filePath("src.txdb");
        QVERIFY(zDbSchema::CreateFile(src));
        {
            zSvr s;
            QVERIFY(s.D_StDcDb(src));
            plantPage(s, 2, "元の版", "2020-01-01 00:00:00");
            QVERIFY(s.D_ExeSq("Insert Into tbTree (noLfP, noLfC, inSrt, szDoc) Values (0, 2, 1, 'b')"));
        }
        Prompt::Script::Answer(Prompt::No); // keep the pages here, and ask for each
        DbImport imp;
        bool written = true;
        askClosed(
            way, "上書しないで良いですか", [&] { written = imp.Run(src); }, 1);
        QVERIFY(!written);
        QVERIFY2(!imp.sMsg.contains("ｲﾝﾎﾟｰﾄを実行しました"), qPrintable(imp.sMsg));
        QCOMPARE(here.R_Val("Select txDoc From msDoc Where noDoc=1002").toString(), QString("ここの版"));
        QCOMPARE(here.R_Val("Select Count(*) From msDoc").toInt(), 1);
        here.D_Close();
    }

    // 編集 > 初期化 with typed text: the typed text stays, still to be saved.
    void editorNew(Way way)
    {
        auto h = editedHost();
        askClosed(way, "現在の文書を保存しますか", [&] { h->ed->rtAct(TxCmd::New); });
        QCOMPARE(h->ed->engine()->plainText(), QString("page A typed"));
        QVERIFY(h->ed->bDcEdt());
        QCOMPARE(h->saves, 0);
    }

    // Another page loaded into the editor that asks (the reverse lookup's).
    void editorLoad(Way way)
    {
        auto h = editedHost();
        bool ok = true;
        askClosed(way, "現在の文書を保存しますか", [&] { h->ed->SetData(pageData("page B"), ok, false); });
        QVERIFY(!ok);
        QCOMPARE(h->ed->engine()->plainText(), QString("page A typed"));
        QVERIFY(h->ed->bDcEdt());
    }

    // The start's offer of work kept at the last end: the kept copy stays.
    void keptOffer(Way way)
    {
        const QString db = home->filePath("kept.txdb");
        QVERIFY(zDbSchema::CreateFile(db));
        QVERIFY(zSvr::inst().D_StDcDb(db));
        TestSupport::writeFile(PageRoad::UnsavedDoc(), pageData("kept"));
        TestSupport::writeFile(PageRoad::UnsavedInfo(), (zSvr::inst().sSvr + "\n1002\n0\nx").toUtf8());
        bool taken = false;
        askClosed(way, "前回の終了時に保存されていなかった編集内容があります", [&] {
            PageRoad::OfferKept(QString(), [&taken]() -> PageRoad* {
                taken = true;
                return nullptr;
            });
        });
        QVERIFY(!taken);
        QVERIFY(QFile::exists(PageRoad::UnsavedDoc()));
        QVERIFY(QFile::exists(PageRoad::UnsavedInfo()));
        zSvr::inst().D_Close();
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        resetEditorGlobals(home->path());
        Prompt::Script::Clear();
        m_ends = 0;
        SessionEnd::Install([this] {
            ++m_ends;
            return true;
        });
    }
    void cleanup()
    {
        SessionEnd::Install({});
        Prompt::Script::Enable(true);
        Prompt::Script::Clear();
        zSvr::inst().D_Close();
    }

    void closedWritesNothing_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<Way>("way");
        for (const char* q : {"import", "editor new", "editor load", "kept offer"}) {
            QTest::addRow("%s, Escape", q) << QString(q) << Way::Escape;
            QTest::addRow("%s, close box", q) << QString(q) << Way::CloseBox;
            QTest::addRow("%s, the end", q) << QString(q) << Way::End;
        }
    }
    void closedWritesNothing()
    {
        QFETCH(QString, question);
        QFETCH(Way, way);
        if (way == Way::CloseBox && QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("xdotool is not installed");
        if (way == Way::CloseBox && QGuiApplication::platformName() != "xcb")
            QSKIP("no X display with a window manager could start");
        if (question == "import")
            importNewerPage(way);
        else if (question == "editor new")
            editorNew(way);
        else if (question == "editor load")
            editorLoad(way);
        else
            keptOffer(way);
    }

    // A test answers a question with the closed answer from the queue.
    void scriptedClosedAnswer()
    {
        Prompt::Script::Answer(Prompt::Closed);
        QCOMPARE(Prompt::MsgBox("上書しないで良いですか", Prompt::YesNo), int(Prompt::Closed));
        QCOMPARE(Prompt::Script::Last().text, QString("上書しないで良いですか"));
    }
};

QTEST_MAIN(TestClosedQuestions)
#include "test_closedquestions.moc"
