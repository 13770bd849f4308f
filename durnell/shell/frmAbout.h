#pragma once
// TfrmAbout: the engine's About window: its name, version and notice line, the apt-X logo panel
// when the codec library is loaded, and a tree of system information (operating system, memory,
// processor) that expands and collapses.

#include "durnell/shell/Pvutils.h"

#include <QDialog>

class QLabel;
class QMenu;
class QTreeWidget;
class QWidget;

namespace durnell {

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    void pSetDisplay(const QString& product, const QString& version, const QString& notice, bool showLogo);
    // The tree from this machine's texts; pDoSystemInfoFrom from given ones.
    void pDoSystemInfo();
    void pDoSystemInfoFrom(const EngineSystemTexts& texts);

    void puExpandAllNodesClick();
    void puCollapseAllNodesClick();

    QLabel* fcLabelSignature() const { return signature_; }
    QLabel* LabelVersion() const { return version_; }
    QLabel* noticeLabel() const { return notice_; }
    QTreeWidget* TVSysInfo() const { return tree_; }
    QWidget* PanelLogo() const { return logo_; }
    QMenu* PopupMnuTreeView() const { return popup_; }

private:
    QLabel* signature_;
    QLabel* version_;
    QLabel* notice_;
    QTreeWidget* tree_;
    QWidget* logo_;
    QMenu* popup_;
};

// The two pictures of the logo panel, drawn here: the codec's name, and a wave.
QPixmap aptxLogoPicture();
QPixmap waveLogoPicture();
// The version text of the engine's program file, and its notice line.
QString engineVersionText();
QString engineNoticeText();

} // namespace durnell
