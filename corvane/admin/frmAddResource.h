#pragma once
// TfrmAddResource: a new external device's name, switcher model (with the model's
// capabilities), serial port and optional host work station.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace admin {

class TfrmAddResource : public QDialog {
    Q_OBJECT
public:
    // The work stations offered as hosts: (name, ID) pairs.
    explicit TfrmAddResource(const QList<QPair<QString, int>>& workStations, QWidget* owner = nullptr);

    QString ResourceName() const;
    int ModelIndex() const; // -1 when none is chosen
    int PortIndex() const;
    int HostID() const; // 0: none

    QLineEdit* nameEdit() const { return name_; }
    QComboBox* modelCombo() const { return model_; }
    QComboBox* portCombo() const { return port_; }
    QComboBox* hostCombo() const { return host_; }
    QPushButton* applyButton() const { return apply_; }
    // The capability counts in their order: analog in and out, TTL in and out, digital in and out.
    QList<QLabel*> capabilityLabels() const { return caps_; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void markModified();
    void showCapabilities();

    bool loading_ = true;
    QLineEdit* name_;
    QComboBox* model_;
    QComboBox* port_;
    QComboBox* host_;
    QPushButton* apply_;
    QList<QLabel*> caps_;
};

} // namespace admin
