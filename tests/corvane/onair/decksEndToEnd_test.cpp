// Decks 2 and 3 and the hot buttons of the main window in the test's own process, on a demo
// station with the real durnell (null output, captures kept): an inventory cart dropped on deck 2
// and a row of tomorrow's log dropped on deck 3 played on their streams, the decks' descriptions
// shown while they play and cleared at their end, their audit records; the audio clipboard played
// on decks 2 and 3, and its line kept while the engine link is down; deck 3 playing the log with
// auto-segue switched off by it; a play hot button heard on its stream, a function hot button
// reaching the engine, and action hot buttons whose action was deleted or renamed.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/automation/pvTaskObject.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/audioClipboard.h"
#include "corvane/onair/cvMainForm.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/hotButton.h"
#include "corvane/onair/logElement.h"
#include "endToEndTest.h"
#include "platform/dialogservice.h"

#include <QDirIterator>
#include <QDropEvent>
#include <QMimeData>

#include <optional>

using namespace onair;
using namespace e2e;

namespace {

class DecksEndToEnd : public ProgramsTest {
protected:
    void SetUp() override {
        ProgramsTest::SetUp();
        QString error;
        ASSERT_TRUE(station.generate({4, 6, 8, {}, 600}, error)) << error.toStdString();
        if (!playLogOnStart)
            station.setCorvane(QStringLiteral("General"), QStringLiteral("PlayLogOnStart"),
                               QStringLiteral("False"));
        // Live: the log waits, only the test's plays reach the engine.
        station.setCorvane(QStringLiteral("General"), QStringLiteral("DefaultMode"), QString::number(omLive));
        ASSERT_TRUE(station.startEngine(4));
        ASSERT_TRUE(engine.connectTo(station.port()));
        qputenv("CORVANE_HOME", station.path().toLocal8Bit());
        qputenv("DURNELL_HOME", station.path().toLocal8Bit());
        dialogs.presets().add(QStringLiteral("Close Corvane 2 ?"), QStringLiteral("Yes"));
        dialogs.presets().add(QStringLiteral("Do you want to close the audio engine?"), QStringLiteral("No"));
        platform::setDialogService(&dialogs);
        form = std::make_unique<TfrmCVMainForm>();
        form->show();
        ASSERT_TRUE(waitUntil([&] { return form->StartUpComplete(); }, 60000));
        ASSERT_TRUE(waitUntil([&] { return form->dmIP()->Connected(); }, 30000));
    }
    void TearDown() override {
        form.reset();
        platform::setDialogService(nullptr);
        qunsetenv("CORVANE_HOME");
        qunsetenv("DURNELL_HOME");
        ProgramsTest::TearDown();
    }
    const demo::DemoCart& cart(int i) const { return station.station().carts[size_t(i)]; }
    static bool dropOn(QWidget* target, const QMimeData* data) {
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return true;
    }
    static std::unique_ptr<QMimeData> invCart(const demo::DemoCart& c) {
        formats::TRiboInvRec inv;
        const QByteArray no = c.cart.toLatin1(),
                         desc = c.description.toLatin1().left(qsizetype(inv.Desc.size()));
        std::memcpy(inv.CartNo.data(), no.constData(), size_t(no.size()));
        std::memcpy(inv.Desc.data(), desc.constData(), size_t(desc.size()));
        return logedit::fInventoryCartMimeData(inv);
    }
    // The first audio row of tomorrow's log and its cart.
    std::pair<int, QString> tomorrowsFirstCart() const {
        QFile f(station.station().tomorrowLog);
        if (!f.open(QIODevice::ReadOnly))
            return {-1, {}};
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith('C'))
                return {i, QString::fromLatin1(lines[i].mid(8, 4))};
        return {-1, {}};
    }
    // The tones of the captures of one stream (1-based, as the files are named).
    std::vector<Tone> streamTones(int stream) const {
        std::vector<Tone> all;
        const QStringList names =
            QDir(station.captures())
                .entryList({QStringLiteral("stream%1-*.wav").arg(stream)}, QDir::Files, QDir::Name);
        for (const QString& n : names) {
            Capture c;
            if (readCapture(station.captures() + '/' + n, c))
                for (const Tone& t : tonesOf(c))
                    all.push_back(t);
        }
        return all;
    }
    bool heardOn(int stream, int frequency) const {
        for (const Tone& t : streamTones(stream))
            if (sameTone(t.frequency, frequency))
                return true;
        return false;
    }
    QString engineLog() const {
        QString all;
        QDirIterator it(station.path(), {QStringLiteral("*_Durnell_EventLog*")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromLatin1(f.readAll());
        }
        return all;
    }
    // The cart's last play record waiting to be written (the log's own element of the same cart
    // may come before it).
    std::optional<formats::TAdtObject> pendingPlay(const QString& c) const {
        std::optional<formats::TAdtObject> last;
        for (const formats::TAdtObject& o : form->AuditThread()->PendingRecords())
            if (o.Rec.Kind == formats::akPlayCart && o.Rec.cartText().trimmed() == c)
                last = o;
        return last;
    }
    bool shown(int channel) {
        return waitUntil([&] { return !form->Deck(channel)->description().isEmpty(); }, 20000);
    }
    bool waitIdle(int channel) {
        return waitUntil([&] { return form->Deck(channel)->description().isEmpty(); }, 60000);
    }
    // The records of the station's audit files: the kind, the status and the six texts (cart,
    // relay, description, element type, channel, record number).
    struct Audited {
        int kind = 0, status = 0;
        QStringList texts;
    };
    std::vector<Audited> auditFiles() const {
        std::vector<Audited> out;
        QDirIterator it(station.path(), {QStringLiteral("*.ADT")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray b = f.readAll();
            qsizetype at = 0;
            while (at + 17 <= b.size()) {
                Audited a;
                a.kind = int(std::uint8_t(b[at + 4])) | int(std::uint8_t(b[at + 5])) << 8;
                a.status = int(std::uint8_t(b[at + 14])) | int(std::uint8_t(b[at + 15])) << 8;
                at += 17;
                for (int t = 0; t < 6 && at >= 0; ++t) {
                    const qsizetype end = b.indexOf(char(0xFF), at);
                    a.texts << (end < 0 ? QString() : QString::fromLatin1(b.mid(at, end - at)));
                    at = end < 0 ? -1 : end + 1;
                }
                if (at < 0)
                    break;
                out.push_back(a);
            }
        }
        return out;
    }
    // An action started (or refused) as the audit keeps it: its id in the relay text, its name
    // in the record number; pending or already written.
    std::optional<Audited> auditedAction(int id, const QString& name) const {
        for (const formats::TAdtObject& o : form->AuditThread()->PendingRecords())
            if (o.Rec.Kind == formats::akSwToPc || o.Rec.Kind == formats::akRelayOn)
                if (o.Rec.relayText() == QString::number(id) && o.Rec.recNoText() == name)
                    return Audited{o.Rec.Kind, o.Rec.Status, {}};
        for (const Audited& a : auditFiles())
            if (a.texts.value(1) == QString::number(id) && a.texts.value(5) == name)
                return a;
        return std::nullopt;
    }
    // Whether any play of the cart was audited, pending or written.
    bool playAudited(const QString& c) const {
        if (pendingPlay(c))
            return true;
        for (const Audited& a : auditFiles())
            if (a.kind == formats::akPlayCart && a.texts.value(0).trimmed() == c)
                return true;
        return false;
    }
    int linesWith(const QString& text) const { return int(station.corvaneLog().filter(text).size()); }

    platform::HeadlessDialogService dialogs;
    std::unique_ptr<TfrmCVMainForm> form;
    bool playLogOnStart = true; // as the demo station has it
};

// The same station with nothing on the air until the test plays.
class DecksEndToEndQuietStart : public DecksEndToEnd {
protected:
    void SetUp() override {
        playLogOnStart = false;
        DecksEndToEnd::SetUp();
    }
};

} // namespace

TEST_F(DecksEndToEnd, CartsDroppedOnDecksTwoAndThreePlayOnTheirStreams) {
    const auto [row, tomorrowCart] = tomorrowsFirstCart();
    ASSERT_GE(row, 0);
    int tomorrowFrequency = station.frequencyOf(tomorrowCart);
    ASSERT_GT(tomorrowFrequency, 0);
    const demo::DemoCart& inv = cart(0);
    ASSERT_NE(inv.cart, tomorrowCart) << "the two plays need two tones";

    // Tomorrow's log opened in its grid, as the operator does.
    ASSERT_TRUE(form->Logs()->fLoadLog(logedit::TLogDay::Tomorrow, station.station().tomorrowLog));
    const formats::TRiboLogArray* tomorrow = form->Logs()->arrays().tomorrow();
    ASSERT_TRUE(tomorrow && row < int(tomorrow->size())) << "tomorrow's log is not loaded";
    ASSERT_EQ((*tomorrow)[size_t(row)].LineType, 'C');

    // Both shown while they play; both audited as dropped carts, tomorrow's row with no scheduled
    // time and no record ID.
    ASSERT_TRUE(dropOn(form->Deck(1), invCart(inv).get()));
    ASSERT_TRUE(dropOn(form->Deck(2), logedit::fLogRowMimeData(logedit::TLogDay::Tomorrow, row).get()));
    for (const QString& c : {inv.cart, tomorrowCart}) {
        const std::optional<formats::TAdtObject> o = pendingPlay(c);
        ASSERT_TRUE(o) << c.toStdString() << " is not audited";
        EXPECT_EQ(o->Rec.SchedTime, 0) << c.toStdString();
        EXPECT_EQ(o->Rec.RecordID, 0u) << c.toStdString();
    }
    EXPECT_TRUE(shown(1));
    EXPECT_TRUE(shown(2));
    const auto& entries = form->ActiveCarts().entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2]->Source, psDRP);
    EXPECT_EQ(entries.back()->Source, psDRP);

    EXPECT_TRUE(station.waitForLog("[fSerialCmd] Command Sent: [P" + inv.cart + "L1]"))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(station.waitForLog("[fSerialCmd] Command Sent: [P" + tomorrowCart + "L2]"));
    ASSERT_TRUE(
        waitUntil([&] { return engine.saw("6EE" + inv.cart) && engine.saw("6EE" + tomorrowCart); }, 60000));
    EXPECT_TRUE(waitIdle(1));
    EXPECT_TRUE(waitIdle(2));
    ASSERT_TRUE(waitUntil([&] { return heardOn(2, inv.frequency) && heardOn(3, tomorrowFrequency); }, 20000))
        << "stream 2: " << streamTones(2).size() << " tones, stream 3: " << streamTones(3).size();
    EXPECT_FALSE(heardOn(2, tomorrowFrequency));
    EXPECT_FALSE(heardOn(3, inv.frequency));
}

TEST_F(DecksEndToEnd, PlayAndFunctionHotButtonsReachTheEngine) {
    const demo::DemoCart& c = cart(1);
    TTarn_cxHotButton play(104);
    play.setText(QStringLiteral("Promo"));
    play.hbCartNo = c.cart;
    play.hbPlayChannel = 2;
    form->pExecuteHotButton(&play);
    EXPECT_TRUE(station.waitForLog("[fSerialCmd] Command Sent: [P" + c.cart + "L2]"))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return engine.saw("6EE" + c.cart); }, 60000));
    EXPECT_TRUE(waitUntil([&] { return heardOn(3, c.frequency); }, 20000));

    TTarn_cxHotButton function(105);
    function.setText(QStringLiteral("ID"));
    function.hbCartNo = QStringLiteral("Station_ID");
    function.hbIsFunction = true;
    form->pExecuteHotButton(&function);
    EXPECT_TRUE(waitUntil(
        [&] { return engineLog().contains(QLatin1String("Client Data Rx'd ---Station_ID")); }, 20000))
        << engineLog().toStdString();
}

TEST_F(DecksEndToEndQuietStart, TheAudioClipboardPlaysOnDecksTwoAndThreeAndKeepsItsLineWhileTheLinkIsDown) {
    // Each cart dropped on the first line goes before it: the last dropped is first.
    TAudioClipboard* queue = form->AudioClipboard();
    for (int i : {2, 1, 0})
        ASSERT_TRUE(dropOn(queue->viewport(), invCart(cart(i)).get()));
    ASSERT_EQ(queue->count(), 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue->lines()[i].startsWith(cart(i).cart + " ")) << queue->lines()[i].toStdString();
    ASSERT_FALSE(form->Deck(1)->playsFromLog());
    ASSERT_FALSE(form->Deck(2)->playsFromLog());

    // Deck 2 plays the first line, deck 3 the next; each leaves the clipboard and is audited.
    ASSERT_TRUE(form->Deck(1)->playButton()->isEnabled());
    form->Deck(1)->playButton()->click();
    ASSERT_TRUE(form->Deck(2)->playButton()->isEnabled());
    form->Deck(2)->playButton()->click();
    EXPECT_TRUE(station.waitForLog("[fSerialCmd] Command Sent: [P" + cart(0).cart + "L1]"))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(station.waitForLog("[fSerialCmd] Command Sent: [P" + cart(1).cart + "L2]"));
    ASSERT_EQ(queue->count(), 1);
    EXPECT_TRUE(queue->firstLine().startsWith(cart(2).cart));
    for (int i : {0, 1})
        EXPECT_TRUE(playAudited(cart(i).cart)) << cart(i).cart.toStdString() << " is not audited";
    ASSERT_TRUE(waitUntil(
        [&] { return engine.saw("6EE" + cart(0).cart) && engine.saw("6EE" + cart(1).cart); }, 60000));
    ASSERT_TRUE(
        waitUntil([&] { return heardOn(2, cart(0).frequency) && heardOn(3, cart(1).frequency); }, 20000));

    // The engine goes away: a press of either deck sends nothing, the line stays first and
    // nothing is audited.
    station.engine.kill();
    ASSERT_TRUE(waitUntil([&] { return !form->dmIP()->Connected(); }, 30000));
    const int refusedBefore = linesWith(QStringLiteral("IP Client not connected"));
    for (int deck : {1, 2}) {
        ASSERT_TRUE(form->Deck(deck)->playButton()->isEnabled()) << "deck " << deck + 1;
        form->Deck(deck)->playButton()->click();
    }
    EXPECT_TRUE(waitUntil(
        [&] { return linesWith(QStringLiteral("IP Client not connected")) >= refusedBefore + 2; }, 20000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_EQ(queue->count(), 1);
    EXPECT_TRUE(queue->firstLine().startsWith(cart(2).cart));
    EXPECT_FALSE(playAudited(cart(2).cart));
    EXPECT_EQ(station.playsSent().count(cart(2).cart), 0);
    EXPECT_TRUE(form->Deck(1)->playButton()->isEnabled());
    EXPECT_TRUE(form->Deck(2)->playButton()->isEnabled());
}

TEST_F(DecksEndToEndQuietStart, DeckThreePlayingTheLogSwitchesAutoSegueOff) {
    const formats::TRiboLogArray* today = form->Logs()->arrays().today();
    ASSERT_TRUE(today);
    const int next = form->Session().NextToPlay;
    ASSERT_GT(next, 0);
    ASSERT_LT(next + 2, int(today->size()));
    const QString first = fElementFields((*today)[size_t(next)]).cart;
    const QString second = fElementFields((*today)[size_t(next + 1)]).cart;
    ASSERT_EQ(first.size(), 4);
    ASSERT_EQ(second.size(), 4);

    // Auto-segue on, deck 3 switched to the log: its Play button follows deck 1's.
    if (!form->AutoButton()->isChecked())
        form->AutoButton()->click();
    ASSERT_TRUE(form->fAutoSegueDown());
    QPushButton* source = form->Deck(2)->logButton();
    source->click();
    ASSERT_TRUE(form->Deck(2)->playsFromLog());
    EXPECT_EQ(source->text(), QStringLiteral("Log"));
    ASSERT_TRUE(form->Deck(0)->playButton()->isEnabled());
    ASSERT_TRUE(form->Deck(2)->playButton()->isEnabled());

    // Deck 1 takes the element at Next-To-Play, deck 3 the one after it, before any reply of the
    // engine is handled; deck 3's play switches auto-segue off.
    const int playsBefore = int(station.playsSent().size());
    form->Deck(0)->playButton()->click();
    form->Deck(2)->playButton()->click();
    EXPECT_FALSE(form->AutoButton()->isChecked());
    EXPECT_FALSE(form->fAutoSegueDown());
    EXPECT_EQ(form->Session().NextToPlay, next + 2);
    EXPECT_TRUE(station.waitForLog(QStringLiteral("User clicked on Ch 3 Play button. Play source = Log")));
    EXPECT_TRUE(station.waitForLog(QStringLiteral("AutoSeg Update from Deck 3: Auto-Segue DISABLED")));
    EXPECT_TRUE(station.waitForLog("[fSerialCmd] Command Sent: [P" + first + "0]"))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_TRUE(station.waitForLog("[fSerialCmd] Command Sent: [P" + second + "2]"));

    // Deck 1's element reaches its end-of-message point and nothing follows it; both play
    // through on their streams.
    ASSERT_TRUE(station.waitForLog(QStringLiteral("EB: Auto-Segue disabled."), 60000));
    ASSERT_TRUE(waitUntil([&] { return engine.saw("6EE" + first) && engine.saw("6EE" + second); }, 60000));
    EXPECT_TRUE(waitIdle(0));
    EXPECT_TRUE(waitIdle(2));
    EXPECT_EQ(int(station.playsSent().size()), playsBefore + 2)
        << station.playsSent().join(' ').toStdString();
    EXPECT_EQ(form->Session().NextToPlay, next + 2);
    EXPECT_TRUE(waitUntil(
        [&] { return heardOn(1, station.frequencyOf(first)) && heardOn(3, station.frequencyOf(second)); },
        20000));
}

TEST_F(DecksEndToEnd, ActionHotButtonsFindTheirActionByIdOnly) {
    ASSERT_TRUE(form->DMNexus() && form->fDatabaseActive());
    database::TDMNexus& db = *form->DMNexus();
    // Two actions of one task each that sets the voice.
    automation::TpvSetVoice voice;
    voice.ValidModes = 0x0F;
    voice.Voice = QStringLiteral("07");
    database::TDbTable& tasks = db.nxTblTasks;
    ASSERT_TRUE(tasks.Insert());
    tasks.SetFieldValue("TaskName", QStringLiteral("Voice seven"));
    tasks.SetFieldValue("TaskType", voice.TaskType);
    tasks.SetFieldValue("Data", automation::TaskObjectData(voice));
    ASSERT_TRUE(tasks.Post());
    const int task = tasks.AsInteger("TaskID");
    database::TDbTable& actions = db.nxTblActions;
    auto addAction = [&](const QString& name) {
        EXPECT_TRUE(actions.Insert());
        actions.SetFieldValue("ActionName", name);
        actions.SetFieldValue("Data", database::taskListToData(
                                          {database::TaskListLine(QStringLiteral("Voice seven"), {}, task)}));
        EXPECT_TRUE(actions.Post());
        return actions.AsInteger("ActionID");
    };
    const int gone = addAction(QStringLiteral("Sweeper"));
    const int renamed = addAction(QStringLiteral("Top of hour"));
    ASSERT_GT(gone, 0);
    ASSERT_NE(gone, renamed);
    auto actionButton = [](int btnId, const QString& caption, const QString& name, int id) {
        auto b = std::make_unique<TTarn_cxHotButton>(btnId);
        b->setText(caption);
        b->hbCartNo = name;
        b->hbIsFunction = true;
        b->hbActionType = 1;
        b->hbActionID = id;
        return b;
    };
    const auto sweeper = actionButton(3, QStringLiteral("Sweep"), QStringLiteral("Sweeper"), gone);
    const auto hour = actionButton(4, QStringLiteral("TOH"), QStringLiteral("Top of hour"), renamed);

    // After the buttons were programmed one action is deleted and the other renamed.
    ASSERT_TRUE(actions.Locate("ActionID", gone));
    ASSERT_TRUE(actions.Delete());
    ASSERT_TRUE(actions.Locate("ActionID", renamed));
    ASSERT_TRUE(actions.Edit());
    actions.SetFieldValue("ActionName", QStringLiteral("Top of the hour"));
    ASSERT_TRUE(actions.Post());

    const size_t threadsBefore = form->ThreadList()->size();
    form->pExecuteHotButton(sweeper.get());
    EXPECT_TRUE(station.waitForLog("Button \"Sweep\" (3) : Action ID Sweeper not found, ignored."))
        << station.corvaneLog().join('\n').toStdString();
    EXPECT_EQ(form->ThreadList()->size(), threadsBefore) << "a deleted action started a thread";
    ASSERT_TRUE(waitUntil([&] { return auditedAction(gone, QStringLiteral("<Missing Action>")).has_value(); },
                          20000));
    EXPECT_EQ(auditedAction(gone, QStringLiteral("<Missing Action>"))->status, formats::asIgnored);

    form->pExecuteHotButton(hour.get());
    EXPECT_TRUE(station.waitForLog("Button \"TOH\" (4) : Action started."));
    EXPECT_TRUE(station.waitForLog(QStringLiteral("Action Top of the hour completed successfully."), 30000))
        << station.corvaneLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return auditedAction(renamed, QStringLiteral("Top of the hour")).has_value(); }, 20000));
    EXPECT_EQ(auditedAction(renamed, QStringLiteral("Top of the hour"))->status, formats::asTxnStarted);
    // The deleted action never ran.
    EXPECT_FALSE(station.logHas(QStringLiteral("Action Sweeper")));
}
