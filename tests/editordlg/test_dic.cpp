// The tooltip dictionary over a fixture database: the description rule, opening
// on a stored or a new phrase, storing, changing and deleting entries, phrases
// with a question mark or a quote, and the answers of OK and Cancel.
#include "DbFixture.h"
#include "TestSupport.h"
#include "core/shared/Globals.h"
#include "core/shared/yIni.h"
#include "core/zSvr.h"
#include "editordlg/sbDic.h"
#include "platform/base/Prompt.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TestDic : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;

    static QString stored(const QString& phrase)
    {
        return zSvr::inst()
            .R_Val(QStringLiteral("Select szDic From msDic Where skDic=?"), QStringLiteral("<none>"),
                   zBinds(QVariantList{phrase}))
            .toString();
    }

    // Opens the window on a phrase and description; work runs while it shows.
    static void open(QString& sk, QString& sz, const std::function<void(sbDic&)>& work)
    {
        Prompt::Script::Dialog([&](QDialog* d) {
            auto* dic = dynamic_cast<sbDic*>(d);
            work(*dic);
            return dic->result();
        });
        sbDic::Act(sk, sz);
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        yIni::release();
        gUsrFd = home->path() + "/";
        QVERIFY(TestSupport::openTemplateCopy(home->filePath("dic.txdb")));
        zSvr::inst().D_ExeSqB(QStringLiteral("Insert Into msDic (skDic,szDic) Values (?,?)"),
                              zBinds(QVariantList{QStringLiteral("東京"), QStringLiteral("首都")}));
        Prompt::Script::Clear();
    }
    void cleanup() { zSvr::inst().D_Close(); }

    void descriptionRule_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("signs dropped, rest wide") << QStringLiteral("Tom's <b>") << QStringLiteral("Ｔｏｍｓ　ｂ");
        QTest::newRow("voiced katakana kept") << QStringLiteral("ガイド") << QStringLiteral("ガイド");
        QTest::newRow("half-width voiced") << QStringLiteral("ｶﾞｲﾄﾞ") << QStringLiteral("ガイド");
        QTest::newRow("semi-voiced") << QStringLiteral("パン") << QStringLiteral("パン");
        QTest::newRow("hiragana") << QStringLiteral("がいど") << QStringLiteral("がいど");
        QTest::newRow("wide signs") << QStringLiteral("ａ＠ｂ!") << QStringLiteral("ａｂ");
        QTest::newRow("only signs") << QStringLiteral("?!\"") << QString();
    }
    void descriptionRule()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(sbDic::TipText(in), out);
    }

    // A stored phrase opens with its stored description; OK hands both back.
    void storedPhraseLoads()
    {
        QString sk = QStringLiteral("東京"), sz = QStringLiteral("別の説明");
        open(sk, sz, [](sbDic& d) {
            QCOMPARE(d.selectedIndex(), 0);
            QCOMPARE(d.txSZ->text(), QStringLiteral("首都"));
            QVERIFY(!d.newPhrase());
            QVERIFY(!d.mnDic[1]->isEnabled());
            QVERIFY(!d.mnDic[2]->isEnabled());
            // a changed description of the stored phrase can be stored
            d.txSZ->setText(QStringLiteral("日本の首都"));
            QVERIFY(d.mnDic[1]->isEnabled());
            d.mnDic_Click(1);
            QVERIFY(!d.mnDic[1]->isEnabled());
            d.cmOk[0]->click();
        });
        QCOMPARE(sk, QStringLiteral("東京"));
        QCOMPARE(sz, QStringLiteral("日本の首都"));
        QCOMPARE(stored(QStringLiteral("東京")), QStringLiteral("日本の首都"));
    }

    // A new phrase with "?" and a quote is stored as typed and found again; OK on
    // an unstored phrase asks first, and Cancel there keeps the window.
    void newPhraseStoredAsTyped()
    {
        QString sk = QStringLiteral("What's up?"), sz = QStringLiteral("ガ");
        open(sk, sz, [](sbDic& d) {
            QVERIFY(d.newPhrase());
            QCOMPARE(d.txSZ->text(), QStringLiteral("ガ"));
            Prompt::Script::Answer(Prompt::Cancel);
            d.cmOk[0]->click();
            QVERIFY(d.result() != QDialog::Accepted);
            QVERIFY(d.mnDic[2]->isEnabled());
            d.mnDic_Click(2);
            QCOMPARE(d.lsDic->count(), 2);
            QCOMPARE(d.lsDic->item(d.selectedIndex())->text(), QStringLiteral("What's up?"));
            QVERIFY(!d.newPhrase());
            d.cmOk[0]->click();
        });
        QCOMPARE(stored(QStringLiteral("What's up?")), QStringLiteral("ガ"));
        QCOMPARE(sk, QStringLiteral("What's up?"));
    }

    // "削除" removes the selected entry after the user confirms, even when the
    // phrase box was edited; declined, nothing goes. Cancel answers nothing.
    void deleteTakesTheSelectedEntry()
    {
        QString sk = QStringLiteral("東京"), sz;
        open(sk, sz, [](sbDic& d) {
            d.txSK->setText(QStringLiteral("東京都"));
            Prompt::Script::Answer(Prompt::Cancel);
            d.mnDic_Click(3);
            QCOMPARE(d.lsDic->count(), 1);
            Prompt::Script::Answer(Prompt::Ok);
            d.mnDic_Click(3);
            QCOMPARE(d.lsDic->count(), 0);
            QVERIFY(!d.mnDic[3]->isEnabled());
            d.cmOk[1]->click();
        });
        QCOMPARE(stored(QStringLiteral("東京")), QStringLiteral("<none>"));
        QVERIFY(sk.isEmpty() && sz.isEmpty());
    }

    // Typing a stored phrase selects it; another letter case only clears the new flag.
    void typingFindsStoredPhrases()
    {
        zSvr::inst().D_ExeSqB(QStringLiteral("Insert Into msDic (skDic,szDic) Values (?,?)"),
                              zBinds(QVariantList{QStringLiteral("Web"), QStringLiteral("ｳｪﾌﾞ")}));
        QString sk, sz;
        open(sk, sz, [](sbDic& d) {
            QCOMPARE(d.selectedIndex(), -1);
            d.txSK->setText(QStringLiteral("We"));
            QVERIFY(d.newPhrase());
            d.txSK->setText(QStringLiteral("Web"));
            QCOMPARE(d.txSZ->text(), QStringLiteral("ウェブ")); // shown normalised
            QVERIFY(d.selectedIndex() >= 0);
            d.mnDic_Click(0);
            d.txSK->setText(QStringLiteral("WEB"));
            QVERIFY(!d.newPhrase());
            QVERIFY(d.txSK->maxLength() == 50);
            d.cmOk[1]->click();
        });
    }
};

QTEST_MAIN(TestDic)
#include "test_dic.moc"
