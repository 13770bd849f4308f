#pragma once
// Print jobs of the GUI tests: a folder for the PDF files of CORVANE_PRINT_DIR, and their text
// and page count read back with pdftotext and pdfinfo.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace uitest {

class PrintFolder {
public:
    PrintFolder();  // sets CORVANE_PRINT_DIR to a new folder
    ~PrintFolder(); // and unsets it
    QString path() const { return dir_.path(); }
    QStringList pdfFiles() const; // full paths, sorted by name
private:
    QTemporaryDir dir_;
};

// The text of one page (from 1), or of the whole file for page 0, laid out as printed.
QString pdfText(const QString& pdf, int page = 0);
int pdfPages(const QString& pdf);
QString pdfInfo(const QString& pdf);

} // namespace uitest
