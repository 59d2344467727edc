// A fresh home holds everything a test writes as a user, Qt's own settings too
// (a file dialog saves its state there as it closes), so that nothing is
// written into a home that has gone, making it again in the temporary folder.
#include "TestSupport.h"

#include <QFileInfo>
#include <QSettings>
#include <QTest>

class TestFreshHome : public QObject {
    Q_OBJECT

private slots:
    void qtSettingsFollowTheHome()
    {
        QString gone;
        {
            const auto first = TestSupport::freshHome();
            gone = first->path();
            QSettings(QSettings::UserScope, "QtProject").setValue("probe", 1);
        }
        QVERIFY(!QFileInfo::exists(gone));
        const auto home = TestSupport::freshHome();
        {
            QSettings s(QSettings::UserScope, "QtProject");
            s.setValue("probe", 2);
            s.sync();
        }
        QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone + " was made again"));
        QVERIFY(QFileInfo::exists(home->filePath(".config/QtProject.conf")));
    }
};

QTEST_MAIN(TestFreshHome)
#include "test_freshhome.moc"
