#pragma once
// The modal dialogs through which the operator chooses the kind of a new log item and enters or
// edits one item: the kind chooser TfrmLEInsert and the item dialogs TfrmBlankRec, TfrmLogNote,
// TfrmProgramTitle, TfrmDirective, TfrmXFLWDlg, TfrmSpotDlg and TfrmPCDlg, with the type lists
// (TpvLogTypes) of their drop-down lists. The dialogs only collect and check values; the log
// editor fills them, shows them and writes the records.
//
// Every item dialog moves the focus to the next control on Enter and runs its OK check when OK
// is pressed: a failing check shows its message, focuses the field and keeps the dialog open.
// The checks are plain functions (fLogNoteOkCheck ...) so that they can be read as a table.

#include "common/formats/pvRiboInventory.h"
#include "platform/datetime.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace logedit {

// One entry of a type list: its code and short description.
struct TpvLogTypes {
    QString code;
    QString shortDesc;
};

struct TLogTypeRow {
    const char* shown;
    const char* code;
    const char* shortDesc;
};
// The program types (shown name and code; the short description is the shown name).
extern const std::array<TLogTypeRow, 16> kProgramTypes;
// The directive types of the load-directive dialog.
extern const std::array<TLogTypeRow, 13> kDirectiveTypes;

// "!", "$", ":", "@", "^", "~".
bool fIsMarkChar(QChar c);
// The digits, the letters of both cases and ! # % + = @ ^ { }.
bool fIsCartChar(QChar c);

// ---- OK checks
enum TCheckField { cfNone, cfTime, cfCart, cfDescription, cfType, cfLength, cfOther };
struct TOkCheck {
    QString message;
    TCheckField field = cfNone;
    bool ok() const { return message.isEmpty(); }
};
// A typed text with a control character (a carriage return or line feed would split the log's
// line) is refused.
TOkCheck fControlCharCheck(const QStringList& texts, TCheckField field);
// The note, program-title and execute-function dialogs: a description is needed.
TOkCheck fDescriptionOkCheck(const QString& description);
// The load-directive dialog: a type, then a description.
TOkCheck fDirectiveOkCheck(bool typeSelected, const QString& description);
// The spot dialog (openAvailAllowed: "****" passes) and the play-cart dialog.
TOkCheck fCartOkCheck(const QString& cart, const QString& description, int lengthSecs, bool openAvailAllowed);

// The load-directive dialog's type rules: the index in kDirectiveTypes for a code and
// description (-1 when no type has that code), and the description after a change to a type.
int fSelectDirectiveType(const QString& code, const QString& description);
QString fDirectiveDescForType(const QString& description, bool shownEmpty, const QString& typeShortDesc);

// The help context of a control, a property set on each control when its dialog is shown.
inline constexpr const char* kHelpContextProperty = "helpContext";
void fSetHelpContexts(QWidget* dialog);

// ---- the kind chooser
class TfrmLEInsert : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLEInsert(QWidget* parent = nullptr);
    // Refills the list with the kinds whose bit is set.
    void setMask(int mask);
    // The append form ("Append Log Item", "&Append") or the insert form.
    void setAppendForm(bool append);
    // The selected line's kind, or 9 when none is selected.
    int kind() const;

    QListWidget* list = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// ---- the item dialogs' base
class TLogItemDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLogItemDlg(const QString& caption, QWidget* parent = nullptr);

    int logTime() const;
    void setLogTime(int secs);
    int length() const;
    void setLength(int secs);
    // The check run when OK is pressed.
    virtual TOkCheck okCheck() const { return {}; }
    void accept() override;

    QTimeEdit* edTime = nullptr;
    QTimeEdit* edLength = nullptr; // made by the dialogs that have a length
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A label above a field, in the fields' column.
    void addField(const QString& label, QWidget* field);
    QTimeEdit* makeLength();
    QLineEdit* makeText(int maxLength);
    // The widget of a check's field.
    virtual QWidget* fieldWidget(TCheckField field) const;
    void finishLayout();
    QWidget* fieldsPanel() const { return fields_; }

private:
    QWidget* fields_ = nullptr;
};

class TfrmBlankRec : public TLogItemDlg {
    Q_OBJECT
public:
    explicit TfrmBlankRec(QWidget* parent = nullptr);
};

class TfrmLogNote : public TLogItemDlg {
    Q_OBJECT
public:
    explicit TfrmLogNote(QWidget* parent = nullptr);
    TOkCheck okCheck() const override;
    QLineEdit* edNote = nullptr;

protected:
    QWidget* fieldWidget(TCheckField field) const override;
};

// The type list of the program-title, spot and play-cart dialogs (free text allowed).
class TLogTypeCombo;

class TfrmProgramTitle : public TLogItemDlg {
    Q_OBJECT
public:
    explicit TfrmProgramTitle(QWidget* parent = nullptr);
    TOkCheck okCheck() const override;
    // Selects the type with the code, else shows the code as typed text.
    void setType(const QString& code);
    // The selected type's code, else the typed text's first 4 characters.
    QString typeCode() const;
    QLineEdit* edDesc = nullptr;
    QComboBox* cbType = nullptr;

protected:
    QWidget* fieldWidget(TCheckField field) const override;
};

class TfrmDirective : public TLogItemDlg {
    Q_OBJECT
public:
    explicit TfrmDirective(QWidget* parent = nullptr);
    TOkCheck okCheck() const override;
    // The selected type's code; false and empty when none is selected.
    bool getCode(QString& code) const;
    // Picks the type by code and by the description's mark.
    void selectType(const QString& code);
    // The description the dialog was shown with; the type-change rule reads whether it was empty.
    void setShownDescription(const QString& text);
    QLineEdit* edDesc = nullptr;
    QComboBox* cbType = nullptr;

protected:
    QWidget* fieldWidget(TCheckField field) const override;

private:
    void typeChanged(int index);
    bool shownEmpty_ = true;
};

class TfrmXFLWDlg : public TLogItemDlg {
    Q_OBJECT
public:
    explicit TfrmXFLWDlg(QWidget* parent = nullptr);
    TOkCheck okCheck() const override;
    QLineEdit* edDesc = nullptr;
    QSpinBox* edRelay = nullptr;

protected:
    QWidget* fieldWidget(TCheckField field) const override;
};

// The spot and play-cart dialogs share their cart fields and their inventory panel.
class TCartItemDlg : public TLogItemDlg {
    Q_OBJECT
public:
    TCartItemDlg(const QString& caption, bool playCart, QWidget* parent);
    TOkCheck okCheck() const override;
    // True when a type with the code was selected; else the code is shown as typed text.
    bool setType(const QString& code);
    QString typeCode() const;
    // The date the carts' begin and end dates are checked against; 0: no check.
    platform::TDateTime logDate = 0;
    // Called with the dialog's inventory panel when the caller fills it; "&Show Inv" is enabled.
    void enableInventory();
    // The panel and its button.
    void ShowInvClick();
    // Takes a cart of the inventory: asks when its dates do not enclose the log date; false when
    // the operator said No.
    bool takeCart(const formats::TRiboInvRec& rec);
    // The height of the top panel alone.
    int topPanelHeight() const;
    // The main window's cart-mask names: the first is selected and its masks loaded.
    void setMaskNames(const QStringList& names);
    // Loads the masks of the selected name into the dialog's own mask list.
    void LoadMaskIt();
    // The masks of "User Filters" in this dialog.
    QStringList maskList;
    // The first item of the dialog's inventory view whose cart equals the text, ignoring case; set
    // by whoever fills the view (empty: the view holds nothing).
    std::function<bool(const QString& cart, formats::TRiboInvRec& rec)> findViewCart;
    // A typed cart number is left: the view's item of that cart fills the description and length.
    void cartNumberLeft();

    QLineEdit* edCart = nullptr;
    QLineEdit* edDesc = nullptr;
    QComboBox* cbType = nullptr;
    QLineEdit* edCustNo = nullptr;
    QLineEdit* edProdCode = nullptr;
    QPushButton* btnShowInv = nullptr;
    QWidget* topPanel = nullptr;
    QWidget* invPanel = nullptr;
    QComboBox* cbView = nullptr;
    QComboBox* cbMask = nullptr;

protected:
    QWidget* fieldWidget(TCheckField field) const override;
    // Inventory carts dropped on the top panel or the cart, description or length field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The warning of a cart whose dates miss the log date: with the question or as OK only.
    bool cartDateAllowed(const formats::TRiboInvRec& rec, bool ask);
    void fillFromCart(const formats::TRiboInvRec& rec);
    bool playCart_;
    bool cartEdited_ = false;
};

class TfrmSpotDlg : public TCartItemDlg {
    Q_OBJECT
public:
    explicit TfrmSpotDlg(QWidget* parent = nullptr);
    QLineEdit* edModId = nullptr;
    QComboBox* cbPosFlag = nullptr;
};

class TfrmPCDlg : public TCartItemDlg {
    Q_OBJECT
public:
    explicit TfrmPCDlg(QWidget* parent = nullptr);
};

} // namespace logedit
