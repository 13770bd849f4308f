/*
 * Keeps the cut numbers of one cart and the rotation through them. AddCut fills the array from the
 * front, and the pointer methods share two indexes: last_, the final filled slot, and current_,
 * the cut whose turn it is, both -1 while the list is empty. GetNextCut moves current_ through
 * SetPointer, which wraps it, and CutName turns the number found there into a name.
 */
#include "durnell/shell/MultiCutCart.h"

#include <QByteArray>

#include <cstring>

namespace durnell {

QString fCutNumberText(std::uint16_t cut) {
    QString s = QString::number(cut);
    return s.size() == 1 ? QLatin1Char('0') + s : s;
}

MultiCutCart::MultiCutCart() : MultiCutCart(QString(), 0, 0, 0) {}

MultiCutCart::MultiCutCart(const QString& name, std::uint16_t startDay, std::uint16_t endDay,
                           std::int64_t dateStamp)
    : current_(-1), startDay_(startDay), endDay_(endDay), last_(-1), dateStamp_(dateStamp) {
    // Zeroing the whole buffer leaves a zero behind the copied bytes, which GetCartName needs to
    // find the end of the name.
    std::memset(name_, 0, sizeof(name_));
    std::memset(cuts_, 0, sizeof(cuts_));
    QByteArray bytes = name.toUtf8();
    int n = int(std::min<qsizetype>(bytes.size(), kNameSize - 1));
    // Never cut inside a UTF-8 sequence.
    while (n > 0 && n < bytes.size() && (std::uint8_t(bytes[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(name_, bytes.constData(), std::size_t(n));
}

void MultiCutCart::AddCut(std::uint16_t cut) {
    if (last_ + 1 >= kMaxCuts)
        return;
    ++last_;
    cuts_[last_] = cut;
    if (current_ == -1)
        current_ = 0;
}

QString MultiCutCart::GetCurrentCut() {
    if (current_ > last_)
        current_ = 0;
    if (last_ < 0) {
        current_ = -1;
        return QString();
    }
    if (current_ < 0)
        current_ = 0;
    return CutName(cuts_[current_]);
}

QString MultiCutCart::GetNextCut() {
    if (last_ < 0) {
        current_ = -1;
        return QString();
    }
    // With three cuts and current_ at 2, the pointer is asked for 3, which is past last_, so it
    // returns to 0 and the first cut comes out.
    IncrementPointer();
    return CutName(cuts_[current_]);
}

void MultiCutCart::Clear() {
    current_ = -1;
    last_ = -1;
    std::memset(cuts_, 0, sizeof(cuts_));
}

void MultiCutCart::SetPointer(int index) {
    if (index > last_)
        index = last_ < 0 ? -1 : 0;
    if (index < 0 && last_ >= 0)
        index = 0;
    current_ = index;
}

QString MultiCutCart::GetCartName() const {
    return QString::fromUtf8(name_);
}

QString MultiCutCart::CutName(std::uint16_t cut) const {
    return GetCartName() + QLatin1Char('-') + fCutNumberText(cut);
}

QString MultiCutCart::LogText() const {
    QString s = QStringLiteral("[ ") + GetCartName() + QStringLiteral(" : ");
    for (int i = 0; i <= last_; ++i)
        s += QLatin1Char('(') + QString::number(i) + QStringLiteral("): ") + fCutNumberText(cuts_[i]) +
             QLatin1Char(' ');
    s += QLatin1Char(']');
    return s;
}

} // namespace durnell
