#pragma once
// TPrefStationsPage: the preferences window's "Stations" tab. A top bar with the station picker,
// "Set Default Station" and the default station's label; the focused station's rows shown one
// under the other; a record navigator and the station count below. The rules of the page (the
// new record, the checks before a post, the delete questions, the default station) are those of
// TStationsPage. Main thread only.

#include <QWidget>

#include <memory>

namespace settings {
class TGeneralDataSet;
class TUserDataSource;
} // namespace settings

namespace admin {

struct TStationsPage;

class TPrefStationsPage : public QWidget {
    Q_OBJECT
public:
    // stations: the program-wide station list, edited in place; state: the default station
    // name/GUID and the running station GUID, owned by the window, which reads
    // defaultName/defaultGUID at save.
    TPrefStationsPage(settings::TGeneralDataSet& stations, TStationsPage& state, QWidget* parent = nullptr);
    ~TPrefStationsPage() override;

    settings::TUserDataSource& dataSource(); // its Modified() is what the save reads
    // First showing: the count label, the first station focused, "Set Default Station" enabled
    // when stations exist, the picker filled.
    void firstShow();
    // Checks and posts an edit in progress; false when refused (the message shown, the row
    // focused). True when nothing was being edited.
    bool postPendingEdit();
    // The list changed under the page (the window's save sorted it): views, picker, count.
    void refresh();

signals:
    void modified(); // any change of the data or of the default station

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

} // namespace admin
