/*
 * SetUp opens a fresh database through the nexus, and the helper methods insert task, action and
 * event rows into it. Records posted to Owner are delivered only while the main thread processes
 * events, so a test starts its work, calls waitFor with a condition on the owner or the log lines,
 * and then checks what was gathered. Log text waits in the writer's queue until lines() moves it
 * into the fixture's own list. Owner and the fixture take no locks, so their lists belong to the
 * thread that runs the test.
 */
#pragma once
// What the tests of the action and event threads share: a real embedded database in a program
// folder of its own, the event-log writer whose lines the tests read, an owner window that
// keeps what the threads post, and the rows the threads work on.

#include "common/database/DMNexus.h"
#include "common/database/taskList.h"
#include "common/eventlog/pvLogThread.h"
#include "common/programFolder.h"
#include "corvane/automation/cvActionThread.h"
#include "corvane/automation/cvEventThread.h"
#include "corvane/automation/pvTaskObject.h"
#include "platform/dialogservice.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace threadtest {

inline void ensureApp() {
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so these must live as long as the
        // application, which is static too and serves all later tests.
        static int argc = 1;
        static char name[] = "automation_thread_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// Pumps the main thread's events until done() or the time runs out.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so done() runs at least once even with ms = 0, and
    // a condition already met returns true without pumping.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps the loop from
        // using a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The main window's side: every record posted, in order, and when it arrived.
class Owner : public QObject {
public:
    struct Action {
        int kind;
        QString info;
        QString taskName;
        int taskType;
        // Milliseconds from Owner's construction to delivery, including any wait until the main
        // thread pumped events. Compare two values with each other rather than reading one as a
        // posting time.
        qint64 atMs;
    };
    struct Event {
        int kind;
        QString info;
        int actionID;
        QString name;
        platform::TDateTime directiveTime;
    };
    std::vector<Action> actions;
    std::vector<Event> events;
    QElapsedTimer clock;
    // Called for each action record as it arrives (the Start Play release of the main window).
    std::function<void(const Action&)> onAction;

    Owner() { clock.start(); }

    std::vector<QString> actionTasks() const {
        std::vector<QString> out;
        for (const Action& a : actions)
            if (a.kind == automation::amkTask)
                out.push_back(a.info);
        return out;
    }
    std::vector<Event> eventsOfKind(int kind) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    bool hasActionKind(int kind) const {
        for (const Action& a : actions)
            if (a.kind == kind)
                return true;
        return false;
    }

protected:
    // Qt calls this on the thread Owner lives in, during waitFor, not on the posting thread. A
    // message carrying neither record type is dropped silently.
    void customEvent(QEvent* e) override {
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* m = static_cast<platform::PostedMessage*>(e);
        if (auto* r = m->recordAs<automation::TWM_ActionThreadMsg>()) {
            // Only the type number is copied out of the task object, so the list never depends on
            // how long that object lives; -1 marks a record without one. The record is stored
            // before onAction runs, and the reference passed is good only until the next
            // push_back, so a callback that pumps events must copy it first.
            actions.push_back({r->MsgKind, r->Info, r->TaskName, r->TaskObj ? int(r->TaskObj->TaskType) : -1,
                               clock.elapsed()});
            if (onAction)
                onAction(actions.back());
        } else if (auto* r = m->recordAs<automation::TWM_EventThreadMsg>()) {
            events.push_back({r->MsgKind, r->Info, r->EventActionID, r->EventName, r->DirectiveTime});
        }
    }
};

class ThreadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        writer.BeginWithoutThread();
        platform::setDialogService(&dialogs);
        nexus = std::make_unique<database::TDMNexus>();
        nexus->LogThread = &writer;
        nexus->DBIniFileName = home.filePath("Corvane.ini");
        QString message;
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(nexus->fActivateDatabase(QString(), true, QString(), false, message))
            << message.toStdString();
    }
    void TearDown() override {
        // The nexus goes first, while the writer it points to and the dialog service still exist.
        // The service pointer is then cleared because dialogs dies with the fixture.
        nexus.reset();
        platform::setDialogService(nullptr);
    }

    // Every line written so far (the writer's queue is emptied into the list).
    const QStringList& lines() {
        QString line;
        if (eventlog::TLogQueue* q = writer.Queue())
            while (q->PopFromQueue(line))
                lines_ << line;
        return lines_;
    }
    bool hasLine(const QString& part) {
        for (const QString& l : lines())
            if (l.contains(part))
                return true;
        return false;
    }
    int countLines(const QString& part) {
        int n = 0;
        // Counts lines, not occurrences: a line containing the part twice adds 1.
        for (const QString& l : lines())
            n += l.contains(part) ? 1 : 0;
        return n;
    }

    // Takes the TaskType column from the object itself, so column and data agree; call addTaskRow
    // directly to store a mismatch.
    int addTask(const QString& name, const automation::TpvTaskObject& task) {
        return addTaskRow(name, task.TaskType, automation::TaskObjectData(task));
    }
    int addTaskRow(const QString& name, int type, const QByteArray& data, bool withData = true) {
        database::TDbTable& t = nexus->nxTblTasks;
        // ASSERT_TRUE works only in functions returning void, so the helpers that return an ID use
        // EXPECT_TRUE and carry on after a failure.
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("TaskName", name);
        t.SetFieldValue("TaskType", type);
        if (withData)
            t.SetFieldValue("Data", data);
        EXPECT_TRUE(t.Post());
        return t.AsInteger("TaskID");
    }
    int addAction(const QString& name, const QStringList& lines) {
        database::TDbTable& t = nexus->nxTblActions;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("ActionName", name);
        // A list without lines is stored as an empty text, not as no data.
        t.SetFieldValue("Data", lines.isEmpty() ? QByteArray("") : database::taskListToData(lines));
        EXPECT_TRUE(t.Post());
        return t.AsInteger("ActionID");
    }
    void setActionLines(int actionID, const QStringList& lines) {
        database::TDbTable& t = nexus->nxTblActions;
        // A failed ASSERT leaves this helper only; the calling test continues.
        ASSERT_TRUE(t.Locate("ActionID", actionID));
        ASSERT_TRUE(t.Edit());
        t.SetFieldValue("Data", database::taskListToData(lines));
        ASSERT_TRUE(t.Post());
    }
    static QString line(const QString& name, int id) { return database::TaskListLine(name, QString(), id); }

    struct EventRowSpec {
        platform::TDateTime time;
        QString desc;
        // Stored as given without looking up an action, so the default need not match an existing
        // row.
        int actionID = 7;
        bool enabled = true;
        platform::TDateTime begDate = 0; // 0: long ago
        platform::TDateTime endDate = 0; // 0: far ahead
        int validModes = 0x0F;
        // Object stores a serialized TpvEvent, NoData leaves the column unset, and Corrupt writes
        // zero bytes. validModes counts only for Object.
        enum { Object, NoData, Corrupt } data = Object;
    };
    void clearEvents() {
        database::TDbTable& t = nexus->nxTblEvents;
        t.Refresh();
        while (!t.IsEmpty()) {
            t.First();
            // Leaving on a failed delete also keeps the loop from running forever on a row that
            // stays.
            ASSERT_TRUE(t.Delete());
        }
    }
    int addEvent(const EventRowSpec& s) {
        database::TDbTable& t = nexus->nxTblEvents;
        EXPECT_TRUE(t.Insert());
        t.SetDateTime("EventTime", s.time);
        t.SetFieldValue("EventDescription", s.desc);
        t.SetFieldValue("EventEnabled", s.enabled);
        // With begDate and endDate both 0 the row runs from 1 January 2000 to 31 December 2099.
        t.SetDateTime("EventBegDate", s.begDate != 0 ? s.begDate : platform::EncodeDate(2000, 1, 1));
        t.SetDateTime("EventEndDate", s.endDate != 0 ? s.endDate : platform::EncodeDate(2099, 12, 31));
        t.SetFieldValue("EventActionID", s.actionID);
        if (s.data == EventRowSpec::Object) {
            automation::TpvEvent ev;
            ev.ValidModes = std::uint8_t(s.validModes);
            t.SetFieldValue("Data", automation::TaskObjectData(ev));
        } else if (s.data == EventRowSpec::Corrupt) {
            // A stored object of no bytes cannot be loaded.
            t.SetFieldValue("Data", QByteArray(""));
        }
        EXPECT_TRUE(t.Post());
        return t.AsInteger("EventID");
    }

    testsupport::ProgramFolder home;
    eventlog::TpvLogThread writer;
    platform::HeadlessDialogService dialogs;
    std::unique_ptr<database::TDMNexus> nexus;
    Owner owner;

private:
    QStringList lines_;
};

} // namespace threadtest
