// cv_soak_writer: the second writer of the crash soak. While both programs run on a station it
// changes the station's files that they only write on an operator's command or at a close: the
// day logs, the inventory and both settings files, each through the system's own code
// (TpvRiboGenLog, TpvRiboInventory, TpvIniFile), one after another at random moments, until it
// is killed. Every save goes through a temporary file renamed into place, so the rename journal
// of the soak knows each version it leaves.
//
//   cv_soak_writer --today LOG --tomorrow LOG --inventory INV --corvane-ini INI
//                  --durnell-ini INI [--seed N] [--run R]
//
// What it changes leaves the elements that the main program plays as they are: notes after the
// last element of today's log, the first note and notes at the end of tomorrow's log, extra
// carts "S000" and up that no log names, its own keys in both settings files and the engine's
// window position in the main program's file. R (the soak's round) and a counter name each
// version. Exit status 2 for a bad command line; otherwise it runs until it is killed.

#include "common/formats/pvRiboGenLog.h"
#include "common/formats/pvRiboInventory.h"
#include "common/settings/pvIniFile.h"
#include "platform/dialogservice.h"

#include <QCoreApplication>
#include <QMap>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using formats::TpvRiboGenLog;
using formats::TpvRiboInventory;
using formats::TRiboInvArray;
using formats::TRiboInvRec;
using formats::TRiboLogArray;
using formats::TRiboLogRec;

const QString soakNotePrefix = QStringLiteral("Soak note ");

// "--name value" pairs.
QMap<QString, QString> options(const QStringList& args) {
    QMap<QString, QString> o;
    for (int i = 1; i + 1 < args.size(); i += 2)
        o[args[i]] = args[i + 1];
    return o;
}

TRiboLogRec noteRecord(const QByteArray& hhmm, const QString& text) {
    TRiboLogRec r;
    r.LineType = 'L';
    r.setLogTime(hhmm);
    r.Body.fill(' ');
    r.LineEnd = {'\r', '\n'};
    r.setBodyField(1, 24, text);
    return r;
}

bool isSoakNote(const TRiboLogRec& r) {
    return r.LineType == 'L' && r.bodyField(1, 24).startsWith(soakNotePrefix);
}

class Writer {
public:
    explicit Writer(const QMap<QString, QString>& o)
        : today_(o.value(QStringLiteral("--today"))), tomorrow_(o.value(QStringLiteral("--tomorrow"))),
          inventory_(o.value(QStringLiteral("--inventory"))),
          corvaneIni_(o.value(QStringLiteral("--corvane-ini"))),
          durnellIni_(o.value(QStringLiteral("--durnell-ini"))), run_(o.value(QStringLiteral("--run"), "0")),
          random_(o.value(QStringLiteral("--seed"), QStringLiteral("1")).toUInt()) {}
    bool valid() const {
        return !today_.isEmpty() && !tomorrow_.isEmpty() && !inventory_.isEmpty() && !corvaneIni_.isEmpty() &&
               !durnellIni_.isEmpty();
    }

    [[noreturn]] void loop() {
        for (;;) {
            ++version_;
            switch (pick(0, 9)) {
            case 0:
            case 1:
                saveTodayLog();
                break;
            case 2:
            case 3:
                saveTomorrowLog();
                break;
            case 4:
            case 5:
                saveInventory();
                break;
            default:
                writeSettings();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 60)));
        }
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    QString versionText() const { return run_ + '.' + QString::number(version_); }

    // Today's log: the notes after its last element come and go (the elements the main program
    // plays, and their record numbers, stay as they are).
    void saveTodayLog() {
        TRiboLogArray log;
        if (!genLog_.fLoadLog(today_, log, 1))
            return;
        while (log.size() > 1 && isSoakNote(log.back()))
            log.pop_back();
        const QByteArray hhmm(log.back().LogTime.data(), 4);
        const int notes = pick(0, 4);
        for (int i = 0; i < notes; ++i)
            log.push_back(noteRecord(hhmm, soakNotePrefix + versionText() + '/' + QString::number(i)));
        genLog_.fSaveLog(today_, log, false, false);
    }

    // Tomorrow's log: its first note names the version, and notes at its end come and go.
    void saveTomorrowLog() {
        TRiboLogArray log;
        if (!genLog_.fLoadLog(tomorrow_, log, 1) || log.size() < 2)
            return;
        while (log.size() > 2 && isSoakNote(log.back()))
            log.pop_back();
        if (log[1].LineType == 'L')
            log[1].setBodyField(1, 24, QStringLiteral("Demo log v") + versionText());
        const QByteArray hhmm(log.back().LogTime.data(), 4);
        const int notes = pick(0, 6);
        for (int i = 0; i < notes; ++i)
            log.push_back(noteRecord(hhmm, soakNotePrefix + versionText() + '/' + QString::number(i)));
        genLog_.fSaveLog(tomorrow_, log, false, false);
    }

    // The inventory: extra carts "S000" and up, which no log names, come and go.
    void saveInventory() {
        TRiboInvArray inv;
        if (!invComponent_.fGetTarnInventory(inv, inventory_))
            return;
        std::erase_if(inv, [](const TRiboInvRec& r) { return r.cartText().startsWith('S'); });
        if (inv.empty())
            return;
        const int extra = pick(0, 8);
        for (int i = 0; i < extra; ++i) {
            TRiboInvRec r = inv.front();
            r.setCartText(QString::asprintf("S%03d", i));
            r.setDescText(QStringLiteral("Soak extra v") + versionText());
            r.Length = r.AuxMark = 100 * (1 + pick(0, 300));
            inv.push_back(r);
        }
        invComponent_.ftarnCartSort(inv, formats::TInvSort::isCart);
        QString message;
        invComponent_.fSaveTarnInventory(inv, inventory_, message);
    }

    // Keys of both settings files: the writer's own, and the engine's window position.
    void writeSettings() {
        switch (pick(0, 3)) {
        case 0:
            settings::TpvIniFile(corvaneIni_)
                .WriteString(QStringLiteral("SoakWriter"), QStringLiteral("Version"), versionText());
            break;
        case 1:
            settings::TpvIniFile(durnellIni_)
                .WriteString(QStringLiteral("SoakWriter"), QStringLiteral("Version"), versionText());
            break;
        case 2:
            settings::TpvIniFile(corvaneIni_)
                .WriteInteger(QStringLiteral("Durnell_MainForm_Settings"), QStringLiteral("Left"),
                              pick(0, 800));
            break;
        default:
            settings::TpvIniFile(corvaneIni_)
                .WriteInteger(QStringLiteral("Durnell_MainForm_Settings"), QStringLiteral("Top"),
                              pick(0, 600));
            break;
        }
    }

    QString today_, tomorrow_, inventory_, corvaneIni_, durnellIni_, run_;
    std::mt19937 random_;
    int version_ = 0;
    TpvRiboGenLog genLog_;
    TpvRiboInventory invComponent_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The question of the file routines ("The log ... already exists. Overwrite it?").
    platform::PresetAnswers presets;
    presets.add(QStringLiteral("The log"), QStringLiteral("Yes"));
    platform::HeadlessDialogService dialogs(presets);
    platform::setDialogService(&dialogs);

    Writer writer(options(app.arguments()));
    if (!writer.valid()) {
        std::fprintf(stderr, "usage: cv_soak_writer --today LOG --tomorrow LOG --inventory INV "
                             "--corvane-ini INI --durnell-ini INI [--seed N] [--run R]\n");
        return 2;
    }
    writer.loop();
}
