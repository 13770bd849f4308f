// The External Resources page on a real embedded database: device maps built from the models'
// capabilities, relay inputs assigned and cleared and the map reset, all read back by the
// automation's relay-input reader; lock-outs written byte by byte; the set-all answers; the
// printed lines; deleting and the usage of a device.

#include "common/database/DMNexus.h"
#include "common/eventlog/pvAppEventLog.h"
#include "common/eventlog/pvLogThread.h"
#include "common/ui/uiTestApp.h"
#include "corvane/admin/cvAutomationSetup.h"
#include "corvane/admin/frmAddResource.h"
#include "corvane/admin/frmAssignAction.h"
#include "corvane/admin/frmSwLockOut.h"
#include "corvane/automation/deviceMap.h"
#include "corvane/automation/pvSwitchers.h"
#include "setupWindowFixture.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using admin::TfrmAutomationSetup;

namespace {

// Each case lists the expected groups in map order with their port counts. The size check also
// proves that a model without relay ports gets no empty relay groups.
TEST(DeviceMap, BuiltFromTheModelsCapabilities) {
    struct Case {
        int type;
        std::vector<std::pair<QString, int>> groups;
    };
    const std::vector<Case> cases{
        {automation::swtSS124, {{"Analog Inputs", 12}, {"Analog Outputs", 4}}},
        {automation::swtSS164,
         {{"Analog Inputs", 16}, {"Analog Outputs", 4}, {"Relay Inputs", 24}, {"Relay Outputs", 8}}},
        {automation::swtSS41, {{"Analog Inputs", 4}, {"Analog Outputs", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        automation::TSwitcherCaps caps;
        automation::GetSwitcherCaps(c.type, caps);
        automation::TDeviceMap map;
        // A builder that appended to these three rows would end with five groups for the SS4.1
        // instead of two.
        map.Rows.resize(3); // cleared first
        ASSERT_TRUE(admin::fBuildDeviceMap(map, caps));
        ASSERT_EQ(map.Rows.size(), c.groups.size());
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(map.Rows[g].Label, c.groups[g].first);
            EXPECT_EQ(int(map.Rows[g].Rows.size()), c.groups[g].second);
            for (const auto& port : map.Rows[g].Rows) {
                // A new port has action ID 0 and no child row, which is how an unassigned port
                // looks in the map.
                EXPECT_EQ(port.ID, 0);
                EXPECT_TRUE(port.Rows.empty());
            }
        }
        // Port numbers in labels start at 1 and end at the group's count, so the last output of
        // the SS12.4 reads "Output 4 - ".
        EXPECT_EQ(map.Rows[0].Rows[0].Label, "Input 1 - ");
        EXPECT_EQ(map.Rows[1].Rows.back().Label, QString("Output %1 - ").arg(c.groups[1].second));
    }
}

class DevicePage : public setuptest::SetupWindowTest {
protected:
    // Adds a device through the dialog as an operator would.
    void addDevice(const QString& name, int type, int port = 0) {
        // The handler must be registered before AddResource, because that call does not return
        // until the dialog has closed.
        uitest::whenModalOf<admin::TfrmAddResource>([=](admin::TfrmAddResource* d) {
            EXPECT_FALSE(d->applyButton()->isEnabled());
            d->nameEdit()->setText(name);
            // The type constant doubles as the combo index, so the model list has to stay in the
            // order of the swt constants. Port index 0 is "<None>".
            d->modelCombo()->setCurrentIndex(type);
            d->portCombo()->setCurrentIndex(port);
            QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        });
        window->AddResource();
    }
    // Brings the page to the front and makes the row current. The device map pane and the menu
    // states follow the current row, so tests call this before touching either.
    void focusDevice(int row) {
        window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgExtResources);
        QTreeView* g = window->grid(TfrmAutomationSetup::pgExtResources);
        g->setCurrentIndex(g->model()->index(row, 0));
    }
    // Finds the group by its label, because its position depends on the model, and counts relays
    // from 1. Returns null when the focused device has no relay inputs.
    QTreeWidgetItem* relayRow(int n) {
        QTreeWidget* tree = window->deviceMapPane();
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            if (tree->topLevelItem(g)->text(0) == "Relay Inputs")
                return tree->topLevelItem(g)->child(n - 1);
        return nullptr;
    }
    // Reads the record the device table stands on, so the caller must have positioned it. Going
    // through the automation's own reader proves that what the page stored can be used there, not
    // merely that the tree looks right.
    QList<automation::TRelayMapLine> storedRelayLines() {
        database::TDbTable& t = nexus->nxTblExtDevices;
        automation::TDeviceMap map;
        QString error;
        EXPECT_TRUE(automation::ReadDeviceMap(t.AsBytes("Data"), t.AsInteger("DeviceID"), map, error))
            << error.toStdString();
        QList<automation::TRelayMapLine> lines;
        EXPECT_TRUE(automation::RelayMapLines(map, lines));
        return lines;
    }
};

TEST_F(DevicePage, AddedDevicesStoreTheirModelsMap) {
    addDevice("Main", automation::swtSS124, 2);
    addDevice("Studio", automation::swtSS164);
    database::TDbTable& t = nexus->nxTblExtDevices;
    ASSERT_EQ(t.RecordCount(), 2);
    // Moves the table to Studio, which storedRelayLines below relies on. The 24 lines match the
    // relay inputs of the SS16.4.
    ASSERT_TRUE(t.Locate("DeviceName", "Studio"));
    EXPECT_EQ(t.AsInteger("DeviceType"), automation::swtSS164);
    EXPECT_EQ(t.AsInteger("HostWrkStn"), 0);
    EXPECT_EQ(storedRelayLines().size(), 24);

    focusDevice(0); // "Main", the row counter's order
    EXPECT_EQ(window->deviceMapPane()->headerItem()->text(0), "Broadcast Tools SS12.4");
    EXPECT_EQ(window->deviceMapPane()->topLevelItemCount(), 2);
    // Menu states are computed on request for the given tree row. Null stands for no row, leaving
    // just the items that depend on the device.
    window->updateDeviceMenu(nullptr);
    EXPECT_FALSE(window->deviceMenuItem(4)->isEnabled()) << "no relay inputs: no lock-outs";
    EXPECT_TRUE(window->deviceMenuItem(5)->isEnabled());
    focusDevice(1);
    window->updateDeviceMenu(nullptr);
    EXPECT_TRUE(window->deviceMenuItem(4)->isEnabled());
    EXPECT_TRUE(window->button("&Delete Resource")->isEnabled());
}

TEST_F(DevicePage, AddDialogChecksItsEntries) {
    admin::TfrmAddResource dialog({{"Studio B", 2}, {"Studio A", 1}});
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.portCombo()->currentText(), "<None>");
    EXPECT_EQ(dialog.hostCombo()->itemText(1), "Studio A");
    // Records each dialog as text=answer. With no prepared answer a plain message is closed with
    // OK.
    uitest::Answers answers;
    // Calling done directly gets past the Apply button and reaches the checks behind it. The name
    // is checked before the model, and each call stops at its first failure, so two calls give two
    // messages.
    dialog.done(QDialog::Accepted);
    dialog.nameEdit()->setText("X");
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(answers.seen, (QStringList{"You must enter a resource name.=OK", "Select a resource.=OK"}));
    // Choosing a model refreshes the capability labels at once, without Apply.
    dialog.modelCombo()->setCurrentIndex(automation::swtSS82);
    QStringList counts;
    for (QLabel* l : dialog.capabilityLabels())
        counts << l->text();
    EXPECT_EQ(counts, (QStringList{"8", "2", "16", "8", "0", "0"}));
}

TEST_F(DevicePage, RelayInputsAssignedClearedAndResetAreReadBackByTheAutomation) {
    addDevice("Studio", automation::swtSS164);
    const int news = addAction("News");
    const int music = addAction("Music");
    focusDevice(0);
    // The first group holds analog inputs, so its child is a port that cannot take an action.
    QTreeWidgetItem* group = window->deviceMapPane()->topLevelItem(0);
    window->updateDeviceMenu(group->child(0));
    EXPECT_FALSE(window->deviceMenuItem(2)->isEnabled()) << "only on relay inputs";
    EXPECT_EQ(window->deviceMenuItem(2)->text(), "Assign Action to Relay Input");
    // On a relay row the menu text gains the row's label, and Clear stays off while no action is
    // assigned.
    window->updateDeviceMenu(relayRow(3));
    EXPECT_EQ(window->deviceMenuItem(2)->text(), "Assign Action to Relay Input Relay In 3 - ");
    EXPECT_TRUE(window->deviceMenuItem(2)->isEnabled());
    EXPECT_FALSE(window->deviceMenuItem(3)->isEnabled());

    // Each run goes through the real dialog for relay 3. The label check also proves that neither
    // an assignment nor a clear alters the port's own label.
    auto assign = [&](const QString& actionName) {
        uitest::whenModalOf<admin::TfrmAssignAction>([=](admin::TfrmAssignAction* d) {
            EXPECT_EQ(d->relayLabel()->text(), "Relay: Relay In 3 - ");
            d->actionCombo()->setCurrentIndex(d->actionCombo()->findText(actionName));
            QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        });
        window->AssignRelayAction(relayRow(3));
    };
    assign("News");
    // A second assignment replaces the first, so the relay keeps one child row and the automation
    // cannot find two actions for it.
    assign("Music"); // renames the child row
    EXPECT_EQ(relayRow(3)->childCount(), 1);
    // The list starts at 0 while relays count from 1, so index 2 is relay 3.
    QList<automation::TRelayMapLine> lines = storedRelayLines();
    EXPECT_EQ(lines[2].ActionID, music);
    // The port label ends in a blank and the bracket adds another, hence the two blanks before
    // "[Music".
    EXPECT_EQ(lines[2].Text, QString("Relay In 3 -  [Music : %1]").arg(music)) << lines[2].Text.toStdString();
    EXPECT_EQ(lines[0].ActionID, 0);
    (void)news;

    window->updateDeviceMenu(relayRow(3));
    EXPECT_TRUE(window->deviceMenuItem(3)->isEnabled());
    window->ClearRelayAction(relayRow(3));
    lines = storedRelayLines();
    // A cleared relay holds -1, while one that was never assigned holds 0 as lines[0] does above.
    // Code that looks for an assigned action must treat both as none.
    EXPECT_EQ(lines[2].ActionID, -1);
    window->updateDeviceMenu(relayRow(3));
    EXPECT_FALSE(window->deviceMenuItem(3)->isEnabled()) << "a cleared row has ID -1";

    // A renamed port and an assignment go with the reset.
    relayRow(1)->setText(0, "Studio door");
    assign("News");
    // The key is the start of the question. Without the Yes the reset would not be confirmed.
    uitest::Answers answers({{"Are you sure you want to reset", "Yes"}});
    window->ResetSwitcherMapping();
    automation::TDeviceMap stored, built;
    QString error;
    ASSERT_TRUE(automation::ReadDeviceMap(nexus->nxTblExtDevices.AsBytes("Data"), 1, stored, error));
    automation::TSwitcherCaps caps;
    automation::GetSwitcherCaps(automation::swtSS164, caps);
    // A map built afresh from the same model is the reference, so a leftover name, child row or ID
    // anywhere in the stored map makes the comparison fail.
    admin::fBuildDeviceMap(built, caps);
    EXPECT_EQ(stored, built);
}

// The field holds one byte per relay input, in seconds. The model uses 24 of the 32 bytes, and the
// dialog must leave the other eight as they are.
TEST_F(DevicePage, LockOutsAreWrittenByteByByteKeepingTheRest) {
    addDevice("Studio", automation::swtSS164);
    database::TDbTable& t = nexus->nxTblExtDevices;
    // The last eight bytes get a non-zero marker, since zeros there could not show whether they
    // were kept or overwritten.
    QByteArray before(32, '\0');
    for (int i = 24; i < 32; ++i)
        before[i] = char(7);
    ASSERT_TRUE(t.Edit());
    t.SetFieldValue("LockOut", before);
    ASSERT_TRUE(t.Post());
    focusDevice(0);

    // The dialog has one row per relay input of the model, not one per stored byte. The first and
    // last rows are changed to catch an offset at either end.
    uitest::whenModalOf<admin::TfrmSwLockOut>([](admin::TfrmSwLockOut* d) {
        EXPECT_EQ(d->Heading(), "Studio : Broadcast Tools SS16.4");
        EXPECT_EQ(d->table()->rowCount(), 24);
        EXPECT_FALSE(d->applyButton()->isEnabled());
        d->valueEditor(0)->setValue(5);
        d->valueEditor(23)->setValue(59);
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
    });
    window->EditLockOuts();
    const QByteArray after = t.AsBytes("LockOut");
    ASSERT_EQ(after.size(), 32);
    // Starting from the old bytes makes the comparison cover the 22 untouched relays and the eight
    // spare bytes as well.
    QByteArray expected = before;
    expected[0] = char(5);
    expected[23] = char(59);
    EXPECT_EQ(after, expected);
    const auto spans = automation::LockOutSpans(after);
    // Spans are fractions of a day: 5 seconds is 5 / 86400, about 0.0000579, and multiplying by
    // 86400 gives the seconds back. The tolerance absorbs floating-point rounding.
    EXPECT_NEAR(spans[0] * 86400.0, 5.0, 1e-6);
    EXPECT_NEAR(spans[23] * 86400.0, 59.0, 1e-6);
}

TEST_F(DevicePage, SetAllAnswersAndThePrintedLines) {
    admin::TfrmSwLockOut dialog("Studio : Broadcast Tools SS8.1", {"Relay In 1 - ", "Door"}, {3, 12});
    struct Case {
        QString answer;
        QString warning; // empty: accepted
        QList<int> values;
    };
    // The cases share one dialog, so their order matters: refused answers must leave 3 and 12 in
    // place, and 30, which overwrites both, comes last.
    const std::vector<Case> cases{
        {"60", "The value must be between 0 and 59.", {3, 12}},
        {"-1", "The value must be between 0 and 59.", {3, 12}},
        {"ab", "You must enter a numeric value between 0 and 59.", {3, 12}},
        {"30", {}, {30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        uitest::Answers answers({{"Enter Value (in seconds):", c.answer}});
        dialog.SetAllValues();
        // The whole record is compared, so a refused answer must give one warning and not ask
        // again.
        QStringList expected{"Enter Value (in seconds):=" + c.answer};
        if (!c.warning.isEmpty())
            expected << c.warning + "=OK";
        EXPECT_EQ(answers.seen, expected);
        EXPECT_EQ(dialog.Values(), c.values);
    }
    // Line numbers are padded to two digits. "Relay In 1 - " ends in a blank, hence two blanks
    // before its bracket and one after "Door".
    EXPECT_EQ(dialog.printLines(),
              (QStringList{"01 : Relay In 1 -  [ 30 Seconds ]", "02 : Door [ 30 Seconds ]"}));
    dialog.ResetAll();
    EXPECT_EQ(dialog.Values(), (QList<int>{0, 0}));

    addDevice("Studio", automation::swtSS81);
    const int action = addAction("News");
    focusDevice(0);
    // News is the one action added here, so index 0 selects it.
    uitest::whenModalOf<admin::TfrmAssignAction>([](admin::TfrmAssignAction* d) {
        d->actionCombo()->setCurrentIndex(0);
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
    });
    window->AssignRelayAction(relayRow(2));
    const QStringList lines = window->resourceInfoLines();
    EXPECT_EQ(lines[0], "Analog Inputs");
    EXPECT_EQ(lines[1], "   |--- Input 1 - ");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "Analog Outputs");
    const int relayStart = lines.indexOf("Relay Inputs");
    ASSERT_GT(relayStart, 0);
    // Relay n stands n lines below the heading as long as no earlier relay has an action, because
    // an action adds an indented line under its port.
    EXPECT_EQ(lines[relayStart + 2], "   |--- Relay In 2 - ");
    EXPECT_EQ(lines[relayStart + 3], QString("         |--- Action: News [ID: %1]").arg(action));
}

TEST_F(DevicePage, DeleteStatesTheTaskCountAndUsageTellsWhenUnused) {
    addDevice("Studio", automation::swtSS82);
    focusDevice(0);
    {
        // The scope ends this recorder before the next one starts, so the delete question is
        // compared against a fresh list.
        uitest::Answers answers;
        window->ResourceUsage();
        EXPECT_EQ(answers.seen, QStringList{"Resource is not used in any Tasks.=OK"});
    }
    uitest::Answers answers({{"Are you sure you want to delete?", "Yes"}});
    window->DeleteResource();
    // The question states the number of affected tasks before anything is deleted; here nothing
    // uses the device, so it is 0.
    EXPECT_EQ(answers.seen,
              QStringList{
                  "Are you sure you want to delete?\r\n0 Task(s) using this resource will be invalid.=Yes"});
    EXPECT_EQ(nexus->nxTblExtDevices.RecordCount(), 0);
    // With the last device gone there is no current row, and the button must go off again.
    EXPECT_FALSE(window->button("&Delete Resource")->isEnabled());
}

TEST_F(DevicePage, AnUnreadableMapShowsUndefinedAndIsLogged) {
    database::TDbTable& t = nexus->nxTblExtDevices;
    // The record is written straight to the table, because the add dialog would store a valid map.
    ASSERT_TRUE(t.Insert());
    t.SetFieldValue("DeviceName", "Broken");
    t.SetFieldValue("DeviceType", automation::swtSS82);
    t.SetFieldValue("Data", QByteArray("not a map"));
    ASSERT_TRUE(t.Post());
    QString line;
    // Empties the log queue first, so that the line found later can only come from focusing the
    // broken device.
    while (db.writer.Queue()->PopFromQueue(line)) {
    }
    focusDevice(0);
    // A map that cannot be read does not stop the page: it shows an empty tree and offers no item
    // 5, although the device type itself is valid.
    EXPECT_EQ(window->deviceMapPane()->headerItem()->text(0), "Undefined");
    EXPECT_EQ(window->deviceMapPane()->topLevelItemCount(), 0);
    window->updateDeviceMenu(nullptr);
    EXPECT_FALSE(window->deviceMenuItem(5)->isEnabled());
    bool logged = false;
    // Reads the queue to its end and keeps an earlier match, since other lines may follow the one
    // looked for.
    while (db.writer.Queue()->PopFromQueue(line))
        logged = logged || line.contains("could not be read");
    EXPECT_TRUE(logged);
}

} // namespace

namespace {

TEST_F(DevicePage, InPlaceEditsOfADeviceAndAWorkStationArePosted) {
    addDevice("Studio", automation::swtSS82);
    window->AddWorkStation();
    database::TDbTable& ws = nexus->nxTblWrkStns;
    ASSERT_EQ(ws.RecordCount(), 1);
    EXPECT_EQ(ws.AsString("WrkStnName"), "<New>");

    window->pageControl()->setCurrentIndex(TfrmAutomationSetup::pgWorkStations);
    QAbstractItemModel* wsModel = window->grid(TfrmAutomationSetup::pgWorkStations)->model();
    // Columns are looked up by field name, so the test does not depend on their order in the grid.
    const int nameColumn = nexus->DSWrkStns.columnOf("WrkStnName");
    EXPECT_TRUE(wsModel->flags(wsModel->index(0, nameColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(wsModel->flags(wsModel->index(0, nexus->DSWrkStns.columnOf("WrkStnID"))) &
                 Qt::ItemIsEditable);
    // setData edits and posts in one step. The Refresh that follows reads the record again, so the
    // check sees the stored value and not an edit buffer.
    ASSERT_TRUE(wsModel->setData(wsModel->index(0, nameColumn), "Studio A"));
    ws.Refresh();
    EXPECT_EQ(ws.AsString("WrkStnName"), "Studio A");

    focusDevice(0);
    QAbstractItemModel* devModel = window->grid(TfrmAutomationSetup::pgExtResources)->model();
    database::TDbDataSource& ds = nexus->DSExtDevices;
    ASSERT_TRUE(devModel->setData(devModel->index(0, ds.columnOf("DeviceName")), "Main switcher"));
    ASSERT_TRUE(devModel->setData(devModel->index(0, ds.columnOf("DevicePort")), 3));
    // The model takes the raw work station ID here; choosing it by name is the job of the column's
    // editor.
    ASSERT_TRUE(devModel->setData(devModel->index(0, ds.columnOf("HostWrkStn")), ws.AsInteger("WrkStnID")));
    database::TDbTable& t = nexus->nxTblExtDevices;
    t.Refresh();
    EXPECT_EQ(t.AsString("DeviceName"), "Main switcher");
    EXPECT_EQ(t.AsInteger("DevicePort"), 3);
    EXPECT_EQ(t.AsInteger("HostWrkStn"), ws.AsInteger("WrkStnID"));
    // The device type is read-only in the grid. The stored map was built from that type, so
    // changing one alone would leave them at odds.
    EXPECT_FALSE(devModel->flags(devModel->index(0, ds.columnOf("DeviceType"))) & Qt::ItemIsEditable);

    // A change the database refuses is cancelled and shown; the table keeps the stored value.
    QSqlQuery q(QSqlDatabase::database(nexus->nxSessionMain.ConnectionName()));
    // The trigger is created on the page's own connection and fires for one name only, so other
    // updates still go through.
    ASSERT_TRUE(
        q.exec("CREATE TRIGGER refuse_names BEFORE UPDATE ON ExtDevices WHEN NEW.DeviceName = 'Refused' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    uitest::Answers answers;
    EXPECT_FALSE(devModel->setData(devModel->index(0, ds.columnOf("DeviceName")), "Refused"));
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains("refused by the test"));
    // A refused post must also leave edit state, otherwise the pending value would stay in the
    // record buffer.
    EXPECT_EQ(t.State(), database::TDataSetState::dsBrowse);
    t.Refresh();
    EXPECT_EQ(t.AsString("DeviceName"), "Main switcher");
}

} // namespace

namespace {

// The grid shows names while the table stores numbers. The editors are driven directly, by
// creating one and handing its value back to the model, which leaves out the view's own opening
// and closing of editors.
TEST_F(DevicePage, PortAndHostAreChosenByNameAndDeleteClearsTheHost) {
    addDevice("Studio", automation::swtSS82);
    window->AddWorkStation();
    database::TDbTable& ws = nexus->nxTblWrkStns;
    // AddWorkStation leaves the table on the new record, so its ID can be read straight away.
    const int wsID = ws.AsInteger("WrkStnID");
    focusDevice(0);
    QTreeView* g = window->grid(TfrmAutomationSetup::pgExtResources);
    const QModelIndex port =
        g->model()->index(0, window->gridColumn(TfrmAutomationSetup::pgExtResources, "DevicePort"));
    const QModelIndex host =
        g->model()->index(0, window->gridColumn(TfrmAutomationSetup::pgExtResources, "HostWrkStn"));

    QAbstractItemDelegate* portEditor = g->itemDelegateForIndex(port);
    // The viewport is the editor's parent, yet the unique_ptr owns it. That works because a
    // deleted Qt child takes itself off its parent's list, and it is destroyed before the
    // fixture's window.
    std::unique_ptr<QWidget> editor(portEditor->createEditor(g->viewport(), {}, port));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    // "<None>" and eight ports. COM5 is stored as 5 and shown by name.
    ASSERT_EQ(combo->count(), 9);
    EXPECT_EQ(combo->itemText(0), "<None>");
    combo->setCurrentIndex(combo->findText("COM5"));
    portEditor->setModelData(combo, g->model(), port);
    EXPECT_EQ(port.data().toString(), "COM5");

    QAbstractItemDelegate* hostEditor = g->itemDelegateForIndex(host);
    std::unique_ptr<QWidget> hostWidget(hostEditor->createEditor(g->viewport(), {}, host));
    auto* hosts = qobject_cast<QComboBox*>(hostWidget.get());
    // The host list holds work stations alone, with no "<None>" entry, so clearing the host needs
    // the Delete key tested below.
    ASSERT_EQ(hosts->count(), 1);
    hosts->setCurrentIndex(0);
    hostEditor->setModelData(hosts, g->model(), host);
    database::TDbTable& t = nexus->nxTblExtDevices;
    t.Refresh();
    EXPECT_EQ(t.AsInteger("DevicePort"), 5);
    EXPECT_EQ(t.AsInteger("HostWrkStn"), wsID);
    EXPECT_EQ(host.data().toString(), "<New>");

    // Delete empties the choice, and handing the editor back then stores 0, the same value a
    // device has when added without a host.
    QTest::keyClick(hosts, Qt::Key_Delete);
    hostEditor->setModelData(hosts, g->model(), host);
    t.Refresh();
    EXPECT_EQ(t.AsInteger("HostWrkStn"), 0);
}

} // namespace
