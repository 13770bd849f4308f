#pragma once
// TfrmQGridExportProperties: the export dialog of the log grids: the target file (with a browse
// button), whether every displayed record or only the selected ones go out, and whether grouped
// data is expanded.

#include "common/ui/logExport.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ui {

class TfrmQGridExportProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQGridExportProperties(QWidget* owner = nullptr);

    // Sets the browse dialog's filter and default extension.
    void setKind(ExportKind kind);
    ExportKind kind() const { return kind_; }

    QString fileName() const;
    void setFileName(const QString& name);
    bool exportAll() const;
    void setExportAll(bool all);
    bool expandGroups() const;
    void setExpandGroups(bool expand);

    void Browse();
    // OK: refused with a box while the file name is empty.
    void accept() override;

    QLineEdit* fileField() const { return file_; }
    QCheckBox* allBox() const { return all_; }
    QCheckBox* expandBox() const { return expand_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ExportKind kind_ = ekHTML;
    QLineEdit* file_;
    QCheckBox* expand_;
    QCheckBox* all_;
    QPushButton* ok_;
};

} // namespace ui
