#pragma once
// The cart categories (a name, a colour pair and a list of cart masks) and the cart masks
// themselves. A cart whose number matches one of a category's masks is shown in that category's
// colours; masks also filter the inventory view. The categories live in CategoriesDataSet and
// in a section of a settings file ("Cart Masks" of the main settings file). Main thread only.

#include "common/settings/generalDataSet.h"
#include "common/settings/sectionRecords.h"
#include "common/settings/settingsFiles.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace settings {

// Columns of a category record.
enum : int { catName = 0, catTextColor = 1, catBackColor = 2, catMasks = 3 };

// The process-wide list of categories: null until the main window creates it.
TGeneralDataSet* CategoriesDataSet();
TGeneralDataSet& createCategoriesDataSet();
void freeCategoriesDataSet();

// Comma text of a string list: items joined by ",", quoted with '"' when they are empty or hold a
// blank, a control character, '"' or ","; read back the same way (unquoted blanks also separate).
QString toCommaText(const QStringList& items);
QStringList fromCommaText(const QString& text);

// Reads the categories of a section into CategoriesDataSet, replacing them unless append is set
// and the list already holds some. An empty file name means the main settings file.
void pLoadCategoryInfo(const QString& file = QString(), const QString& section = QStringLiteral("Cart Masks"),
                       bool append = false);
// Writes CategoriesDataSet into the section (erased first).
void pSaveCategoryInfo(const QString& file = QString(),
                       const QString& section = QStringLiteral("Cart Masks"));
// The masks of the first category whose name equals the name, as comma text; empty when none.
QString fGetCategoryMasks(const QString& name);
// The colours of the first category, in list order, one of whose masks matches the cart; false
// with navy text on the button face colour when none matches.
bool fGetCartColors(const QString& cart, QColor& textColor, QColor& backColor);
// The main settings file still holds the old section "Masks".
bool fOldMasksExist();
// Turns the old mask sections into categories and saves them in "Cart Masks".
void pConvertOldMasks(bool append);

// The mask has the cart's length and every position passes: "*" and "?" take any character,
// "#" a digit 0-9, any other character must equal the cart's, ASCII letters without case.
bool fCartMatchesMask(const QString& cart, const QString& mask);
// Any mask of the list matches, tried in list order; false for an empty list.
bool fCartMatchesMaskList(const QString& cart, const QStringList& masks);

} // namespace settings
