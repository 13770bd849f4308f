/*
 * Puts the stamps into the table's record buffer while it is being posted, so they are written
 * together with the user's own changes.
 */
#include "common/database/recordStamps.h"

#include "common/database/dbTable.h"
#include "platform/clock.h"
#include "platform/userAccount.h"

namespace database {

QString currentUserName() {
    static const QString name = [] {
        const QString account = platform::loggedOnUserName();
        return account.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : account;
    }();
    return name;
}

void stampRecord(TDbTable& table) {
    // Read once, so a new record gets equal create and edit dates.
    platform::TDateTime now = platform::Now();
    if (table.State() == TDataSetState::dsInsert) {
        table.SetDateTime("RecCreateDate", now);
        table.SetDateTime("RecEditDate", now);
    } else if (table.State() == TDataSetState::dsEdit) {
        table.SetDateTime("RecEditDate", now);
    } else {
        // Without a pending insert or edit, RecEditBy is left alone too.
        return;
    }
    table.SetFieldValue("RecEditBy", currentUserName());
}

} // namespace database
