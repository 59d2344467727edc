// Pages converted at the same time on several threads, each thread with its own
// converter, engines and work folder, come out as the same conversions give one
// after another on the program's thread: the site form (engine export, pictures
// moved into the shared picture folder, links, a local file copied into the site)
// and the static export's form.
#include "platform/base/Prompt.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxHtml.h"
#include "publish/converter/yHtm.h"

#include "HtmFixture.h"
#include "TestSupport.h"
#include "mainwin/DemoDb.h"
#include "platform/base/Codec.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
constexpr int kThreads = 4;

struct Page {
    QString name, body;
};

struct Result {
    QString site, css, body, book;
    bool ok = false;
    bool operator==(const Result& o) const
    {
        return site == o.site && css == o.css && body == o.body && book == o.book && ok == o.ok;
    }
};

// The three forms of one page; the site form from the engine's export as the
// work folder holds it, as the site build reads it. Book pages share one
// picture folder, as in a book.
Result convert(yHtm& h, ptext::TxEngine& eng, const QString& sFL, const QString& sFLx, const QString& sFLb)
{
    Result r;
    bool ok = false;
    QString sExp, hd, bd;
    if (!ptext::TxHtml::exportFile(eng, h.sWkFd + "temp.htm") || !Codec::readUtf8File(h.sWkFd + "temp.htm", sExp))
        return r;
    h.HtmHd("", "", "", "", false, 0, 0);
    h.CnvExp(sExp, sFL, hd, bd, QString::fromUtf8("用語\t説明の文\r"), ok);
    r.site = hd + bd;
    h.cGetHtm(&eng, sFLx, QString(), r.css, r.body, r.ok);
    r.ok = r.ok && ok;
    h.cSaveHtm(&eng, false, sFLb, QString(), "book", 2, ok);
    r.ok = r.ok && ok && Codec::readUtf8File(sFLb, r.book);
    return r;
}
} // namespace

class TestHtmThreads : public QObject {
    Q_OBJECT
private slots:
    void init() { defaultFormats(); }

    void pagesAtOnceAsOneAfterAnother()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString home = tmp.path();
        const QString sSite = home + "/Site/db/", sHtm = home + "/Htm/db/", sBook = home + "/ePub/book/OEBPS/";
        QVERIFY(QDir().mkpath(sSite + "pub") && QDir().mkpath(sHtm) && QDir().mkpath(sBook)
                && QDir().mkpath(home + "/docs") && QDir().mkpath(home + "/other"));
        // Large enough that its copy takes a while: every thread starts with the page
        // linking it, from a folder the run publishes from; the page's other file is
        // asked for.
        TestSupport::writeFile(home + "/docs/file #1.txt", QByteArray(8 << 20, 'x'));
        TestSupport::writeFile(home + "/other/note.txt", "a note");
        gHtmMap.insert(1003, "edit.htm"); // a page with a name of its own

        const QString dir = DemoDb::SourceDir() + "/pages";
        QList<Page> pages;
        for (const QString& f : QDir(dir).entryList({"*.txt"}, QDir::Files, QDir::Name))
            pages << Page{f.left(4), demoBody(dir + "/" + f)};
        pages.prepend(
            Page{"link",
                 QString::fromUtf8(
                     "# 資料\n{link:%1/docs/file #1.txt|資料} {link:%1/other/note.txt|メモ} と {tip:x|用語} と "
                     "{tag:1003|編集}\n| a | b |\n| 1 | 2 |\n")
                     .arg(home)});

        yHtm base; // what the run sets up before its threads start
        base.iDtd = 2;
        base.sPgFd = sSite + "pub/";
        base.sLnFd = sSite + "lnk/";
        base.LnkRun({home + "/docs"});
        auto file = [&](const QString& sFd, int t, const Page& p) {
            return QString("%1t%2_%3.htm").arg(sFd).arg(t).arg(p.name);
        };
        auto book = [&](int t, const Page& p) { return QString("%1t%2_%3.xhtml").arg(sBook).arg(t).arg(p.name); };
        auto engines = [&] {
            std::vector<std::unique_ptr<ptext::TxEngine>> v;
            for (const Page& p : pages) {
                v.push_back(std::make_unique<ptext::TxEngine>());
                DemoDb::FillPage(*v.back(), p.body, dir);
            }
            return v;
        };

        // One after another on this thread.
        Prompt::Script::Enable(true);
        QList<bool> askedOnMain;
        Prompt::SetBeforeMessage([&askedOnMain] { askedOnMain << (QThread::currentThread() == qApp->thread()); });
        QList<QList<Result>> want(kThreads);
        {
            yHtm h = base;
            h.cOn(0, nullptr, home + "/Wrk/main/");
            QVERIFY(QDir().mkpath(h.sWkFd));
            auto eng = engines();
            for (int t = 0; t < kThreads; ++t)
                for (int i = 0; i < pages.size(); ++i)
                    want[t] << convert(h, *eng[size_t(i)], file(sSite + "pub/", t, pages[i]), file(sHtm, t, pages[i]),
                                       book(t, pages[i]));
        }
        for (const Result& r : std::as_const(want[0]))
            QVERIFY(r.ok);
        QVERIFY(want[0].first().site.contains("../lnk/file%20%231.txt"));
        QVERIFY(want[0].first().site.contains("../lnk/note.txt"));

        // The same, all threads at once, each starting at another page.
        std::vector<std::vector<Result>> got(kThreads, std::vector<Result>(size_t(pages.size())));
        QList<QThread*> threads;
        int running = kThreads;
        QEventLoop loop;
        for (int t = 0; t < kThreads; ++t) {
            auto eng = std::make_shared<std::vector<std::unique_ptr<ptext::TxEngine>>>(engines());
            QThread* th = QThread::create([&, t, eng] {
                yHtm h = base;
                h.cOn(0, nullptr, home + QString("/Wrk/t%1/").arg(t));
                QDir().mkpath(h.sWkFd);
                for (int k = 0; k < pages.size(); ++k) {
                    const int i = k == 0 ? 0 : 1 + (k - 1 + t * 3) % int(pages.size() - 1);
                    got[size_t(t)][size_t(i)] = convert(h, *(*eng)[size_t(i)], file(sSite + "pub/", t, pages[i]),
                                                        file(sHtm, t, pages[i]), book(t, pages[i]));
                }
            });
            for (const auto& e : *eng)
                e->moveToThread(th);
            // The threads' questions are asked on this thread, so it keeps turning.
            connect(th, &QThread::finished, &loop, [&] {
                if (--running == 0)
                    loop.quit();
            });
            threads << th;
        }
        for (QThread* th : threads)
            th->start();
        loop.exec();
        for (QThread* th : threads) {
            th->wait();
            delete th;
        }
        Prompt::Script::Enable(false);
        Prompt::SetBeforeMessage({});
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < pages.size(); ++i) {
                const Result& r = got[size_t(t)][size_t(i)];
                QVERIFY2(r.ok, qPrintable(QString("thread %1, page %2").arg(t).arg(pages[i].name)));
                QVERIFY2(r == want[t][i], qPrintable(QString("thread %1, page %2").arg(t).arg(pages[i].name)));
            }
        // Each converter asked once whether the file's folder may be published,
        // always on the program's thread, which shows the windows.
        QCOMPARE(askedOnMain, QList<bool>(1 + kThreads, true));
    }
};

QTEST_MAIN(TestHtmThreads)
#include "test_htmthreads.moc"
