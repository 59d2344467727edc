#pragma once
// A stand-in for a window that hosts the tree control: it records every event
// the tree raises, and can refuse a change of the shown page.
//
// Records: "doc:<parent>/<page>/<caption>/<kind>/<protected 0|1>", "msg:<text>",
// "chk", "rc:<1 tree|0 list>", "fnd:<words>".
#include "TestSupport.h"
#include "TreeFixture.h"

#include "core/shared/Globals.h"
#include "platform/base/Prompt.h"
#include "tree/uTrX.h"
#include "tree/uTrXViews.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTreeWidgetItem>
#include <QWidget>
#include <QtTest>
#include <memory>

class TreeHost : public QWidget {
public:
    uTrX* tree = nullptr;
    QStringList log;
    bool cancelMove = false;

    TreeHost()
    {
        tree = new uTrX(this);
        tree->setGeometry(0, 0, 320, 600);
        connect(tree, &uTrX::eSetDoc, this,
                [this](const QString& p, const QString& n, const QString& s, int j, bool h) {
                    log << QString("doc:%1/%2/%3/%4/%5").arg(p, n, s).arg(j).arg(h ? 1 : 0);
                });
        connect(tree, &uTrX::eFmMsg, this, [this](const QString& m) { log << "msg:" + m; });
        connect(tree, &uTrX::eChkMove, this, [this](bool& c) {
            log << "chk";
            c = cancelMove;
        });
        connect(tree, &uTrX::eRightClick, this, [this](bool t) { log << QString("rc:%1").arg(t ? 1 : 0); });
        connect(tree, &uTrX::eFndWd, this, [this](const QString& w) { log << "fnd:" + w; });
        resize(320, 600);
        show();
    }
    // The tree outlives the log: closing the window takes the focus from the
    // search box, whose leaving can still raise events.
    ~TreeHost() override { tree->disconnect(this); }

    // The way the main window fills its tree.
    void fill()
    {
        tree->ClearItem(true);
        tree->SetNodes("0");
        tree->SetFrame(1);
        log.clear();
    }

    QStringList take()
    {
        QStringList l = log;
        log.clear();
        return l;
    }
    QStringList docs() const { return log.filter(QRegularExpression("^doc:")); }

    // The key of the first node (display order) of a tree showing page no under a parent page.
    static QString keyIn(const uTrX* t, qint32 no, qint32 parent = -1)
    {
        for (QTreeWidgetItemIterator i(t->trView); *i; ++i) {
            const QString k = uTrX::keyOf(*i);
            if (uTrX::KyToNo(k) != QString::number(no))
                continue;
            const QString p = (*i)->parent() ? uTrX::KyToNo(uTrX::keyOf((*i)->parent())) : "0";
            if (parent < 0 || p == QString::number(parent))
                return k;
        }
        return QString();
    }
    // Selects a node of a tree as the user's click would, and releases the button on it.
    static void clickIn(uTrX* t, QTreeWidgetItem* it, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        t->trView->scrollToItem(it);
        const QPoint at = t->trView->visualItemRect(it).center();
        QTest::mouseClick(t->trView->viewport(), b, m, at);
    }
    QString key(qint32 no, qint32 parent = -1) const { return keyIn(tree, no, parent); }
    QTreeWidgetItem* item(qint32 no, qint32 parent = -1) const { return tree->node(key(no, parent)); }
    void click(QTreeWidgetItem* it, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        clickIn(tree, it, b, m);
    }
    // Opens the node of page no (under parent) like a click on it.
    void open(qint32 no, qint32 parent = -1) { click(item(no, parent)); }

    // Captions of the children of a node (top level for null), in display order.
    QStringList captions(QTreeWidgetItem* it) const
    {
        QStringList l;
        const int n = it ? it->childCount() : tree->trView->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            l << (it ? it->child(i) : tree->trView->topLevelItem(i))->text(0);
        return l;
    }
};

// The frame of the tree tests on the small database: a temporary user folder,
// the database built once, and a fresh copy opened for each test.
struct SmallDbCase {
    std::unique_ptr<QTemporaryDir> home;
    QString tmpl;
    int n = 0;

    bool start()
    {
        home = TestSupport::freshHome();
        gUsrFd = home->path() + "/";
        tmpl = home->filePath("small.txdb");
        return TreeFixture::MakeSmall(tmpl);
    }
    bool fresh()
    {
        Prompt::Script::Clear();
        return TreeFixture::OpenCopy(tmpl, home->filePath(QString("db%1.txdb").arg(++n)));
    }
    // A fresh copy and a new host window over it; with fill the tree is loaded
    // the way the main window loads it.
    bool fresh(std::unique_ptr<TreeHost>& host, bool fill = true)
    {
        host.reset();
        if (!fresh())
            return false;
        host = std::make_unique<TreeHost>();
        if (fill)
            host->fill();
        return true;
    }
    void finish() { TreeFixture::db().D_Close(); }
};
