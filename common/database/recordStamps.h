#pragma once
// The record stamps that every table receives on posting: RecCreateDate and RecEditDate on a new
// record, RecEditDate on an edited one, and RecEditBy with the name of the user logged on.

#include <QString>

namespace database {

class TDbTable;

// The logged-on user's name (platform::loggedOnUserName), else $USER when the account cannot be
// read; taken once.
QString currentUserName();

// The BeforePost handler of every table component.
void stampRecord(TDbTable& table);

} // namespace database
