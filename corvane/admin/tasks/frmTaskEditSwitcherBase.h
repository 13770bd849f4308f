#pragma once
// TfrmTaskEditSwitcherBase: what the three switcher task editors share: the "Switcher Resource"
// lookup over the external devices, the device's capabilities, its port-map labels and the map
// window that shows them beside the editor ("&Show Map").

#include "corvane/admin/tasks/frmTaskEditBase.h"
#include "corvane/automation/pvSwitchers.h"

#include <QRect>

#include <memory>

namespace ui {
class TfrmGenItemList;
}

namespace admintasks {

class TLookupCombo;

// Where the map window goes: level with the editor's top, one pixel past its right edge, or
// flush with the screen's right edge (one pixel in) when it would pass it.
QPoint mapWindowPlace(const QRect& editorFrame, const QRect& screen, int mapWidth);

class TfrmTaskEditSwitcherBase : public TfrmTaskEditBase {
    Q_OBJECT
public:
    ~TfrmTaskEditSwitcherBase() override;

    TLookupCombo* deviceCombo() const { return device_; }
    QPushButton* showMapButton() const { return showMap_; }
    QWidget* switcherArea() const { return area_; }
    const QStringList& portLabels() const { return labels_; }
    // The map window; null until "&Show Map".
    ui::TfrmGenItemList* mapWindow() const { return map_.get(); }

    int chosenDeviceID() const;
    int chosenDeviceType() const;
    automation::TSwitcherCaps chosenCaps() const;

    void pLoadPortLabels();
    void pShowPortMap();

protected:
    enum class LabelGroups { Channels, RelayOutputs };
    TfrmTaskEditSwitcherBase(QWidget* owner, LabelGroups groups, const QString& mapCaption);

    // The device's rule, run whenever the combo's device changes.
    virtual void deviceChanged() = 0;
    void setPortLabels(const QStringList& labels) { labels_ = labels; }
    // Puts the label list (and the device name as top text) into the map window when it is open.
    void refreshMap(bool withTopText);
    // The common close checks: a device chosen, with an ID above 0.
    bool fValidateDevice();
    void loadDevice(int deviceID, int deviceType);
    void storeDevice(std::int32_t& deviceID, std::int32_t& deviceType) const;

private:
    void showTopText();
    LabelGroups groups_;
    QString mapCaption_;
    TLookupCombo* device_;
    QPushButton* showMap_;
    QWidget* area_;
    QStringList labels_;
    std::unique_ptr<ui::TfrmGenItemList> map_;
};

} // namespace admintasks
