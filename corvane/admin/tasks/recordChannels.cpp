/*
 * Links the lines of a combo to the channel objects in the shared RecordChannels list. A line
 * stores only a position in that list, so the list must keep its order while a filled combo is in
 * use. fillRecordChannels has to run before the other two functions can find anything.
 */
#include "corvane/admin/tasks/recordChannels.h"

#include "corvane/admin/tasks/taskEditors.h"

#include <QComboBox>

namespace admintasks {

namespace {

const automation::TAudioChannelObj* objectOfLine(const QComboBox& combo, int line) {
    const std::vector<automation::TAudioChannelObj>& channels = taskEditShared().RecordChannels;
    // Without a line, itemData gives an empty variant whose toInt is 0, which would wrongly mean
    // the first channel; hence the explicit -1.
    const int i = line < 0 ? -1 : combo.itemData(line).toInt();
    return i >= 0 && i < int(channels.size()) ? &channels[std::size_t(i)] : nullptr;
}

} // namespace

void fillRecordChannels(QComboBox& combo, const QStringList& names) {
    const std::vector<automation::TAudioChannelObj>& channels = taskEditShared().RecordChannels;
    combo.clear();
    for (const QString& name : names) {
        int found = -1;
        // Stops at the first match, so of several channels with the same name the earliest is
        // used.
        for (std::size_t i = 0; i < channels.size() && found < 0; ++i)
            if (channels[i].ChannelName == name)
                found = int(i);
        combo.addItem(name, found);
    }
    // Undoes the choice of the first line that filling an empty combo makes.
    combo.setCurrentIndex(-1);
}

void chooseRecordChannel(QComboBox& combo, int device, int channel) {
    for (int line = 0; line < combo.count(); ++line)
        if (const automation::TAudioChannelObj* c = objectOfLine(combo, line))
            if (c->AuxIndex1 == device && c->ChannelIndex == channel) {
                combo.setCurrentIndex(line);
                return;
            }
    combo.setCurrentIndex(-1);
}

bool chosenRecordChannel(const QComboBox& combo, int& device, int& channel) {
    device = 0;
    channel = 0;
    const automation::TAudioChannelObj* c = objectOfLine(combo, combo.currentIndex());
    if (!c)
        return false;
    device = c->AuxIndex1;
    channel = c->ChannelIndex;
    return true;
}

} // namespace admintasks
