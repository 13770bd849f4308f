#pragma once
// Registers every kind's editor in the dispatcher's kind table (taskEditors.h).

namespace admintasks {

void pRegisterTaskEditors();

} // namespace admintasks
