// The editors of the task kinds as real windows offscreen, through the dispatcher, over the
// embedded database and the PostgreSQL test server: what each stores (read back from a Tasks
// row), the reload that changes nothing, the close and field checks, the switcher editors on
// devices with port maps (written directly, and by the External Resources page of the setup window,
// whose Tasks page adds and opens the tasks), the recording rules, the command preview and the
// control-code picker.

#include "common/database/DMNexus.h"
#include "common/settings/pvIniFile.h"
#include "common/ui/genItemList.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/DlgAction.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/frmAddResource.h"
#include "corvane/admin/tasks/frmAddTask.h"
#include "corvane/admin/tasks/frmCartMacroHelp.h"
#include "corvane/admin/tasks/frmCtrlCodes.h"
#include "corvane/admin/tasks/frmTaskEditDOut.h"
#include "corvane/admin/tasks/frmTaskEditEvent.h"
#include "corvane/admin/tasks/frmTaskEditFunction.h"
#include "corvane/admin/tasks/frmTaskEditSendCmd.h"
#include "corvane/admin/tasks/frmTaskEditSetAutoSegue.h"
#include "corvane/admin/tasks/frmTaskEditSetClock.h"
#include "corvane/admin/tasks/frmTaskEditSetMode.h"
#include "corvane/admin/tasks/frmTaskEditSetVoice.h"
#include "corvane/admin/tasks/frmTaskEditStartPlay.h"
#include "corvane/admin/tasks/frmTaskEditStartRecord.h"
#include "corvane/admin/tasks/frmTaskEditStopPlay.h"
#include "corvane/admin/tasks/frmTaskEditStopRecord.h"
#include "corvane/admin/tasks/frmTaskEditTimer.h"
#include "corvane/admin/tasks/frmTaskFadeSwitcher.h"
#include "corvane/admin/tasks/frmTaskUpdateSwitcher.h"
#include "corvane/admin/tasks/taskEditCommon.h"
#include "corvane/admin/tasks/taskEditorKinds.h"
#include "corvane/admin/tasks/taskEditors.h"
#include "corvane/automation/deviceMap.h"
#include "corvane/automation/embeddedNexus.h"
#include "corvane/automation/pvSwitchers.h"
#include "corvane/automation/pvTaskObject.h"
#include "support/pgServerTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace admintasks;
using namespace automation;

// gtest finds PrintTo through argument-dependent lookup, so the function stands in the global
// namespace with QString and not in the anonymous namespace below. With it a failed comparison
// shows the quoted text instead of a dump of single characters.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The parameter of the KindEditors suite. SetUp chooses the database by it and the suite's name
// generator turns it into the test name, so a new value needs a branch in both places.
enum class Backend { Embedded, PostgreSQL };

// A port map with the groups the switcher editors read.
QByteArray portMap(int inputs, int outputs, int relays) {
    // A count of zero leaves the whole group out instead of adding an empty one. portMap(8, 2, 8)
    // has three groups with 8, 2 and 8 rows, while portMap(12, 4, 0) has no "Relay Outputs" group,
    // which the DOut editor later meets as a device without DOuts.
    TDeviceMap map;
    // Builds one group: a heading row numbered 0 with its ports as child rows. The ports are
    // numbered from 1 and labelled with prefix and number, so the third relay reads "Relay 3", the
    // text the DOut checks expect.
    auto group = [](const QString& name, const QString& prefix, int n) {
        TDeviceMapRow g{name, 0, 0, {}};
        for (int i = 1; i <= n; ++i)
            g.Rows.push_back({QStringLiteral("%1 %2").arg(prefix).arg(i), i, 0, {}});
        return g;
    };
    if (inputs > 0)
        map.Rows.push_back(group("Analog Inputs", "In", inputs));
    if (outputs > 0)
        map.Rows.push_back(group("Analog Outputs", "Out", outputs));
    if (relays > 0)
        map.Rows.push_back(group("Relay Outputs", "Relay", relays));
    return WriteDeviceMap(map);
}

// Each TEST_P runs once per backend on its own database. The editors reach that database through
// the global taskEditShared().Module, so the fixture sets this pointer before a test and clears it
// afterwards.
class KindEditors : public ::testing::TestWithParam<Backend> {
protected:
    // Qt needs its application object before the first widget is built, and one object serves the
    // whole suite.
    static void SetUpTestSuite() { uitest::app(); }

    // A fatal failure here makes gtest skip the test body but still run TearDown. A test may
    // therefore rely on an active database and registered editors.
    void SetUp() override {
        QString message;
        // A borrowed pointer: db keeps the ownership, so nexus must not be used after the fixture
        // is gone.
        nexus = db.nexus.get();
        if (GetParam() == Backend::PostgreSQL) {
            CV_REQUIRE_PG_SERVER();
            // The activation call below is given a server name but no login, so user and password
            // have to be in the module's ini file before it runs.
            settings::TpvIniFile ini(nexus->DBIniFileName);
            ini.WriteString("Database", "DefRemSrvrUserName", database::test::PgServer::User);
            ini.WriteString("Database", "DefRemSrvrPassword", database::test::PgServer::Password);
            ASSERT_TRUE(nexus->fActivateDatabase(database::test::PgServer::instance().serverName(), false,
                                                 QString(), false, message))
                << message.toStdString();
        } else {
            ASSERT_TRUE(db.activate(message)) << message.toStdString();
        }
        // Set after activation, so that an editor opened by a test meets an open database. The
        // registration is repeated for each test, possibly many times in one process.
        taskEditShared().Module = nexus;
        pRegisterTaskEditors();
    }
    // The shared structure outlives the fixture. Clearing the pointer keeps it from pointing at a
    // module that is destroyed with db right after this.
    void TearDown() override { taskEditShared().Module = nullptr; }

    // Returns the key of the new row, read after Post while the table still stands on that row.
    // The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
    int addAction(const QString& name) {
        database::TDbTable& t = nexus->nxTblActions;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("ActionName", name);
        EXPECT_TRUE(t.Post()) << t.LastError().text.toStdString();
        return t.AsInteger("ActionID");
    }
    // An empty map leaves the Data field untouched, which gives a device that has a type but no
    // port labels. The port number is 1 for each device added here.
    int addDevice(const QString& name, int type, const QByteArray& map) {
        database::TDbTable& t = nexus->nxTblExtDevices;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("DeviceName", name);
        t.SetFieldValue("DeviceType", type);
        t.SetFieldValue("DevicePort", 1);
        if (!map.isEmpty())
            t.SetFieldValue("Data", map);
        EXPECT_TRUE(t.Post()) << t.LastError().text.toStdString();
        return t.AsInteger("DeviceID");
    }
    // Writes the task to a Tasks row and reads it back from the database.
    std::unique_ptr<TpvTaskObject> storedAndReadBack(int kind, const TpvTaskObject& task,
                                                     const QString& name) {
        // The kind must fit the class of the task, because the bytes are loaded into a fresh
        // object made from the kind alone. A mismatch or a failed load is reported as a test
        // failure, yet the object is still returned, so the caller's checks run on whatever was
        // loaded.
        database::TDbTable& t = nexus->nxTblTasks;
        EXPECT_TRUE(t.Insert());
        t.SetFieldValue("TaskName", name);
        t.SetFieldValue("TaskType", kind);
        t.SetFieldValue("Data", TaskObjectData(task));
        EXPECT_TRUE(t.Post()) << t.LastError().text.toStdString();
        const int id = t.AsInteger("TaskID");
        // The refresh and the lookup by key take the bytes from the table's rows and not from the
        // record just edited, so the comparison covers the trip through the database.
        EXPECT_TRUE(t.Refresh());
        const QByteArray data = t.Lookup("TaskID", id, "Data").toByteArray();
        auto back = CreateTaskObject(kind);
        TTaskStream stream(data);
        QString error;
        EXPECT_TRUE(back->LoadFromStream(stream, error)) << error.toStdString();
        return back;
    }

    // db owns the module and its home folder; the PostgreSQL run uses the same module, activated
    // on the server instead.
    testsupport::EmbeddedNexus db;
    database::TDMNexus* nexus = nullptr;
};

// Runs the change on the editor the dispatcher shows, then presses Apply (a refused Apply
// cancels, so that the edit ends).
bool editThroughDispatcher(int kind, TpvTaskObject& task, QString& name,
                           std::function<void(TfrmTaskEditBase&)> change) {
    // The handler has to be in place before fEditTask, because that call blocks in the modal
    // dialog until something closes it.
    uitest::whenModal([change](QDialog* d) {
        auto* editor = qobject_cast<TfrmTaskEditBase*>(d);
        // A failed ASSERT leaves this handler and not the test that called the helper.
        ASSERT_NE(editor, nullptr);
        change(*editor);
        // QAbstractButton::click does nothing on a disabled button. Enabling it by hand makes sure
        // the editor's checks run even when the change did not enable Apply.
        editor->applyButton()->setEnabled(true);
        editor->applyButton()->click();
        // An accepted edit has already closed the window. If it is still visible a check refused
        // it, and without the reject the modal loop would go on and fEditTask would not return.
        if (editor->isVisible())
            editor->reject();
    });
    return fEditTask(kind, task, name, false);
}

// The cast to a reference throws std::bad_cast when the editor or its kind is not the expected
// one, so a wrong window cannot be used unnoticed and the callers need no null check.
template <class T> T& as(TfrmTaskEditBase& e) {
    return dynamic_cast<T&>(e);
}

// One kind's edit and its expected result. The lambdas take row keys such as beta and device by
// value, because these are known only once the test has added the rows.
struct RoundTripCase {
    const char* name;
    int kind;
    std::function<void(TfrmTaskEditBase&)> change;
    // Gets the object read back from the database, not the one that was edited, together with the
    // name as the editor left it.
    std::function<void(const TpvTaskObject&, const QString&)> check;
};

} // namespace

// The last argument names the instances, giving for example Backends/KindEditors.<test>/Embedded.
// gtest wants these suffixes unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, KindEditors, ::testing::Values(Backend::Embedded, Backend::PostgreSQL),
                         [](const auto& info) {
                             return std::string(info.param == Backend::Embedded ? "Embedded" : "PostgreSQL");
                         });

TEST_P(KindEditors, EachKindStoresItsFieldsAndReloadsUnchanged) {
    // A second action stands before "Beta", so an editor that stored the first action instead of
    // the chosen one would fail the check against beta.
    addAction("Zulu");
    const int beta = addAction("Beta");
    // The counts carry the cases below: 8 inputs for fade channel 7, 2 output rows for the box (2,
    // 5), and 8 relays for DOut 3 with its label.
    const int device = addDevice("ACS", swtACS82, portMap(8, 2, 8));
    // Answers the prompt of pAddCart in the start-play case. It must live through the whole loop,
    // and its record of questions is also the failure text when an edit is refused.
    uitest::Answers answers{{"4 Characters Only", "ab12"}};
    const std::vector<RoundTripCase> cases{
        {"action", ttFunction,
         [beta](TfrmTaskEditBase& e) { as<TfrmTaskEditFunction>(e).actionCombo()->setValue(beta); },
         [beta](const TpvTaskObject& t, const QString&) {
             EXPECT_EQ(dynamic_cast<const TpvFunction&>(t).ActionID, beta);
         }},
        {"clock", ttSetClock,
         [](TfrmTaskEditBase& e) {
             auto& c = as<TfrmTaskEditSetClock>(e);
             c.minuteEdit()->setValue(5);
             c.secondEdit()->setValue(0);
             c.driftEdit()->setValue(4);
             EXPECT_EQ(c.targetLabel()->text(), "??:05:00");
         },
         [](const TpvTaskObject& t, const QString&) {
             auto& c = dynamic_cast<const TpvSetClock&>(t);
             EXPECT_EQ(c.Minute, 5);
             EXPECT_EQ(c.Second, 0);
             EXPECT_EQ(c.AllowedDrift, 4);
             EXPECT_TRUE(c.UpdateServer) << "the hidden flag passes through";
         }},
        {"mode", ttSetMode,
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditSetMode>(e).modeCombo()->setCurrentIndex(3); },
         [](const TpvTaskObject& t, const QString&) {
             EXPECT_EQ(dynamic_cast<const TpvSetMode&>(t).Mode, 3);
         }},
        {"voice", ttSetVoice,
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditSetVoice>(e).voiceEdit()->setText("A7"); },
         [](const TpvTaskObject& t, const QString&) {
             EXPECT_EQ(dynamic_cast<const TpvSetVoice&>(t).Voice, "A7");
         }},
        {"start play from a list", ttStartPlay,
         [](TfrmTaskEditBase& e) {
             // The log box goes off first, because the channel and the cart list are disabled
             // while it is on.
             auto& p = as<TfrmTaskEditStartPlay>(e);
             p.playFromLogBox()->setChecked(false);
             // The prompt is answered with "ab12" and the list receives "AB12", so a cart number
             // is put into upper case on this path.
             p.pAddCart();
             // Goes straight into the list, past the prompt, to bring in a cart with a blank.
             p.cartList()->addItem("C 3D");
             p.channelEdit()->setValue(3);
             p.entireListBox()->setChecked(true);
         },
         [](const TpvTaskObject& t, const QString&) {
             auto& p = dynamic_cast<const TpvStartPlay&>(t);
             // The list is stored as comma-separated text in which an entry with a blank is
             // quoted: AB12 and C 3D become AB12,"C 3D".
             EXPECT_EQ(p.CartMasks, "AB12,\"C 3D\"");
             EXPECT_FALSE(p.PlayFromLog);
             EXPECT_EQ(p.Channel, 3);
             EXPECT_TRUE(p.PlayEntireList);
         }},
        {"stop play", ttStopPlay,
         [](TfrmTaskEditBase& e) {
             auto& p = as<TfrmTaskEditStopPlay>(e);
             p.specificCartBox()->setChecked(true);
             p.cartEdit()->setText("XY12");
         },
         [](const TpvTaskObject& t, const QString&) {
             auto& p = dynamic_cast<const TpvStopPlay&>(t);
             EXPECT_EQ(p.StopType, 1);
             EXPECT_EQ(p.CartNo, "XY12");
         }},
        {"timer", ttTimer,
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditTimer>(e).durationEdit()->setText("00:00:01.500"); },
         [](const TpvTaskObject& t, const QString&) {
             EXPECT_EQ(TimeToMs(dynamic_cast<const TpvTimer&>(t).Duration), 1500);
         }},
        {"auto-segue with an empty name", ttSetAutoSegue,
         [](TfrmTaskEditBase& e) {
             // An auto-segue task may be stored without a name, whereas the timer refuses an empty
             // one in the close checks further down.
             e.taskNameEdit()->clear();
             as<TfrmTaskEditSetAutoSegue>(e).stateButton(1)->setChecked(true);
         },
         [](const TpvTaskObject& t, const QString& name) {
             EXPECT_EQ(dynamic_cast<const TpvSetAutoSegue&>(t).State, 1);
             EXPECT_TRUE(name.isEmpty());
         }},
        {"event on one day", ttEvent,
         [beta](TfrmTaskEditBase& e) {
             // Setting the text from code moves no focus, so the date check that belongs to
             // leaving the field is called by hand after each date.
             auto& v = as<TfrmTaskEditEvent>(e);
             v.actionCombo()->setValue(beta);
             v.enabledBox()->setChecked(false);
             v.eventTimeEdit()->setTime(QTime(10, 30, 0));
             v.startDateEdit()->setText("3/4/2027");
             v.pDateExit(v.startDateEdit());
             v.endDateEdit()->setText("3/4/2027");
             v.pDateExit(v.endDateEdit());
         },
         [beta](const TpvTaskObject& t, const QString&) {
             auto& v = dynamic_cast<const TpvEvent&>(t);
             EXPECT_EQ(v.ActionID, beta);
             EXPECT_FALSE(v.Enabled);
             EXPECT_EQ(v.BeginDate, platform::EncodeDate(2027, 3, 4));
             // Equal dates are valid and mean one day; an end date before the start date is what
             // the close check refuses.
             EXPECT_EQ(v.EndDate, v.BeginDate);
             // The time of day is a fraction of a day, compared here in milliseconds: 10:30:00 is
             // 37800 seconds, so 37800000.
             EXPECT_EQ(TimeToMs(v.EventTime), (10 * 3600 + 30 * 60) * 1000);
         }},
        {"send command", ttSendCommand,
         [](TfrmTaskEditBase& e) {
             auto& s = as<TfrmTaskEditSendCmd>(e);
             s.commandEdit()->setText("PLAY<ESC>");
             s.asIsBox()->setChecked(true);
             s.appendLineFeedBox()->setChecked(true);
         },
         [](const TpvTaskObject& t, const QString&) {
             auto& s = dynamic_cast<const TpvSendCommand&>(t);
             // The token is stored as typed. Turning <ESC> into its byte belongs to the sending
             // side, so the stored text does not depend on the as-is box.
             EXPECT_EQ(s.Command, "PLAY<ESC>");
             EXPECT_TRUE(s.AsIs);
             // The change does not touch this option, so the value comes from the new task's
             // default and must survive the edit.
             EXPECT_TRUE(s.AddReturn);
             EXPECT_TRUE(s.AddLineFeed);
         }},
        {"start record", ttStartRecord,
         [](TfrmTaskEditBase& e) {
             // The order matters for the last two fields: the stereo box refills the bit rate
             // list. "128 kbs" is the fifth line of the stereo list but the second of the mono
             // list, so the box is cleared first and the line is then looked up by its text.
             auto& r = as<TfrmTaskEditStartRecord>(e);
             r.recordChannelCombo()->setCurrentIndex(1);
             r.cartEdit()->setText("ab%^");
             r.maxLengthEdit()->setText("00:05:00.000");
             r.storageCombo()->setCurrentIndex(1);
             r.stereoBox()->setChecked(false);
             r.bitRateCombo()->setCurrentIndex(r.bitRateCombo()->findText("128 kbs"));
         },
         [](const TpvTaskObject& t, const QString&) {
             auto& r = dynamic_cast<const TpvStartRecord&>(t);
             // Letters are put into upper case while the macro characters % and ^ pass the cart
             // mask and are kept as they are.
             EXPECT_EQ(r.CartNumber, "AB%^");
             // The length is stored in milliseconds: 00:05:00.000 is 5 * 60 * 1000 = 300000.
             EXPECT_EQ(r.Length, 300000);
             EXPECT_EQ(r.RecordChannel, 1);
             EXPECT_EQ(r.RecordDevice, 0);
             EXPECT_EQ(r.StorageMethod, 80);
             EXPECT_EQ(r.BitRate, 128000);
             EXPECT_EQ(r.MpegLayer, 2);
             EXPECT_EQ(r.MpegMode, 8);
             EXPECT_EQ(r.SampleRate, 32000) << "the chosen rate stays when MPEG holds it";
         }},
        {"stop record", ttStopRecord,
         [](TfrmTaskEditBase& e) {
             auto& r = as<TfrmTaskEditStopRecord>(e);
             r.channelCombo()->setCurrentIndex(1);
             r.optionButton(0)->setChecked(true);
         },
         [](const TpvTaskObject& t, const QString&) {
             auto& r = dynamic_cast<const TpvStopRecord&>(t);
             EXPECT_EQ(r.RecordChannel, 1);
             EXPECT_FALSE(r.StopAll);
         }},
        {"DOut", ttDOutUpdate,
         [device](TfrmTaskEditBase& e) {
             auto& d = as<TfrmTaskEditDOut>(e);
             // The combo's value joins the device key and its type. The device comes first because
             // its port map provides the relay labels and the highest DOut number.
             d.deviceCombo()->setValue(deviceValue(device, swtACS82));
             d.doutEdit()->setValue(3);
             EXPECT_EQ(d.nameLabel()->text(), "Relay 3");
         },
         [device](const TpvTaskObject& t, const QString&) {
             auto& d = dynamic_cast<const TpvDOutUpdate&>(t);
             EXPECT_EQ(d.SwitcherID, device);
             EXPECT_EQ(d.SwitcherType, swtACS82);
             EXPECT_EQ(d.DOut, 3);
         }},
        {"fade", ttSwitcherFade,
         [device](TfrmTaskEditBase& e) {
             auto& f = as<TfrmTaskFadeSwitcher>(e);
             f.deviceCombo()->setValue(deviceValue(device, swtACS82));
             f.channelEdit()->setValue(7);
             f.fadeStepCombo()->setCurrentIndex(2);
             f.fadeUpBox()->setChecked(true);
         },
         [device](const TpvTaskObject& t, const QString&) {
             auto& f = dynamic_cast<const TpvSwitcherFade&>(t);
             EXPECT_EQ(f.SwitcherID, device);
             EXPECT_EQ(f.FadeChannel, 7);
             EXPECT_EQ(f.FadeValue, 2);
             EXPECT_TRUE(f.FadeUp);
         }},
        {"update switcher", ttSwitcherUpdate,
         [device](TfrmTaskEditBase& e) {
             auto& u = as<TfrmTaskUpdateSwitcher>(e);
             u.deviceCombo()->setValue(deviceValue(device, swtACS82));
             // The boxes have three states, and a box left greyed produces no record. Two boxes
             // are set here, so exactly two records are expected.
             u.box(1, 3)->setCheckState(Qt::Checked);
             u.box(2, 5)->setCheckState(Qt::Unchecked);
         },
         [](const TpvTaskObject& t, const QString&) {
             auto& u = dynamic_cast<const TpvSwitcherUpdate&>(t);
             // Each record is row, input and state, with 0 for off and 1 for on. The higher row
             // comes first whatever the order in which the boxes were clicked.
             const std::vector<TChannelSets> expected{{2, 5, 0}, {1, 3, 1}};
             EXPECT_EQ(u.ChannelSets, expected);
         }},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString name;
        // The call also fills name with the kind's default task name, so cases that do not touch
        // the name field store that default.
        std::unique_ptr<TpvTaskObject> task = CreateTaskObject(c.kind, name);
        // Set before the edit because the clock case never touches it. It tells an editor that
        // keeps the given task's other fields from one that resets them.
        if (c.kind == ttSetClock)
            dynamic_cast<TpvSetClock&>(*task).UpdateServer = true;
        // Fatal, because the steps below need an applied edit. The questions asked so far are
        // printed, since a refusing check shows its reason there.
        ASSERT_TRUE(editThroughDispatcher(c.kind, *task, name, c.change))
            << answers.seen.join('|').toStdString();
        std::unique_ptr<TpvTaskObject> back = storedAndReadBack(c.kind, *task, name);
        c.check(*back, name);

        // The stored task opens with Apply disabled and stores the same bytes again.
        QByteArray again;
        // Starts as true, the failing value, so a handler that never ran could not pass the check
        // below.
        bool applyEnabled = true;
        uitest::whenModal([&](QDialog* d) {
            auto* editor = qobject_cast<TfrmTaskEditBase*>(d);
            applyEnabled = editor->applyButton()->isEnabled();
            // Saving into a clone leaves *back as loaded, so the comparison after the edit has an
            // untouched side. pSaveToTask is called directly because Apply is disabled on an
            // unchanged task.
            std::unique_ptr<TpvTaskObject> copy = CloneTaskObject(*back);
            QString copyName;
            editor->pSaveToTask(*copy, copyName);
            again = TaskObjectData(*copy);
            editor->reject();
        });
        // The dispatcher takes the name by reference, so the reload works on a copy.
        QString reloadName = name;
        EXPECT_FALSE(fEditTask(c.kind, *back, reloadName, false));
        EXPECT_FALSE(applyEnabled);
        // Comparing the bytes covers the fields that the case's own check does not look at, such
        // as values the editor does not show.
        EXPECT_EQ(again, TaskObjectData(*back));
    }
}

namespace {

// One refused Apply. The three functions may be empty, and the loop tests each before use because
// calling an empty std::function throws. Without a focus function the focus is not checked.
struct CheckCase {
    const char* name;
    int kind;
    std::function<void(TpvTaskObject&)> prepare; // the task as stored before the edit
    std::function<void(TfrmTaskEditBase&)> change;
    QString message; // the first question asked, answered OK
    std::function<QWidget*(TfrmTaskEditBase&)> focus;
};

} // namespace

TEST_P(KindEditors, CloseAndFieldChecksRefuseWithTheirMessageOnTheMainPage) {
    const int action = addAction("Gone");
    // Both devices are stored without port labels: choosing a device and passing the checks
    // depends on its type here, not on a map.
    const int plain = addDevice("Plain", swtSS124, QByteArray());
    const int fader = addDevice("Fader", swtACS82, QByteArray());
    const std::vector<CheckCase> cases{
        {"no action",
         ttFunction,
         {},
         {},
         "You must select an Action",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditFunction>(e).actionCombo(); }},
        {"a deleted action",
         ttEvent,
         [](TpvTaskObject& t) { dynamic_cast<TpvEvent&>(t).ActionID = 999; },
         {},
         "You must select an Action",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditEvent>(e).actionCombo(); }},
        {"event ending before it begins",
         ttEvent,
         {},
         [action](TfrmTaskEditBase& e) {
             // A valid action is chosen so that the one thing left to refuse is the end date, one
             // day before the start.
             auto& v = as<TfrmTaskEditEvent>(e);
             v.actionCombo()->setValue(action);
             v.startDateEdit()->setText("3/5/2027");
             v.endDateEdit()->setText("3/4/2027");
         },
         "The end falls before the start date.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditEvent>(e).endDateEdit(); }},
        {"no mode chosen",
         ttSetMode,
         [](TpvTaskObject& t) { dynamic_cast<TpvSetMode&>(t).Mode = 9; },
         {},
         "You must select an Operating Mode",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditSetMode>(e).modeCombo(); }},
        {"a one-character voice",
         ttSetVoice,
         {},
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditSetVoice>(e).voiceEdit()->setText("A"); },
         "You must enter a 2-character Voice.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditSetVoice>(e).voiceEdit(); }},
        {"an empty cart list",
         ttStartPlay,
         {},
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditStartPlay>(e).playFromLogBox()->setChecked(false); },
         "You must have at least one cart in the list.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStartPlay>(e).cartList(); }},
        {"a specific cart without its number",
         ttStopPlay,
         {},
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditStopPlay>(e).specificCartBox()->setChecked(true); },
         "You must enter a cart number.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStopPlay>(e).cartEdit(); }},
        {"a zero duration",
         ttTimer,
         {},
         {},
         "You must enter a Timer Duration value greater than zero.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditTimer>(e).durationEdit(); }},
        {"a timer without a name",
         ttTimer,
         {},
         [](TfrmTaskEditBase& e) {
             // The duration is made valid, so that the empty name is the only reason left to
             // refuse.
             e.taskNameEdit()->clear();
             as<TfrmTaskEditTimer>(e).durationEdit()->setText("00:00:01.500");
         },
         "You must assign a task name.",
         [](TfrmTaskEditBase& e) -> QWidget* { return e.taskNameEdit(); }},
        {"an empty command",
         ttSendCommand,
         {},
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditSendCmd>(e).commandEdit()->clear(); },
         "You must enter a command string.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditSendCmd>(e).commandEdit(); }},
        {"no switcher",
         ttSwitcherUpdate,
         {},
         {},
         "You must select a Switcher Resource",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskUpdateSwitcher>(e).deviceCombo(); }},
        {"all boxes greyed",
         ttSwitcherUpdate,
         {},
         [plain](TfrmTaskEditBase& e) {
             // A device is chosen but its boxes stay in their greyed starting state, so there
             // would be no record to store.
             as<TfrmTaskUpdateSwitcher>(e).deviceCombo()->setValue(deviceValue(plain, swtSS124));
         },
         "You must set at least one channel On or Off.",
         {}},
        {"fade without a switcher",
         ttSwitcherFade,
         {},
         {},
         "You must select a Switcher Resource",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskFadeSwitcher>(e).deviceCombo(); }},
        {"fade step None",
         ttSwitcherFade,
         {},
         [fader](TfrmTaskEditBase& e) {
             auto& f = as<TfrmTaskFadeSwitcher>(e);
             f.deviceCombo()->setValue(deviceValue(fader, swtACS82));
             f.fadeStepCombo()->setCurrentIndex(0);
         },
         "You must select a fade Db change value.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskFadeSwitcher>(e).fadeStepCombo(); }},
        {"a stop-record task with no known channel",
         ttStopRecord,
         [](TpvTaskObject& t) { dynamic_cast<TpvStopRecord&>(t).RecordChannel = 7; },
         {},
         "You must select a Record Channel.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStopRecord>(e).channelCombo(); }},
        {"a start-record task without a cart",
         ttStartRecord,
         {},
         {},
         "Cart Number is a required field and must be 4-characters.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStartRecord>(e).cartEdit(); }},
        {"no description",
         ttStartRecord,
         {},
         [](TfrmTaskEditBase& e) {
             // The description has to be cleared by hand, as a new task already has one: the next
             // case leaves it alone and gets as far as the length. The length is missing here too,
             // which shows that the description is checked first.
             auto& r = as<TfrmTaskEditStartRecord>(e);
             r.cartEdit()->setText("AB12");
             r.descriptionEdit()->clear();
         },
         "Please enter a description for this cart.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStartRecord>(e).descriptionEdit(); }},
        {"no maximum length",
         ttStartRecord,
         {},
         [](TfrmTaskEditBase& e) { as<TfrmTaskEditStartRecord>(e).cartEdit()->setText("AB12"); },
         "You must enter a maximum record length.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStartRecord>(e).maxLengthEdit(); }},
        {"no end date",
         ttStartRecord,
         {},
         [](TfrmTaskEditBase& e) {
             // Cart and length are valid here, so the check gets as far as the dates, and the
             // start date a new task comes with is accepted.
             auto& r = as<TfrmTaskEditStartRecord>(e);
             r.cartEdit()->setText("AB12");
             r.maxLengthEdit()->setText("00:05:00.000");
             r.endDateEdit()->clear();
         },
         "You must enter a End Date.\r\nEnter date as +xx days or mm/dd/yy.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStartRecord>(e).endDateEdit(); }},
        {"Clear All",
         ttStartRecord,
         {},
         [](TfrmTaskEditBase& e) {
             // The fields before the distribution list are valid, so the refusal is about the
             // nodes. This is the one start-record case that must end on the distribution page
             // instead of the cart page.
             auto& r = as<TfrmTaskEditStartRecord>(e);
             r.cartEdit()->setText("AB12");
             r.maxLengthEdit()->setText("00:05:00.000");
             r.clearAllButton()->click();
         },
         "You must select at least one node for distribution.",
         [](TfrmTaskEditBase& e) -> QWidget* { return as<TfrmTaskEditStartRecord>(e).nodeList(); }},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString name;
        std::unique_ptr<TpvTaskObject> task = CreateTaskObject(c.kind, name);
        if (c.prepare)
            c.prepare(*task);
        // Taken after prepare, so it holds the state the editor was opened with, including a
        // deliberately bad stored value.
        const QByteArray before = TaskObjectData(*task);
        // Made anew for each case, so that seen holds this case's questions alone and its first
        // entry is the first refusal.
        uitest::Answers answers;
        // False until the handler has seen the opposite, so a window that never opened fails the
        // case.
        bool stayedOpen = false, onMain = false, focused = false;
        uitest::whenModal([&](QDialog* d) {
            auto* editor = qobject_cast<TfrmTaskEditBase*>(d);
            if (c.change)
                c.change(*editor);
            // Apply is pressed from the other page; otherwise the check for the Main page would
            // pass even if the editor did not bring it back.
            editor->switchPage(); // the check brings the Main page back
            // Several cases change nothing, which leaves Apply disabled, and a click on a disabled
            // button would be ignored.
            editor->applyButton()->setEnabled(true);
            editor->applyButton()->click();
            // The state is read inside the handler, while the window is still open, because the
            // reject below ends the edit.
            stayedOpen = editor->isVisible();
            onMain = editor->pages()->currentWidget() == editor->mainPage();
            // The window's own focusWidget is asked instead of hasFocus, since hasFocus also needs
            // the window to be the active one.
            focused = !c.focus || editor->focusWidget() == c.focus(*editor);
            if (!focused)
                ADD_FAILURE() << "focus on "
                              << (editor->focusWidget() ? editor->focusWidget()->metaObject()->className()
                                                        : "none");
            // The start-record editor has a second set of pages inside the Main page, so the
            // refusing field is visible only if the inner page was switched as well.
            if (auto* r = dynamic_cast<TfrmTaskEditStartRecord*>(editor)) {
                QWidget* expected = c.message.startsWith("You must select at least one node")
                                        ? r->distributionPage()
                                        : r->cartPage();
                EXPECT_EQ(r->innerPages()->currentWidget(), expected);
            }
            editor->reject();
        });
        EXPECT_FALSE(fEditTask(c.kind, *task, name, false));
        // Fatal, because first() on an empty list is not allowed. Each entry of seen is the
        // question's text, an equals sign and the answer given.
        ASSERT_FALSE(answers.seen.isEmpty());
        EXPECT_EQ(answers.seen.first(), c.message + "=OK");
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(onMain);
        EXPECT_TRUE(focused);
        EXPECT_EQ(TaskObjectData(*task), before) << "a refused edit leaves the task as it was";
    }
}

TEST_P(KindEditors, FieldChecksOnLeavingAField) {
    uitest::Answers answers;
    // A field's own mask check, apart from the checks at Apply. An empty message stands for a text
    // the mask accepts, so it decides both the expected mask result and whether a question may
    // appear.
    struct FieldCase {
        const char* name;
        std::function<std::unique_ptr<TfrmTaskEditBase>()> make;
        std::function<TMaskEdit*(TfrmTaskEditBase&)> field;
        QString text;
        QString message; // empty: the mask accepts the text
    };
    auto startRecord = [] { return std::make_unique<TfrmTaskEditStartRecord>(); };
    auto cart = [](TfrmTaskEditBase& e) { return as<TfrmTaskEditStartRecord>(e).cartEdit(); };
    auto maxLength = [](TfrmTaskEditBase& e) { return as<TfrmTaskEditStartRecord>(e).maxLengthEdit(); };
    auto auxMark = [](TfrmTaskEditBase& e) { return as<TfrmTaskEditStartRecord>(e).auxMarkEdit(); };
    auto startDate = [](TfrmTaskEditBase& e) { return as<TfrmTaskEditStartRecord>(e).startDateEdit(); };
    auto endDate = [](TfrmTaskEditBase& e) { return as<TfrmTaskEditStartRecord>(e).endDateEdit(); };
    auto voice = [](TfrmTaskEditBase& e) { return as<TfrmTaskEditSetVoice>(e).voiceEdit(); };
    auto timer = [](TfrmTaskEditBase& e) { return as<TfrmTaskEditTimer>(e).durationEdit(); };
    // Neighbouring cases mark the limits: "ab1" is refused for its length, while "ab 1" has four
    // characters and is refused for the blank with another text. An empty date has its own
    // message, distinct from that for a malformed one such as month 13. The timer takes
    // 00:00:01.500 elsewhere but refuses .499, whose last digit is not 0.
    const std::vector<FieldCase> cases{
        {"voice of one character", [] { return std::make_unique<TfrmTaskEditSetVoice>(); }, voice, "A",
         "The Voice value must be 2-characters long."},
        {"voice of two", [] { return std::make_unique<TfrmTaskEditSetVoice>(); }, voice, "z9", {}},
        {"timer without its final 0", [] { return std::make_unique<TfrmTaskEditTimer>(); }, timer,
         "00:00:01.499",
         "Duration: 00:00:01.499 Invalid input value\r\nThe value must be in the format hh:mm:ss.xx"},
        {"timer hour 24", [] { return std::make_unique<TfrmTaskEditTimer>(); }, timer, "24:00:00.000",
         "Duration: 24:00:00.000 Invalid input value\r\nThe value must be in the format hh:mm:ss.xx"},
        {"cart with macros", startRecord, cart, "ab%^", {}},
        {"cart of three", startRecord, cart, "ab1", "The Cart Number must be 4-characters long."},
        {"cart with a blank", startRecord, cart, "ab 1", "Invalid input value"},
        {"max length", startRecord, maxLength, "1:00",
         "Length: 1:00 Invalid input value\r\nThe value must be in hh:mm:ss.xxx"},
        {"aux mark", startRecord, auxMark, "x",
         "AuxMark: x Invalid input value\r\nThe value must be in hh:mm:ss.xxx"},
        {"start date in days", startRecord, startDate, "+12345", {}},
        {"start date as a date", startRecord, startDate, "12/31/2026", {}},
        {"start date of month 13", startRecord, startDate, "13/01/26",
         "Start Date must be entered as +xx days or mm/dd/yy."},
        {"start date empty", startRecord, startDate, "",
         "A Start Date is required.\r\nEnter date as +xx days or mm/dd/yy."},
        {"end date empty", startRecord, endDate, "",
         "An End Date is required.\r\nEnter date as +xx days or mm/dd/yy."},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One Answers object serves all cases, so the questions of the previous case are dropped
        // first.
        answers.seen.clear();
        // The field below belongs to this editor, so the editor must live to the end of the loop
        // body.
        std::unique_ptr<TfrmTaskEditBase> editor = c.make();
        TMaskEdit* field = c.field(*editor);
        field->setText(c.text);
        EXPECT_EQ(field->IsMaskSatisfied(), c.message.isEmpty());
        // Runs the check as leaving the field would. The editor is never shown here, so no real
        // focus change could start it; the last test of the file covers that path with real focus.
        field->pCheckOnExit();
        if (c.message.isEmpty())
            EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join('|').toStdString();
        else
            EXPECT_EQ(answers.seen, QStringList{c.message + "=OK"});
    }
}

TEST_P(KindEditors, EventDateFieldsRevertAnImpossibleOrEmptyDate) {
    uitest::Answers answers;
    TfrmTaskEditEvent editor;
    TpvEvent task;
    // The loaded date is the original value that a rejected entry goes back to.
    task.BeginDate = platform::EncodeDate(2027, 2, 1);
    editor.pLoadFromTask(task, "Event");
    EXPECT_EQ(editor.startDateEdit()->text(), "2/1/2027");
    // February 30 has the right form but does not exist, so it needs a real calendar check and not
    // just a mask.
    editor.startDateEdit()->setText("2/30/2027");
    editor.pDateExit(editor.startDateEdit());
    EXPECT_EQ(answers.seen,
              QStringList{"2/30/2027 : Invalid input value\r\nDate reset to original value.=OK"});
    EXPECT_EQ(editor.startDateEdit()->text(), "2/1/2027");
    answers.seen.clear();
    // An empty field also goes back to the loaded date but, unlike an impossible one, without a
    // message.
    editor.startDateEdit()->clear();
    editor.pDateExit(editor.startDateEdit());
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_EQ(editor.startDateEdit()->text(), "2/1/2027");
    // The name field's label is found through its buddy link, so the check holds wherever the
    // label stands on the page.
    bool named = false;
    for (QLabel* l : editor.mainPage()->findChildren<QLabel*>())
        named = named || (l->buddy() == editor.taskNameEdit() && l->text() == "Event Name");
    EXPECT_TRUE(named);
}

TEST_P(KindEditors, SwitcherEditorsFollowTheChosenDevice) {
    // The last device has no port map, so its 4 by 16 grid can come from the device type alone.
    const int ss82 = addDevice("SS8.2", swtSS82, portMap(8, 2, 8));
    const int acs = addDevice("ACS8.2", swtACS82, portMap(8, 2, 8));
    const int ss124 = addDevice("SS12.4", swtSS124, portMap(12, 4, 0));
    const int ss164 = addDevice("SS16.4", swtSS164, QByteArray());
    uitest::Answers answers;

    // The expected size of the grid: rows are the switcher's outputs and columns its inputs.
    struct GridCase {
        int device, type, rows, inputs;
    };
    for (const GridCase& g : {GridCase{ss82, swtSS82, 2, 8}, GridCase{acs, swtACS82, 2, 8},
                              GridCase{ss124, swtSS124, 4, 12}, GridCase{ss164, swtSS164, 4, 16}}) {
        SCOPED_TRACE(g.type);
        TfrmTaskUpdateSwitcher editor;
        editor.deviceCombo()->setValue(deviceValue(g.device, g.type));
        int shown = 0;
        // The editor holds 4 by 16 boxes for each device and hides those beyond the chosen one's
        // size. The window is not shown here, so isVisibleTo is used; isVisible would be false for
        // each box.
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(editor.rowPanel(r)->isVisibleTo(&editor), r <= g.rows);
            for (int i = 1; i <= 16; ++i)
                shown += editor.box(r, i)->isVisibleTo(&editor) ? 1 : 0;
        }
        for (int i = 1; i <= 16; ++i)
            EXPECT_EQ(editor.headerLabel(i)->isVisibleTo(&editor), i <= g.inputs);
        // For the SS12.4 this is 4 * 12 = 48 of the 64 boxes.
        EXPECT_EQ(shown, g.rows * g.inputs);
        // A box carries its place as row * 100 + input, so row 3, input 7 gives 307, also where
        // the chosen device hides that box.
        EXPECT_EQ(editor.box(3, 7)->property("switcherNumber").toInt(), 307);
    }

    {
        // A row switched on stores the row's shown inputs only, highest number first.
        TfrmTaskUpdateSwitcher editor;
        TpvSwitcherUpdate task;
        editor.pLoadFromTask(task, "Update");
        editor.deviceCombo()->setValue(deviceValue(ss82, swtSS82));
        editor.rowMenu(1)->actions().at(1)->trigger();
        QString stored;
        editor.pSaveToTask(task, stored);
        // The menu sets 16 boxes, but this device shows 8 inputs, so 8 records are stored. The
        // check is fatal because front and back need a filled list.
        ASSERT_EQ(task.ChannelSets.size(), 8u);
        EXPECT_EQ(task.ChannelSets.front(), (TChannelSets{1, 8, 1}));
        EXPECT_EQ(task.ChannelSets.back(), (TChannelSets{1, 1, 1}));
        editor.rowMenu(1)->actions().at(2)->trigger();
        EXPECT_EQ(editor.box(1, 16)->checkState(), Qt::Unchecked) << "the menu acts on all 16 boxes";
        editor.rowMenu(1)->actions().at(0)->trigger();
        EXPECT_EQ(editor.box(1, 1)->checkState(), Qt::PartiallyChecked);

        // The labels of inputs and outputs, and the map window that shows them.
        editor.show();
        editor.pShowPortMap();
        ui::TfrmGenItemList* map = editor.mapWindow();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->windowTitle(), "Channel Map Labels");
        EXPECT_EQ(map->TopText(), "SS8.2");
        // Each group gives a heading followed by its labels. The map also has relays, but this
        // editor leaves them out because it switches inputs and outputs.
        QStringList expected{"--- Analog Inputs ---"};
        for (int i = 1; i <= 8; ++i)
            expected << QStringLiteral("In %1").arg(i);
        expected << "--- Analog Outputs ---"
                 << "Out 1"
                 << "Out 2";
        EXPECT_EQ(map->items(), expected);
        // The window must not block the editor, as it stays open while another device is chosen
        // and then follows the choice.
        EXPECT_FALSE(map->isModal());
        editor.deviceCombo()->setValue(deviceValue(ss164, swtSS164));
        EXPECT_TRUE(map->items().isEmpty()) << "a device without a map gives no lines";
        EXPECT_EQ(map->TopText(), "SS16.4");
    }

    {
        // A stored set loads into its boxes; a greyed record leaves its box greyed.
        TfrmTaskUpdateSwitcher editor;
        TpvSwitcherUpdate task;
        task.SwitcherID = ss82;
        task.SwitcherType = swtSS82;
        // The third value is the state: 0 off, 1 on, 2 greyed.
        task.ChannelSets = {{2, 5, 0}, {1, 3, 1}, {1, 4, 2}};
        editor.pLoadFromTask(task, "Update");
        EXPECT_EQ(editor.box(2, 5)->checkState(), Qt::Unchecked);
        EXPECT_EQ(editor.box(1, 3)->checkState(), Qt::Checked);
        EXPECT_EQ(editor.box(1, 4)->checkState(), Qt::PartiallyChecked);
    }

    {
        // Fades: the channel's maximum is the input count; a device without fades is told at once
        // and refused at Apply.
        TfrmTaskFadeSwitcher editor;
        TpvSwitcherFade task;
        // The list has a line for step 0, "None", yet loading a stored 0 selects no line at all.
        task.FadeValue = 0;
        editor.pLoadFromTask(task, "Fade");
        EXPECT_EQ(editor.fadeStepCombo()->currentIndex(), -1) << "a stored step 0 chooses nothing";
        editor.deviceCombo()->setValue(deviceValue(ss124, swtSS124));
        EXPECT_EQ(answers.seen, QStringList{"This device does not support fade commands.=OK"});
        // The maximum follows the device even when it cannot fade: 12 inputs here.
        EXPECT_EQ(editor.channelEdit()->maximum(), 12);
        // With a step chosen, the device is the one remaining reason for the refusal below.
        editor.fadeStepCombo()->setCurrentIndex(3);
        answers.seen.clear();
        EXPECT_FALSE(editor.fValidateEntries());
        EXPECT_EQ(
            answers.seen,
            QStringList{"The selected device does not support channel fades.\r\nSelect another device.=OK"});
    }

    {
        // DOuts: the label of the chosen relay; a device without DOuts says so and is refused.
        TfrmTaskEditDOut editor;
        TpvDOutUpdate task;
        task.SwitcherID = ss82;
        task.SwitcherType = swtSS82;
        task.DOut = 3;
        editor.pLoadFromTask(task, "DOut");
        editor.show();
        QApplication::processEvents();
        EXPECT_EQ(editor.nameLabel()->text(), "Relay 3");
        // The limit comes from the device's 8 relays.
        EXPECT_EQ(editor.doutEdit()->maximum(), 8);
        editor.pShowPortMap();
        EXPECT_EQ(editor.mapWindow()->windowTitle(), "DOut Map Labels");
        EXPECT_EQ(editor.mapWindow()->items().first(), "--- Relay Outputs ---");
        answers.seen.clear();
        editor.deviceCombo()->setValue(deviceValue(ss124, swtSS124));
        EXPECT_EQ(answers.seen, QStringList{"This device does not support DOut pulsing.=OK"});
        // This device's map was built with zero relays and so has no relay group. The open window
        // then shows a single line saying so instead of staying empty.
        EXPECT_EQ(editor.mapWindow()->items(), QStringList{"No DOuts are available"});
        answers.seen.clear();
        EXPECT_FALSE(editor.fValidateEntries());
        EXPECT_EQ(
            answers.seen,
            QStringList{"The selected device does not support DOut pulsing.\r\nSelect another device.=OK"});
    }
}

TEST(SwitcherMapWindow, IsPlacedBesideTheEditorOnItsOwnScreen) {
    struct PlaceCase {
        const char* name;
        QRect editor, screen;
        int mapWidth;
        QPoint expected;
    };
    // The map goes one pixel beyond the editor's right edge if both widths fit: 100 + 400 + 1 =
    // 501. With a screen width of 700, 100 + 400 + 200 still counts as fitting. Otherwise it is
    // set against the screen's right edge: 1920 - 250 - 1 = 1669. The screen's own left edge
    // counts too, so on the second screen the edge is 1920 + 1280 = 3200 and the result 3200 - 200
    // - 1 = 2999.
    const std::vector<PlaceCase> cases{
        {"room on the right", {100, 50, 400, 300}, {0, 0, 1920, 1080}, 200, {501, 50}},
        {"exactly fits", {100, 50, 400, 300}, {0, 0, 700, 1080}, 200, {501, 50}},
        {"near the right edge", {1600, 80, 400, 300}, {0, 0, 1920, 1080}, 250, {1669, 80}},
        {"second screen, room", {2000, 10, 400, 300}, {1920, 0, 1280, 1024}, 200, {2401, 10}},
        {"second screen, near its edge", {2900, 10, 250, 300}, {1920, 0, 1280, 1024}, 200, {2999, 10}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapWindowPlace(c.editor, c.screen, c.mapWidth), c.expected);
    }

    // The cases above are plain arithmetic on rectangles; from here on real windows are built,
    // which need the application object. This test is outside the fixture, so it makes the object
    // itself.
    uitest::app();
    uitest::Answers answers;
    TfrmTaskEditDOut editor;
    const QRect avail = editor.screen()->availableGeometry();
    editor.show();
    // Five pixels from the right edge leave no room for the map, which forces the placement
    // against the edge.
    editor.move(avail.right() - editor.frameGeometry().width() - 5, avail.top() + 20);
    QApplication::processEvents();
    editor.pShowPortMap();
    const QRect map = editor.mapWindow()->frameGeometry();
    // The function is fed with the real frame sizes, so the check also holds under a platform with
    // other window borders.
    EXPECT_EQ(editor.mapWindow()->pos(), mapWindowPlace(editor.frameGeometry(), avail, map.width()));
    EXPECT_EQ(editor.mapWindow()->pos().x(), avail.x() + avail.width() - map.width() - 1);
}

TEST_P(KindEditors, RecordingStorageRules) {
    uitest::Answers answers;
    {
        // A new task opens with its class defaults.
        QString name;
        auto task = CreateTaskObject(ttStartRecord, name);
        TfrmTaskEditStartRecord editor;
        // The editor is built directly and not by the dispatcher, so the test fills the channel
        // and node lists itself, before the load that makes its choices in them.
        editor.pSetRecordChannels(taskEditShared().RecordChannelNames);
        editor.pSetDistributionNodes(taskEditShared().StationNodeList);
        editor.pLoadFromTask(*task, name);
        editor.show();
        QApplication::processEvents();
        EXPECT_EQ(editor.storageCombo()->currentText(), "PCM (16-bit)");
        EXPECT_EQ(editor.sampleRateCombo()->currentText(), "32 KHz");
        // The recording page is not the current inner page, so plain visibility would be false;
        // isVisibleTo asks whether the control would show once its page does. PCM shows a sample
        // rate and no bit rate.
        EXPECT_TRUE(editor.sampleRateCombo()->isVisibleTo(editor.recordingPage()));
        EXPECT_FALSE(editor.bitRateCombo()->isVisibleTo(editor.recordingPage()));
        EXPECT_TRUE(editor.stereoBox()->isChecked());
        EXPECT_TRUE(editor.fileTypeButton(0)->isChecked());
        EXPECT_EQ(editor.cartExistsCombo()->currentText(), "Overwrite Existing");
        EXPECT_EQ(editor.channelBusyCombo()->currentText(), "Stop Any Recording");
        // Fatal, because item() gives null beyond the end of the list and the lines below use the
        // items directly.
        ASSERT_EQ(editor.nodeList()->count(), 64);
        EXPECT_EQ(editor.nodeList()->item(63)->text(), "Station Node 64");
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(editor.nodeList()->item(i)->checkState(), Qt::Checked);
        EXPECT_EQ(editor.innerPages()->currentWidget(), editor.cartPage());
        EXPECT_FALSE(editor.applyButton()->isEnabled());

        // MPEG: the stereo list with its first line, then the mono list.
        editor.storageCombo()->setCurrentIndex(1);
        QStringList lines;
        for (int i = 0; i < editor.bitRateCombo()->count(); ++i)
            lines << editor.bitRateCombo()->itemText(i);
        EXPECT_EQ(lines, (QStringList{"384 kbs", "320 kbs", "256 kbs", "192 kbs", "128 kbs"}));
        EXPECT_EQ(editor.bitRateCombo()->currentText(), "384 kbs");
        EXPECT_TRUE(editor.bitRateCombo()->isVisibleTo(editor.recordingPage()));
        EXPECT_EQ(editor.sampleRateCombo()->count(), 3);
        EXPECT_EQ(editor.sampleRateCombo()->currentText(), "32 KHz") << "the chosen rate stays";
        // Mono keeps just the two lower rates of this list, so a change of the box can take away
        // the rate that was chosen.
        editor.stereoBox()->setChecked(false);
        lines.clear();
        for (int i = 0; i < editor.bitRateCombo()->count(); ++i)
            lines << editor.bitRateCombo()->itemText(i);
        EXPECT_EQ(lines, (QStringList{"192 kbs", "128 kbs"}));
        EXPECT_TRUE(editor.applyButton()->isEnabled());

        // apt-X hides both and stores its fixed rates whatever was shown.
        editor.storageCombo()->setCurrentIndex(2);
        // The lists are hidden but still hold the MPEG choices made above. The stored 256000 is
        // not in the mono list, which shows that the save does not read them.
        EXPECT_FALSE(editor.sampleRateCombo()->isVisibleTo(editor.recordingPage()));
        EXPECT_FALSE(editor.bitRateCombo()->isVisibleTo(editor.recordingPage()));
        editor.pSaveToTask(*task, name);
        auto& r = dynamic_cast<TpvStartRecord&>(*task);
        EXPECT_EQ(r.StorageMethod, 37);
        EXPECT_EQ(r.SampleRate, 32000);
        EXPECT_EQ(r.BitRate, 256000);
        EXPECT_EQ(r.MpegLayer, 0);
        EXPECT_EQ(r.MpegMode, 0);
    }
    {
        // Values outside the lists load with no line chosen and are kept by the store.
        TpvStartRecord task;
        // Neither the rate 22050 nor the bit rate 64000 has a line in its list, and no record
        // channel line matches device 3.
        task.StorageMethod = 80;
        task.SampleRate = 22050;
        task.BitRate = 64000;
        task.Stereo = true;
        task.RecordDevice = 3;
        TfrmTaskEditStartRecord editor;
        editor.pSetRecordChannels(taskEditShared().RecordChannelNames);
        editor.pLoadFromTask(task, "Odd");
        EXPECT_EQ(editor.sampleRateCombo()->currentIndex(), -1);
        EXPECT_EQ(editor.bitRateCombo()->currentIndex(), -1);
        EXPECT_EQ(editor.recordChannelCombo()->currentIndex(), -1);
        QString name;
        // Rates without a chosen line keep the value already in the task. The record channel is
        // different: without a chosen line, device 3 is overwritten with 0.
        editor.pSaveToTask(task, name);
        EXPECT_EQ(task.SampleRate, 22050);
        EXPECT_EQ(task.BitRate, 64000);
        EXPECT_EQ(task.RecordDevice, 0) << "no record channel stores 0 and 0";
        EXPECT_EQ(task.RecordChannel, 0);
    }
    {
        TfrmCartMacroHelp help;
        EXPECT_EQ(help.windowTitle(), "Macro Character Help");
        EXPECT_EQ(TfrmCartMacroHelp::MacroDefinitions().size(), 6);
        EXPECT_EQ(TfrmCartMacroHelp::MacroDefinitions().first().first, "##");
    }
}

TEST(SendCommandEditor, PreviewShowsTheBytesThatGoOut) {
    // The three flags are as-is, carriage return and line feed. A return or line feed chosen by
    // flag is added after the command, even when the text already ends in one.
    struct PreviewCase {
        QString command;
        bool asIs, cr, lf;
        QString hex, ctrl;
    };
    // <ESC> becomes one byte, $1B, unless as-is is on, when its five characters go out literally.
    // An unknown token such as <XYZ> always stays literal. The last case gives one byte for each
    // character as in Windows code page 1252, where the euro sign is $80.
    const std::vector<PreviewCase> cases{
        {"AB", true, true, true, "$41, $42, $0D, $0A", "AB^M^J"},
        {"<ESC>@", false, false, false, "$1B, $40", "^[@"},
        {"<ESC>@", true, false, false, "$3C, $45, $53, $43, $3E, $40", "<ESC>@"},
        {"<XYZ>", false, false, false, "$3C, $58, $59, $5A, $3E", "<XYZ>"},
        {"A<CR><LF>", false, true, false, "$41, $0D, $0A, $0D", "A^M^J^M"},
        {QString::fromUtf8("\xc3\xa9\xe2\x82\xac"), false, false, false, "$E9, $80",
         QString::fromUtf8("\xc3\xa9\xe2\x82\xac")},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        QString hex, ctrl;
        ASSERT_TRUE(TfrmTaskEditSendCmd::previewTexts(c.command, c.asIs, c.cr, c.lf, hex, ctrl));
        EXPECT_EQ(hex, c.hex);
        EXPECT_EQ(ctrl, c.ctrl);
        // The preview must agree with TextToExtCmd, which is the conversion for commands that are
        // not sent as they are; as-is commands are checked by the expected text alone.
        if (!c.asIs) {
            TExtCmdArray bytes;
            ASSERT_TRUE(TextToExtCmd(c.command, bytes, c.cr, c.lf));
            QStringList fromBytes;
            // char may be signed, so a byte like $E9 would turn into a negative number without the
            // cast to unsigned char.
            for (char b : bytes)
                fromBytes << QStringLiteral("$%1")
                                 .arg(int(static_cast<unsigned char>(b)), 2, 16, QChar('0'))
                                 .toUpper();
            EXPECT_EQ(hex, fromBytes.join(", "));
        }
    }

    uitest::app();
    uitest::Answers answers;
    TfrmTaskEditSendCmd editor;
    TpvSendCommand task;
    // Switched off so that the preview holds nothing beyond the two letters of the command.
    task.AddReturn = false;
    task.Command = "AB";
    editor.pLoadFromTask(task, "Cmd");
    editor.show();
    EXPECT_EQ(editor.previewMemo()->toPlainText(), "$41, $42");
    editor.ctrlButton()->click();
    EXPECT_EQ(editor.previewMemo()->toPlainText(), "AB");
    editor.commandEdit()->clear();
    EXPECT_EQ(editor.previewMemo()->toPlainText(), "AB") << "an empty command keeps the last preview";

    // The picker: Insert waits for a row; the token goes in at the caret.
    editor.commandEdit()->setText("ABCD");
    // The caret stands between B and C, so the inserted token must split the text there instead of
    // being appended.
    editor.commandEdit()->setCursorPosition(2);
    bool disabledFirst = false;
    int rows = 0;
    QString ctrlOfCR;
    uitest::whenModal([&](QDialog* d) {
        auto* picker = qobject_cast<TfrmCtrlCodes*>(d);
        ASSERT_NE(picker, nullptr);
        rows = picker->codeList()->topLevelItemCount();
        disabledFirst = !picker->insertButton()->isEnabled();
        // The rows follow the code values from 0 to 31, so row 13 is the carriage return. Its four
        // columns are the token, the hex value, the decimal value and the caret form.
        QTreeWidgetItem* cr = picker->codeList()->topLevelItem(13);
        ctrlOfCR = cr->text(0) + cr->text(1) + cr->text(2) + cr->text(3);
        cr->setSelected(true);
        EXPECT_TRUE(picker->insertButton()->isEnabled());
        picker->insertButton()->click();
    });
    editor.pInsertCtrlCode();
    EXPECT_TRUE(disabledFirst);
    EXPECT_EQ(rows, 32);
    EXPECT_EQ(ctrlOfCR, "<CR>0D13^M");
    EXPECT_EQ(editor.commandEdit()->text(), "AB<CR>CD");
    EXPECT_TRUE(editor.applyButton()->isEnabled());

    // The second picker is cancelled, so neither the text nor the token put in before may change.
    uitest::whenModal([](QDialog* d) { d->reject(); });
    editor.pInsertCtrlCode();
    EXPECT_EQ(editor.commandEdit()->text(), "AB<CR>CD") << "Cancel changes nothing";
}

namespace {

// The setup window over the fixture's module, shown and connected.
std::unique_ptr<admin::TfrmAutomationSetup> openSetupWindow(database::TDMNexus* nexus,
                                                            testsupport::EmbeddedNexus& db) {
    // The window works on the fixture's module and log writer without owning them, so it must be
    // destroyed before the fixture is.
    auto window = std::make_unique<admin::TfrmAutomationSetup>(nexus);
    window->SetLogWriter(&db.writer);
    window->SetIniFileName(db.home.filePath("Corvane.ini"));
    window->show();
    // Connecting needs the event loop, so the wait runs it in steps of 5 ms, at most 400 times or
    // about two seconds. When the time is up the window is returned anyway, and the caller checks
    // the status text.
    for (int i = 0; i < 400 && !window->statusText()->text().startsWith("Connected"); ++i)
        QTest::qWait(5);
    return window;
}

void addResourceThroughPage(admin::TfrmAutomationSetup& window, const QString& name, int model) {
    // The handler is set before AddResource, which blocks in the dialog. The model argument is
    // used as a line number of the combo, so the callers depend on the switcher type constants
    // matching the order of its lines.
    uitest::whenModalOf<admin::TfrmAddResource>([=](admin::TfrmAddResource* d) {
        d->nameEdit()->setText(name);
        d->modelCombo()->setCurrentIndex(model);
        d->applyButton()->click();
    });
    window.AddResource();
}

// Chooses the kind in the kind chooser, then runs the change in the kind's editor and applies.
void addTaskThroughPage(admin::TfrmAutomationSetup& window, int kind,
                        std::function<void(TfrmTaskEditBase&)> change) {
    // Two dialogs follow each other: the chooser and, from its Apply, the kind's editor. The
    // second handler is therefore registered inside the first, before that Apply is clicked.
    uitest::whenModalOf<TfrmAddTask>([=](TfrmAddTask* chooser) {
        chooser->kindCombo()->setCurrentIndex(chooser->kindCombo()->findData(kind));
        uitest::whenModalOf<TfrmTaskEditBase>([=](TfrmTaskEditBase* editor) {
            change(*editor);
            // Apply is not enabled by hand here, unlike in editThroughDispatcher. The change has
            // to enable it as a user's edit would; otherwise the click does nothing and the edit
            // is cancelled.
            editor->applyButton()->click();
            if (editor->isVisible())
                editor->reject();
        });
        chooser->applyButton()->click();
    });
    window.pageControl()->setCurrentIndex(admin::TfrmAutomationSetup::pgTasks);
    window.AddTask();
}

} // namespace

TEST_P(KindEditors, SwitcherTasksOnDevicesOfTheExternalResourcesPage) {
    uitest::Answers answers;
    std::unique_ptr<admin::TfrmAutomationSetup> window = openSetupWindow(nexus, db);
    ASSERT_TRUE(window->statusText()->text().startsWith("Connected"));
    for (const auto& [name, model] : std::vector<std::pair<QString, int>>{
             {"SS8.2", swtSS82}, {"ACS8.2", swtACS82}, {"SS12.4", swtSS124}, {"SS16.4", swtSS164}})
        addResourceThroughPage(*window, name, model);
    ASSERT_EQ(nexus->nxTblExtDevices.RecordCount(), 4);
    // The page assigns the keys itself, so the tests look each device up by the name it was given.
    auto idOf = [this](const QString& name) {
        return nexus->nxTblExtDevices.Lookup("DeviceName", name, "DeviceID").toInt();
    };

    QStringList mapLines;
    // Capturing by reference is fine because AddTask returns only after the editor has closed,
    // while these locals still exist.
    addTaskThroughPage(*window, ttSwitcherUpdate, [&](TfrmTaskEditBase& e) {
        auto& u = as<TfrmTaskUpdateSwitcher>(e);
        u.deviceCombo()->setValue(deviceValue(idOf("SS12.4"), swtSS124));
        EXPECT_TRUE(u.rowPanel(4)->isVisibleTo(&u));
        EXPECT_TRUE(u.headerLabel(12)->isVisibleTo(&u));
        EXPECT_FALSE(u.headerLabel(13)->isVisibleTo(&u));
        u.pShowPortMap();
        // Copied while the editor is open, because the map window belongs to it.
        mapLines = u.mapWindow()->items();
        u.box(1, 3)->setCheckState(Qt::Checked);
        u.box(2, 5)->setCheckState(Qt::Unchecked);
    });
    // Two headings plus 12 inputs and 4 outputs make 18 lines, with the second heading at index
    // 13. The check is fatal because the lines below index into the list.
    ASSERT_EQ(mapLines.size(), 1 + 12 + 1 + 4);
    EXPECT_EQ(mapLines.first(), "--- Analog Inputs ---");
    EXPECT_EQ(mapLines[1], "Input 1 - ");
    EXPECT_EQ(mapLines[13], "--- Analog Outputs ---");

    QString stopLabel;
    addTaskThroughPage(*window, ttDOutUpdate, [&](TfrmTaskEditBase& e) {
        auto& d = as<TfrmTaskEditDOut>(e);
        d.deviceCombo()->setValue(deviceValue(idOf("SS8.2"), swtSS82));
        d.doutEdit()->setValue(3);
        stopLabel = d.nameLabel()->text();
    });
    // A device made on the page has default labels ending in a dash with no name after it, unlike
    // the short labels that portMap writes.
    EXPECT_EQ(stopLabel, "Relay Out 3 - ");

    database::TDbTable& tasks = nexus->nxTblTasks;
    ASSERT_TRUE(tasks.Refresh());
    // If an edit was refused its task is missing, and the questions printed here tell why.
    ASSERT_EQ(tasks.RecordCount(), 2) << answers.seen.join('|').toStdString();
    // Moves the table to the switcher task, since AsBytes below reads the current row.
    ASSERT_TRUE(tasks.Locate("TaskType", int(ttSwitcherUpdate)));
    QString error;
    auto update = LoadTaskObject(ttSwitcherUpdate, tasks.AsBytes("Data"), error);
    ASSERT_NE(update, nullptr) << error.toStdString();
    const auto& sets = dynamic_cast<const TpvSwitcherUpdate&>(*update).ChannelSets;
    EXPECT_EQ(sets, (std::vector<TChannelSets>{{2, 5, 0}, {1, 3, 1}}));
    // The stored bytes of the two records: row, input (32-bit each) and state, (2,5,off) first.
    const QByteArray data = tasks.AsBytes("Data");
    // Little-endian: 02000000 05000000 00 is row 2, input 5, off, and 01000000 03000000 01 is row
    // 1, input 3, on. That is nine bytes a record. The search uses contains because the task's
    // other fields are stored around them.
    const QByteArray records = QByteArray::fromHex("020000000500000000"
                                                   "010000000300000001");
    EXPECT_TRUE(data.contains(records)) << data.toHex().toStdString();

    // The Tasks page opens the stored task in its editor with Apply disabled.
    bool applyEnabled = true;
    // Both start with values that fail the checks below, in case the editor does not open.
    int shownRows = 0;
    uitest::whenModalOf<TfrmTaskUpdateSwitcher>([&](TfrmTaskUpdateSwitcher* u) {
        applyEnabled = u->applyButton()->isEnabled();
        for (int r = 1; r <= 4; ++r)
            shownRows += u->rowPanel(r)->isVisibleTo(u) ? 1 : 0;
        EXPECT_EQ(u->box(1, 3)->checkState(), Qt::Checked);
        u->reject();
    });
    // The row is searched for by name or kind instead of being assumed, as the order of the two
    // tasks in the grid is not part of this test.
    QTreeView* grid = window->grid(admin::TfrmAutomationSetup::pgTasks);
    int row = 0;
    for (; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, 0).data().toString() == "Update Switcher" ||
            tasks.RowValue(row, "TaskType").toInt() == ttSwitcherUpdate)
            break;
    const QModelIndex index = grid->model()->index(row, 0);
    grid->setCurrentIndex(index);
    window->EditTask(index);
    EXPECT_FALSE(applyEnabled);
    EXPECT_EQ(shownRows, 4);
    window.reset();
}

TEST_P(KindEditors, PlayEditorsEnableTheirControlsByTheirBoxes) {
    {
        // Three characters, so that pAddCart asks and then refuses the answer.
        uitest::Answers answers{{"4 Characters Only", "abc"}};
        TfrmTaskEditStartPlay editor;
        TpvStartPlay task;
        // With the log box on, the controls used in the next steps would be disabled.
        task.PlayFromLog = false;
        task.Channel = 2;
        task.CartMasks = "AB12,\"C 3D\"";
        editor.pLoadFromTask(task, "Play");
        editor.show();
        QApplication::processEvents();
        EXPECT_EQ(editor.cartList()->count(), 2);
        EXPECT_EQ(editor.cartList()->item(1)->text(), "C 3D");
        EXPECT_TRUE(editor.deleteButton()->isEnabled());
        EXPECT_EQ(editor.channelEdit()->value(), 2);

        editor.pAddCart();
        EXPECT_EQ(answers.seen, (QStringList{"4 Characters Only=abc", "Cart must be 4 characters long.=OK"}));
        EXPECT_EQ(editor.cartList()->count(), 2);
        answers.seen.clear();
        // Deleting goes by the selection: without one the editor asks for an item and the list
        // keeps its carts.
        editor.cartList()->clearSelection();
        editor.pDeleteCart();
        EXPECT_EQ(answers.seen, QStringList{"You must select an item to delete.=OK"});
        editor.cartList()->setCurrentRow(0);
        editor.pDeleteCart();
        EXPECT_EQ(editor.cartList()->count(), 1);
        editor.cartList()->setCurrentRow(0);
        editor.pDeleteCart();
        EXPECT_FALSE(editor.deleteButton()->isEnabled()) << "an empty list has nothing to delete";

        editor.playFromLogBox()->setChecked(true);
        // Playing from the log resets the channel: the loaded 2 becomes 1, and the field is
        // disabled with the others.
        EXPECT_EQ(editor.channelEdit()->value(), 1);
        for (QWidget* w :
             std::initializer_list<QWidget*>{editor.channelEdit(), editor.addButton(), editor.cartList(),
                                             editor.entireListBox(), editor.deleteButton()})
            EXPECT_FALSE(w->isEnabled());
        answers.seen.clear();
        EXPECT_TRUE(editor.fValidateEntries()) << "from the log an empty list is accepted";
        EXPECT_TRUE(answers.seen.isEmpty());
    }
    {
        TfrmTaskEditStopPlay editor;
        TpvStopPlay task;
        editor.pLoadFromTask(task, "Stop");
        // A new stop task goes by channel. The box swaps the two fields, so exactly one of them
        // can be edited at a time.
        EXPECT_FALSE(editor.cartEdit()->isEnabled());
        EXPECT_TRUE(editor.channelEdit()->isEnabled());
        editor.specificCartBox()->setChecked(true);
        EXPECT_TRUE(editor.cartEdit()->isEnabled());
        EXPECT_FALSE(editor.channelEdit()->isEnabled());
        editor.cartEdit()->setText("KEEP");
        editor.specificCartBox()->setChecked(false);
        EXPECT_TRUE(editor.fValidateEntries());
        QString name;
        editor.pSaveToTask(task, name);
        EXPECT_EQ(task.CartNo, "KEEP") << "an unused cart number is still stored";
        EXPECT_EQ(task.StopType, 0);
    }
    {
        // A duration of one and a half seconds reloads as the text it was entered as.
        TpvTimer task;
        // The duration is a fraction of a day, so 1.5 seconds is 1.5 / 86400, which a double
        // cannot hold exactly. The conversion to text must round, since a result of .499 would not
        // satisfy the field's mask.
        task.Duration = 1.5 / 86400.0;
        TfrmTaskEditTimer editor;
        editor.pLoadFromTask(task, "Wait");
        EXPECT_EQ(editor.durationEdit()->text(), "00:00:01.500");
        EXPECT_TRUE(editor.durationEdit()->IsMaskSatisfied());
    }
}

TEST_P(KindEditors, TheActionEditorEditsATaskInItsKindsEditor) {
    uitest::Answers answers;
    database::TDbTable& tasks = nexus->nxTblTasks;
    TpvTimer timer;
    timer.Duration = 2.0 / 86400.0;
    ASSERT_TRUE(tasks.Insert());
    tasks.SetFieldValue("TaskName", "Wait");
    tasks.SetFieldValue("TaskType", int(ttTimer));
    // Filled from the task's own text, since the row is written here directly and no editor does
    // it.
    tasks.SetFieldValue("TaskInfo", timer.GetValidityText());
    tasks.SetFieldValue("Data", TaskObjectData(timer));
    ASSERT_TRUE(tasks.Post());
    const int id = tasks.AsInteger("TaskID");

    admin::TfrmActionEdit editor(*nexus);
    editor.show();
    QApplication::processEvents();
    QString loaded;
    // Registered before EditSelectedTask, which blocks in the timer's editor. The loaded text is
    // kept for the check after the window is gone.
    uitest::whenModalOf<TfrmTaskEditTimer>([&](TfrmTaskEditTimer* t) {
        loaded = t->durationEdit()->text();
        t->durationEdit()->setText("00:01:00.500");
        t->applyButton()->click();
    });
    QTreeView* grid = editor.taskGrid();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    editor.EditSelectedTask();
    EXPECT_EQ(loaded, "00:00:02.000");
    // The refresh makes the lookup read what the edit wrote to the database. One minute and half a
    // second must come back as 60000 + 500 = 60500 ms.
    ASSERT_TRUE(tasks.Refresh());
    QString error;
    auto stored = LoadTaskObject(ttTimer, tasks.Lookup("TaskID", id, "Data").toByteArray(), error);
    ASSERT_NE(stored, nullptr) << error.toStdString();
    EXPECT_EQ(TimeToMs(dynamic_cast<const TpvTimer&>(*stored).Duration), 60500);
}

TEST_P(KindEditors, LeavingAMaskFieldRunsItsCheckAndTakesTheFocusBack) {
    uitest::Answers answers;
    TfrmTaskEditSetVoice editor;
    TpvSetVoice task;
    editor.pLoadFromTask(task, "Voice");
    editor.show();
    // Focus events reach widgets only in the active window, so the test waits for activation and
    // stops if it does not come.
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.voiceEdit()->setFocus();
    // The typed letter replaces the loaded voice instead of being added to it.
    editor.voiceEdit()->selectAll();
    QTest::keyClicks(editor.voiceEdit(), "A");
    editor.taskNameEdit()->setFocus();
    // Lets queued events run, so that the message and the return of the focus are complete before
    // they are checked.
    QApplication::processEvents();
    EXPECT_EQ(answers.seen, QStringList{"The Voice value must be 2-characters long.=OK"});
    EXPECT_TRUE(editor.voiceEdit()->hasFocus());
    answers.seen.clear();
    // Typed without selecting anything first. The result "Ab" shows that the returned focus kept
    // the earlier letter and left the caret behind it, and that a voice keeps its lower case,
    // unlike a cart number.
    QTest::keyClicks(editor.voiceEdit(), "b");
    editor.taskNameEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_EQ(editor.voiceEdit()->text(), "Ab");
}
