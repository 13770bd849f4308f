#pragma once
// TfrmHotBtnCfg: the dialog that programs one hot button (its kind, the cart, function or
// action, the deck, the caption and the colours), and the sequence that both callers (the wall
// and the main window's quick buttons) run around it.

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class TColorPicker;
}

namespace onair {

class TTarn_cxHotButton;

enum THotBtnKind { hkPlayCart = 0, hkFunction = 1, hkAction = 2 };

class TfrmHotBtnCfg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHotBtnCfg(QWidget* parent = nullptr);

    // The Actions table's rows (id, name), listed by name.
    void setActions(std::vector<std::pair<int, QString>> actions);
    void setDeckNames(const QStringList& names);
    void setKind(int kind);
    int kind() const;
    // Chooses the action only while both its id and its name still match; else none.
    void selectAction(int id, const QString& name);
    int actionId() const; // -1 when none is chosen

    QRadioButton* kindButton(int kind) const { return kinds_[size_t(kind)]; }
    QComboBox* deckBox() const { return deck_; }
    QComboBox* actionBox() const { return action_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* captionEdit() const { return caption_; }
    ui::TColorPicker* backPicker() const { return back_; }
    ui::TColorPicker* textPicker() const { return text_; }
    QLabel* preview() const { return preview_; }
    QPushButton* button(const QString& text) const;

    bool cleared() const { return cleared_; }
    QString lastBG, lastFG, defaultBG, defaultFG;
    int defaultDeck = 0;

    // The help context numbers of the controls (set on every showing).
    static const std::vector<std::pair<const char*, int>>& helpContexts();

    void clearClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layOut();
    void updatePreview();
    bool warn(const QString& text, QWidget* focus);

    std::array<QRadioButton*, 3> kinds_{};
    QButtonGroup* kindGroup_;
    QComboBox* deck_;
    QComboBox* action_;
    QLabel* nameLabel_;
    QLineEdit* name_;
    QLineEdit* caption_;
    ui::TColorPicker* back_;
    ui::TColorPicker* text_;
    QLabel* preview_;
    bool cleared_ = false;
};

// What the caller gives the dialog: its caption suffix, deck names, default deck, colours, the
// left edge of the dialog and the mouse position it opens at.
struct THotBtnCfgCaller {
    QString captionSuffix;
    QStringList deckNames;
    int defaultDeck = 0;
    QString lastBG, lastFG, defaultBG, defaultFG;
    std::vector<std::pair<int, QString>> actions;
    QPoint mouse;
    int left = 0;
};

// The dialog's top for a mouse position on a monitor of the height.
int fHotBtnCfgTop(int mouseY, int dialogHeight, int monitorHeight);

// Fills the dialog from the button (kind, deck, names, colours), places it and hands it the
// caller's colours; `run` shows it (modal) and returns its result. On OK the button takes the
// dialog's content; the dialog's colours come back in the caller's record. True on OK.
bool fConfigureHotButton(TTarn_cxHotButton& button, THotBtnCfgCaller& caller,
                         const std::function<int(TfrmHotBtnCfg&)>& run);

} // namespace onair
