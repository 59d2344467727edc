#pragma once
// The converter's program-wide inputs as a freshly opened database gives them:
// the default user text formats and line spacing, no page-file list; and the
// golden files.
#include "core/HomeSettings.h"
#include "core/UserTextFormat.h"
#include "TestSupport.h"

inline void defaultFormats()
{
    for (int i = 0; i < 8; ++i)
        gUsFmt[size_t(i)] = Frmt::DefFmt(i);
    gUsLsp = 1.2f;
    gHtmLst.clear();
    gHtmMap.clear();
}

// A golden file of these tests, as text.
inline QString golden(const QString& name)
{
    return QString::fromUtf8(TestSupport::readFile(TestSupport::sourceDir() + "/tests/publish/golden/" + name));
}
