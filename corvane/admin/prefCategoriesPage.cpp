#include "corvane/admin/prefCategoriesPage.h"

#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"

namespace admin {

struct TPrefCategoriesPage::TImpl {
    TImpl(settings::TGeneralDataSet& list, const QString& folder)
        : categories(list), programFolder(folder), source(&list) {}
    settings::TGeneralDataSet& categories;
    QString programFolder;
    settings::TUserDataSource source;
};

TPrefCategoriesPage::TPrefCategoriesPage(settings::TGeneralDataSet& categories, const QString& programFolder,
                                         QWidget* parent)
    : QWidget(parent), d(std::make_unique<TImpl>(categories, programFolder)) {}

TPrefCategoriesPage::~TPrefCategoriesPage() = default;

settings::TUserDataSource& TPrefCategoriesPage::dataSource() {
    return d->source;
}

void TPrefCategoriesPage::firstShow() {}

void TPrefCategoriesPage::setSampleFont(const QString&, bool) {}

void TPrefCategoriesPage::refresh() {
    d->source.Reset();
}

} // namespace admin
