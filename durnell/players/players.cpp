/*
 * Owns the nine players and drives them from four timers: the status line, the report pump, the
 * output watch and the watchdog. A start goes through FirstFreePlace, BeginPlay and PlayStream in
 * that order; stops by halt or watchdog end in StopStream, which passes them to the player. The
 * Active flag and start time in each play record decide which player a halt stops and which one
 * the status line shows. The status timer and the pump run on demand.
 */
#include "durnell/players/players.h"

#include "durnell/players/playerTexts.h"

namespace durnell::players {

TPlayers::TPlayers(TPlayersHost& host) : host_(host) {
    for (int i = 0; i < kPlayerCount; ++i)
        players_[std::size_t(i)] = std::make_unique<TPlayer>(*this, i);
    timer1_.setInterval(500);
    QObject::connect(&timer1_, &QTimer::timeout, &timer1_, [this] { Timer1Timer(); });
    pump_.setInterval(5);
    pump_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pump_, &QTimer::timeout, &pump_, [this] { pump(); });
    eofTimer_.setInterval(100);
    QObject::connect(&eofTimer_, &QTimer::timeout, &eofTimer_, [this] { EOFTimerTimer(); });
    // The output watch runs from construction until Shutdown; the other timers wait until they are
    // asked for.
    eofTimer_.start();
    watchdog_.setInterval(1000);
    QObject::connect(&watchdog_, &QTimer::timeout, &watchdog_, [this] { WatchdogTimer(); });
}

TPlayers::~TPlayers() {
    Shutdown();
}

// The timers stop before the players go, so no tick is left to reach a destroyed player.
// Afterwards the slots are null: the loops over players_ test for that, but Player() and
// FirstFreePlace do not, so they must not be used any more. The destructor calls this again, which
// finds the slots already empty.
void TPlayers::Shutdown() {
    timer1_.stop();
    pump_.stop();
    eofTimer_.stop();
    watchdog_.stop();
    for (auto& p : players_)
        p.reset();
}

int TPlayers::FirstFreePlace(int stream) const {
    for (int place = 1; place <= kPlacesPerStream; ++place)
        if (players_[std::size_t(fPlayerIndex(stream, place))]->State().Free)
            return place;
    return 0;
}

void TPlayers::BeginPlay(int stream, int place, const QString& cart, const QString& folder, double now) {
    TPlayer& p = Player(stream, place);
    StreamAge& age = p.Age();
    // From here on the player counts for halts and the status line, even before PlayStream is
    // called.
    age.Active = true;
    age.StartTime = now;
    age.PlayerInStream = place;
    age.CartName = cart;
    p.SetFolder(folder);
    // FirstFreePlace skips the player from now on, so a second play cannot pick the same place.
    p.State().Free = false;
}

void TPlayers::PlayStream(int stream, int place, const TPlayRequest& request) {
    TPlayer& p = Player(stream, place);
    if (stream == 0)
        p.SetMetersEnabled(true); // the first stream's meters show from the first start on
    p.PlayAudioNew(request);
}

void TPlayers::HaltStream(int stream) {
    if (stream < 0 || stream >= kStreamCount)
        return;
    int chosen = 0;
    double earliest = 0;
    for (int place = 1; place <= kPlacesPerStream; ++place) {
        const StreamAge& a = Player(stream, place).Age();
        // The test for chosen == 0 admits the first active player whatever its start time, as
        // earliest still holds 0. The strict comparison keeps the first of equals: start times 5,
        // 4 and 4 choose place 2.
        if (a.Active && (chosen == 0 || a.StartTime < earliest)) {
            chosen = place;
            earliest = a.StartTime;
        }
    }
    if (chosen != 0)
        StopStream(stream, chosen);
}

void TPlayers::StopStream(int stream, int place) {
    // The place needs its own check, because fPlayerIndex does not make one: stream 0, place 4
    // would give index 3, which is the first player of stream 1.
    if (stream < 0 || stream >= kStreamCount || place < 1 || place > kPlacesPerStream)
        return;
    Player(stream, place).StopStream();
}

int TPlayers::fNewestActivePlayer(int stream) const {
    int chosen = 0;
    double latest = 0;
    for (int place = 1; place <= kPlacesPerStream; ++place) {
        const StreamAge& a = Player(fPlayerIndex(stream, place)).Age();
        // Among equal start times the later place wins, as a stable sort read from its end does.
        if (a.Active && (chosen == 0 || a.StartTime >= latest)) {
            chosen = a.PlayerInStream >= 1 && a.PlayerInStream <= 3 ? a.PlayerInStream : 0;
            latest = a.StartTime;
        }
    }
    return chosen;
}

CartStatus TPlayers::StreamCartInfo(int stream) const {
    CartStatus status;
    const int place = fNewestActivePlayer(stream);
    // With no active player the answer keeps its defaults, seven dashes and "000:00".
    if (place == 0)
        return status;
    const TPlayer& p = Player(fPlayerIndex(stream, place));
    status.CartText = p.Age().CartName;
    status.TimeLeft = fMinSecText(p.TimeLeftMs());
    return status;
}

void TPlayers::Timer1Timer() {
    const CartStatus s0 = StreamCartInfo(0), s1 = StreamCartInfo(1), s2 = StreamCartInfo(2);
    const QString texts[6] = {s0.CartText, s0.TimeLeft, s1.CartText, s1.TimeLeft, s2.CartText, s2.TimeLeft};
    pSendStatusMsg(texts);
}

void TPlayers::pSendStatusMsg(const QString (&texts)[6]) {
    const QString line = fStatusLine(texts);
    // A failed send is logged and not repeated.
    if (!host_.SendLine(line))
        host_.LogMsg(QStringLiteral("[ pSendStatusMsg ] - Error sending message:[ ") + line +
                     QStringLiteral(" ]"));
}

bool TPlayers::AnyActive() const {
    for (const auto& p : players_)
        if (p && p->Age().Active)
            return true;
    return false;
}

void TPlayers::pUpdateStatusTimer() {
    if (AnyActive()) {
        // Calling start() on a running QTimer begins its interval anew, so without this test
        // frequent calls could keep putting off the status tick.
        if (!timer1_.isActive())
            timer1_.start();
    } else {
        timer1_.stop();
    }
}

void TPlayers::EOFTimerTimer() {
    for (auto& p : players_)
        if (p)
            p->WatchOutput();
}

void TPlayers::SetWatchdog(bool enabled, int interval) {
    // The limit is stored even when the watchdog is off, and a running timer picks it up at its
    // next tick without being restarted.
    watchdogInterval_ = interval;
    if (!enabled)
        watchdog_.stop();
    else if (!watchdog_.isActive())
        watchdog_.start();
}

void TPlayers::WatchdogTimer() {
    for (int i = 0; i < kPlayerCount; ++i) {
        TPlayer* p = players_[std::size_t(i)].get();
        if (!p || !p->WatchdogTick(watchdogInterval_))
            continue;
        // The log shows the player's number, not its index: index 4 is stream 1, place 2, and
        // appears as 12.
        host_.LogMsg(QStringLiteral("[ WatchDog ] - Stream ") + QString::number(p->Number()) +
                     QStringLiteral(" TimeOut-Closing"));
        StopStream(p->Stream(), p->Place());
    }
}

void TPlayers::PumpNeeded() {
    if (!pump_.isActive())
        pump_.start();
}

void TPlayers::pump() {
    bool needed = false;
    for (auto& p : players_) {
        if (!p)
            continue;
        p->Pump();
        // Asked after Pump, so that the player's state after this pass decides. The timer stops
        // once a whole pass finds no player in need, and PumpNeeded starts it again.
        needed = needed || p->NeedsPump();
    }
    if (!needed)
        pump_.stop();
}

} // namespace durnell::players
