#pragma once
// Building blocks shared by the pages of the settings dialog: the page makers
// that sbTxm::CreatePage calls, and small helpers that place controls in twips
// the way the dialog's frames are laid out.
#include "editordlg/sbTxm.h"

#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace sbTxmKit {
// Twips to pixels of the screen (15 twips a pixel at 96 dpi).
int px(double twips);
// Places a widget at a rectangle given in twips.
void place(QWidget* w, double left, double top, double width, double height);
QLabel* label(QWidget* parent, const QString& text, double l, double t, double w, double h);
QGroupBox* group(QWidget* parent, const QString& name, const QString& caption, double l, double t, double w, double h);
QRadioButton* option(QWidget* parent, QButtonGroup* g, int id, const QString& name, const QString& caption, double l,
                     double t, double w, double h);
QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, double l, double t, double w, double h);
QLineEdit* box(QWidget* parent, const QString& name, double l, double t, double w, double h);
// The id of the checked button, or -1.
int checkedId(const QButtonGroup* g);
void checkId(QButtonGroup* g, int id);

sbTxmPage* makeTablePage(sbTxm& dlg, QWidget* parent);
sbTxmPage* makePageSetupPage(sbTxm& dlg, QWidget* parent);
sbTxmPage* makeUserStylesPage(sbTxm& dlg, QWidget* parent);
sbTxmPage* makeDisplayPage(sbTxm& dlg, QWidget* parent);
sbTxmPage* makeStartPage(sbTxm& dlg, QWidget* parent);
sbTxmPage* makePictureLayoutPage(sbTxm& dlg, QWidget* parent);
sbTxmPage* makeLinkPage(sbTxm& dlg, QWidget* parent);
} // namespace sbTxmKit
