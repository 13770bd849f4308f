#pragma once
// TfrmAboutDX: the main program's About box. A large signature with the program's name, its
// version and notice line, and a tree of system information (operating system, computer and
// user, memory, display, processor) that the operator can expand, collapse, save to a text file
// or print. Callers fill it with SetInfo, may add sections of their own and show it modally.

#include <QDialog>
#include <QStringList>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;

namespace ui {

// The facts the tree is made of; an absent list leaves its section out.
struct AboutSystemInfo {
    std::optional<QString> osVersion; // absent: "Unknown"
    QString computerName, userName;
    std::optional<QStringList> osDetails, memory, display, processor;
    QString colorDepth;
};
// The facts of this machine (the pvUtils routines).
AboutSystemInfo machineSystemInfo();

class TfrmAboutDX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAboutDX(QWidget* owner = nullptr);

    void SetInfo(const QString& name, const QString& version, const QString& notice);
    // A top-level node with the title after the existing ones, one child per line.
    void AddInfoSection(const QString& title, const QStringList& lines);
    // The tree made again from the given facts (creation uses the machine's).
    void fillSystemInfo(const AboutSystemInfo& info);
    // The signature's size in points (the binary log viewer shows it at 26).
    void setSignatureSize(int points);

    // The tree as text: a top-level node follows an empty line; five blanks per level.
    QStringList treeAsText() const;
    // The lines of the saved file and of the printed page.
    QStringList infoFileLines() const;
    QStringList printLines() const;

    void ExpandAll();
    void CollapseAll();
    void SaveInfoToFile();
    void PrintInfo();

    QLabel* signatureLabel() const { return signature_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* noticeLabel() const { return notice_; }
    QTreeWidget* tree() const { return tree_; }
    QMenu* popupMenu() const { return popup_; }
    QAction* printAction() const { return print_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* signature_;
    QLabel* version_;
    QLabel* notice_;
    QTreeWidget* tree_;
    QMenu* popup_;
    QAction* print_;
};

} // namespace ui
