// Decks 2 and 3 and the hot buttons of the main window in the test's own process, on a demo
// station with the real durnell (null output, captures kept): an inventory cart dropped on deck 2
// and a row of tomorrow's log dropped on deck 3 played on their streams, the decks' descriptions
// shown while they play and cleared at their end, their audit records; a play hot button heard on
// its stream and a function hot button reaching the engine.

#include "common/formats/pvRibo_AdtRpt_Thread.h"
#include "corvane/logedit/dragItem.h"
#include "corvane/logedit/mainLogs.h"
#include "corvane/onair/cvMainForm.h"
#include "corvane/onair/deck.h"
#include "corvane/onair/hotButton.h"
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

    platform::HeadlessDialogService dialogs;
    std::unique_ptr<TfrmCVMainForm> form;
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
