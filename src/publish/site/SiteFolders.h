#pragma once
// The site folder of the open database, seeded from the template site, and the
// publishing columns of the pages.
#include <QString>

namespace SiteFolders {
// The template site shipped with the program (resources/site/Moto).
QString ShippedSite();
// The shared files of the static HTML export shipped with the program (resources/htm/Moto).
QString ShippedHtm();
// A folder shipped with the program, by its path below resources/.
QString Shipped(const QString& sSub);
// Puts the shipped template site into the user-data folder as "Site/Moto" when
// that is missing; files already there are the user's and stay, but for the
// title picture an earlier version shipped there, which goes.
bool SeedMoto();
// Seeds one folder: nothing when sDst exists and holds anything; else creates
// it and copies the files (not the sub-folders) of sSrc, which may be missing.
bool CpyFld(const QString& sSrc, const QString& sDst);
// True when the site folder sSite has a template file in its "Template" folder.
bool HasTemplate(const QString& sSite);
// The site folder and its "cmn", "pub" and "Template" folders, in that order,
// from "Site/Moto", which is first seeded from the shipped template when it
// has no template, and the site's title picture once the site has a title
// (bOrCaption: TitlePicture's).
// False, after a message, when no template can be found or a copy failed.
bool SetSiteFld(bool bOrCaption = false);
// The site's title picture "cmn/title.png": the template site carries no site's
// name, so each site's is drawn from its own title (the top page's site title)
// as the designer draws one; with bOrCaption from the top page's caption when
// the site has no title yet (a build). A picture this program drew is drawn
// again when that title changed; any other picture there is the user's and
// stays. False when it could not be written; also, after a message, when what
// stands under its name is no regular file (a FIFO, a device) or too large to
// be a picture, which is neither read nor replaced.
bool TitlePicture(bool bOrCaption);
// Adds the publishing columns that an older database lacks.
void AddHtmCol();
} // namespace SiteFolders
