#include "common/database/recordStamps.h"

#include "common/database/dbTable.h"
#include "platform/clock.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace database {

QString currentUserName() {
    static const QString name = [] {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
            return QString::fromLocal8Bit(found->pw_name);
        return QString::fromLocal8Bit(qgetenv("USER"));
    }();
    return name;
}

void stampRecord(TDbTable& table) {
    platform::TDateTime now = platform::Now();
    if (table.State() == TDataSetState::dsInsert) {
        table.SetDateTime("RecCreateDate", now);
        table.SetDateTime("RecEditDate", now);
    } else if (table.State() == TDataSetState::dsEdit) {
        table.SetDateTime("RecEditDate", now);
    } else {
        return;
    }
    table.SetFieldValue("RecEditBy", currentUserName());
}

} // namespace database
