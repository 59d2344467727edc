#pragma once
// Small file, text and window procedures that the rest of Mivory calls. No state.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

class zClt {
public:
    static zClt& inst();

    void A_CtrlKy(int vKy); // Ctrl+key to the main window (a Qt::Key)
    void A_ViewIE(const QString& sFL); // a preview in the user's browser
    void F_StTxtFL(const QString& sFL, const QString& sTx, bool bApn); // Shift-JIS; false on error
    QString FsGtText(const QString& sFL); // Shift-JIS; empty when missing
    bool FbExFile(const QString& sFL, bool bLike = false);
    bool FbExFolder(const QString& sFd);
    void F_CreateFld(const QString& sFd);
    void F_ChkSb(const QString& sPh, const QStringList& names);
    void F_Copy(const QString& sFL1, const QString& sFL2, bool& bOk);
    void F_DelFile(const QString& sFL);
    void F_DelFold(const QString& sFd);
    QString FsGtUtf(const QString& sFL);
    bool F_StUtf(const QString& sFL, const QString& sTx);
    void T_AddRwd(QString& sW1, const QString& sW2);
    void T_DelRwd(QString& sW1, QString& sW2);
    void T_SpltWd(const QString& sAL, const QString& sSp, QString& sLwd, QString& sRwd);
    void T_TrmCR(QString& sTx);
    void T_CnvSq(QString& sQ, const QVariantList& values);
    QString TsBtwn(const QString& sWd, const QString& sSt, const QString& sEd);
    bool TbChkDy(const QString& sDt, QDate& vDt);
    QString TsLwd(QString& sAL, const QString& sBu);
};
