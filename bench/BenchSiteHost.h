#pragma once
// A site build's host for the benchmarks: an editor that converts the pages, the
// current page kept here, and the head data asked for the page being built.
#include "editor/uTxm.h"
#include "publish/converter/yHtm.h"
#include "publish/site/SiteBuild.h"

#include <QObject>
#include <QString>

struct BenchSiteHost {
    uTxm ed;
    qint32 cur = 0;
    SiteBuild::Host host;

    BenchSiteHost()
    {
        QObject::connect(&ed, &uTxm::eAskHtmHd,
                         [this] { yHtm::inst().HtmHd(QString("ページ %1").arg(cur), "", "", "", false, 0, 0); });
        host.GetHtm = [this](const QByteArray& y, const QString& f, QString& hd, QString& bd) {
            bool converted = false;
            ed.GetHtm(y, f, hd, bd, converted);
            return converted;
        };
        host.GetHtmTask = [this](const QByteArray& y, const QString& f, const QString& w) {
            return ed.GetHtmTask(y, f, w);
        };
        host.CurNo = [this] { return cur; };
        host.SetCurNo = [this](qint32 n) { cur = n; };
    }
    BenchSiteHost(const BenchSiteHost&) = delete;
    BenchSiteHost& operator=(const BenchSiteHost&) = delete;
};
