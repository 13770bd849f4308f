/*
 * Runs the steps behind the category page that need an answer or a message box, without touching
 * the grid. Functions that ask for a mask get it through editMask(), and an empty result stops
 * them before anything is changed. Each mask list that is changed here goes back through
 * sortedMasks(), so the page can count on a case-insensitive order.
 */
#include "corvane/admin/prefCategories.h"

#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/settingsFiles.h"
#include "corvane/admin/dxCartMaskEdit.h"
#include "platform/dialogservice.h"

#include <QLineEdit>
#include <QWidget>

namespace admin {

namespace {

// The mask the editor gives back for the start text; empty when cancelled.
QString editMask(const QString& start, QWidget* owner, const TShowMaskEditor& show) {
    TfrmEditCartMask dlg(owner);
    dlg.MaskEdit->setText(start);
    // A given show function takes the place of exec(). An accepted but empty mask looks like a
    // cancel to the callers.
    const int result = show ? show(dlg) : dlg.exec();
    return result == QDialog::Accepted ? dlg.mask() : QString();
}

QStringList sortedMasks(QStringList masks) {
    masks.sort(Qt::CaseInsensitive);
    return masks;
}

} // namespace

int pNewCartCategory(settings::TGeneralDataSet& categories, QWidget* owner, const TShowMaskEditor& show) {
    platform::InputRequest r;
    r.caption = QStringLiteral("Category Name");
    r.prompt = QStringLiteral("Enter a Name:");
    r.value = QStringLiteral("New Cart Category");
    if (!platform::dialogs().inputQuery(r))
        return -1;
    const QString mask = editMask(QString(), owner, show);
    if (mask.isEmpty())
        return -1;
    QColor face;
    if (!settings::colorFromText(QStringLiteral("clBtnFace"), face))
        face = QColor(240, 240, 240);
    // The four values are stored by position, so they must stay in the order of the category's
    // field numbers.
    return categories.Add(
        {r.value, settings::colorToInt(QColor(0, 0, 128)), settings::colorToInt(face), mask});
}

bool fCheckCartCategory(const settings::TGeneralDataRecord& category) {
    if (category.text(settings::catName).trimmed().isEmpty()) {
        platform::ShowInformation(QStringLiteral("You must name the cart category."));
        return false;
    }
    if (settings::fromCommaText(category.text(settings::catMasks)).isEmpty()) {
        platform::ShowInformation(QStringLiteral("You must define at least one cart mask."));
        return false;
    }
    return true;
}

bool pCloseMaskPanel(const QStringList& masks, QString& cell) {
    if (masks.isEmpty()) {
        platform::ShowWarning(QStringLiteral("You must define at least one cart mask."));
        return false;
    }
    // Sorting before the comparison means order alone is no change: B, A against a cell holding
    // A,B returns false.
    const QString text = settings::toCommaText(sortedMasks(masks));
    if (text == cell)
        return false;
    cell = text;
    return true;
}

bool pAddMask(QStringList& masks, QWidget* owner, const TShowMaskEditor& show) {
    const QString mask = editMask(QString(), owner, show);
    if (mask.isEmpty())
        return false;
    masks = sortedMasks(masks << mask);
    return true;
}

bool pEditMask(QStringList& masks, int index, QWidget* owner, const TShowMaskEditor& show) {
    if (index < 0 || index >= masks.size()) {
        platform::ShowInformation(QStringLiteral("You must select a mask."), owner);
        return false;
    }
    const QString mask = editMask(masks[index], owner, show);
    if (mask.isEmpty())
        return false;
    masks[index] = mask;
    // After the sort, index may stand for another mask, so a caller has to look the edited one up
    // again.
    masks = sortedMasks(masks);
    return true;
}

} // namespace admin
