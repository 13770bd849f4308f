#pragma once
// The line difference engine of the log-splice comparison: Myers' O(ND) difference algorithm in
// its linear-space divide-and-conquer form (the middle snake), over two sequences of line
// hashes. The edit script comes out as change records: lines added, lines deleted, and runs of
// lines replaced one for one ("modified").
//
// The engine runs on the main thread. Once per search step it lets pending window messages run,
// so the window stays responsive; a timer reports an estimate of the progress once a second.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace compare {

enum : std::int32_t { ckAdded = 0, ckDeleted = 1, ckModified = 2 };

struct TLineChange {
    std::int32_t Kind = ckAdded;
    // Added: the line of sequence 1 before which the new lines go in; Deleted and Modified: the
    // first line concerned.
    std::int32_t Line1 = 0;
    // Added and Modified: the first line of sequence 2 concerned; Deleted: 0.
    std::int32_t Line2 = 0;
    std::int32_t Count = 0;

    friend bool operator==(const TLineChange&, const TLineChange&) = default;
};

class TDiff : public QObject {
    Q_OBJECT
public:
    explicit TDiff(QObject* owner = nullptr);
    ~TDiff() override;

    // 1 to 5 (values outside are taken as the nearest); 5 is the exact search, 1 to 4 bound the
    // steps of each part of the search to 256, 512, 1024 or 4096 at the price of a longer script.
    int Precision() const { return precision_; }
    void setPrecision(int value);

    // True when the change list is complete; false when an array is missing (an empty sequence needs none),
    // when a part of the search needed more steps than the engine allows, or while another run is under way
    // (window messages run during a run, and one of them may ask again). After false the list is empty.
    bool RunCompare(const std::uint32_t* hashes1, const std::uint32_t* hashes2, int length1, int length2);
    bool running() const { return running_; }

    int ChangeCount() const { return int(changes_.size()); }
    // A copy of record index (0-based, in list order); throws std::out_of_range past the list.
    TLineChange GetChange(int index) const;

    // Receives an estimate of the run done, in percent (not capped at 100), once a second.
    std::function<void(TDiff* sender, int percent)> OnProgress;

    // The estimate the timer would report now.
    int progressPercent();

private:
    bool searchRect(int x1, int x2, int y1, int y2);
    bool splitAt(int x1, int x2, int y1, int y2, int startX, int startY, int endX, int endY);
    std::int32_t& fwd(int k) { return fwd_[std::size_t(k + reachOffset_)]; }
    std::int32_t& bwd(int k) { return bwd_[std::size_t(k + reachOffset_)]; }
    bool equalLines(int x, int y) const { return a_[x] == b_[y]; }
    void letMessagesRun();

    void recordAdded(int x, int y);
    void recordDeleted(int x);
    void flushAdded();
    void flushDeleted();
    void flushModified();
    void flushAll();

    int precision_ = 5;
    int stepLimit_ = 0; // 0: none
    const std::uint32_t* a_ = nullptr;
    const std::uint32_t* b_ = nullptr;
    int largestD_ = 0;
    int reachOffset_ = 0;
    std::vector<std::int32_t> fwd_;
    std::vector<std::int32_t> bwd_;
    std::vector<TLineChange> changes_;
    TLineChange pendingAdded_, pendingDeleted_, pendingModified_;
    bool hasAdded_ = false, hasDeleted_ = false, hasModified_ = false;
    bool running_ = false;

    // Progress.
    int length1_ = 0;
    int furthestForward_ = 0;
    int nearestBackward_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point met_;
    bool hasMet_ = false;
    QTimer* timer_ = nullptr;
};

} // namespace compare
