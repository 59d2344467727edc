/*
 * Moves the options between ImgOptions and one group of the shared yIni store. Every access first
 * calls GetGtx for the group, and the writers finish with SetGtx after their SetVal calls. Read
 * returns a filled copy, so later changes to it reach the store only through Write or WriteEditor.
 */
#include "imageedit/ImgSettings.h"

#include "core/shared/yIni.h"

#include <QStringList>

namespace {
const QString kGroup = QStringLiteral("設定");

// Shared by both writers so that their editor keys can't drift apart. It neither selects the group
// nor ends the write: the caller does both around it.
void writeEditorKeys(yIni& ini, const ImgOptions& o)
{
    ini.SetVal("JPG品質", o.jpg);
    ini.SetVal("編集更新", o.update);
    ini.SetVal("SCALE", o.scale);
    ini.SetVal("MOUSE_D", o.mouse);
    ini.SetVal("保存時拡張子", o.saveExt);
}
} // namespace

ImgOptions ImgOptions::Read(const QString& saveExtDefault)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kGroup);
    ImgOptions o;
    o.jpg = int(ini.vGtVal("JPG品質", 0));
    o.update = int(ini.vGtVal("編集更新", 0));
    // Passing the member itself hands over its initial value as the fallback, so the default text
    // stands only in the struct.
    o.scale = ini.vGtVal("SCALE", o.scale);
    o.mouse = int(ini.vGtVal("MOUSE_D", 0));
    o.saveExt = ini.vGtVal("保存時拡張子", saveExtDefault);
    o.beforeDelete = ini.vGtVal("削除前", o.beforeDelete);
    o.rowPick = ini.vGtVal("行指定", o.rowPick);
    o.root = ini.vGtVal("ROOT", QString());
    o.path = ini.vGtVal("PATH", QString());
    o.pictureFolders = ini.vGtVal("PC_FOLD", QString());
    o.folderPane = ini.vGtVal("DISP_FOLD", QString());
    o.storeFolder = ini.vGtVal("格納ﾌｫﾙﾀﾞ", QString());
    o.storePrefix = ini.vGtVal("格納Pfx", QString());
    o.storeExt = ini.vGtVal("格納拡張子", o.storeExt);
    return o;
}

void ImgOptions::Write() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kGroup);
    writeEditorKeys(ini, *this);
    ini.SetVal("削除前", beforeDelete);
    ini.SetVal("行指定", rowPick);
    ini.SetVal("ROOT", root);
    ini.SetVal("PATH", path);
    ini.SetVal("PC_FOLD", pictureFolders);
    ini.SetVal("DISP_FOLD", folderPane);
    ini.SetVal("格納ﾌｫﾙﾀﾞ", storeFolder);
    ini.SetVal("格納Pfx", storePrefix);
    ini.SetVal("格納拡張子", storeExt);
    ini.SetGtx();
}

void ImgOptions::WriteEditor() const
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kGroup);
    writeEditorKeys(ini, *this);
    ini.SetGtx();
}

void ImgOptions::PutPictureFolderFirst(const QString& folder)
{
    yIni& ini = yIni::inst();
    ini.GetGtx(kGroup);
    QStringList fold = ini.vGtVal("PC_FOLD", QString()).split(',', Qt::SkipEmptyParts);
    // Removing before prepending moves a known folder instead of listing it twice: "a,b,c" with
    // folder "b" becomes "b,a,c". The match is exact, so a different spelling stays as a second
    // entry.
    fold.removeAll(folder);
    fold.prepend(folder);
    ini.SetVal("PC_FOLD", fold.join(','));
    ini.SetGtx();
}
