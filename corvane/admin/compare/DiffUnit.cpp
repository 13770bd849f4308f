/*
 * Compares two sequences of line hashes and turns their differences into a list of added, deleted
 * and modified runs. RunCompare trims the equal lines at both ends and hands the rest to
 * searchRect, which searches from both corners until the paths meet, then recurses into the part
 * before and the part after. The recursion reports differences from front to back, and the record
 * methods need that order to merge neighbours into runs. All levels share the two reach arrays, so
 * split points are held in locals before recursing. Events are processed during a run, so handlers
 * can call back in while it is under way.
 */
#include "corvane/admin/compare/DiffUnit.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace compare {

namespace {

// Caps largestD_, and with it the size of the reach arrays.
constexpr int maxSteps = 16777215;
// Snakes longer than this are split candidates of the bounded search, once a step is past
// heuristicSteps.
constexpr int candidateSnake = 20;
constexpr int heuristicSteps = 200;

// Precision 5 has no limit: searchRect skips the bounded rules there and never looks at the 0.
int stepLimitOf(int precision) {
    switch (precision) {
    case 1:
        return 256;
    case 2:
        return 512;
    case 3:
        return 1024;
    case 4:
        return 4096;
    default:
        return 0;
    }
}

} // namespace

TDiff::TDiff(QObject* owner) : QObject(owner), timer_(new QTimer(this)) {
    timer_->setInterval(1000);
    // The timer can fire during a run only because letMessagesRun processes events.
    connect(timer_, &QTimer::timeout, this, [this] {
        const int percent = progressPercent();
        if (OnProgress)
            OnProgress(this, percent);
    });
    setPrecision(5);
}

TDiff::~TDiff() = default;

void TDiff::setPrecision(int value) {
    precision_ = std::clamp(value, 1, 5);
    stepLimit_ = stepLimitOf(precision_);
}

TLineChange TDiff::GetChange(int index) const {
    if (index < 0 || index >= ChangeCount())
        throw std::out_of_range("TDiff.GetChange - index out of bounds");
    return changes_[std::size_t(index)];
}

// Estimates progress in two stages. Until the two reaches meet, it goes by how far the gap has
// closed: for 1000 lines at precision 5, reaches of 200 and 900 leave 700 and give 46 * 300 / 1000
// = 13. After that it goes by time.
int TDiff::progressPercent() {
    const int factor = precision_ == 5 ? 46 : 10;
    if (length1_ <= 0)
        return 0;
    if (furthestForward_ < nearestBackward_) {
        const long long left = nearestBackward_ - furthestForward_;
        return int(factor * (length1_ - left) / length1_);
    }
    const auto now = std::chrono::steady_clock::now();
    // The meeting is timed when a call here first notices it, not at the moment it happens.
    if (!hasMet_) {
        hasMet_ = true;
        met_ = now;
    }
    const auto toMeeting = std::chrono::duration_cast<std::chrono::nanoseconds>(met_ - start_).count();
    if (toMeeting <= 0)
        return factor;
    const auto sinceStart = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_).count();
    // At twice the time the meeting took, precision 5 gives 92.
    return int(factor * sinceStart / toMeeting);
}

// The hash arrays are borrowed and have to stay alive until the return. A call made while a run is
// under way returns false before touching its results; bad input returns false with an empty list.
bool TDiff::RunCompare(const std::uint32_t* hashes1, const std::uint32_t* hashes2, int length1, int length2) {
    if (running_)
        return false;
    changes_.clear();
    hasAdded_ = hasDeleted_ = hasModified_ = false;
    // An empty sequence may come without an array.
    if ((!hashes1 && length1 != 0) || (!hashes2 && length2 != 0) || length1 < 0 || length2 < 0)
        return false;
    running_ = true;
    a_ = hashes1;
    b_ = hashes2;
    // Searching from both ends needs about half the edits in steps from each side. Lengths 7 and 4
    // take at most 11 edits, so 6 steps, within the 7 allowed here.
    largestD_ = std::min(std::max(length1, length2), maxSteps);
    changes_.reserve(std::size_t(std::max(largestD_, 1024) / 8));
    length1_ = length1;
    furthestForward_ = 0;
    nearestBackward_ = length1;
    hasMet_ = false;
    start_ = std::chrono::steady_clock::now();
    if (QCoreApplication::instance())
        timer_->start();
    // A pass visits the diagonals from -M - 1 to N of its rectangle, so the arrays reach one
    // diagonal past the largest step on either side.
    reachOffset_ = largestD_ + 1;
    fwd_.assign(std::size_t(2 * reachOffset_ + 1), 0);
    bwd_.assign(std::size_t(2 * reachOffset_ + 1), 0);

    int x1 = 0, y1 = 0, x2 = length1, y2 = length2;
    // Trimming is more than a shortcut: searchRect assumes that its rectangle starts and ends with
    // unequal lines.
    while (x1 < x2 && y1 < y2 && equalLines(x1, y1)) {
        ++x1;
        ++y1;
    }
    // Stops at the trimmed front, so no line is matched twice: for "a" against "a a" the front
    // takes the only "a" and nothing is left for the back.
    while (x2 > x1 && y2 > y1 && equalLines(x2 - 1, y2 - 1)) {
        --x2;
        --y2;
    }
    bool ok = true;
    if (x1 < x2 || y1 < y2)
        ok = searchRect(x1, x2, y1, y2);
    // Runs after a failure too, so that no pending run is left over; the incomplete list is then
    // dropped.
    flushAll();
    if (!ok)
        changes_.clear();

    timer_->stop();
    fwd_ = {};
    bwd_ = {};
    a_ = b_ = nullptr;
    running_ = false;
    return ok;
}

void TDiff::letMessagesRun() {
    // Handlers run in the middle of the search here, so none of them may delete this object.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool TDiff::splitAt(int x1, int x2, int y1, int y2, int startX, int startY, int endX, int endY) {
    // The lines between the two points are equal and produce no record. The front part goes first
    // to keep the records in order, and its failure skips the second part.
    return searchRect(x1, startX, y1, startY) && searchRect(endX, x2, endY, y2);
}

bool TDiff::searchRect(int x1, int x2, int y1, int y2) {
    // A diagonal k holds the points with (x - x1) - (y - y1) = k. fwd(k) is the largest x reached
    // on it from the start, bwd(k) the smallest reached from the end.
    const int N = x2 - x1, M = y2 - y1;
    if (N == 0) {
        for (int y = y1; y < y2; ++y)
            recordAdded(x1, y);
        return true;
    }
    if (M == 0) {
        for (int x = x1; x < x2; ++x)
            recordDeleted(x);
        return true;
    }
    // The diagonal of the end corner. Its parity tells which pass can see the meeting: the forward
    // pass when odd, the backward pass when even.
    const int delta = N - M;
    const bool odd = (delta & 1) != 0;
    const bool bounded = precision_ < 5;
    // The rectangle starts and ends with unequal lines, so step 0 has no snake on either side.
    fwd(-M - 1) = x1;
    bwd(-M - 1) = x1;
    fwd(N) = x2;
    bwd(N) = x2;
    fwd(0) = x1;
    bwd(delta) = x2;

    // A point's distance along its path from the rectangle's start.
    auto along = [x1](int x, int k) { return 2 * (x - x1) - k; };
    // Back over the equal lines before (x, y) on its diagonal.
    auto walkBack = [&](int& x, int& y) {
        while (x > x1 && y > y1 && equalLines(x - 1, y - 1)) {
            --x;
            --y;
        }
    };
    auto walkForward = [&](int& x, int& y) {
        while (x < x2 && y < y2 && equalLines(x, y)) {
            ++x;
            ++y;
        }
    };

    for (int D = 1; D <= largestD_; ++D) {
        letMessagesRun();
        // From here on a bounded search settles for a long run of equal lines as its split point,
        // trading the shortest script for speed.
        const bool candidates = bounded && D > heuristicSteps;
        bool haveBest = false;
        int bestX = 0, bestY = 0, bestValue = 0, bestK = 0;

        // Forward pass.
        for (int k = -D; k <= D; k += 2) {
            if (k < -M || k > N - 1)
                continue;
            int x;
            // Takes the neighbour that reaches further: from k + 1 by adding a line, which keeps
            // x, or from k - 1 by deleting one, which raises x. The outermost diagonals have one
            // neighbour to come from.
            if (k == -D || (k < D && fwd(k - 1) < fwd(k + 1)))
                x = fwd(k + 1);
            else
                x = fwd(k - 1) + 1;
            int y = y1 + (x - x1) - k;
            const int snakeStart = x;
            walkForward(x, y);
            fwd(k) = x;
            furthestForward_ = std::max(furthestForward_, x);
            // Only diagonals that the backward pass reached in the step before can meet here.
            if (odd && k > delta - D && k < delta + D && fwd(k) >= bwd(k)) {
                int sx = x, sy = y;
                walkBack(sx, sy);
                return splitAt(x1, x2, y1, y2, sx, sy, x, y);
            }
            if (candidates && k != D && x - snakeStart > candidateSnake) {
                // Counts the lines passed in both sequences: 30 lines into the first on diagonal 4
                // is 26 into the second, so 56.
                const int value = along(x, k);
                if (!haveBest || value > bestValue) {
                    haveBest = true;
                    bestValue = value;
                    bestX = x;
                    bestY = y;
                    bestK = k;
                }
            }
        }
        if (haveBest) {
            int sx = bestX, sy = bestY;
            walkBack(sx, sy);
            return splitAt(x1, x2, y1, y2, sx, sy, bestX, bestY);
        }

        // Backward pass.
        for (int k = delta - D; k <= delta + D; k += 2) {
            if (k < -M || k > N - 1)
                continue;
            int x;
            // The mirror image of the forward choice: the smaller x wins, either kept from k - 1
            // or lowered by one from k + 1.
            if (k == delta + D || (k > delta - D && bwd(k - 1) < bwd(k + 1)))
                x = bwd(k - 1);
            else
                x = bwd(k + 1) - 1;
            int y = y1 + (x - x1) - k;
            const int snakeEnd = x;
            walkBack(x, y);
            bwd(k) = x;
            nearestBackward_ = std::min(nearestBackward_, x);
            if (!odd && k >= -D && k <= D && fwd(k) >= bwd(k)) {
                // A single unlike pair: the added line is recorded first, and the deleted line at
                // the same place turns it into a modified one.
                if (N == 1 && M == 1) {
                    recordAdded(x1, y1);
                    recordDeleted(x1);
                    return true;
                }
                // This call overwrites the reach arrays; x and y are locals and still mark the
                // start of the equal run, which walkForward then crosses.
                if (!searchRect(x1, x, y1, y))
                    return false;
                walkForward(x, y);
                return searchRect(x, x2, y, y2);
            }
            if (candidates && k != D && snakeEnd - x > candidateSnake) {
                const int value = along(x, k);
                // Seen from the end corner, a smaller distance from the start means further along.
                if (!haveBest || value < bestValue) {
                    haveBest = true;
                    bestValue = value;
                    bestX = x;
                    bestY = y;
                }
            }
        }
        if (haveBest) {
            if (!searchRect(x1, bestX, y1, bestY))
                return false;
            walkForward(bestX, bestY);
            return searchRect(bestX, x2, bestY, y2);
        }

        // Past the step limit the bounded search gives up on the shortest script here: it splits
        // at the forward reach that got furthest along.
        if (bounded && D > stepLimit_) {
            bool found = false;
            for (int k = -D; k <= D; k += 2) {
                if (k < -M || k > N - 1)
                    continue;
                // A move down along the bottom edge can leave a reach point below the rectangle;
                // only points inside it can be split at.
                if (fwd(k) > x2 || y1 + (fwd(k) - x1) - k > y2)
                    continue;
                const int value = along(fwd(k), k);
                if (!found || value > bestValue) {
                    found = true;
                    bestValue = value;
                    bestK = k;
                }
            }
            if (found) {
                const int ex = fwd(bestK), ey = y1 + (ex - x1) - bestK;
                int sx = ex, sy = ey;
                walkBack(sx, sy);
                return splitAt(x1, x2, y1, y2, sx, sy, ex, ey);
            }
        }
    }
    // The steps ran out; RunCompare then discards everything recorded so far.
    return false;
}

// Compaction: at most one pending record of each kind. An added line at the line where a run of
// deleted lines starts (or a deleted line where a run of added lines goes in) pairs with it into
// a modified line.

void TDiff::flushModified() {
    if (hasModified_)
        changes_.push_back(pendingModified_);
    hasModified_ = false;
}

void TDiff::flushAdded() {
    // A pending modified run lies before the pending added or deleted run, so it has to be written
    // first.
    flushModified();
    if (hasAdded_)
        changes_.push_back(pendingAdded_);
    hasAdded_ = false;
}

void TDiff::flushDeleted() {
    flushModified();
    if (hasDeleted_)
        changes_.push_back(pendingDeleted_);
    hasDeleted_ = false;
}

void TDiff::flushAll() {
    // At most one of the added and deleted runs is pending between calls, so the order of the last
    // two does not matter.
    flushModified();
    flushAdded();
    flushDeleted();
}

void TDiff::recordAdded(int x, int y) {
    TLineChange& A = pendingAdded_;
    TLineChange& R = pendingDeleted_;
    TLineChange& C = pendingModified_;
    if (hasAdded_ && x == A.Line1 && y == A.Line2 + A.Count) {
        ++A.Count;
        return;
    }
    if (hasAdded_) {
        flushAdded();
    } else if (hasDeleted_ && x == R.Line1) {
        // The modified run grows only if the new pair follows it directly in both sequences.
        if (hasModified_ && x == C.Line1 + C.Count && y == C.Line2 + C.Count) {
            ++C.Count;
        } else {
            flushModified();
            C = {ckModified, x, y, 1};
            hasModified_ = true;
        }
        // The paired line leaves the front of the deleted run, and the rest stays pending.
        ++R.Line1;
        if (--R.Count == 0)
            hasDeleted_ = false;
        return;
    }
    if (hasDeleted_)
        flushDeleted();
    A = {ckAdded, x, y, 1};
    hasAdded_ = true;
}

void TDiff::recordDeleted(int x) {
    TLineChange& A = pendingAdded_;
    TLineChange& R = pendingDeleted_;
    TLineChange& C = pendingModified_;
    if (hasDeleted_ && x == R.Line1 + R.Count) {
        ++R.Count;
        return;
    }
    if (hasDeleted_) {
        flushDeleted();
    } else if (hasAdded_ && x == A.Line1) {
        if (hasModified_ && x == C.Line1 + C.Count) {
            ++C.Count;
        } else {
            flushModified();
            C = {ckModified, x, A.Line2, 1};
            hasModified_ = true;
        }
        ++A.Line1;
        ++A.Line2;
        if (--A.Count == 0)
            hasAdded_ = false;
        return;
    }
    if (hasAdded_)
        flushAdded();
    // A deleted run has no lines in the second sequence, so its Line2 is just 0.
    R = {ckDeleted, x, 0, 1};
    hasDeleted_ = true;
}

} // namespace compare
