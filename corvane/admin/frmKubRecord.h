#pragma once
// The audio-file header dialog: shows the header of one Kub file of the audio folder, lets the
// operator change its description, agency, lengths, dates, distribution, owner, trims and, in
// version 1.4 headers, the extension texts and times, checks the input and writes the changed
// header back into the file in place.

#include "common/formats/pvRibo_Kub_Hdr_Class.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace admin {

// A date edit of the dialog: the date as the program's short date text and a "Today" button.
// Dates are kept within the allowed range; a refused entry is told and the previous date comes
// back.
class TKubDateEdit : public QWidget {
    Q_OBJECT
public:
    TKubDateEdit(QWidget* parent, std::function<void(const QString&)> inform);
    platform::TDateTime date() const { return date_; }
    void setDate(platform::TDateTime date);
    QLineEdit* edit() const { return edit_; }
    QPushButton* todayButton() const { return today_; }
    // Checks the text as typed: true when it holds an allowed date (which is taken).
    bool checkText();

    static platform::TDateTime minimumDate();
    static platform::TDateTime maximumDate();

private:
    QLineEdit* edit_;
    QPushButton* today_;
    platform::TDateTime date_ = 0;
    std::function<void(const QString&)> inform_;
};

class TfrmKubRecord : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKubRecord(QWidget* owner = nullptr);
    ~TfrmKubRecord() override;

    // Opener settings. The writer receives the dialog's own event-log lines; without one it
    // writes none.
    std::function<void(const QString& line)> LogWriter;
    void setCommitEnabled(bool enabled);
    bool SingleCartMode = true;
    bool DirectWrite = true;

    bool fLoadKubRecord(const QString& fileName, bool buildDistributionList);
    void pCommitKubRecord();
    // Set after a successful write (the dialog's tag).
    int tag() const { return tag_; }

    const formats::TKubFileRec& fileRecord() const { return rec_; }
    const formats::TKubDisplayRecord& displayRecord() const { return disp_; }

    // Widgets (named as the operator sees them).
    QLabel* MultiCutImage;
    QLabel* CartLabel;
    QLineEdit* DescriptionEdit;
    QLineEdit* AgencyEdit;
    QLineEdit* LogLengthEdit;
    QLineEdit* AuxMarkEdit;
    QLineEdit* LengthEdit;
    TKubDateEdit* StartDateEdit;
    TKubDateEdit* EndDateEdit;
    QGroupBox* DistributionGroup;
    QListWidget* DistributionList;
    QSpinBox* OwnerSpin;
    QTabWidget* Pages;
    QWidget* InfoTab;
    QWidget* MultiCutTab;
    QWidget* TrimTab;
    QWidget* ExtTextTab;
    QWidget* ExtTimesTab;
    QWidget* ExtRotationTab;
    QLabel* FileSizeValue;
    QLabel* FileDateValue;
    QLabel* FileTypeValue;
    QLabel* SampleRateValue;
    QLabel* FilePathValue;
    QLabel* RevisionValue;
    QLabel* VersionValue;
    QCheckBox* StereoCheck;
    QLabel* BitRateValue;
    QComboBox* AnalogTrimCombo;
    QComboBox* DigitalTrimCombo;
    QLabel* FactoryAnalogValue;
    QLabel* FactoryDigitalValue;
    QLineEdit* ArtistEdit;
    QLineEdit* AlbumEdit;
    QLineEdit* OutCueEdit;
    QLineEdit* CategoryEdit;
    QLineEdit* SpotIdEdit;
    QLineEdit* PreLinkEdit;
    QLineEdit* PostLinkEdit;
    QLineEdit* IntroEdit;
    QLineEdit* OutroEdit;
    QLineEdit* HookStartEdit;
    QLineEdit* HookEndEdit;
    QLineEdit* FadeStartEdit;
    QPlainTextEdit* TagTextEdit;
    QPlainTextEdit* RotationListEdit;
    QLabel* MultiCutWarning;
    QPushButton* CommitButton;
    QPushButton* CloseButton;
    QLabel* SaveTypeLabel;

    // Distribution pop-up.
    void checkAllNodes(bool checked);
    // The time-edit check of one edit (as on leaving it): false when its text was refused and
    // reset.
    bool checkTimeEdit(QLineEdit* edit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TimeEditInfo {
        QString label;
        QString resetText;
        QString original;
    };
    void log(const QString& text);
    void inform(const QString& text);
    void warn(const QString& text);
    void buildDistributionList(int count);
    void fillTrimCombo(QComboBox* combo, std::uint8_t level);
    int trimIndexOf(std::uint8_t level) const;
    TimeEditInfo* timeInfo(QLineEdit* edit);
    bool commitChecks(std::uint32_t& lengthBlocks, std::uint32_t& auxBlocks);
    void applyDistribution(formats::TKubMainHeader& h);

    formats::TKubHeaderClass reader_;
    formats::TKubFileRec rec_;
    formats::TKubDisplayRecord disp_;
    QString fileName_;
    std::uint16_t work1to16_ = 0;
    std::uint16_t work17to32_ = 0;
    std::uint32_t work33to64_ = 0;
    int tag_ = 0;
    int analogIndexLoaded_ = -1;
    int digitalIndexLoaded_ = -1;
    std::vector<std::pair<QLineEdit*, TimeEditInfo>> timeEdits_;
};

// How a showing of the dialog by the inventory ended.
enum class TKubRecordResult { Unreadable, Closed, Committed };

// Creates the dialog for the file, with the writer, "View/Edit Cart Properties" (editing allowed)
// or "View Cart Properties", loads the file and shows it modally.
TKubRecordResult pvShowKubRecord(QWidget* owner, const QString& fileName, bool allowEdit,
                                 std::function<void(const QString& line)> logWriter);

} // namespace admin
