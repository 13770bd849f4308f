#pragma once
// The four renderings of a log grid's displayed rows: an HTML table, XML with one element per
// row, a SpreadsheetML 2003 workbook of text cells (the ".XLS" that spreadsheet programs open)
// and plain text in fixed-width columns. Every file is Windows-1252 with CR LF; a character that
// has no Windows-1252 byte is kept as a character reference in HTML, XML and the workbook.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace ui {

enum ExportKind { ekHTML = 0, ekXML = 1, ekExcel = 2, ekText = 3 };

struct ExportTable {
    QStringList names;    // element names of the columns ("CartNo")
    QStringList captions; // their captions ("Cart No")
    std::vector<QStringList> rows;
};

QByteArray exportHtml(const ExportTable& table, const QString& title);
QByteArray exportXml(const ExportTable& table);
QByteArray exportSpreadsheet(const ExportTable& table);
QByteArray exportText(const ExportTable& table);
QByteArray exportTable(ExportKind kind, const ExportTable& table, const QString& title);

// The extension, dialog filter and event-log lead of each kind: "HTM", "XML", "XLS", "TXT".
QString exportExtension(ExportKind kind);
QString exportFilter(ExportKind kind);
QString exportLogLead(ExportKind kind); // "HTML export: "
// The kind's keys in the settings file's export section.
struct ExportKeys {
    const char* lastFile;     // "LastHTMLFile"
    const char* saveAll;      // "HTMLSaveAll"
    const char* expandGroups; // "HTMLExpandGroups"
};
const ExportKeys& exportKeys(ExportKind kind);

} // namespace ui
