/*
 * Connects the engine's shell with its players in both directions. Shell calls are passed on to
 * players_, while the players' own calls come back here and go to the serial link, the log or the
 * window. The window is optional: without it the settings keep their defaults and display changes
 * are dropped. A timer carries the levels to the window from the first active player until no
 * output is open.
 */
#include "durnell/shell/enginePlays.h"

#include "common/settings/settingsFiles.h"
#include "durnell/players/playerTexts.h"
#include "durnell/shell/TY2.h"
#include "durnell/shell/Tarnfuncs.h"
#include "durnell/shell/dmSerial.h"
#include "durnell/shell/engineLog.h"
#include "durnell/shell/playerDisplay.h"
#include "platform/clock.h"
#include "platform/textcodec.h"

#include <QFileInfo>

namespace durnell {

using players::fPlayerIndex;

TEnginePlays::TEnginePlays(TdmSerial& serial)
    : serial_(serial), players_(std::make_unique<players::TPlayers>(*this)) {
    meters_.setInterval(50);
    QObject::connect(&meters_, &QTimer::timeout, &meters_, [this] { refreshMeters(); });
}

// The window is let go before Shutdown, so that a display change reported during it returns at
// once and cannot restart the timer. Lines sent by the players still go to serial_, which must
// therefore outlive this object.
TEnginePlays::~TEnginePlays() {
    meters_.stop();
    window_ = nullptr;
    players_->Shutdown();
}

// Brings a new window up to date with the state of all players. Null detaches the window.
void TEnginePlays::Attach(TY2* window) {
    window_ = window;
    if (window_)
        for (int i = 0; i < players::kPlayerCount; ++i)
            DisplayChanged(i);
}

// Looks a device's names up once and then answers from deviceNames_, so a later change in the
// system's device list does not show for a number already asked for.
players::TOutputDevice TEnginePlays::device(int id) const {
    if (auto it = deviceNames_.find(id); it != deviceNames_.end())
        return it->second;
    players::TOutputDevice d;
    d.Id = id;
    d.OpenName = settings::waveDeviceOpenName(id, false).toStdString();
    d.ProductName = fWaveDeviceProductName(id).toStdString();
    deviceNames_[id] = d;
    return d;
}

// Reads the file's header and derives the play's format from it. Folder and cart name are left to
// StartPlay.
players::TPlayRequest TEnginePlays::fPlayRequest(const QString& file) {
    const TKubMainHeader h = fReadKubHeader(file);
    players::TPlayRequest r;
    r.File = file;
    std::copy(h.begin(), h.end(), r.Header.begin());
    r.Encoding = fGetFrameHeaderType(h);
    // The rate code is in bits 3 and 4: 0x32 shifted by 3 is 6, and masked with 3 it gives code 2.
    r.SampleRate = fSampleRateFromCode((h[kubfield::SampleRate] >> 3) & 3);
    r.Channels = (h[kubfield::Format] & 0x80) ? 2 : 1;
    r.LengthBlocks = fHeaderLong(h, kubfield::LengthBlocks);
    r.AuxBlocks = fHeaderLong(h, kubfield::AuxMark);
    r.GainByte = h[240];
    // Versions 1.3 and 1.4 carry the whole 2048-byte header before the audio, 1.2 the main header.
    r.AudioOffset = fCheckKubHeader(h) == kvDigitalAudio12 ? kKubMainHeaderSize : kKubHeaderBlockSize;
    r.StartDay = fHeaderWord(h, kubfield::StartDay);
    r.EndDay = fHeaderWord(h, kubfield::EndDay);
    // The description ends at the first zero byte or after 26 bytes, so a field filled completely
    // needs no terminator.
    int end = kubfield::Description;
    while (end < kubfield::Description + 26 && h[std::size_t(end)] != 0)
        ++end;
    r.Description = platform::fromStationText(reinterpret_cast<const char*>(h.data()) + kubfield::Description,
                                              end - kubfield::Description);
    return r;
}

void TEnginePlays::StartPlay(int stream, int place, const QString& cart, const QString& folder,
                             const QString& file) {
    players::TPlayRequest r = fPlayRequest(file);
    r.Folder = folder;
    r.CartName = cart;
    // BeginPlay gets the play's names and start time before PlayStream gets the request; both must
    // name the same stream and place.
    players_->BeginPlay(stream, place, cart, folder, platform::Now());
    players_->PlayStream(stream, place, r);
}

// ---- TEnginePlayers

void TEnginePlays::HaltStream(int stream) {
    players_->HaltStream(stream);
}

void TEnginePlays::StopStream(int stream, int place) {
    players_->StopStream(stream, place);
}

// The interface passes only a path, so folder and cart name are taken from it. The folder gets its
// closing slash here because absolutePath leaves it off.
void TEnginePlays::PlayStream(int stream, int place, const QString& fileName) {
    const QString folder = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    StartPlay(stream, place, players::fCartNameFromPath(fileName), folder, fileName);
}

bool TEnginePlays::IsFree(int stream, int place) const {
    return players_->Player(fPlayerIndex(stream, place)).State().Free;
}

bool TEnginePlays::IsActive(int stream, int place) const {
    return players_->Player(fPlayerIndex(stream, place)).Age().Active;
}

// The number is always stored, but the player takes it only while its output is closed. Until then
// OutputDevice, which asks the player, can differ from devices_.
void TEnginePlays::SetOutputDevice(int stream, int place, int id) {
    const int i = fPlayerIndex(stream, place);
    devices_[std::size_t(i)] = id;
    players::TPlayer& p = players_->Player(i);
    if (!p.IsOutputOpen())
        p.SelectDevice(device(id));
}

int TEnginePlays::OutputDevice(int stream, int place) const {
    return players_->Player(fPlayerIndex(stream, place)).DeviceId();
}

QString TEnginePlays::OutputProductName(int stream, int place) const {
    return QString::fromStdString(players_->Player(fPlayerIndex(stream, place)).ProductName());
}

bool TEnginePlays::IsOutputOpen(int stream, int place) const {
    return players_->Player(fPlayerIndex(stream, place)).IsOutputOpen();
}

void TEnginePlays::SetWatchdog(bool enabled, int interval) {
    players_->SetWatchdog(enabled, interval);
}

// Index 0 is player 1.
void TEnginePlays::SetPlayer1AudioKind(std::uint8_t kind) {
    players_->Player(0).State().Encoding = kind;
}

// ---- TPlayersHost

bool TEnginePlays::SendLine(const QString& line) {
    return serial_.pSendMsg(line);
}

void TEnginePlays::LogMsg(const QString& text) {
    pLogMsg(text);
}

void TEnginePlays::LogDebugMsg(const QString& text) {
    pLogDebugMsg(text);
}

bool TEnginePlays::HaltInProgress() const {
    return window_ && window_->messagePump().HaltInProgress();
}

// Read afresh from the window on each call, so a changed setting shows at the next call.
players::TPlayerSettings TEnginePlays::Settings() const {
    players::TPlayerSettings s;
    if (window_) {
        s.MasterDACGain = window_->iniValues().MasterDACGain;
        s.SilenceTrim = window_->iniValues().SilenceTrim;
        s.StoreNextToPlay = window_->StoreNextToPlayInEffect();
    }
    return s;
}

void TEnginePlays::IncrementMultiCutCartPointer(const QString& cutPath) {
    if (window_)
        window_->multiCutStore().IncrementMultiCutCartPointer(cutPath);
}

// Without a window the number last set for the stream's first player serves the whole stream. With
// one, the settings decide, and each stream other than 0 and 1 gets the third device.
players::TOutputDevice TEnginePlays::ConfiguredDevice(int stream) const {
    if (!window_)
        return device(devices_[std::size_t(fPlayerIndex(stream, 1))]);
    const IniValues& v = window_->iniValues();
    return device(stream == 0 ? v.OutPutDevice : stream == 1 ? v.OutPutDevice2 : v.OutPutDevice3);
}

// Called with an index from 0 to 8. The timer is started here only while a player is active, and
// refreshMeters stops it.
void TEnginePlays::DisplayChanged(int index) {
    if (!window_)
        return;
    if (TPlayerDisplay* d = window_->PlayerDisplay(index)) {
        const players::TPlayerDisplay& s = players_->Player(index).Display();
        d->SetCart(s.CartCaption);
        d->SetType(s.TypeCaption);
        d->SetStereo(s.Stereo);
        d->SetMetersEnabled(s.MetersEnabled);
    }
    if (players_->AnyActive() && !meters_.isActive())
        meters_.start();
}

// Null means that no decoder is loaded. Otherwise the table is filled again on each call, and the
// pointer leads to a member, so it is valid only as long as this object.
const players::TAptxCodec* TEnginePlays::AptxCodec() const {
    if (!window_ || !window_->APTXDecoder())
        return nullptr;
    // The library's entry points, with the types of the library's own interface.
    const TAptxLibrary& lib = window_->aptx();
    aptxCodec_.create = reinterpret_cast<decltype(aptxCodec_.create)>(lib.aptxCreate);
    aptxCodec_.destroy = reinterpret_cast<decltype(aptxCodec_.destroy)>(lib.aptxDelete);
    aptxCodec_.reset = reinterpret_cast<decltype(aptxCodec_.reset)>(lib.aptxReset);
    aptxCodec_.decodeSync = reinterpret_cast<decltype(aptxCodec_.decodeSync)>(lib.aptxAutoAux);
    return &aptxCodec_;
}

// Visits every player, also those with a closed output, so their levels are updated too. The timer
// stops only after such a full pass has found no open output.
void TEnginePlays::refreshMeters() {
    bool open = false;
    for (int i = 0; i < players::kPlayerCount; ++i) {
        players::TPlayer& p = players_->Player(i);
        int left = 0, right = 0;
        p.TakePeaks(left, right);
        if (window_)
            if (TPlayerDisplay* d = window_->PlayerDisplay(i))
                d->SetLevels(left, right);
        open = open || p.IsOutputOpen();
    }
    if (!open)
        meters_.stop();
}

} // namespace durnell
