#pragma once
// Log printing: the log of the visible tab as a paged report with a header per page, two lines
// of column headings, one tab-separated line per record and a page number, drawn by QPainter on
// a QPrinter. The operator chooses the preview, a printer or a PDF file in the setup window
// "Corvane 2 Log Print Setup". The row texts are built by pure functions, one per record kind.
// Main thread only.

#include "common/formats/pvRiboGenLog.h"
#include "platform/datetime.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPrinter;
class QRadioButton;

namespace logedit {

// The row texts; spotTimes is the spot-time mode (0 none, 1 log times, 2 estimated air times).
QString fPrintBlankRow(const formats::TRiboLogRec& rec);
QString fPrintCartRow(const formats::TRiboLogRec& rec, int spotTimes);
QString fPrintDirectiveRow(const formats::TRiboLogRec& rec);
QString fPrintNoteRow(const formats::TRiboLogRec& rec);
QString fPrintTitleRow(const formats::TRiboLogRec& rec);
// "mmmss" trimmed, padded with "0" to five characters, shown as "mmm:ss".
QString printLength(const QString& field);

// The report's setup window: where the report goes.
class TfrmLogPrintSetup : public QDialog {
    Q_OBJECT
public:
    enum Destination { Preview = 0, Printer = 1, File = 2 };
    explicit TfrmLogPrintSetup(QWidget* owner = nullptr);
    Destination destination() const;
    void setDestination(Destination d);
    QString fileName() const;
    void setFileName(const QString& name);
    QRadioButton* button(Destination d) const { return buttons_[d]; }

private:
    QRadioButton* buttons_[3];
    QLineEdit* file_;
};

// What one report prints.
struct TLogPrintJob {
    const formats::TRiboLogArray* log = nullptr;
    QString stationName;
    platform::TDateTime logDate = 0;
    int spotTimes = 0;
};

// Draws the whole report on the printer, telling each new page; the number of pages.
int printLogReport(QPrinter& printer, const TLogPrintJob& job,
                   const std::function<void(int page)>& pageStatus = {});

// pPrintLog: the setup window, then the report to the chosen destination; a log without items
// shows "There is nothing to print." for 3 seconds. The log file's name goes to the event log.
void pPrintLog(const TLogPrintJob& job, const QString& logFileName, QWidget* owner);

} // namespace logedit
