/*
 * Turns a table of log rows into the bytes of an HTML, XML, spreadsheet or text file, and supplies
 * the file-dialog and settings strings that belong to each kind. An exporter gathers its output as
 * a list of Unicode lines and hands it to encode, which converts them to station bytes and adds
 * the line ends. The three markup forms pass cell text through markup first, because a character
 * without a station byte must already be a reference when encode sees it. The lookup functions at
 * the end index their arrays by the ExportKind value, so the order of those arrays has to follow
 * the enum.
 */
#include "common/ui/logExport.h"

#include "platform/textcodec.h"

namespace ui {

namespace {

// Markup text: the five reserved characters escaped, and a character outside Windows-1252 kept
// as a reference.
QString markup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            // A control character other than tab becomes a reference, so a line feed in a cell
            // gives "&#10;" and the cell stays on one output line. The next test takes '?' from
            // toStationChar as the sign that a character has no station byte; a real question mark
            // maps to itself and is therefore excluded first.
            if (c.unicode() < 0x20 && c != '\t')
                out += QStringLiteral("&#%1;").arg(int(c.unicode()));
            else if (c != '?' && platform::toStationChar(c) == '?')
                out += QStringLiteral("&#%1;").arg(int(c.unicode()));
            else
                out += c;
        }
    }
    return out;
}

// The last line gets its CR LF as well, and an empty list gives no bytes.
QByteArray encode(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::toStationText(line) + "\r\n";
    return bytes;
}

// A parser decodes the file by the encoding named here, so it has to agree with the bytes that
// encode produces.
const char xmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";

} // namespace

QByteArray exportHtml(const ExportTable& t, const QString& title) {
    QStringList lines{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" />"),
        QStringLiteral("<title>") + markup(title) + QStringLiteral("</title>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<table border=\"1\" cellspacing=\"0\">")};
    QString head = QStringLiteral("<tr>");
    for (const QString& c : t.captions)
        head += QStringLiteral("<th>") + markup(c) + QStringLiteral("</th>");
    lines << head + QStringLiteral("</tr>");
    // Rows are written at their own length: one with fewer cells than there are captions gives a
    // shorter table row.
    for (const QStringList& row : t.rows) {
        QString tr = QStringLiteral("<tr>");
        for (const QString& v : row)
            tr += QStringLiteral("<td>") + markup(v) + QStringLiteral("</td>");
        lines << tr + QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return encode(lines);
}

// Cells are paired with t.names by position and the shorter of the two ends the row, so a surplus
// cell is dropped. The names go in unescaped and must be valid element names: "CartNo" with the
// cell "A&B" gives <CartNo>A&amp;B</CartNo>.
QByteArray exportXml(const ExportTable& t) {
    QStringList lines{QString::fromLatin1(xmlDeclaration), QStringLiteral("<Log>")};
    for (const QStringList& row : t.rows) {
        lines << QStringLiteral("  <Row>");
        // Both texts go into one arg call, which replaces the placeholders in a single pass; with
        // chained calls a "%1" inside a cell would itself be replaced.
        for (int i = 0; i < t.names.size() && i < row.size(); ++i)
            lines << QStringLiteral("    <%1>%2</%1>").arg(t.names[i], markup(row[i]));
        lines << QStringLiteral("  </Row>");
    }
    lines << QStringLiteral("</Log>");
    return encode(lines);
}

QByteArray exportSpreadsheet(const ExportTable& t) {
    // The same namespace is declared twice because a default namespace covers elements but not
    // attributes, which need the ss prefix.
    QStringList lines{QString::fromLatin1(xmlDeclaration),
                      QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>"),
                      QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                                     "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"),
                      QStringLiteral(" <Worksheet ss:Name=\"Log\">"), QStringLiteral("  <Table>")};
    // Every cell is text: a value that looks like a formula or a number stays what it is.
    auto row = [&](const QStringList& values) {
        QString r = QStringLiteral("   <Row>");
        for (const QString& v : values)
            r += QStringLiteral("<Cell><Data ss:Type=\"String\">") + markup(v) +
                 QStringLiteral("</Data></Cell>");
        lines << r + QStringLiteral("</Row>");
    };
    // The captions are an ordinary first row of the sheet.
    row(t.captions);
    for (const QStringList& r : t.rows)
        row(r);
    lines << QStringLiteral("  </Table>") << QStringLiteral(" </Worksheet>") << QStringLiteral("</Workbook>");
    return encode(lines);
}

QByteArray exportText(const ExportTable& t) {
    // Each column as wide as its widest text, plus one blank before the next column.
    QList<int> widths;
    // The captions fix the number of columns; value(i) yields an empty text where a row is too
    // short. With the caption "Cart No" (7) and cells of 2 and 8 characters the width is 8, and
    // the line lambda pads the column to 9.
    for (int i = 0; i < t.captions.size(); ++i) {
        int w = t.captions[i].size();
        for (const QStringList& row : t.rows)
            w = qMax(w, int(row.value(i).size()));
        widths << w;
    }
    auto line = [&](const QStringList& values) {
        QString s;
        for (int i = 0; i < widths.size(); ++i)
            s += i + 1 < widths.size() ? values.value(i).leftJustified(widths[i] + 1) : values.value(i);
        // Empty cells at the end of a row leave only padding behind, which is cut here.
        while (s.endsWith(' '))
            s.chop(1);
        return s;
    };
    QStringList lines{line(t.captions)};
    for (const QStringList& row : t.rows) {
        // Each CR or LF is replaced by exactly one blank, so the widths measured on the
        // unflattened cells still hold.
        QStringList flat;
        for (QString v : row)
            flat << v.replace('\r', ' ').replace('\n', ' ');
        lines << line(flat);
    }
    return encode(lines);
}

QByteArray exportTable(ExportKind kind, const ExportTable& table, const QString& title) {
    switch (kind) {
    case ekHTML:
        return exportHtml(table, title);
    case ekXML:
        return exportXml(table);
    case ekExcel:
        return exportSpreadsheet(table);
    case ekText:
        // Text leaves the switch and is handled by the final return, which gives every path a
        // result.
        break;
    }
    return exportText(table);
}

// The kind is used as an index without a range check, here and in the three functions below, so it
// must be one of the four enum values.
QString exportExtension(ExportKind kind) {
    static const char* const ext[] = {"HTM", "XML", "XLS", "TXT"};
    return QString::fromLatin1(ext[kind]);
}

QString exportFilter(ExportKind kind) {
    static const char* const filters[] = {
        "HTML File (*.HTM)|*.HTM|All Files (*.*)|*.*", "XML File (*.XML)|*.XML|All files (*.*)|*.*",
        "Excel File (*.XLS)|*.XLS|All Files (*.*)|*.*", "Text File (*.TXT)|*.TXT|All Files (*.*)|*.*"};
    return QString::fromLatin1(filters[kind]);
}

QString exportLogLead(ExportKind kind) {
    static const char* const leads[] = {"HTML export: ", "XML export: ", "Excel export: ", "Text export: "};
    return QString::fromLatin1(leads[kind]);
}

// The reference points into a static array and stays valid for the rest of the run.
const ExportKeys& exportKeys(ExportKind kind) {
    static const ExportKeys keys[] = {{"LastHTMLFile", "HTMLSaveAll", "HTMLExpandGroups"},
                                      {"LastXMLFile", "XMLSaveAll", "XMLExpandGroups"},
                                      {"LastExcelFile", "ExcelSaveAll", "ExcelExpandGroups"},
                                      {"LastTextFile", "TextSaveAll", "TextExpandGroups"}};
    return keys[kind];
}

} // namespace ui
