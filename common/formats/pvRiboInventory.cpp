/*
 * Converts the cart inventory between its packed file records and an array owned by the caller,
 * and sorts and searches that array. Loading and saving move blocks of 50 records through readFrom
 * and writeTo, raise begin, progress and end events, and can run the event loop on the way. The
 * comparison helpers ignore ASCII case in both sorting and searching, which lets the binary search
 * rely on the order that the cart sort produces. Date values are reduced to whole days before they
 * are compared or shown. A caller must therefore have the array in cart order before using
 * fFindInvCart, whereas fFindInvCartS works in any order.
 */
#include "common/formats/pvRiboInventory.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/byteFields.h"
#include "platform/textcodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace formats {

namespace {

const QString kLogSource = QStringLiteral("RiboInv");
// Used for reading and writing alike; a block is 50 x 55 = 2,750 bytes.
constexpr int kBlockRecords = 50;

void logError(const QString& text) {
    eventlog::pLogEvent(kLogSource, text, eventlog::llNormal);
}

// Events are run only on the thread the application object belongs to, so a worker thread may load
// or save with processMessages set without running the application's handlers. On the
// application's thread, handlers can run in the middle of a load or save and must not touch the
// array in use.
void processPendingMessages() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
}

// Compares two texts of at most n bytes each, ended early by a zero byte, without regard to the
// case of ASCII letters, byte by byte.
int compareText(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        // Bytes are compared unsigned, so characters above 127 sort after the ASCII ones whatever
        // the sign of char.
        const auto ca = static_cast<unsigned char>(asciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(asciiUpper(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both bytes are zero here, since unequal ones returned above. A shorter text has already
        // sorted first by then, its zero being below any other byte.
        if (ca == 0)
            return 0;
    }
    return 0;
}

int compareCart(const TRiboInvRec& a, const TRiboInvRec& b) {
    return compareText(a.CartNo.data(), b.CartNo.data(), int(a.CartNo.size()));
}
int compareDesc(const TRiboInvRec& a, const TRiboInvRec& b) {
    return compareText(a.Desc.data(), b.Desc.data(), int(a.Desc.size()));
}
template <typename T> int compareValue(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The search key of a record: the first four characters of its cart number, upper-cased.
QByteArray cartKey(const TRiboInvRec& rec) {
    // The zero test ends a shorter cart early, so a record with a blank cart number gets an empty
    // key.
    int n = 0;
    while (n < 4 && rec.CartNo[size_t(n)] != 0)
        ++n;
    QByteArray key(rec.CartNo.data(), n);
    for (char& c : key)
        c = asciiUpper(c);
    return key;
}

int compareKey(const QByteArray& a, const QByteArray& b) {
    const int n = int(std::min(a.size(), b.size()));
    const int c = std::memcmp(a.constData(), b.constData(), size_t(n));
    if (c != 0)
        return c < 0 ? -1 : 1;
    // With an equal common part the shorter key comes first, the same order compareText gives
    // through its zero byte.
    return compareValue(a.size(), b.size());
}

// "mm/dd/yyyy" with the day, month and year in the order of the short date format.
QString shortDateOrderFormat() {
    const QString fmt = platform::formatSettings().shortDateFormat.toLower();
    struct Part {
        qsizetype pos;
        const char* text;
    };
    Part parts[3] = {{fmt.indexOf('d'), "dd"}, {fmt.indexOf('m'), "mm"}, {fmt.indexOf('y'), "yyyy"}};
    // A part missing from the format goes to the end, and the stable sort keeps several missing
    // ones in day, month, year order. For example "m/d/yy" gives positions 0, 2 and 4 for month,
    // day and year, hence "mm/dd/yyyy".
    for (Part& p : parts)
        if (p.pos < 0)
            p.pos = std::numeric_limits<qsizetype>::max();
    std::stable_sort(std::begin(parts), std::end(parts),
                     [](const Part& a, const Part& b) { return a.pos < b.pos; });
    return QString::fromLatin1(parts[0].text) + '/' + parts[1].text + '/' + parts[2].text;
}

} // namespace

// ---------------------------------------------------------------- the record

void TRiboInvRec::readFrom(const char* p) {
    getBytes(p + oCartNo, CartNo);
    getBytes(p + oDesc, Desc);
    getBytes(p + oLogLen, LogLen);
    Length = getI32LE(p + oLength);
    AuxMark = getI32LE(p + oAuxMark);
    BegDate = getI32LE(p + oBegDate);
    EndDate = getI32LE(p + oEndDate);
}

void TRiboInvRec::writeTo(char* p) const {
    putBytes(p + oCartNo, CartNo);
    putBytes(p + oDesc, Desc);
    putBytes(p + oLogLen, LogLen);
    putI32LE(p + oLength, Length);
    putI32LE(p + oAuxMark, AuxMark);
    putI32LE(p + oBegDate, BegDate);
    putI32LE(p + oEndDate, EndDate);
}

QByteArray TRiboInvRec::toBytes() const {
    QByteArray b(Size, '\0');
    writeTo(b.data());
    return b;
}

QString TRiboInvRec::cartText() const {
    return zeroTerminatedText(CartNo);
}
QString TRiboInvRec::descText() const {
    return zeroTerminatedText(Desc);
}
QString TRiboInvRec::logLenText() const {
    return zeroTerminatedText(LogLen);
}
void TRiboInvRec::setCartText(const QString& text) {
    putZeroPaddedText(CartNo, text);
}
void TRiboInvRec::setDescText(const QString& text) {
    putZeroPaddedText(Desc, text);
}

void TRiboInvRec::setLogLenText(const QString& text) {
    // Text that is too long loses its beginning, not its end. Shorter text is padded on the left,
    // so "3:30" is stored with one leading space, and no zero byte is added.
    const QByteArray b = platform::toStationText(text).right(int(LogLen.size()));
    LogLen.fill(' ');
    std::memcpy(LogLen.data() + LogLen.size() - size_t(b.size()), b.constData(), size_t(b.size()));
}

// ---------------------------------------------------------------- dates and times

platform::TDateTime pvTarnCalcBegDate(std::int32_t value) {
    // Widening to 64 bits keeps the subtraction from overflowing near the smallest value. The
    // integer division drops the time of day: 115,199 gives 25,569 and 115,200 gives 25,570.
    return platform::TDateTime((std::int64_t(value) - 28800) / 86400 + 25569);
}
platform::TDateTime pvTarnCalcEndDate(std::int32_t value) {
    return pvTarnCalcBegDate(value);
}

QString pvTarnCalcBegDateStr(std::int32_t value) {
    return platform::FormatDateTime(shortDateOrderFormat(), pvTarnCalcBegDate(value));
}
QString pvTarnCalcEndDateStr(std::int32_t value) {
    return pvTarnCalcBegDateStr(value);
}

std::int32_t tarnDateToValue(platform::TDateTime day) {
    // One day more than the 1970 epoch offset is counted, to make up for the 8 hours taken off on
    // reading. Day 25,570 gives 172,800, and (172,800 - 28,800) div 86,400 + 25,569 is 25,570
    // again.
    const double v = (day - 25568.0) * 86400.0;
    // Written as a negated comparison so that a NaN is caught here too and does not reach the
    // integer conversion, which would be undefined.
    if (!(v < double(std::numeric_limits<std::int32_t>::max())))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(std::trunc(v));
}

QString TpvRiboInventory::ftarnCalcTimeStr(std::int32_t centiseconds) {
    // Done in 64 bits because the smallest 32-bit value has no positive counterpart. The sign is
    // printed apart, so -150 gives "-00:01.50"; minutes may grow beyond two digits.
    const std::int64_t cs = std::int64_t(centiseconds);
    const std::int64_t a = cs < 0 ? -cs : cs;
    return QString::asprintf("%s%02lld:%02lld.%02lld", cs < 0 ? "-" : "", (long long)(a / 6000),
                             (long long)(a % 6000 / 100), (long long)(a % 100));
}

bool TpvRiboInventory::ftarnValidDate(std::int32_t begValue, std::int32_t endValue,
                                      platform::TDateTime date) {
    // The time of day is cut off so that the end day counts in full: 45,000.9 is still valid for
    // an end day of 45,000.
    const double day = std::trunc(date);
    return pvTarnCalcBegDate(begValue) <= day && day <= pvTarnCalcEndDate(endValue);
}

bool TpvRiboInventory::ftarnValidDateDT(platform::TDateTime begDate, platform::TDateTime endDate,
                                        platform::TDateTime date) {
    const double day = std::trunc(date);
    return std::trunc(begDate) <= day && day <= std::trunc(endDate);
}

// ---------------------------------------------------------------- load and save

bool TpvRiboInventory::fNewInvArray(TRiboInvArray& inv) {
    try {
        inv.clear();
        // A new inventory starts with one blank record, not with none. If the allocation fails the
        // array is left empty.
        inv.resize(1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TpvRiboInventory::fGetTarnInventory(TRiboInvArray& inv, const QString& fileName, bool processMessages) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        logError("Unable to open the inventory " + fileName + ": " + file.errorString() +
                 " [fGetTarnInventory]");
        return false;
    }
    const qint64 size = file.size();
    if (size < TRiboInvRec::Size) {
        logError("The inventory " + fileName + " holds no whole record. [fGetTarnInventory]");
        return false;
    }
    // The division ignores trailing bytes that make no whole record: a file of 120 bytes holds two
    // records and ten bytes that are not read.
    const qint64 count = size / TRiboInvRec::Size;
    // Cleared only after the checks above, so a file that cannot be opened or is too small leaves
    // the caller's array as it was, and raises no events either.
    inv.clear();
    if (OnLoadBegin)
        OnLoadBegin(this, 0, false, fileName);
    bool result = true;
    try {
        inv.reserve(size_t(count));
        QByteArray block(kBlockRecords * TRiboInvRec::Size, '\0');
        while (qint64(inv.size()) < count) {
            const qint64 want = std::min<qint64>(kBlockRecords, count - qint64(inv.size()));
            const qint64 got = file.read(block.data(), want * TRiboInvRec::Size);
            // A short read still delivers its whole records; a failed read returns a negative
            // count and delivers none.
            const qint64 whole = got > 0 ? got / TRiboInvRec::Size : 0;
            for (qint64 i = 0; i < whole; ++i) {
                TRiboInvRec rec;
                rec.readFrom(block.constData() + i * TRiboInvRec::Size);
                inv.push_back(rec);
                if (processMessages)
                    processPendingMessages();
            }
            // The records loaded so far stay in the array, so a caller must look at the result and
            // not at the array's size.
            if (got != want * TRiboInvRec::Size) {
                logError("Unable to read the inventory " + fileName + " after record " +
                         QString::number(inv.size()) + ": " + file.errorString() + " [fGetTarnInventory]");
                result = false;
                break;
            }
            raiseProgress(OnLoadProgress, int(qint64(inv.size()) * 100 / count));
            if (processMessages)
                processPendingMessages();
        }
    } catch (const std::bad_alloc&) {
        logError("Out of memory loading the inventory " + fileName + ". [fGetTarnInventory]");
        result = false;
    }
    file.close();
    if (OnLoadEnd)
        OnLoadEnd(this, 100, result);
    // Nothing is sorted here: the records stay in the order of the file, and this only notes that
    // order as the cart order.
    CurrentSortOrder = TInvSort::isCart;
    return result;
}

bool TpvRiboInventory::fSaveTarnInventory(const TRiboInvArray& inv, const QString& fileName, QString& message,
                                          bool processMessages) {
    message.clear();
    const qint64 count = qint64(inv.size());
    // Progress steps grow with the array to limit the number of events: every 10 records up to
    // 500, every 50 up to 1,000, every 100 beyond.
    const qint64 step = count <= 500 ? 10 : (count <= 1000 ? 50 : 100);
    const QFileInfo info(fileName);
    const bool exists = info.exists();

    // The records go to a temporary file beside the old one, renamed over it once complete.
    QSaveFile out(fileName);
    // Without the fallback a folder that allows no temporary file makes the open fail, where
    // otherwise the old inventory would be overwritten in place and could be lost halfway.
    out.setDirectWriteFallback(false);
    const bool opened = out.open(QIODevice::WriteOnly);
    // The old file's own permission is tested as well, because a rename over it depends on the
    // rights to the folder, not to the file.
    if (exists && (!opened || !info.isWritable())) {
        message = "Unable to open " + fileName + "." + "Access to the file was denied.";
        logError(message + " [fSaveTarnInventory]");
        return false;
    }
    if (!opened) {
        message = "Unable to create the file: " + fileName + ".";
        logError(message + " " + out.errorString() + " [fSaveTarnInventory]");
        return false;
    }

    if (OnSaveBegin)
        OnSaveBegin(this, 0, true, fileName);
    bool result = true;
    qint64 written = 0;
    // The records are written a block of 50 at a time; a failed block names its first record.
    constexpr qint64 blockBytes = kBlockRecords * TRiboInvRec::Size;
    char block[blockBytes];
    qint64 filled = 0;
    for (qint64 i = 0; i < count; ++i) {
        if (i % step == 0)
            raiseProgress(OnSaveProgress, int(i * 100 / count));
        inv[size_t(i)].writeTo(block + filled);
        filled += TRiboInvRec::Size;
        // The last block is usually partial: 120 records go out after indexes 49, 99 and 119. If
        // the third write fails, written is 100, the zero-based index of that block's first
        // record.
        if (filled == blockBytes || i == count - 1) {
            if (out.write(block, filled) != filled) {
                message = "Unable to write output inventory record " + QString::number(written) +
                          "Error: " + out.errorString();
                result = false;
                break;
            }
            written = i + 1;
            filled = 0;
        }
        if (processMessages)
            processPendingMessages();
    }
    // Only the commit puts the new file in place of the old one. Until then any failure leaves the
    // old inventory untouched. An empty array reaches this point too and commits an empty file.
    if (result && !out.commit()) {
        message = "Unable to write output inventory record " + QString::number(count) +
                  "Error: " + out.errorString();
        result = false;
    }
    if (!result) {
        out.cancelWriting();
        logError(message + " (" + fileName + ") [fSaveTarnInventory]");
    }
    if (OnSaveEnd)
        OnSaveEnd(this, count > 0 ? int(written * 100 / count) : 100, result);
    return result;
}

// ---------------------------------------------------------------- sorting and searching

int TpvRiboInventory::ftarnCartSort(TRiboInvArray& inv, TInvSort order, int index, bool keep) {
    QString kept;
    // The cart text must be taken before sorting, since afterwards the index points at some other
    // record.
    const bool keeping = keep && index >= 0 && size_t(index) < inv.size();
    if (keeping)
        kept = inv[size_t(index)].cartText().left(4);

    // Dates are compared by day, not by second, so two values within the same day tie and fall
    // through to the next criterion.
    auto begDay = [](const TRiboInvRec& r) { return pvTarnCalcBegDate(r.BegDate); };
    auto endDay = [](const TRiboInvRec& r) { return pvTarnCalcEndDate(r.EndDate); };
    switch (order) {
    case TInvSort::isCart:
        std::sort(inv.begin(), inv.end(), [](const TRiboInvRec& a, const TRiboInvRec& b) {
            int c = compareCart(a, b);
            return c != 0 ? c < 0 : compareDesc(a, b) < 0;
        });
        break;
    case TInvSort::isDesc:
        std::sort(inv.begin(), inv.end(), [](const TRiboInvRec& a, const TRiboInvRec& b) {
            int c = compareDesc(a, b);
            return c != 0 ? c < 0 : compareCart(a, b) < 0;
        });
        break;
    case TInvSort::isBegDate:
        std::sort(inv.begin(), inv.end(), [&](const TRiboInvRec& a, const TRiboInvRec& b) {
            int c = compareValue(begDay(a), begDay(b));
            if (c == 0)
                c = compareValue(endDay(a), endDay(b));
            return c != 0 ? c < 0 : compareCart(a, b) < 0;
        });
        break;
    case TInvSort::isEndDate:
        std::sort(inv.begin(), inv.end(), [&](const TRiboInvRec& a, const TRiboInvRec& b) {
            int c = compareValue(endDay(a), endDay(b));
            if (c == 0)
                c = compareValue(begDay(a), begDay(b));
            return c != 0 ? c < 0 : compareCart(a, b) < 0;
        });
        break;
    }
    CurrentSortOrder = order;
    // The search is by cart text, not by identity. When several records hold the same four
    // characters, the first of them in the new order is returned, which may not be the record that
    // was at index.
    return keeping ? fFindInvCartS(inv, kept) : -1;
}

// The key is not cut to four characters, while a record's key has at most four, so longer text
// matches nothing. Among equal carts any of them may be returned, not necessarily the first.
int TpvRiboInventory::fFindInvCart(const TRiboInvArray& inv, const QString& cart) {
    QByteArray key = platform::toStationText(cart);
    for (char& c : key)
        c = asciiUpper(c);
    if (key == "****" || inv.empty())
        return -1;
    const int count = int(inv.size());
    // Testing both ends first rejects a key outside the range at once and leaves the loop a key
    // strictly between them. An array of one record is settled here, so the loop starts with at
    // least two.
    int c = compareKey(key, cartKey(inv[size_t(count - 1)]));
    if (c > 0)
        return -1;
    if (c == 0)
        return count - 1;
    c = compareKey(key, cartKey(inv[0]));
    if (c == 0)
        return 0;
    if (c < 0)
        return -1;
    int lo = 0, hi = count - 1;
    for (;;) {
        const int mid = (lo + hi) / 2;
        // The midpoint equals lo once the bounds are adjacent. As mid itself is kept as the new
        // bound, the loop would not get any narrower from here, so the remaining pair is compared
        // directly.
        if (mid == lo) {
            for (int i = lo; i <= hi; ++i)
                if (compareKey(key, cartKey(inv[size_t(i)])) == 0)
                    return i;
            return -1;
        }
        c = compareKey(key, cartKey(inv[size_t(mid)]));
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
}

bool TpvRiboInventory::fFindInvCartRec(const TRiboInvArray& inv, const QString& cart, TRiboInvRec& record) {
    const int i = fFindInvCart(inv, cart);
    if (i < 0)
        return false;
    record = inv[size_t(i)];
    return true;
}

// A linear scan, usable in any sort order; ftarnCartSort relies on that after sorting by
// description or date.
int TpvRiboInventory::fFindInvCartS(const TRiboInvArray& inv, const QString& text) {
    for (size_t i = 0; i < inv.size(); ++i)
        if (inv[i].cartText().contains(text, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

} // namespace formats
