#pragma once
// A scripted switcher at the far end of a pseudo-terminal, for the tests of the COM threads and
// of whatever drives a switcher: the program opens deviceName() as its serial port; the
// simulator records every byte the program sends, answers the commands of its script, and sends
// what a test asks it to, whole or in pieces.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class TSwitcherSim {
public:
    TSwitcherSim();
    ~TSwitcherSim();
    TSwitcherSim(const TSwitcherSim&) = delete;
    TSwitcherSim& operator=(const TSwitcherSim&) = delete;

    bool isOpen() const { return master_ >= 0; }
    // The terminal the program opens (/dev/pts/N).
    QString deviceName() const { return deviceName_; }

    // When the bytes received so far end with the command, the answer is sent.
    void answer(const QByteArray& command, const QByteArray& reply);
    // Sends bytes to the program: whole, or in the given pieces with a pause between them.
    bool send(const QByteArray& bytes);
    bool sendInPieces(const std::vector<QByteArray>& pieces, std::chrono::milliseconds pause);

    // Everything received so far.
    QByteArray received() const;
    // Waits until the received bytes hold the text (true) or the time runs out.
    bool waitForReceived(const QByteArray& text, std::chrono::milliseconds timeout) const;
    void clearReceived();

private:
    void readLoop();

    int master_ = -1;
    int slave_ = -1; // kept open so that the program's closing never hangs the terminal up
    int wake_[2] = {-1, -1};
    QString deviceName_;
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    QByteArray received_;
    std::vector<std::pair<QByteArray, QByteArray>> script_;
};

} // namespace testsupport
