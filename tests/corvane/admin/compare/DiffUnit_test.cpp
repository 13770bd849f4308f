/*
 * Checks the sequence comparison of TDiff on arrays of line hashes. run makes one comparison and
 * hands back its change records; applyScript replays those records over sequence 1 and must arrive
 * at sequence 2, counting the edits on the way. lcsLength supplies an independent figure for the
 * shortest possible script, so random input can be judged without knowing the exact records. Fixed
 * cases compare the records themselves. The remaining tests look at the object's state: precision
 * limits, the empty list after a failed run, progress, and a second run asked for during the
 * first.
 */
#include "corvane/admin/compare/DiffUnit.h"

#include "common/ui/uiTestApp.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using compare::ckAdded;
using compare::ckDeleted;
using compare::ckModified;
using compare::TDiff;
using compare::TLineChange;

namespace {

using Seq = std::vector<std::uint32_t>;

// "A B C" -> one hash a letter.
Seq letters(const std::string& text) {
    Seq s;
    for (char c : text)
        if (c != ' ')
            s.push_back(std::uint32_t(c));
    return s;
}

std::vector<TLineChange> changesOf(const TDiff& diff) {
    std::vector<TLineChange> out;
    for (int i = 0; i < diff.ChangeCount(); ++i)
        out.push_back(diff.GetChange(i));
    return out;
}

// The diff object is local, so the records are copied out before it goes. Without ok, a failed
// comparison is reported here as a test failure; a caller that passes ok takes over that check
// itself.
std::vector<TLineChange> run(const Seq& a, const Seq& b, int precision = 5, bool* ok = nullptr) {
    TDiff diff;
    diff.setPrecision(precision);
    const bool result = diff.RunCompare(a.data(), b.data(), int(a.size()), int(b.size()));
    if (ok)
        *ok = result;
    else
        EXPECT_TRUE(result);
    return changesOf(diff);
}

// The text form serves both as failure message and as the value compared in the fixed cases, in
// the order Kind, Line1, Line2, Count.
std::string show(const std::vector<TLineChange>& changes) {
    std::string s;
    for (const TLineChange& c : changes)
        s += "(" + std::to_string(c.Kind) + "," + std::to_string(c.Line1) + "," + std::to_string(c.Line2) +
             "," + std::to_string(c.Count) + ")";
    return s;
}

// Walks the records as the comparison window does and rebuilds sequence 2 from sequence 1; an
// empty string on success, else what went wrong. Records must come in script order, unchanged
// lines between them must be equal, and Line2 must be the position reached in sequence 2.
std::string applyScript(const Seq& a, const Seq& b, const std::vector<TLineChange>& changes, int* cost) {
    Seq out;
    std::size_t o = 0, n = 0;
    int edits = 0;
    for (const TLineChange& c : changes) {
        // o is the next unread line of sequence 1, so a smaller Line1 means that this record
        // overlaps an earlier one or comes out of order.
        if (c.Count <= 0 || std::size_t(c.Line1) < o)
            return "record out of order " + show({c});
        while (o < std::size_t(c.Line1)) {
            if (o >= a.size() || n >= b.size() || a[o] != b[n])
                return "unequal unchanged line before " + show({c});
            out.push_back(a[o++]);
            ++n;
        }
        switch (c.Kind) {
        case ckAdded:
            if (std::size_t(c.Line2) != n || n + c.Count > b.size())
                return "added lines not at the new position " + show({c});
            for (int i = 0; i < c.Count; ++i)
                out.push_back(b[n++]);
            edits += c.Count;
            break;
        // Line2 is not checked for deletions because it need not hold the current position: "A B C
        // D E F" to "A B E F" gives {ckDeleted, 2, 0, 2}, although two lines of sequence 2 have
        // been reached by then.
        case ckDeleted:
            if (o + c.Count > a.size())
                return "deleted lines past the end " + show({c});
            o += c.Count;
            edits += c.Count;
            break;
        case ckModified:
            if (std::size_t(c.Line2) != n || o + c.Count > a.size() || n + c.Count > b.size())
                return "modified lines not at the positions " + show({c});
            for (int i = 0; i < c.Count; ++i)
                out.push_back(b[n++]);
            o += c.Count;
            // A modified line counts as one deletion plus one insertion, which keeps the cost
            // comparable with the figure derived from lcsLength.
            edits += 2 * c.Count;
            break;
        default:
            return "unknown kind";
        }
    }
    // Lines after the last record are unchanged and copied as they are; the comparison with b
    // below then catches a change that no record covers.
    while (o < a.size())
        out.push_back(a[o++]);
    if (out != b)
        return "the script does not give sequence 2";
    // The cost is stored on success alone, so callers that start it at -1 can tell that it was
    // filled in.
    if (cost)
        *cost = edits;
    return {};
}

// Length of the longest common subsequence, kept in two rows instead of a full table. prev[j]
// holds the answer for the lines of a handled so far against the first j lines of b. Each finished
// row is swapped into prev, which is why the result is read from there; with an empty a it is
// still the initial 0.
int lcsLength(const Seq& a, const Seq& b) {
    std::vector<int> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

} // namespace

TEST(DiffEngine, GivesTheRecordsOfTheKnownCases) {
    struct Case {
        const char* a;
        const char* b;
        std::vector<TLineChange> expected;
    };
    // Where removed and added lines meet, the shared count becomes ckModified and the surplus
    // follows as a record of its own: four A against six B give 4 modified lines at 0, then 2
    // added at 4.
    const Case cases[] = {
        {"A B C", "A B C", {}},
        {"", "A B C", {{ckAdded, 0, 0, 3}}},
        {"A B C", "", {{ckDeleted, 0, 0, 3}}},
        {"A B C D E", "A B X D E", {{ckModified, 2, 2, 1}}},
        {"A B C D E F", "A X Y Z E F", {{ckModified, 1, 1, 3}}},
        {"A B C D E F", "A B E F", {{ckDeleted, 2, 0, 2}}},
        {"A B E F", "A B C D E F", {{ckAdded, 2, 2, 2}}},
        {"A A A A", "B B B B B B", {{ckModified, 0, 0, 4}, {ckAdded, 4, 4, 2}}},
        {"X A B C X", "Y A B C Y", {{ckModified, 0, 0, 1}, {ckModified, 4, 4, 1}}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        const auto changes = run(letters(c.a), letters(c.b));
        EXPECT_EQ(show(changes), show(c.expected)) << c.a << " / " << c.b;
    }
}

TEST(DiffEngine, MissingArrayFailsWithAnEmptyList) {
    TDiff diff;
    const Seq a = letters("A B C"), b = letters("A X C");
    // A successful run comes first and leaves one record, so the zero counts below show that a
    // failed run empties the list.
    ASSERT_TRUE(diff.RunCompare(a.data(), b.data(), 3, 3));
    ASSERT_EQ(diff.ChangeCount(), 1);
    EXPECT_FALSE(diff.RunCompare(nullptr, b.data(), 3, 3));
    EXPECT_EQ(diff.ChangeCount(), 0);
    EXPECT_FALSE(diff.RunCompare(a.data(), nullptr, 3, 3));
    EXPECT_EQ(diff.ChangeCount(), 0);
    EXPECT_THROW(diff.GetChange(0), std::out_of_range);
}

TEST(DiffEngine, ReachesOneDiagonalPastTheLargestStep) {
    // One line against two: the pass touches the diagonal below -M, outside +-largest D.
    const auto changes = run(letters("A"), letters("B C"));
    int cost = 0;
    EXPECT_EQ(applyScript(letters("A"), letters("B C"), changes, &cost), "");
    // "A" and "B C" have nothing in common: 1 + 2 - 2 * 0 = 3 edits, as one modified line (2) and
    // one added line (1).
    EXPECT_EQ(cost, 3);
    const auto reverse = run(letters("B C"), letters("A"));
    EXPECT_EQ(applyScript(letters("B C"), letters("A"), reverse, &cost), "");
}

TEST(DiffEngine, PrecisionIsKeptWithinOneToFive) {
    TDiff diff;
    EXPECT_EQ(diff.Precision(), 5);
    // Each pair is the value set and the value kept: 0 and -3 rise to 1, 9 falls to 5, and 3
    // stays.
    for (auto [set, kept] : {std::pair{0, 1}, {-3, 1}, {3, 3}, {9, 5}}) {
        diff.setPrecision(set);
        EXPECT_EQ(diff.Precision(), kept) << set;
    }
}

TEST(DiffEngine, ExactScriptsOfRandomPairsAreShortest) {
    // The fixed seed repeats the same pairs on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 rng(20261219);
    for (int round = 0; round < 3000; ++round) {
        // Two to six different hashes over at most 29 lines make repeats common. Several scripts
        // can then be equally short, which is why the cost is compared and not the records.
        const int alphabet = 2 + int(rng() % 5);
        Seq a(rng() % 30), b;
        for (auto& h : a)
            h = rng() % alphabet;
        if (rng() % 2) {
            // A near copy: a few lines changed, dropped or put in.
            for (std::uint32_t h : a) {
                // Out of ten values, 0 drops the line, 1 puts a random line before it, 2 replaces
                // it by a random one, and the other seven copy it.
                const unsigned r = rng() % 10;
                if (r == 0)
                    continue;
                if (r == 1)
                    b.push_back(rng() % alphabet);
                b.push_back(r == 2 ? std::uint32_t(rng() % alphabet) : h);
            }
        } else {
            b.resize(rng() % 30);
            for (auto& h : b)
                h = rng() % alphabet;
        }
        const auto changes = run(a, b);
        int cost = -1;
        ASSERT_EQ(applyScript(a, b, changes, &cost), "") << "round " << round << " " << show(changes);
        // Each common line saves one deletion and one insertion. "A B C D E" against "A B X D E"
        // share 4 lines: 5 + 5 - 2 * 4 = 2, the cost of one modified line.
        const int shortest = int(a.size() + b.size()) - 2 * lcsLength(a, b);
        ASSERT_EQ(cost, shortest) << "round " << round << " " << show(changes);
    }
}

TEST(DiffEngine, EveryPrecisionsScriptTurnsSequenceOneIntoSequenceTwo) {
    std::mt19937 rng(7);
    int longerScripts = 0;
    for (int round = 0; round < 12; ++round) {
        // Long sequences with shared blocks, far enough apart that the bounded search gives up on
        // the shortest script and splits at long snakes.
        Seq a, b;
        const int blocks = 20 + int(rng() % 20);
        for (int i = 0; i < blocks; ++i) {
            Seq block(25 + rng() % 20);
            // Block hashes start at 1000 and the filler hashes below stay under 300, so filler can
            // never match a block line.
            for (auto& h : block)
                h = 1000 + rng() % 100000;
            for (int j = 0; j < int(rng() % 80); ++j)
                a.push_back(rng() % 300);
            for (int j = 0; j < int(rng() % 80); ++j)
                b.push_back(rng() % 300);
            a.insert(a.end(), block.begin(), block.end());
            // About one block in four is left out of b and so has to appear as a change.
            if (rng() % 4)
                b.insert(b.end(), block.begin(), block.end());
        }
        // Swapping in every third round puts the left-out blocks into sequence 2, so they turn up
        // as additions as well as deletions.
        if (round % 3 == 0)
            std::swap(a, b);
        const int shortest = int(a.size() + b.size()) - 2 * lcsLength(a, b);
        for (int precision = 1; precision <= 5; ++precision) {
            bool ok = false;
            const auto changes = run(a, b, precision, &ok);
            ASSERT_TRUE(ok) << "round " << round << " precision " << precision;
            int cost = -1;
            ASSERT_EQ(applyScript(a, b, changes, &cost), "")
                << "round " << round << " precision " << precision;
            EXPECT_GE(cost, shortest);
            // Counted at precision 1 alone, so the total is at most one a round.
            if (precision == 1 && cost > shortest)
                ++longerScripts;
            if (precision == 5) {
                EXPECT_EQ(cost, shortest) << "round " << round;
            }
        }
    }
    // The pairs are far enough apart for the bounded search to trade length for steps.
    EXPECT_GT(longerScripts, 0);
    std::printf("bounded scripts longer than the shortest: %d of 12\n", longerScripts);
}

TEST(DiffEngine, RefusesASecondRunWhileOneRuns) {
    uitest::app();
    Seq a(400), b(400);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = std::uint32_t(i);
        b[i] = std::uint32_t(i % 7 == 0 ? 100000 + i : i);
    }
    TDiff diff;
    // Starts as true so that the check below proves the inner call really returned false.
    bool innerResult = true;
    bool innerRan = false;
    // Window messages run during the search: one of them asks for another comparison.
    QTimer::singleShot(0, &diff, [&] {
        innerRan = true;
        innerResult = diff.RunCompare(b.data(), a.data(), int(b.size()), int(a.size()));
    });
    // The zero timer was queued before this call and no other event loop runs in the test, so it
    // can fire only if RunCompare handles events itself.
    ASSERT_TRUE(diff.RunCompare(a.data(), b.data(), int(a.size()), int(b.size())));
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(innerResult);
    int cost = 0;
    // Replaying the records shows that the refused call, made with the sequences exchanged, did
    // not disturb the outer run.
    EXPECT_EQ(applyScript(a, b, changesOf(diff), &cost), "");
    EXPECT_FALSE(diff.running());
}

TEST(DiffEngine, ProgressOfAnEmptyFirstSequenceIsZero) {
    TDiff diff;
    const Seq b = letters("A B");
    // A length of 0 makes sequence 1 empty while its pointer stays non-null.
    ASSERT_TRUE(diff.RunCompare(b.data(), b.data(), 0, 2));
    EXPECT_EQ(diff.progressPercent(), 0);
}

TEST(DiffEngine, BoundedSearchOfAMovedBlock) {
    // A block moved from the start to the end: the shortest script needs twice the block's length
    // in steps, far past every step limit.
    for (const auto& [blockLength, restLength] : {std::pair{300, 900}, std::pair{1000, 3000}}) {
        Seq a, b;
        for (int i = 0; i < blockLength + restLength; ++i)
            a.push_back(std::uint32_t(i + 1));
        // All hashes differ and b is a rotated by blockLength, so the two share either the block
        // or the rest as a run in order.
        b.assign(a.begin() + blockLength, a.end());
        b.insert(b.end(), a.begin(), a.begin() + blockLength);
        for (int precision = 1; precision <= 5; ++precision) {
            bool ok = false;
            const auto changes = run(a, b, precision, &ok);
            ASSERT_TRUE(ok) << "block " << blockLength << " precision " << precision;
            int cost = -1;
            ASSERT_EQ(applyScript(a, b, changes, &cost), "") << "precision " << precision;
            if (precision == 5) {
                // Keeping the longer rest is cheapest: the block of 300 is deleted once and
                // inserted once, 600 edits, against 1800 for moving the 900 other lines.
                EXPECT_EQ(cost, 2 * blockLength);
            }
        }
    }
}
