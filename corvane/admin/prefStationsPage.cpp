#include "corvane/admin/prefStationsPage.h"

#include "common/settings/generalDataSet.h"
#include "common/settings/stations.h"
#include "corvane/admin/prefStations.h"

namespace admin {

struct TPrefStationsPage::TImpl {
    TImpl(settings::TGeneralDataSet& list, TStationsPage& s) : stations(list), state(s), source(&list) {}
    settings::TGeneralDataSet& stations;
    TStationsPage& state;
    settings::TUserDataSource source;
};

TPrefStationsPage::TPrefStationsPage(settings::TGeneralDataSet& stations, TStationsPage& state,
                                     QWidget* parent)
    : QWidget(parent), d(std::make_unique<TImpl>(stations, state)) {}

TPrefStationsPage::~TPrefStationsPage() = default;

settings::TUserDataSource& TPrefStationsPage::dataSource() {
    return d->source;
}

void TPrefStationsPage::firstShow() {}

bool TPrefStationsPage::postPendingEdit() {
    return true;
}

void TPrefStationsPage::refresh() {
    d->source.Reset();
}

} // namespace admin
