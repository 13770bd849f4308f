#pragma once
// The Cart Categories page's rules over the program-wide category list: the new category (its
// name asked, then its first mask), the checks before a post, and the mask list's panel closing.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace settings {
class TGeneralDataRecord;
class TGeneralDataSet;
} // namespace settings

namespace admin {

class TfrmEditCartMask;
// Shows the mask editor modally (exec() when not given).
using TShowMaskEditor = std::function<int(TfrmEditCartMask&)>;

// Asks "Category Name" / "Enter a Name:", then the first mask; on both OKs adds the category
// (navy text on the button face colour) and returns its index, else -1 and nothing is added.
int pNewCartCategory(settings::TGeneralDataSet& categories, QWidget* owner = nullptr,
                     const TShowMaskEditor& show = {});
// False after telling why: an empty name or an empty mask list.
bool fCheckCartCategory(const settings::TGeneralDataRecord& category);
// The mask panel closing with its list: empty warns and keeps the cell; otherwise the sorted
// list's comma text replaces the cell when it differs. True when the cell changed.
bool pCloseMaskPanel(const QStringList& masks, QString& cell);
// "&Add Mask" / "&Edit Mask" in the panel: the editor on the mask (empty for a new one); the
// list changes on OK. Edit without a selection (index -1) tells "You must select a mask.".
bool pAddMask(QStringList& masks, QWidget* owner = nullptr, const TShowMaskEditor& show = {});
bool pEditMask(QStringList& masks, int index, QWidget* owner = nullptr, const TShowMaskEditor& show = {});

} // namespace admin
