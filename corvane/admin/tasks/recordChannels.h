#pragma once
// The record-channel lines the recording editors list: each line's channel object comes from
// the shared list, matched by its name. A channel object's record device number is its first
// auxiliary index and its record channel number its channel index.

#include <QStringList>

class QComboBox;

namespace admintasks {

// Fills the combo with the names; each line carries the position of its object in the shared
// list (-1 for a name the list does not hold). No line is chosen.
void fillRecordChannels(QComboBox& combo, const QStringList& names);
// Chooses the first line whose object has the device and channel numbers; none when no line has.
void chooseRecordChannel(QComboBox& combo, int device, int channel);
// The chosen line's device and channel numbers; false (both 0) without a line with an object.
bool chosenRecordChannel(const QComboBox& combo, int& device, int& channel);

} // namespace admintasks
