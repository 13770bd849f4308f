#pragma once
// TDMcvLogSplice: the log splice thread's data module. Its own session on the station's database
// (a session belongs to the thread that opens it) and the LogData table in the order of its
// IdxLogDate index (LogDate, DataType), stamped on posting as every table of the station is.
// The database of the alias (nxDatabaseCV) is the session's own alias name and path here.
// Destroying the module closes the table and the session.

#include "common/database/dbSession.h"
#include "common/database/dbTable.h"

#include <memory>

namespace automation {

class TDMcvLogSplice {
public:
    TDMcvLogSplice(std::shared_ptr<const database::TDbEngine> engine, const QString& aliasName,
                   const QString& aliasPath);
    ~TDMcvLogSplice();
    TDMcvLogSplice(const TDMcvLogSplice&) = delete;
    TDMcvLogSplice& operator=(const TDMcvLogSplice&) = delete;

    // Opens the session on the calling thread and the table on IdxLogDate.
    bool Open(database::TDbError* error = nullptr);
    bool Active() const { return nxTblLogData.Active(); }

    database::TDbSession nxSessionCV;
    database::TDbTable nxTblLogData;
};

} // namespace automation
