#pragma once
// The widget application of the GUI tests (offscreen), and helpers to answer modal windows.

#include <QApplication>
#include <QDialog>

#include <functional>

namespace uitest {

QApplication& app();

// Runs the action on the next modal dialog that appears (polling the event loop), once.
void whenModal(std::function<void(QDialog*)> action);

} // namespace uitest
