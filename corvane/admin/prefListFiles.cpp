/*
 * Moves log colours and cart categories between the program and files the user picks. Each of the
 * four transfers asks for a file name, stops with false on a cancel, and writes a log line once it
 * is through. The colours travel through readLogDisplayColors() and writeLogDisplayColors(), which
 * share one key table and work on the caller's structure. The categories are read and written by
 * the settings functions on the program-wide list, so a caller showing that list must refresh
 * after a true import.
 */
#include "corvane/admin/prefListFiles.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/settings/cartCategories.h"
#include "common/settings/generalDataSet.h"
#include "common/settings/pvIniFile.h"
#include "platform/dialogservice.h"

#include <QWidget>

namespace admin {

namespace {

const QString kColors = QStringLiteral("Colors");
const QString kMasks = QStringLiteral("Cart Masks");
const QString kLcfFilter =
    QStringLiteral("Log Display Properties Files (*.LCF)|*.LCF|Ini Files (*.ini)|*.ini|All Files(*.*)|*.*");
const QString kCcfFilter =
    QStringLiteral("Cart Category Files (*.CCF)|*.CCF|Ini Files (*.ini)|*.ini|All Files (*.*)|*.*");

void logLine(const QString& text) {
    eventlog::pLogEvent(QStringLiteral("Corvane 2"), text, eventlog::llNormal);
}

// Pairs an ini key with the member that holds its text, so one loop can read or write all the
// colours.
struct ColourKey {
    const char* key;
    QString TLogDisplayColors::*text;
};
// Reading and writing both use this table, so a colour added here is handled in both directions.
// The bold flag and the font values are handled outside it.
const ColourKey kColourKeys[] = {
    {"ProbCartBG", &TLogDisplayColors::ProbCartBG},   {"ProbCartFG", &TLogDisplayColors::ProbCartFG},
    {"DirectiveBG", &TLogDisplayColors::DirectiveBG}, {"DirectiveFG", &TLogDisplayColors::DirectiveFG},
    {"LogNoteBG", &TLogDisplayColors::LogNoteBG},     {"LogNoteFG", &TLogDisplayColors::LogNoteFG},
    {"ProgTitleBG", &TLogDisplayColors::ProgTitleBG}, {"ProgTitleFG", &TLogDisplayColors::ProgTitleFG},
};

} // namespace

// A missing key takes the value of a fresh TLogDisplayColors, not the one colors holds: a section
// with just ProbCartBG sets the other seven colours and ProbCartBold to their defaults. Without
// withFont the three font members are left untouched.
void readLogDisplayColors(const settings::TCustomIniFile& ini, TLogDisplayColors& colors, bool withFont) {
    const TLogDisplayColors defaults;
    if (withFont) {
        colors.LogFontName = ini.ReadString(kColors, QStringLiteral("LogFontName"), defaults.LogFontName);
        colors.LogFontSize = ini.ReadInteger(kColors, QStringLiteral("LogFontSize"), defaults.LogFontSize);
        colors.LogFontBold = ini.ReadBool(kColors, QStringLiteral("LogFontBold"), defaults.LogFontBold);
    }
    for (const ColourKey& k : kColourKeys)
        colors.*k.text = ini.ReadString(kColors, QLatin1String(k.key), defaults.*k.text);
    colors.ProbCartBold = ini.ReadBool(kColors, QStringLiteral("ProbCartBold"), defaults.ProbCartBold);
}

// Without withFont no font key is written. The caller still has to call UpdateFile() to save the
// result.
void writeLogDisplayColors(settings::TCustomIniFile& ini, const TLogDisplayColors& colors, bool withFont) {
    if (withFont) {
        ini.WriteString(kColors, QStringLiteral("LogFontName"), colors.LogFontName);
        ini.WriteInteger(kColors, QStringLiteral("LogFontSize"), colors.LogFontSize);
        ini.WriteBool(kColors, QStringLiteral("LogFontBold"), colors.LogFontBold);
    }
    for (const ColourKey& k : kColourKeys)
        ini.WriteString(kColors, QLatin1String(k.key), colors.*k.text);
    ini.WriteBool(kColors, QStringLiteral("ProbCartBold"), colors.ProbCartBold);
}

bool pExportLogColors(const TLogDisplayColors& colors, const QString& programFolder, QWidget* owner) {
    const QString file = platform::PromptForFileName(
        platform::FileRequestKind::Save, QStringLiteral("LogColors Display File Name"), kLcfFilter,
        QStringLiteral("LCF"), programFolder, QString(), false, owner);
    if (file.isEmpty())
        return false;
    // Asked after the file is chosen, so a cancelled file dialog ends without a second question.
    // An answer other than Yes leaves the font out.
    const bool fonts =
        platform::MessageDlg(QStringLiteral("Do you want to save font settings, too?"),
                             platform::MsgDlgType::mtConfirmation, platform::mbYesNo) == platform::mrYes;
    settings::TpvMemIniFile ini(file);
    writeLogDisplayColors(ini, colors, fonts);
    // The success line is logged only after this call has reported that the file was written.
    if (!ini.UpdateFile()) {
        platform::ShowWarning(QStringLiteral("Unable to write the file ") + file, owner);
        return false;
    }
    logLine(QStringLiteral("Preferences: Log Colors info exported to ") + file + QLatin1Char('.'));
    return true;
}

// False means colors was not changed: each early return comes before the read.
bool pImportLogColors(TLogDisplayColors& colors, const QString& programFolder, QWidget* owner) {
    const QString file = platform::PromptForFileName(platform::FileRequestKind::Open,
                                                     QStringLiteral("Log Colors Info File Name"), kLcfFilter,
                                                     QString(), programFolder, QString(), false, owner);
    if (file.isEmpty())
        return false;
    const settings::TpvMemIniFile ini(file);
    // Without this test a file lacking the section would set every colour to its default, as
    // missing keys do.
    if (!ini.SectionExists(kColors)) {
        platform::ShowWarning(
            QStringLiteral("No log color information exists in file.\r\nSource File Name: ") + file, owner);
        return false;
    }
    const bool fonts =
        ini.ValueExists(kColors, QStringLiteral("LogFontName")) &&
        platform::MessageDlg(QStringLiteral("Load font information?"), platform::MsgDlgType::mtConfirmation,
                             platform::mbYesNo) == platform::mrYes;
    readLogDisplayColors(ini, colors, fonts);
    logLine(QStringLiteral("Preferences: Log Colors info imported from ") + file + QLatin1Char('.'));
    return true;
}

bool pExportCartCategories(const QString& programFolder, QWidget* owner) {
    settings::TGeneralDataSet* list = settings::CategoriesDataSet();
    // With no list, or an empty one, this returns before a dialog appears.
    if (!list || list->Count() == 0)
        return false;
    const QString file = platform::PromptForFileName(
        platform::FileRequestKind::Save, QStringLiteral("Cart Category File Name"), kCcfFilter,
        QStringLiteral("CCF"), programFolder, QString(), false, owner);
    if (file.isEmpty())
        return false;
    settings::pSaveCategoryInfo(file, kMasks);
    logLine(QStringLiteral("Preferences: Cart category info exported to ") + file + QLatin1Char('.'));
    return true;
}

bool pImportCartCategories(const QString& programFolder, QWidget* owner) {
    const QString file = platform::PromptForFileName(
        platform::FileRequestKind::Open, QStringLiteral("Cart Category Import Filename"), kCcfFilter,
        QString(), programFolder, QString(), false, owner);
    if (file.isEmpty())
        return false;
    // Checked before the load, so that a wrong file cannot take the place of the existing
    // categories. The ini object serves just this test; the load below gets the file name.
    if (!settings::TpvMemIniFile(file).SectionExists(kMasks)) {
        platform::ShowWarning(
            QStringLiteral("No cart category information exists in file.\r\nSource File Name: ") + file,
            owner);
        return false;
    }
    // The program-wide list is created here if there is none yet.
    settings::TGeneralDataSet& list =
        settings::CategoriesDataSet() ? *settings::CategoriesDataSet() : settings::createCategoriesDataSet();
    // An empty list has nothing to keep, so the load runs as a replacement and the user is not
    // asked.
    bool append = false;
    if (list.Count() > 0) {
        const int answer = platform::MessageDlg(
            QStringLiteral(
                "Do you want to append cart categories?\r\nAnswer \"No\" to replace existing categories."),
            platform::MsgDlgType::mtConfirmation, platform::mbYesNoCancel);
        // Only a clear No replaces the list. Cancel, or any other result, returns before the load
        // and leaves the categories as they were.
        if (answer != platform::mrYes && answer != platform::mrNo)
            return false;
        append = answer == platform::mrYes;
    }
    settings::pLoadCategoryInfo(file, kMasks, append);
    logLine(QStringLiteral("Preferences: Cart category info imported from ") + file + QLatin1Char('.'));
    return true;
}

} // namespace admin
