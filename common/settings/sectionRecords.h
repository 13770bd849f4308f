#pragma once
// What the lists kept in a section of a settings file share (the cart categories, the stations):
// the file they are read from by default and the count of records a section may give.

#include <QString>

namespace settings {

// The largest count of records read from a settings section; larger counts are cut to it.
constexpr int maxSectionRecords = 1000;

// The file name given, or the main settings file when it is empty.
QString settingsFileOrMain(const QString& file);

// A count read from a section, kept between 0 and maxSectionRecords. A count out of that range
// is logged as "<routine>: Count <count> in <file> is out of range, <kept> read.".
int clampedSectionCount(int count, const QString& routine, const QString& file);

} // namespace settings
