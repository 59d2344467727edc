// The SQL and template forms of the placeholder filler, the dialect rewrite and
// the data-link file: pure text, no database.
#include "core/zDataLink.h"
#include "core/zSqlDialect.h"
#include "core/zSvr.h"

#include <QTemporaryDir>
#include <QtTest>

using zSqlDialect::Postgres;
using zSqlDialect::SQLite;

// Exercises pure text helpers through Qt's data-driven tests: a slot ending in _data fills a
// table, and the slot with the same name minus the suffix runs once per row and fetches the
// columns by name. Column names and types in the two slots must therefore match. The fill and
// translate rows compare whole output strings, so spacing and letter case count. The date and
// data-link slots have no table and check their cases in sequence, the latter rewriting one
// temporary file between reads.
class TestDbText : public QObject {
    Q_OBJECT
private slots:
    void sqlFill_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("out");
        QTest::newRow("quote doubled inside quotes, numbers bare")
            << "Update tbTree Set szDoc='?' Where noLfP=? And noLfC=?" << QVariantList{"O'Neil", 1001, 1002}
            << "Update tbTree Set szDoc='O''Neil' Where noLfP=1001 And noLfC=1002";
        // If filled text were scanned again, the ? inside the first value would swallow "x". Here
        // it stays and the second placeholder still gets its own value.
        QTest::newRow("question marks of values survive")
            << "Select '?', '?'" << QVariantList{QString::fromUtf8("何?"), "x"}
            << QString::fromUtf8("Select '何?', 'x'");
        QTest::newRow("null bare and quoted") << "a=? b='?'" << QVariantList{QVariant(), QVariant()} << "a=Null b=''";
        // 9007199254740991 is 2^53 - 1, which a double holds exactly. Formatting with the usual
        // six significant digits would give 9.0072e+15 and match the wrong row.
        QTest::newRow("whole double exact")
            << "wkRnd=?" << QVariantList{9007199254740991.0} << "wkRnd=9007199254740991";
        QTest::newRow("fraction in C form") << "x=?" << QVariantList{1.25} << "x=1.25";
        // The same type has two forms: a bare flag becomes a number, true giving -1, while a
        // quoted one becomes a word, false giving False.
        QTest::newRow("flag bare is -1") << "b=? c='?'" << QVariantList{true, false} << "b=-1 c='False'";
        // A bare date brings its own quotes and a quoted one must not get a second pair. A QDate
        // without a time is written as midnight.
        QTest::newRow("date bare is a literal")
            << "d=? e='?'" << QVariantList{QDateTime(QDate(2030, 1, 3), QTime(14, 5, 9)), QDate(2009, 2, 3)}
            << "d='2030-01-03 14:05:09' e='2009-02-03 00:00:00'";
        // Text in a bare position stays unquoted when it reads as a column name or a list of
        // numbers; the uneven spacing of the list is kept.
        QTest::newRow("column name and number list bare")
            << "Set ? = 1 Where noLfC in (?)" << QVariantList{"dyPub", "1, 2,3"}
            << "Set dyPub = 1 Where noLfC in (1, 2,3)";
        QTest::newRow("classic date literals bare")
            << "? ?" << QVariantList{"#02/03/09 14:05:09#", "convert(datetime,'2009/02/03 14:05:09')"}
            << "#02/03/09 14:05:09# convert(datetime,'2009/02/03 14:05:09')";
        // This starts like a number, but the semicolon and words keep it from counting as a number
        // list, so the whole value ends up inside one literal.
        QTest::newRow("other text bare is quoted")
            << "Where noDoc=?" << QVariantList{"1; Delete From msDoc"} << "Where noDoc='1; Delete From msDoc'";
        QTest::newRow("surplus values and placeholders") << "a=? b=?" << QVariantList{1} << "a=1 b=?";
    }
    void sqlFill()
    {
        QFETCH(QString, tpl);
        QFETCH(QVariantList, values);
        QFETCH(QString, out);
        zSvr::T_CnvSq(tpl, values);
        QCOMPARE(tpl, out);
    }

    void templateFill_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("out");
        QTest::newRow("null and 5") << QVariantList{QVariant(), 5} << "a= b=5";
        QTest::newRow("one value") << QVariantList{1} << "a=1 b=?";
        // Unlike the SQL form, which keeps a value's question mark, the template form drops it:
        // x?y becomes xy, and 2 still lands in b.
        QTest::newRow("value loses its ?") << QVariantList{"x?y", 2} << "a=xy b=2";
        QTest::newRow("third ignored") << QVariantList{1, 2, 3} << "a=1 b=2";
        QTest::newRow("quotes untouched") << QVariantList{"it's", "<b>"} << "a=it's b=<b>";
    }
    void templateFill()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, out);
        QString t = "a=? b=?";
        zSvr::T_CnvTp(t, values);
        QCOMPARE(t, out);
        QString v = "a=? b=?";
        // Values can also be passed as separate arguments instead of a list. The bare text gets
        // both outer quotes and a doubled inner one.
        zSvr::T_CnvSq(v, 7, QString("it's"));
        QCOMPARE(v, QString("a=7 b='it''s'"));
    }

    void translate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("pg");
        QTest::addColumn<QStringList>("out");
        QTest::newRow("top") << "Select Top 1 noLfC From tbTree Where noLfP = 0 Order By inSrt " << false
                             << QStringList{"Select noLfC From tbTree Where noLfP = 0 Order By inSrt LIMIT 1 "};
        // The limit belongs to the subquery, so it must land before that closing parenthesis, not
        // at the end of the statement. Distinct stays in place.
        QTest::newRow("top distinct in subquery")
            << "Select a From t Where b in (Select Distinct Top 2 c From u Order By c) And d=1;" << true
            << QStringList{"Select a From t Where b in (Select Distinct c From u Order By c LIMIT 2) And d=1;"};
        // Slashed dates are read month first, so 02/03/09 is 3 February 2009. The two-digit year
        // 09 falls in 2009 but 99 in 1999, and a missing time becomes midnight.
        QTest::newRow("hash date with two-digit year")
            << "Update t Set d=#02/03/09 14:05:09# Where e<#12/31/99#" << false
            << QStringList{"Update t Set d='2009-02-03 14:05:09' Where e<'1999-12-31 00:00:00'"};
        QTest::newRow("server date") << "Set d = convert(datetime,'2024/01/03 14:05:09')" << true
                                     << QStringList{"Set d = '2024-01-03 14:05:09'"};
        // LIKE is case-sensitive in PostgreSQL, whereas SQLite's ignores case for ASCII letters by
        // default, so only the server dialect needs ILIKE.
        QTest::newRow("like ignores case on the server") << "Where saTgs like '%.5.%' And x LIKE ?" << true
                                                         << QStringList{"Where saTgs ILIKE '%.5.%' And x ILIKE ?"};
        QTest::newRow("like stays on sqlite") << "Where a Like 'x'" << false << QStringList{"Where a Like 'x'"};
        QTest::newRow("quoted text untouched") << "Select 'Top 1 #01/02/03# like' As [noDoc]" << true
                                               << QStringList{"Select 'Top 1 #01/02/03# like' As noDoc"};
        // SQLite adds one column per ALTER TABLE, so one input can yield several statements; this
        // is why the result is a list, in column order.
        QTest::newRow("alter add sqlite")
            << "Alter Table msDoc Add nDcS Long, iCmp integer" << false
            << QStringList{"ALTER TABLE msDoc ADD COLUMN nDcS INTEGER", "ALTER TABLE msDoc ADD COLUMN iCmp INTEGER"};
        // The length in text(50) is dropped, and the two words of double precision must be kept
        // together as one type.
        QTest::newRow("alter add server types")
            << "Alter Table msDoc Add txHd ntext, dyHtm datetime, x text(50), y double precision" << true
            << QStringList{"ALTER TABLE msDoc ADD COLUMN txHd TEXT", "ALTER TABLE msDoc ADD COLUMN dyHtm TIMESTAMP",
                           "ALTER TABLE msDoc ADD COLUMN x TEXT", "ALTER TABLE msDoc ADD COLUMN y DOUBLE PRECISION"};
        QTest::newRow("alter drop") << "Alter Table tbTree Drop Column nLpS, nLcS, iCmp" << false
                                    << QStringList{"ALTER TABLE tbTree DROP COLUMN nLpS",
                                                   "ALTER TABLE tbTree DROP COLUMN nLcS",
                                                   "ALTER TABLE tbTree DROP COLUMN iCmp"};
    }
    void translate()
    {
        QFETCH(QString, in);
        QFETCH(bool, pg);
        QFETCH(QStringList, out);
        QCOMPARE(zSqlDialect::Translate(in, pg ? Postgres : SQLite), out);
    }

    void datesAndLike()
    {
        const QDateTime d(QDate(2009, 2, 3), QTime(14, 5, 9));
        QCOMPARE(zSqlDialect::ParseDate("2009-02-03T14:05:09.000"), d);
        QCOMPARE(zSqlDialect::ParseDate("2009/02/03 14:05:09"), d);
        // The 12-hour form is month first too: 2:05:09 PM must become 14:05:09.
        QCOMPARE(zSqlDialect::ParseDate("02/03/09 2:05:09 PM"), d);
        QVERIFY(!zSqlDialect::ParseDate("2009-02-30").isValid());
        QVERIFY(!zSqlDialect::ParseDate("title").isValid());
        // The stored form, and texts of its length that are no date.
        QCOMPARE(zSqlDialect::ParseDate("2009-02-03 14:05:09"), d);
        // Each text has the 19 characters of the stored form, so length alone cannot accept it:
        // they fail on the day, the hour, a non-digit and the separators.
        for (const char* bad :
             {"2009-02-30 14:05:09", "2009-02-03 25:05:09", "2009-02-03 14:05:6x", "2009-02-03 14.05.09"})
            QVERIFY2(!zSqlDialect::ParseDate(bad).isValid(), bad);
        // Without C++ escaping, 50%_a\b becomes 50\%\_a\\b. The backslash must be doubled as well,
        // or it would act as an escape for the character after it.
        QCOMPARE(zSvr::T_LikeEsc("50%_a\\b"), QString("50\\%\\_a\\\\b"));
    }

    void dataLink()
    {
        QTemporaryDir dir;
        const QString p = dir.filePath("site.udl");
        // Each call replaces the whole file, and f closes on leaving the lambda, so the bytes are
        // written out before the next Read.
        auto write = [&](const QByteArray& text) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        };
        // Covers a UTF-8 byte order mark, a section header, a comment line, keys in mixed case and
        // spaces around the equals sign.
        write("\xEF\xBB\xBF[link]\n; comment\nprovider = PostgreSQL\nHOST=db.lan\nPort=6543\nDatabase=site\n"
              "user=alice\nSSLMode=Require\nPassword=secret\nMode=Read\n");
        zDataLink lk;
        QVERIFY(zDataLink::Read(p, lk));
        QCOMPARE(lk.host, QString("db.lan"));
        QCOMPARE(lk.port, 6543);
        QCOMPARE(lk.user, QString("alice"));
        QCOMPARE(lk.sslmode, QString("require"));
        QVERIFY(lk.bReadOnly && !lk.bSqlite);
        QCOMPARE(lk.dataSource(), QString("db.lan:6543/site"));
        QVERIFY(!lk.text().contains("secret"));
        // The written text reads back the same.
        write(lk.text().toUtf8());
        // A fresh object ensures that nothing left over from lk can make the comparison pass. The
        // password is outside this check, since text() omits it.
        zDataLink back;
        QVERIFY(zDataLink::Read(p, back));
        QCOMPARE(back.text(), lk.text());

        // A relative database path is resolved against the folder of the link file, not the
        // working directory.
        write("Provider=SQLite\nDatabase=sub/a.txdb\n");
        QVERIFY(zDataLink::Read(p, lk));
        QVERIFY(lk.bSqlite);
        QCOMPARE(lk.database, dir.filePath("sub/a.txdb"));

        // Refused in turn: no database, extra text after the SSL mode that would smuggle in
        // another setting, a port above 65535, and an unknown provider.
        for (const QByteArray& bad :
             {QByteArray("Host=x\n"), QByteArray("Database=a\nSSLMode=on host=evil\n"),
              QByteArray("Database=a\nPort=99999\n"), QByteArray("Provider=Jet\nDatabase=a\n")}) {
            write(bad);
            QVERIFY2(!zDataLink::Read(p, lk), bad.constData());
        }
        QVERIFY(!zDataLink::Read(dir.filePath("missing.udl"), lk));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDbText)
#include "test_dbtext.moc"
