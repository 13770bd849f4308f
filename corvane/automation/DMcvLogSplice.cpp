/*
 * Sets up a private session and a LogData table for one thread. The constructor only configures
 * them; nothing is opened until Open runs, which needs an engine and reports its absence as a
 * usage error.
 */
#include "corvane/automation/DMcvLogSplice.h"

#include "common/database/recordStamps.h"

namespace automation {

TDMcvLogSplice::TDMcvLogSplice(std::shared_ptr<const database::TDbEngine> engine, const QString& aliasName,
                               const QString& aliasPath)
    : nxTblLogData(QStringLiteral("nxTblLogData"), QStringLiteral("LogData"), &nxSessionCV) {
    nxSessionCV.SetEngine(std::move(engine));
    if (!aliasName.isEmpty())
        nxSessionCV.SetAliasName(aliasName);
    if (!aliasPath.isEmpty())
        nxSessionCV.SetAliasPath(aliasPath);
    nxTblLogData.BeforePost = database::stampRecord;
    // The rows' texts and snapshots are read only when a row is looked at.
    nxTblLogData.SetBlobsOnDemand(true);
}

// The table goes first because it works through the session.
TDMcvLogSplice::~TDMcvLogSplice() {
    nxTblLogData.Close();
    nxSessionCV.Close();
}

bool TDMcvLogSplice::Open(database::TDbError* error) {
    if (!nxSessionCV.Engine()) {
        database::setDbError(error, database::DBERR_USAGE, QStringLiteral("No database engine assigned."));
        return false;
    }
    // A session that is already active is kept, so Open can be called again after only the table
    // failed.
    if (!nxSessionCV.Active() && !nxSessionCV.Open(error))
        return false;
    if (!nxTblLogData.SetIndexName(QStringLiteral("IdxLogDate")) || !nxTblLogData.Open()) {
        if (error)
            *error = nxTblLogData.LastError();
        return false;
    }
    return true;
}

} // namespace automation
