#pragma once
// TPrefCategoriesPage: the preferences window's "Cart Categories" tab. A sample of log text in
// the focused category's colours above the category grid (name, text colour, background, cart
// masks with their drop-down list), a record navigator below, and the context menu importing and
// exporting the categories. Main thread only.

#include <QString>
#include <QWidget>

#include <memory>

namespace settings {
class TGeneralDataSet;
class TUserDataSource;
} // namespace settings

namespace admin {

class TPrefCategoriesPage : public QWidget {
    Q_OBJECT
public:
    TPrefCategoriesPage(settings::TGeneralDataSet& categories, const QString& programFolder,
                        QWidget* parent = nullptr);
    ~TPrefCategoriesPage() override;

    settings::TUserDataSource& dataSource();
    void firstShow();                                   // focuses the first category
    void setSampleFont(const QString& name, bool bold); // follows the log font rows
    void refresh();                                     // after the save sorted the list
    // Checks and posts an edit in progress (before a save); false when refused (the message
    // shown). True when nothing was being edited.
    bool postPendingEdit();

signals:
    void modified();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

} // namespace admin
