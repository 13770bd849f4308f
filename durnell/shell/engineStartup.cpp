// TY2's start-up (FormCreate), the settings watch and re-read (IniTimerTimer, GetSettings) and the
// loading of the apt-X codec library.

#include "durnell/shell/TY2.h"

#include "durnell/players/audio/audioReport.h"
#include "durnell/players/audio/registerAudioFiles.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineCommand.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/enginePlayers.h"
#include "durnell/shell/serverAddress.h"
#include "platform/dialogservice.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace durnell {

namespace {

// Both texts must be Latin-1 literals, as QLatin1String only points at them; the returned QString
// holds its own copy.
QString trueFalse(bool on, const char* yes, const char* no) {
    return QLatin1String(on ? yes : no);
}

// The stream's device setting.
int streamDevice(const IniValues& v, int stream) {
    // Stream 0 takes the first device, stream 1 the second, and every other number the third, so
    // the caller keeps the stream within range.
    return stream == 0 ? v.OutPutDevice : stream == 1 ? v.OutPutDevice2 : v.OutPutDevice3;
}

} // namespace

// Gives the file's modification time in milliseconds since 1970, not a span, so a larger value is
// a later save. A missing file gives -1, which is below any time after 1970: a settings file that
// vanishes does not look changed, and one that first appears after start-up does.
qint64 TY2::fFileAge(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    return info.lastModified().toMSecsSinceEpoch();
}

void TY2::pShowStartupMessage(const QString& routine, const QString& text) {
    // The engine runs unattended: the message is logged and closes itself.
    QString line = text;
    // A carriage return and the blanks after it become one space, so the log takes a single line:
    // "users.\r" with 23 blanks and "Users" is logged as "users. Users". The dialog gets the text
    // with its break and indent.
    line.replace(QRegularExpression(QStringLiteral("\\r\\s*")), QStringLiteral(" "));
    pLogMsg(QStringLiteral("[ ") + routine + QStringLiteral(" ] - ") + line);
    platform::TimedMessageDlg(text, platform::MsgDlgType::mtWarning, platform::mbOK, 0, platform::mrOk, this,
                              10000);
}

// The result goes to aptxDecoder_ in FormCreate. A failed load does not stop the start-up, and one
// that names nothing missing passes without a message, though it still sets allowClose_.
bool TY2::fLoadAptX() {
    QString missing;
    if (aptx_.Load(&missing))
        return true;
    if (!missing.isEmpty()) {
        pLogMsg(QStringLiteral("[ fLoadAptX ] - ") + missing);
        platform::TimedMessageDlg(missing, platform::MsgDlgType::mtError, platform::mbOK, 0, platform::mrOk,
                                  nullptr, 10000);
    }
    // Without the codec the engine runs on without apt-X playback, and its close box ends it.
    allowClose_ = true;
    return false;
}

// Shared by start-up and re-read, so that the two audio folders follow from the values in the same
// way. Only the main folder falls back to the program's own; the alternate one may stay empty.
void TY2::pApplyIniValues(const IniValues& values) {
    iniValues_ = values;
    audioPath_ = fAudioFolder(values.TarnAudioDir);
    alternateAudioPath_ = fAudioFolder(values.TarnAudioDir2);
    if (audioPath_.isEmpty())
        audioPath_ = platform::programFolder();
}

// Used by FormCreate and GetSettings, with the routine's name put before each logged problem. The
// allowed hosts are worked out from the server's listen address, so that address must be set
// before this is called. An entry reported as a problem does not stop the rest from being applied.
void TY2::pApplyPeersAndFiles(const IniValues& values, const QString& routine) {
    QStringList problems;
    serial_.setAllowedHosts(fAllowedHosts(values.AllowedHosts, serial_.listenAddress(), &problems));
    for (const QString& p : problems)
        pLogMsg(QStringLiteral("[ ") + routine + QStringLiteral(" ] - ") + p);
    serial_.setTransferFiles(values.XfrFileDir, values.InvSrcFile, values.DirContentsFile);
}

// Brings the engine up in an order that later steps rely on: the log before anything reports, the
// settings before the players, the store and the servers that read them, and the servers last.
// Failures of the codec or of the client slots are reported and the start-up goes on.
void TY2::FormCreate(const QStringList& arguments) {
    // 1. Command line.
    bool logOffRequest = false;
    // Argument 0 is the program itself. Switches match in any case, and unknown ones are passed
    // over.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString a = arguments[i].toLower();
        if (a == QLatin1String("/debug"))
            log_.SetDebugLogging(true);
        else if (a == QLatin1String("/logoff"))
            logOffRequest = true;
    }
    // 3. The event log, which from now on also takes the audio library's reports; then the
    // audio file readers, whose decoder check reports there when the MPEG decoder is unusable.
    log_.Start();
    audio::SetAudioReportHandler([](const std::string& line) { pLogMsg(QString::fromStdString(line)); });
    audio::RegisterAudioFileReaders();
    // 4. The settings file.
    configFileName_ = QString::fromLatin1(kConfigFileName);
    pLogMsg(QStringLiteral("Application starting. Using Config File ") + configFileName_);
    // The time is taken before the values are read. If the file is saved between the two, its time
    // is newer than the one kept here and IniTimerTimer reads it again; the other order could miss
    // that save.
    configFileAge_ = fFileAge(fConfigFilePath(configFileName_));
    // 5. Its values; a value that is no number takes its key's default.
    QList<TIniValueError> errors;
    const IniValues loaded = fLoadIniValues(configFileName_, &errors);
    for (const TIniValueError& e : errors)
        pLogMsg(fIniValueErrorText(e, QStringLiteral("FormCreate")));
    pApplyIniValues(loaded);
    // 6. Days of event-log files.
    log_.SetDailyLogMaxDays(iniValues_.AppLogMaxDays);
    // 8. Watchdog; 9. output devices.
    players_.SetWatchdog(iniValues_.UseWatchDogTimer, iniValues_.WatchDogInterval);
    // Streams count from 0 but players within a stream from 1. All players of a stream start on
    // the same device.
    for (int s = 0; s < kStreamCount; ++s)
        for (int p = 1; p <= kPlayersPerStream; ++p)
            players_.SetOutputDevice(s, p, streamDevice(iniValues_, s));
    // 10.
    pLogMsg(QStringLiteral("[ FormCreate ] Durnell Started"));
    pLogMsg(QStringLiteral("[ FormCreate ] Durnell Version: ") + QCoreApplication::applicationVersion());
    // Names the device of the first player of the first stream only, and so has to follow the loop
    // that sets the devices.
    pLogMsg(QStringLiteral("[ FormCreate ] Using Audio Device ") + players_.OutputProductName(0, 1));
    pLogMsg(QStringLiteral("[ FormCreate ] AudioPath: ") + audioPath_);
    pLogMsg(QStringLiteral("[ FormCreate ] AlternateAudioPath: ") + alternateAudioPath_);
    pLogMsg(QStringLiteral("[ FormCreate ] ") +
            trueFalse(iniValues_.EnforceCartDates, "Ini_EnforceDates_is_true", "Ini_EnforceDates_is_false"));
    // 11, 12. The codec library.
    players_.SetPlayer1AudioKind(2);
    aptxDecoder_ = fLoadAptX();
    pLogMsg(QStringLiteral("[ FormCreate ] APTXDecoder = ") + trueFalse(aptxDecoder_, "true", "false"));
    // 13. The multi-cut store.
    storeNextToPlayInEffect_ = iniValues_.StoreNextToPlay;
    if (storeNextToPlayInEffect_) {
        pLogMsg(QStringLiteral("[ FormCreate ] StoreNextToPlay_TRUE "));
        multiCutStore_.pCreateMultiCutStore(TMultiCutStore::kInitialCapacity);
        cleanupTimer_->SetInterval(60000);
        cleanupTimer_->SetEnabled(true);
    } else {
        pLogMsg(QStringLiteral("[ FormCreate ] StoreNextToPlay_FALSE "));
    }
    // 14. The command server's client slots.
    serverSetupOK_ = true;
    serial_.bAutoOpen = false;
    // Without client slots the servers stay closed: serverSetupOK_ turns false and step 15 is
    // skipped, while the rest of the engine runs on.
    if (!serial_.fSetMaxConnections(iniValues_.MaxConnections)) {
        pShowStartupMessage(QStringLiteral("FormCreate"),
                            QStringLiteral("Unable to set up connections for remote users.\r") +
                                QString(23, ' ') +
                                QStringLiteral("Users will be unable to connect to the server."));
        serverSetupOK_ = false;
    }
    // 15. Open the servers on the configured address and ports.
    if (serverSetupOK_) {
        serial_.bMonCh1 = serial_.bMonCh2 = serial_.bMonCh3 = true;
        serial_.pSetSendMsgRecipient(smtPostOnly);
        QString problem;
        // The listen address comes first because pApplyPeersAndFiles reads it back for the allowed
        // hosts. A problem with the configured address is logged, and the address fListenAddress
        // returned is used all the same.
        serial_.setListenAddress(fListenAddress(iniValues_.IPAddress, &problem));
        if (!problem.isEmpty())
            pLogMsg(QStringLiteral("[ FormCreate ] - ") + problem);
        pApplyPeersAndFiles(iniValues_, QStringLiteral("FormCreate"));
        serial_.setTarnListenPort(iniValues_.ListenPort);
        serial_.setXfrListenPort(iniValues_.XfrPort);
        // Called once address, hosts, transfer files and both ports are set. GetSettings renews
        // the hosts and transfer files but not the address, the ports or the number of
        // connections.
        CreatIPSvr();
    }
    // Acted on last, so that the start-up lines above are logged even with the switch given.
    if (logOffRequest) {
        pLogMsg(QStringLiteral("[ FormCreate ] Found Logoff switch. Furthur logging will be disabled!"));
        log_.SetLogOff();
        if (log_.Running()) {
            pLogMsg(QStringLiteral("[ FormCreate ] - Terminating Log Thread..."));
            log_.Terminate();
        }
    }
}

// A change is taken up in two ticks, which gives whoever writes the file time to finish. The first
// tick that sees a newer time sets reloadPending_ and stretches the interval to five seconds; the
// next one finds the flag set and goes on to GetSettings.
void TY2::IniTimerTimer() {
    const qint64 age = fFileAge(fConfigFilePath(configFileName_));
    if (age > configFileAge_ && !reloadPending_) {
        reloadPending_ = true;
        iniTimer_->setInterval(5000);
        pLogDebugMsg(QStringLiteral("IniTimerTimer::Detected_INI_CHANGE : Delaying 5 sec"));
        return;
    }
    // Also reached on each tick without a change, where GetSettings compares the times and returns
    // at once.
    GetSettings();
    iniTimer_->setInterval(1000);
    reloadPending_ = false;
}

void TY2::GetSettings() {
    // 1, 2.
    const qint64 age = fFileAge(fConfigFilePath(configFileName_));
    // An equal time means no change, and a missing file (-1) leaves the settings as they are. A
    // file put back with an older time is not read either.
    if (age <= configFileAge_)
        return;
    // Noted before the values are checked, so a file with bad values is reported once and not on
    // every tick; it is read again after its next save.
    configFileAge_ = age;
    pLogMsg(QStringLiteral("[ GetSettings ] - IniFileChange~Detected_Refreshing_Ini: Using Config file: ") +
            configFileName_);
    // 3. A value that is no number leaves the settings in force as they are.
    QList<TIniValueError> errors;
    const IniValues loaded = fLoadIniValues(configFileName_, &errors);
    if (!errors.isEmpty()) {
        for (const TIniValueError& e : errors)
            pLogMsg(fIniValueErrorText(e, QStringLiteral("GetSettings")));
        pLogMsg(QStringLiteral("[ GetSettings ] - The settings in force stay unchanged."));
        return;
    }
    // 4.
    const QString oldAudioPath = audioPath_;
    pApplyIniValues(loaded);
    pApplyPeersAndFiles(iniValues_, QStringLiteral("GetSettings"));
    pLogMsg(QStringLiteral("GetSettings::Ini_Audio_Path_is_") + audioPath_);
    pLogMsg(QStringLiteral("GetSettings::Ini_Alternate_Audio_Path_is_") + alternateAudioPath_);
    // 5, 6, 7. The multi-cut store.
    bool storeMade = false;
    // Switching the setting in either direction makes the store anew at its present capacity, so
    // no rotation is carried over from before the switch. The clean-up timer runs only while the
    // setting is on.
    if (iniValues_.StoreNextToPlay != storeNextToPlayInEffect_) {
        multiCutStore_.pCreateMultiCutStore(multiCutStore_.Capacity());
        storeMade = true;
        storeNextToPlayInEffect_ = iniValues_.StoreNextToPlay;
        cleanupTimer_->SetInterval(60000);
        cleanupTimer_->SetEnabled(storeNextToPlayInEffect_);
    }
    pLogMsg(QStringLiteral("[ GetSettings ] - ") + trueFalse(iniValues_.StoreNextToPlay,
                                                             "INI_StoreNextToPlay_is_TRUE",
                                                             "INI_StoreNextToPlay_is_FALSE"));
    // Rotations are stored under the cart's full path, so those of another audio folder no longer
    // match. storeMade keeps a store made just above from being made twice in one re-read.
    if (storeNextToPlayInEffect_ && !storeMade && (!multiCutStore_.Exists() || audioPath_ != oldAudioPath))
        multiCutStore_.pCreateMultiCutStore(multiCutStore_.Capacity());
    // 8.
    pLogMsg(QStringLiteral("[ GetSettings ] - ") +
            trueFalse(iniValues_.EnforceCartDates, "Ini_EnforceDates_is_true", "Ini_EnforceDates_is_false"));
    // 9.
    players_.SetWatchdog(iniValues_.UseWatchDogTimer, iniValues_.WatchDogInterval);
    // 10. Players whose output is closed take their stream's device now; the others at their stop.
    for (int s = 0; s < kStreamCount; ++s)
        for (int p = 1; p <= kPlayersPerStream; ++p) {
            // A player with an open output keeps its device, so a re-read does not break into what
            // it is playing.
            if (players_.IsOutputOpen(s, p))
                continue;
            players_.SetOutputDevice(s, p, streamDevice(iniValues_, s));
            // Written for each closed player at every re-read, even when its device is the same as
            // before.
            pLogMsg(QStringLiteral("GetSettings::Stream") + QString::number(fPlayerNumber(s, p)) +
                    QStringLiteral("_Ini_DevChanged to ") + players_.OutputProductName(s, p));
        }
}

} // namespace durnell
