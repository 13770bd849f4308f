#pragma once
// Text search over one buffer of characters: the base holds the pattern, the case rule and the
// buffer; TSearch finds the pattern with Boyer-Moore-Horspool.

#include <QChar>
#include <QHash>
#include <QObject>
#include <QString>

#include <array>

namespace compare {

class TBaseSearch : public QObject {
    Q_OBJECT
public:
    explicit TBaseSearch(QObject* owner = nullptr) : QObject(owner) {}

    const QString& Pattern() const { return pattern_; }
    void setPattern(const QString& pattern);
    bool CaseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool value);

    // The buffer is not copied: it must live while the search uses it.
    void SetData(const QChar* buffer, int length);

    // The 0-based position of the first match, or of the next one after the previous match
    // (matches do not overlap); -1 when there is none.
    virtual int FindFirst() = 0;
    virtual int FindNext() = 0;

protected:
    virtual void patternChanged() {}

    QString pattern_;
    bool caseSensitive_ = false;
    const QChar* buffer_ = nullptr;
    int length_ = 0;
};

class TSearch : public TBaseSearch {
    Q_OBJECT
public:
    explicit TSearch(QObject* owner = nullptr);

    int FindFirst() override;
    int FindNext() override;

protected:
    void patternChanged() override { tableValid_ = false; }

private:
    char16_t fold(QChar c) const { return caseSensitive_ ? c.unicode() : foldChar(c); }
    char16_t foldChar(QChar c) const;
    int skipOf(char16_t c) const;
    void buildTable();
    int search();

    std::array<char16_t, 256> foldTable_{};
    std::array<int, 256> skip_{};
    QHash<char16_t, int> wideSkip_; // characters past the first 256
    QString folded_;                // the pattern as compared
    int shift_ = 0;                 // the jump after a failed comparison
    int position_ = 0;              // where the window's last character stands
    bool tableValid_ = false;
};

} // namespace compare
