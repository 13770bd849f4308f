#pragma once
// The record of one multi-cut cart: the cart's audio path without its extension, the numbers of
// its cuts in the order they were added, and which cut plays next, so that successive plays
// rotate through the cuts. A plain fixed-size record: the store keeps them in one block.

#include <QString>

#include <cstdint>

namespace durnell {

class MultiCutCart {
public:
    static constexpr int kNameSize = 300; // at most 299 bytes and a zero
    static constexpr int kMaxCuts = 100;

    MultiCutCart();
    // The name is cut to 299 bytes (never inside a character); current and last are -1.
    MultiCutCart(const QString& name, std::uint16_t startDay, std::uint16_t endDay, std::int64_t dateStamp);

    // Appends a cut number; the first cut makes it current. The caller keeps the list within
    // kMaxCuts (a cut beyond it is ignored).
    void AddCut(std::uint16_t cut);
    // The cut name of the current cut (back to the first when current ran past the list); empty
    // for an empty list.
    QString GetCurrentCut();
    // Advances to the next cut (wrapping) and gives its name; empty for an empty list.
    QString GetNextCut();
    void Clear();
    void IncrementPointer() { SetPointer(current_ + 1); }
    // Past the last cut: the first (or -1 for an empty list).
    void SetPointer(int index);

    QString GetCartName() const;
    int GetLastIndex() const { return last_; }
    int GetPointer() const { return current_; }
    std::uint16_t GetCut(int index) const { return cuts_[index]; }
    std::uint16_t StartDay() const { return startDay_; }
    std::uint16_t EndDay() const { return endDay_; }
    std::int64_t GetDateStamp() const { return dateStamp_; }
    void SetDateStamp(std::int64_t stamp) { dateStamp_ = stamp; }
    // "[ " + name + " : " + "(i): nn " for every cut + "]".
    QString LogText() const;

    // The cut name for a cut number: name + "-" + at least two digits ("-07", "-12", "-100").
    QString CutName(std::uint16_t cut) const;

private:
    char name_[kNameSize];
    std::int32_t current_;
    std::uint16_t startDay_;
    std::uint16_t endDay_;
    std::uint16_t cuts_[kMaxCuts];
    std::int32_t last_;
    std::int64_t dateStamp_;
};

// A cut number with a leading "0" when it has one digit.
QString fCutNumberText(std::uint16_t cut);

} // namespace durnell
