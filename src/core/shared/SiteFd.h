#pragma once
// The site folder of the open database: user-data folder + "Site/" + name. Every
// window and output that needs it asks here.
#include <QString>

QString SiteFd();
