#pragma once
// Registers every kind's editor in the dispatcher's kind table (taskEditors.h). A kind that has
// an editor already keeps it, so that the setup window may be opened again and a caller may put
// an editor of its own in first.

namespace admintasks {

void pRegisterTaskEditors();

} // namespace admintasks
