/*
 * Keeps one process-wide list of cart categories, moves it between memory and a settings section,
 * and finds the colours for a cart. Loading, saving and lookups all go through
 * CategoriesDataSet(); while that is null, nothing is stored and the lookups give their defaults.
 * The masks of a category sit in one column as comma text, which the colour lookup splits again
 * for each record it tries and compares position by position. pConvertOldMasks() fills the same
 * list from older sections and then saves it.
 */
#include "common/settings/cartCategories.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/pvIniFile.h"
#include "common/settings/settingsFiles.h"
#include "platform/dialogservice.h"

#include <memory>

namespace settings {

namespace {
const QString logSource = QStringLiteral("Corvane 2");
std::unique_ptr<TGeneralDataSet> categories;

// The default is itself a colour text, not a ready colour: it goes through the same parser once
// the first text is refused.
QColor colorOrDefault(const QString& text, const QString& def) {
    QColor c;
    if (colorFromText(text, c))
        return c;
    colorFromText(def, c);
    return c;
}

QColor navy() {
    return QColor(0, 0, 128);
}
QColor buttonFace() {
    QColor c;
    if (!colorFromText(QStringLiteral("clBtnFace"), c))
        c = QColor(240, 240, 240);
    return c;
}

// Counts every code up to the blank (32), the zero character included. A no-break space (160) does
// not count and so forces no quotes.
bool isAsciiSpaceOrControl(QChar c) {
    return c.unicode() <= ' ';
}

} // namespace

TGeneralDataSet* CategoriesDataSet() {
    return categories.get();
}

// A second call returns the existing list with its records.
TGeneralDataSet& createCategoriesDataSet() {
    if (!categories)
        categories = std::make_unique<TGeneralDataSet>();
    return *categories;
}

// Pointers taken earlier from CategoriesDataSet() are dead after this; a later create starts with
// an empty list.
void freeCategoriesDataSet() {
    categories.reset();
}

// The items 12##, A B and an empty one become 12##,"A B","" and a quote inside a quoted item is
// doubled. Quoting the empty item keeps a list of one empty item apart from an empty list, whose
// text is empty.
QString toCommaText(const QStringList& items) {
    QStringList out;
    for (const QString& s : items) {
        bool quote = s.isEmpty();
        for (QChar c : s)
            if (isAsciiSpaceOrControl(c) || c == '"' || c == ',')
                quote = true;
        if (quote) {
            QString q = s;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << s;
        }
    }
    return out.join(QLatin1Char(','));
}

// Each pass reads one item, then the separator after it. The text 12##, "A B" C gives three items,
// 12## and A B and C, because a blank separates as well as a comma. Two commas in a row give an
// empty item between them, and a quoted item without its closing quote runs to the end of the
// text.
QStringList fromCommaText(const QString& text) {
    QStringList items;
    int p = 0;
    const int n = text.size();
    auto skipBlanks = [&] {
        while (p < n && text[p].unicode() >= 1 && text[p].unicode() <= ' ')
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString s;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        s += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            const int start = p;
            while (p < n && text[p].unicode() > ' ' && text[p] != ',')
                ++p;
            s = text.mid(start, p - start);
        }
        items << s;
        skipBlanks();
        if (p < n && text[p] == ',') {
            // A comma as the very last character stands before one more, empty item. The loop ends
            // before it could read that item, so it is added here.
            if (p + 1 == n)
                items << QString();
            do
                ++p;
            while (p < n && text[p].unicode() >= 1 && text[p].unicode() <= ' ');
        } else if (p < n && text[p].unicode() == 0) {
            // No branch steps over a zero character, so without this exit the loop would add empty
            // items for ever.
            break; // the text ends at a zero character
        }
    }
    return items;
}

// Records are added in file order and not sorted, and that order decides which category wins in
// fGetCartColors(). Appending to an empty list takes the replacing branch, with the same result.
void pLoadCategoryInfo(const QString& fileName, const QString& section, bool append) {
    const QString file = settingsFileOrMain(fileName);
    TpvMemIniFile ini(file);
    const int count = clampedSectionCount(ini.ReadInteger(section, QStringLiteral("Count"), 0),
                                          QStringLiteral("pLoadCategoryInfo"), file);
    TGeneralDataSet* list = CategoriesDataSet();
    if (!list)
        return;
    if (list->Count() > 0 && append) {
        eventlog::pLogEvent(logSource,
                            QStringLiteral("pLoadCategoryInfo: Appending cart category information from ") +
                                file + QStringLiteral("."),
                            0);
    } else {
        list->Clear();
        eventlog::pLogEvent(logSource,
                            QStringLiteral("pLoadCategoryInfo: Replacing cart category information from ") +
                                file + QStringLiteral("."),
                            0);
    }
    // The list has been cleared by now unless appending, so loading a section without records
    // empties it.
    if (count == 0) {
        eventlog::pLogEvent(logSource,
                            QStringLiteral("pLoadCategoryInfo: No records to load from ") + file + ".", 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const QString name = ini.ReadString(section, QStringLiteral("Name") + n, QStringLiteral("Unknown"));
        const QColor text =
            colorOrDefault(ini.ReadString(section, QStringLiteral("Color") + n, QStringLiteral("clNavy")),
                           QStringLiteral("clNavy"));
        const QColor back = colorOrDefault(
            ini.ReadString(section, QStringLiteral("BkColor") + n, QStringLiteral("clBtnFace")),
            QStringLiteral("clBtnFace"));
        // The fallback mask fits any cart of four characters, so a category without a mask entry
        // takes all of those that no earlier category matched.
        const QString masks = ini.ReadString(section, QStringLiteral("Masks") + n, QStringLiteral("????"));
        // The order of the values must follow the column numbers catName to catMasks, 0 to 3.
        list->Add({name, colorToInt(text), colorToInt(back), masks});
    }
    eventlog::pLogEvent(logSource,
                        QStringLiteral("pLoadCategoryInfo: %1 categories loaded from ").arg(count) + file +
                            QStringLiteral("."),
                        0);
}

void pSaveCategoryInfo(const QString& fileName, const QString& section) {
    TGeneralDataSet* list = CategoriesDataSet();
    if (!list) {
        platform::MessageDlg(QStringLiteral("Unable to save data - storage module doesn't exist."),
                             platform::MsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    TpvIniFile ini(settingsFileOrMain(fileName));
    // Erasing first removes entries of a longer earlier list: going from five categories to three
    // would otherwise leave Name3 and Name4 behind. An empty list leaves no section, which
    // pLoadCategoryInfo() reads as a count of 0.
    ini.EraseSection(section);
    if (list->Count() == 0)
        return;
    ini.WriteInteger(section, QStringLiteral("Count"), list->Count());
    for (int i = 0; i < list->Count(); ++i) {
        const TGeneralDataRecord* r = list->GetRecord(i);
        const QString n = QString::number(i);
        ini.WriteString(section, QStringLiteral("Name") + n, r->text(catName));
        ini.WriteString(section, QStringLiteral("Color") + n,
                        colorToText(intToColor(r->value(catTextColor).toInt())));
        ini.WriteString(section, QStringLiteral("BkColor") + n,
                        colorToText(intToColor(r->value(catBackColor).toInt())));
        ini.WriteString(section, QStringLiteral("Masks") + n, r->text(catMasks));
    }
}

// The name is compared exactly, case included, although sorting by name ignores ASCII case.
QString fGetCategoryMasks(const QString& name) {
    const TGeneralDataSet* list = CategoriesDataSet();
    if (!list)
        return {};
    for (int i = 0; i < list->Count(); ++i)
        if (list->GetRecord(i)->text(catName) == name)
            return list->GetRecord(i)->text(catMasks);
    return {};
}

// Both colours are set on every path, also without a list. With the masks 1###,2000 in the first
// record and 12## in the second, cart 1234 takes the colours of the first, so sorting the list can
// change a cart's colours.
bool fGetCartColors(const QString& cart, QColor& textColor, QColor& backColor) {
    if (const TGeneralDataSet* list = CategoriesDataSet()) {
        for (int i = 0; i < list->Count(); ++i) {
            const TGeneralDataRecord* r = list->GetRecord(i);
            if (fCartMatchesMaskList(cart, fromCommaText(r->text(catMasks)))) {
                textColor = intToColor(r->value(catTextColor).toInt());
                backColor = intToColor(r->value(catBackColor).toInt());
                return true;
            }
        }
    }
    textColor = navy();
    backColor = buttonFace();
    return false;
}

// pConvertOldMasks() erases this section, so a converted file answers false.
bool fOldMasksExist() {
    return TpvIniFile(fGetIniFileName()).SectionExists(QStringLiteral("Masks"));
}

// The section Masks lists names, and each name has its own section of masks. The name News with
// 12## and 1300 under NewsMask becomes the category News with the mask text 12##,1300 in the
// default colours.
void pConvertOldMasks(bool append) {
    TGeneralDataSet* list = CategoriesDataSet();
    if (!list)
        return;
    if (!append)
        list->Clear();
    const QString file = fGetIniFileName();
    TpvMemIniFile ini(file);
    const int count =
        clampedSectionCount(ini.ReadInteger(QStringLiteral("Masks"), QStringLiteral("Count"), 0),
                            QStringLiteral("pConvertOldMasks"), file);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << ini.ReadString(QStringLiteral("Masks"), QString::number(i), QStringLiteral("Unknown"));
    for (const QString& name : names) {
        const QString maskSection = name + QStringLiteral("Mask");
        const int maskCount = clampedSectionCount(ini.ReadInteger(maskSection, QStringLiteral("Count"), 0),
                                                  QStringLiteral("pConvertOldMasks"), file);
        QStringList masks;
        for (int m = 0; m < maskCount; ++m)
            masks << ini.ReadString(maskSection, QString::number(m), QStringLiteral("????"));
        list->Add({name, colorToInt(navy()), colorToInt(buttonFace()), toCommaText(masks)});
    }
    for (const QString& name : names)
        ini.EraseSection(name + QStringLiteral("Mask"));
    ini.EraseSection(QStringLiteral("Masks"));
    if (ini.SectionExists(QStringLiteral("MaskTS"))) {
        ini.EraseSection(QStringLiteral("MaskTS"));
        ini.EraseSection(QStringLiteral("Mellidorn"));
    }
    // This comes before pSaveCategoryInfo(), which opens the same file through its own object;
    // writing this earlier reading afterwards could undo the new section.
    if (!ini.UpdateFile())
        eventlog::pLogEvent(logSource, QStringLiteral("pConvertOldMasks: Unable to write ") + file + ".", 0);
    // Sorting makes the name order the order in which categories are tried for a cart.
    if (list->Count() > 0)
        list->SortBy(catName, sortAsciiNoCase);
    pSaveCategoryInfo(file, QStringLiteral("Cart Masks"));
}

// Since the lengths must agree, "*" stands for exactly one character: 1* fits 12 but not 123. The
// mask 1#?a fits 12xA, and an empty mask fits only an empty cart.
bool fCartMatchesMask(const QString& cart, const QString& mask) {
    if (cart.size() != mask.size())
        return false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar m = mask[i], c = cart[i];
        if (m == '*' || m == '?')
            continue;
        if (m == '#') {
            if (c < '0' || c > '9')
                return false;
            continue;
        }
        if (compareTextAscii(QString(m), QString(c)) != 0)
            return false;
    }
    return true;
}

bool fCartMatchesMaskList(const QString& cart, const QStringList& masks) {
    for (const QString& m : masks)
        if (fCartMatchesMask(cart, m))
            return true;
    return false;
}

} // namespace settings
