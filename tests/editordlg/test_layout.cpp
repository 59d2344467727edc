// Every page of the editor's settings dialog, and each tab of its find and
// replace page, as a person sees it: each control at least at its minimum size
// and inside its frame, no two controls on top of each other, and no caption
// showing a literal "&".
#include "TestSupport.h"
#include "core/UserTextFormat.h"
#include "core/shared/Globals.h"
#include "editordlg/sbTxm.h"
#include "platform/base/Prompt.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {
// The controls a person reads or uses (a caption, a button, a box, a list to
// pick from); containers and views are looked into, not measured.
bool isControl(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QTabBar*>(w);
}

// Controls that draw their own insides: their children are not looked at.
bool isClosed(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QAbstractButton*>(w);
}

QString nameOf(const QWidget* w)
{
    QString n = w->objectName();
    if (n.isEmpty())
        if (const auto* l = qobject_cast<const QLabel*>(w))
            n = QStringLiteral("label \"%1\"").arg(l->text());
    if (n.isEmpty())
        n = QString::fromLatin1(w->metaObject()->className());
    return n;
}

// A caption with a single "&" shows it unless the label has a partner to jump to.
bool showsAmpersand(const QWidget* w)
{
    const auto* l = qobject_cast<const QLabel*>(w);
    if (!l || l->buddy() || l->textFormat() == Qt::RichText)
        return false;
    return QString(l->text()).remove(QStringLiteral("&&")).contains(QLatin1Char('&'));
}

void collect(QWidget* w, QStringList& faults)
{
    QList<QWidget*> controls;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || !c->isVisible() || c->isWindow())
            continue;
        if (isControl(c)) {
            controls << c;
            const QSize min = c->minimumSizeHint();
            if (min.isValid() && (c->width() < min.width() || c->height() < min.height()))
                faults << QStringLiteral("%1 is %2x%3, needs %4x%5")
                              .arg(nameOf(c))
                              .arg(c->width())
                              .arg(c->height())
                              .arg(min.width())
                              .arg(min.height());
            if (!w->rect().contains(c->geometry()))
                faults << nameOf(c) + QStringLiteral(" reaches out of ") + nameOf(w);
            if (showsAmpersand(c))
                faults << nameOf(c) + QStringLiteral(" shows a literal &");
        }
        if (!isClosed(c))
            collect(c, faults);
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int k = i + 1; k < controls.size(); ++k)
            if (controls[i]->geometry().intersects(controls[k]->geometry()))
                faults << nameOf(controls[i]) + QStringLiteral(" overlaps ") + nameOf(controls[k]);
}
} // namespace

class TestLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<ptext::TxEngine> eng;
    std::unique_ptr<sbTxm> dlg;

    // The faults of a page while it shows; tab picks a tab of the find page.
    QStringList faultsOf(const QString& mode, int tab = -1)
    {
        QStringList faults;
        Prompt::Script::Dialog([&](QDialog* d) {
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                faults << QStringLiteral("the window did not show");
            if (tab >= 0)
                d->findChild<QTabWidget*>(QStringLiteral("srTab"))->setCurrentIndex(tab);
            QApplication::processEvents();
            collect(d, faults);
            return int(QDialog::Rejected);
        });
        QString sJb = mode, sAns;
        dlg->Act(sJb, sAns);
        return faults;
    }

private slots:
    void init()
    {
        home = TestSupport::freshHome();
        gUsrFd = home->path() + QStringLiteral("/");
        for (int i = 0; i < 8; ++i)
            gUsFmt[size_t(i)] = Frmt::DefFmt(i);
        eng = std::make_unique<ptext::TxEngine>();
        eng->setText(QStringLiteral("a page"));
        dlg = std::make_unique<sbTxm>();
        dlg->cOn(eng.get());
    }

    void cleanup()
    {
        dlg.reset();
        eng.reset();
    }

    void everyPageShowsItsControls_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("tab");
        for (const char* m : {"TB", "PG", "US", "DP", "LK", "IM", "TF"})
            QTest::addRow("%s", m) << QString::fromLatin1(m) << -1;
        QTest::addRow("FD find") << QStringLiteral("FD") << 0;
        QTest::addRow("FD replace") << QStringLiteral("FD") << 1;
        QTest::addRow("FD replace with format") << QStringLiteral("FD") << 2;
    }

    void everyPageShowsItsControls()
    {
        QFETCH(QString, mode);
        QFETCH(int, tab);
        const QStringList faults = faultsOf(mode, tab);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
