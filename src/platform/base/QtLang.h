#pragma once
// Qt's own texts (standard buttons, file and print dialogs) in the programs'
// language.
namespace QtLang {
// Loads and installs Qt's Japanese translations; false when they are not installed.
bool LoadJapanese();
} // namespace QtLang
