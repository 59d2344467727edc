/*
 * Decides whether a menu item is enabled and whether it shows, given a rule and a set of states
 * the caller has filled in beforehand. Both functions are plain lookups: they read the MenuState,
 * change nothing and depend on no order of calls. Some rules join several flags, while others pass
 * a single one through.
 */
#include "editordlg/MenuRules.h"

using R = MenuRule;

bool MenuEnabled(MenuRule r, const MenuState& s)
{
    // Shared by the page rules of the tree. TrFirst and TrPages each test just one half of it, so
    // they can hold when this does not.
    const bool p = s.pages && !s.newDc; // a saved page is selected
    switch (r) {
    case R::Keep:
        return true;
    case R::Unbuilt:
        return false;
    case R::Off:
        return false;
    case R::Db:
        return s.db;
    case R::SaveAs:
        return s.db && s.saveAs;
    case R::Page:
        return s.db && s.pages;
    case R::TrFirst:
        return !s.newDc;
    case R::TrPage:
        return p;
    case R::TrNext:
        return p && !s.cord;
    case R::TrUp:
        return p && s.canUp;
    case R::TrDown:
        return p && s.canDown;
    case R::TrPages:
        return s.pages;
    case R::Cord:
        return s.cord;
    case R::ExDoc:
        return s.exDoc;
    case R::Undo:
        return s.undo;
    case R::UndoDoc:
        return s.undo && s.exDoc;
    case R::Redo:
        return s.redo;
    case R::Copy:
        return s.copy;
    case R::Paste:
        return s.paste;
    case R::PastePic:
        return s.paste && (s.pc || s.mt || s.lk);
    case R::PasteTxt:
        return s.paste && s.tx;
    case R::Ovrw:
        return s.ovrw;
    case R::Body:
        return !(s.inHd || s.inTf);
    case R::NoField:
        return !(s.inHd || s.inField);
    case R::TblMenuIns:
        // The group also needs a caret outside headers and typed fields; the three single insert
        // rules test their own flag alone.
        return (s.insCL || s.insTb || s.insRw) && !(s.inField || s.inHd);
    case R::TblIns:
        return s.insTb;
    case R::TblInsCol:
        return s.insCL;
    case R::TblInsRow:
        return s.insRw;
    case R::TblSplit:
        return s.splTb;
    case R::TblDel:
        return s.delCL || s.delRw;
    case R::TblDelCol:
        return s.delCL;
    case R::TblDelRow:
        return s.delRw;
    case R::TblSelect:
        return s.slcTb;
    case R::TblProps:
        // Follows the same flag as row deletion.
        return s.delRw;
    }
    return false;
}

bool MenuShown(MenuShow w, const MenuState& s)
{
    switch (w) {
    case MenuShow::Always:
        return true;
    case MenuShow::OnLink:
        return s.field == QLatin1String("LK");
    case MenuShow::OnTag:
        return s.field == QLatin1String("TG");
    case MenuShow::OnTip:
        return s.field == QLatin1String("TP");
    }
    // A value outside the enum shows the item, whereas MenuEnabled disables it.
    return true;
}
