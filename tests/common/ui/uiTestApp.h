#pragma once
// The widget application of the GUI tests (offscreen), and helpers to answer modal windows.

#include "platform/dialogservice.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

namespace uitest {

QApplication& app();

// Runs the action on the next modal dialog that appears (polling the event loop), once.
void whenModal(std::function<void(QDialog*)> action);

// Runs the action once on the first visible modal dialog that match accepts (polling).
void whenModalMatching(std::function<bool(QDialog*)> match, std::function<void(QDialog*)> action);

// Runs the action once on the first visible modal dialog of the class T (a window of another
// class that is modal meanwhile, such as the one that opens T, is passed over).
template <class T> void whenModalOf(std::function<void(T*)> action) {
    whenModalMatching([](QDialog* d) { return qobject_cast<T*>(d) != nullptr; },
                      [action](QDialog* d) { action(qobject_cast<T*>(d)); });
}

// A headless dialog service with the given presets, installed for the life of the object, that
// records every question with its answer as "question=answer".
struct Answers {
    explicit Answers(std::initializer_list<std::pair<QString, QString>> presets = {});
    ~Answers();
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    platform::HeadlessDialogService service;
    QStringList seen;
};

} // namespace uitest
