#include "publish/converter/yHtm.h"
#include "platform/base/Esc.h"

#include "platform/base/Codec.h"
#include "core/HomeSettings.h"
#include "core/UserTextFormat.h"
#include "core/zClt.h"
#include "platform/text/TxEngine.h"
#include "platform/text/TxHtml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {
std::unique_ptr<yHtm>& instance()
{
    static std::unique_ptr<yHtm> p;
    return p;
}
} // namespace

yHtm::yHtm() = default;

yHtm& yHtm::inst()
{
    auto& p = instance();
    if (!p)
        p = std::make_unique<yHtm>();
    return *p;
}

void yHtm::release() { instance().reset(); }

std::shared_ptr<yHtm> yHtm::WorkerCopy() const
{
    auto c = std::make_shared<yHtm>(*this);
    c->bOnWorker = true;
    return c;
}

void yHtm::cOn(int, QObject* xEng, const QString& sWph)
{
    xTx = xEng;
    sWkFd = sWph;
    if (!sWkFd.isEmpty() && !sWkFd.endsWith('/'))
        sWkFd += '/';
}

void yHtm::cOff()
{
    aTag.clear();
    nTag = 0;
    sClsLst.clear();
}

void yHtm::E_Opt(int yTf, int yNtOpt)
{
    yTb = yTf;
    yNt = yNtOpt;
}

void yHtm::HtmHd(const QString& sTitle, const QString& sDsc, const QString& sKwd, const QString& sCpy, bool bPng,
                 int yNoIdx, int yFit)
{
    // Kept as typed: the head writer escapes each value where it goes.
    sTT = sTitle;
    sDs = sDsc;
    sKw = sKwd;
    sCp = sCpy;
    bPg = bPng;
    yNn = yNoIdx;
    yTb = yFit;
}

void yHtm::CnvHtml(const QString& sFL, QString& sHd, QString& sBd, const QString& sTp, bool& bOk)
{
    QString sExp;
    if (!ExpEngine(sExp)) {
        bOk = false;
        sHd.clear();
        sBd.clear();
        EndPage();
        return;
    }
    CnvExp(sExp, sFL, sHd, sBd, sTp, bOk);
}

void yHtm::CnvExp(const QString& sExp, const QString& sFL, QString& sHd, QString& sBd, const QString& sTp, bool& bOk)
{
    bOk = false;
    QString sHdNew, sBdNew;
    try {
        Convert(sExp, sFL, sHdNew, sBdNew, sTp);
        bOk = true;
    } catch (const Fail&) {
    } catch (const std::exception&) {
    }
    // A failed page hands back nothing, so no caller can store a half-made body.
    sHd = bOk ? sHdNew : QString();
    sBd = bOk ? sBdNew : QString();
    EndPage();
}

// The steps of one conversion, in their fixed order; each works on the whole page.
void yHtm::Convert(const QString& sExp, const QString& sFL, QString& sHd, QString& sBd, const QString& sTp)
{
    QString sHdX, sBdX, sBase;
    if (!SpltExp(sExp, sHdX, sBdX, sBase)) // 1 export split
        throw Fail{};
    MovPic(sBdX, sBase, sFL, iPfold); // 2 pictures
    const QString sTip = TipCss(); // 3 tooltip style
    SetTags(sBdX, sFL, sBase); // 4 records
    CnvTbl(); // 5 table sizes
    CnvTip(sTip, sTp); // 6 tooltip links
    AttrCss(); // 7 attributes to styles
    DelSpnImg(); // 8 spans around a lone picture
    DelEmpty(); // 9 empty wrappers
    CnvLi(); // 10 list items
    DelSpnSp(); // 11 spans around "&nbsp;"
    MrgDivSpn(); // 12 paragraphs with one span
    CnvTdDiv(); // 13 empty paragraphs, cell contents
    JoinTbl(); // 14 adjacent tables
    CnvHn(); // 15 headings
    DelSpnTr(); // 16 empty spans, body and row defaults
    DelUlDup(); // 17 list declarations
    DelTdDup(); // 18 cell declarations
    SiteCls(sClsLst); // 19 classes
    SetLvl(); // 20 levels
    PutBody(sBdX); // 21 body writer
    SiteStyle(sClsLst); // 22 style block
    const QString sStyle = sClsLst;
    sClsLst.clear();
    SiteHead(sBdX, sHd, sStyle); // 23 head
    sBd = sBdX;
    aTag.clear(); // 24 records erased
    nTag = 0;
}

// Head data belongs to one page: a page whose host gave none must not publish the
// previous page's title and description.
void yHtm::EndPage()
{
    sTT.clear();
    sDs.clear();
    sKw.clear();
    sCp.clear();
    bPg = false;
    yNn = 0;
    nExpPics = -1;
    // The records go with the page: a converter copy waits for the walk with
    // only its pictures, and its thread takes the memory up for the next page.
    aTag = QVector<TagRec>();
    nTag = 0;
}

QString yHtm::TipCss() const
{
    return "font-family:'" + UsFont(3) + "';font-size:" + QString::number(UsSize(3)) + "pt;color:#" + HsRGB(0x404080)
        + ";";
}

// Pictures of the active text part take the page's picture format; the editor's
// insertion setting is cleared so the export writes them as plain pictures.
static void PrepPics(ptext::TxEngine& eng, int iFmt)
{
    for (int id = eng.nextObject(4, 0); id != 0; id = eng.nextObject(4, id)) {
        eng.setCurrentObject(id);
        ptext::TxPicture p = eng.picture(id);
        p.htmlFormat = iFmt;
        if (p.insertSetting > 0)
            p.insertSetting = 0;
        eng.setPicture(id, p);
    }
}

// Pictures an earlier export left there (a page that kept its pictures, a failed
// conversion) go, and so does the emptied folder: a page without pictures then
// finds no folder instead of listing an empty one.
static void ClearScratch(const QString& sFd)
{
    if (!QFileInfo::exists(sFd))
        return;
    zClt::inst().F_DelFile(sFd + "/*");
    QDir().rmdir(sFd);
}

bool yHtm::ExpEngine(QString& sExp)
{
    sExp.clear();
    if (sWkFd.isEmpty())
        return false;
    ClearScratch(sWkFd + "temp_Images");
    // Most pages write no picture there: their scratch folder is never made.
    if (!FolderPossible(sWkFd))
        return false;
    return ExpFile(sWkFd + "temp.htm", bPg ? 3 : 4, sExp, &nExpPics);
}

bool yHtm::FolderReady(const QString& sFd) { return QFileInfo(sFd).isDir() || QDir().mkpath(sFd); }

bool yHtm::FolderPossible(const QString& sFd)
{
    QFileInfo fi(QDir::cleanPath(QDir().absoluteFilePath(sFd)));
    while (!fi.exists() && !fi.isRoot())
        fi = QFileInfo(fi.absolutePath());
    return fi.isDir() && fi.isWritable();
}

bool yHtm::ExpFile(const QString& sFile, int iFmt, QString& sExp, int* pPics, const QString& sPics)
{
    sExp.clear();
    auto* eng = qobject_cast<ptext::TxEngine*>(xTx.data());
    if (!eng)
        return false;
    PrepPics(*eng, iFmt);
    for (int fr = eng->nextObject(32, 0); fr != 0; fr = eng->nextObject(32, fr)) {
        eng->activateFrame(fr);
        PrepPics(*eng, iFmt);
    }
    eng->activateFrame(0);
    // The export's text stays in memory; only its pictures go where the passes look for them.
    bool ok = false;
    sExp = ptext::TxHtml::exportPictures(*eng, sFile, ok, nullptr, pPics, sPics);
    if (!ok)
        sExp.clear();
    return !sExp.isEmpty();
}

// --- Program-wide inputs --------------------------------------------------------
// A plain family name: the user's font name goes into style blocks and attributes.
QString yHtm::UsFont(int i) { return i >= 0 && i < 8 ? Esc::fontFamily(gUsFmt[size_t(i)].font) : QString(); }

int yHtm::UsSize(int i) { return i >= 0 && i < 8 ? gUsFmt[size_t(i)].size : 0; }

float yHtm::UsLsp() { return gUsLsp; }

// The page's own file name; only an entry for exactly this number counts.
QString yHtm::LstName(const QString& sNo)
{
    bool ok = false;
    const qint32 n = sNo.toInt(&ok);
    if (!ok || QString::number(n) != sNo)
        return QString();
    return gHtmMap.value(n);
}
