/*
 * Finds a pattern in a buffer by looking at the window's last character first and jumping ahead by
 * a table. A changed pattern or case rule marks the table stale, and the next FindFirst or
 * FindNext rebuilds it; a new buffer leaves it valid, so one pattern can run over many lines.
 * SetData does not move the search position, so a new buffer has to begin with FindFirst.
 */
#include "corvane/admin/compare/Searches.h"

namespace compare {

void TBaseSearch::setPattern(const QString& pattern) {
    pattern_ = pattern;
    patternChanged();
}

void TBaseSearch::setCaseSensitive(bool value) {
    caseSensitive_ = value;
    patternChanged();
}

void TBaseSearch::SetData(const QChar* buffer, int length) {
    buffer_ = buffer;
    length_ = buffer ? length : 0;
}

TSearch::TSearch(QObject* owner) : TBaseSearch(owner) {
    for (int c = 0; c < 256; ++c)
        foldTable_[std::size_t(c)] = QChar(char16_t(c)).toLower().unicode();
}

char16_t TSearch::foldChar(QChar c) const {
    const char16_t u = c.unicode();
    return u < 256 ? foldTable_[u] : c.toLower().unicode();
}

int TSearch::skipOf(char16_t c) const {
    if (c < 256)
        return skip_[c];
    return wideSkip_.value(c, int(folded_.size()));
}

void TSearch::buildTable() {
    folded_.resize(pattern_.size());
    for (int i = 0; i < pattern_.size(); ++i)
        folded_[i] = QChar(fold(pattern_[i]));
    const int n = int(folded_.size());
    skip_.fill(n);
    wideSkip_.clear();
    auto entry = [this](char16_t c) -> int& { return c < 256 ? skip_[c] : wideSkip_[c]; };
    // For "abcab" the entries become a 1, b 3, c 2 and 5 for the rest; b, being last, then hands
    // its 3 to shift_ and gets 0, the sign to compare the whole window.
    for (int i = 0; i + 1 < n; ++i)
        entry(folded_[i].unicode()) = n - 1 - i;
    if (n > 0) {
        const char16_t last = folded_[n - 1].unicode();
        // Without this entry wideSkip_[last] would be created as 0, and a shift_ of 0 would keep
        // search on one spot forever.
        if (last >= 256 && !wideSkip_.contains(last))
            wideSkip_[last] = n;
        int& lastEntry = entry(last);
        shift_ = lastEntry;
        lastEntry = 0;
    }
    tableValid_ = true;
}

int TSearch::FindFirst() {
    if (!tableValid_)
        buildTable();
    position_ = int(folded_.size()) - 1;
    return search();
}

int TSearch::FindNext() {
    if (!tableValid_) {
        buildTable();
        position_ = std::max(position_, int(folded_.size()) - 1);
    }
    return search();
}

int TSearch::search() {
    const int n = int(folded_.size());
    if (n == 0 || !buffer_ || length_ < n)
        return -1;
    while (position_ < length_) {
        const int jump = skipOf(fold(buffer_[position_]));
        if (jump != 0) {
            position_ += jump;
            continue;
        }
        int i = n - 2, b = position_ - 1;
        while (i >= 0 && fold(buffer_[b]) == folded_[i].unicode()) {
            --i;
            --b;
        }
        if (i < 0) {
            const int start = position_ - n + 1;
            position_ += n;
            return start;
        }
        position_ += shift_;
    }
    return -1;
}

} // namespace compare
