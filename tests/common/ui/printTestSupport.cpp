/*
 * Collects what print jobs write and reads it back through command-line tools. CORVANE_PRINT_DIR
 * belongs to the whole process, so only one PrintFolder should be alive at a time.
 */
#include "printTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace uitest {

PrintFolder::PrintFolder() {
    qputenv("CORVANE_PRINT_DIR", dir_.path().toLocal8Bit());
}

PrintFolder::~PrintFolder() {
    qunsetenv("CORVANE_PRINT_DIR");
}

QStringList PrintFolder::pdfFiles() const {
    QStringList out;
    QDir dir(dir_.path());
    for (const QString& name : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

namespace {
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Waits at most 30 seconds. A tool that cannot be started gives empty text, from which
    // pdfPages returns -1.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

QString pdfText(const QString& pdf, int page) {
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << pdf << "-";
    return run("pdftotext", args);
}

QString pdfInfo(const QString& pdf) {
    return run("pdfinfo", {pdf});
}

int pdfPages(const QString& pdf) {
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(pdfInfo(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace uitest
