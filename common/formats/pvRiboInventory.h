#pragma once
// The cart inventory file: every cart the station can play, as 55-byte little-endian records
// (cart, description, log length text, length and aux-mark length in centiseconds, begin and end
// dates as seconds since 1970), no header and no trailer. TpvRiboInventory loads, saves, sorts
// and searches it; the inventory array belongs to the caller.
//
// No locks: an inventory array is used by one thread at a time (the scanner thread saves through
// its own component and its own array).

#include "common/formats/pvProgressEvents.h"
#include "platform/datetime.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace formats {

struct TRiboInvRec {
    static constexpr int Size = 55;
    static constexpr int oCartNo = 0;
    static constexpr int oDesc = 9;
    static constexpr int oLogLen = 34;
    static constexpr int oLength = 39;
    static constexpr int oAuxMark = 43;
    static constexpr int oBegDate = 47;
    static constexpr int oEndDate = 51;

    std::array<char, 9> CartNo{}; // zero-terminated (carts are 4 characters)
    std::array<char, 25> Desc{};  // zero-terminated when shorter than 25
    std::array<char, 5> LogLen{}; // right-aligned length text
    std::int32_t Length = 0;      // centiseconds
    std::int32_t AuxMark = 0;     // centiseconds up to the aux mark; Length when there is none
    std::int32_t BegDate = 0;     // seconds since 1970 (see ftarnCalcBegDate)
    std::int32_t EndDate = 0;

    void readFrom(const char* p);
    void writeTo(char* p) const;
    QByteArray toBytes() const;

    QString cartText() const;
    QString descText() const;
    QString logLenText() const;
    void setCartText(const QString& text);
    void setDescText(const QString& text);
    void setLogLenText(const QString& text); // right-aligned in its five characters

    bool operator==(const TRiboInvRec& other) const = default;
};

using TRiboInvArray = std::vector<TRiboInvRec>;

enum class TInvSort { isCart = 0, isDesc = 1, isBegDate = 2, isEndDate = 3 };

// A date value (seconds since 1970) to its day: the day of the value taken 8 hours earlier,
// (v - 28,800) div 86,400 + 25,569, in days since 1899-12-30.
platform::TDateTime pvTarnCalcBegDate(std::int32_t value);
platform::TDateTime pvTarnCalcEndDate(std::int32_t value);
// That day as text in the order of the short date format: two-digit day and month, four-digit year.
QString pvTarnCalcBegDateStr(std::int32_t value);
QString pvTarnCalcEndDateStr(std::int32_t value);
// The value an inventory stores for a day (days since 1899-12-30): (d - 25,568) x 86,400, which
// reads back as d; days past 2038 are clamped to the largest 32-bit value instead of wrapping.
std::int32_t tarnDateToValue(platform::TDateTime day);

class TpvRiboInventory : public QObject {
public:
    explicit TpvRiboInventory(QObject* owner = nullptr) : QObject(owner) {}

    TInvSort CurrentSortOrder = TInvSort::isCart;
    TProgressBeginEvent OnLoadBegin;
    TProgressEndEvent OnLoadEnd;
    TProgressEvent OnLoadProgress;
    TProgressBeginEvent OnSaveBegin;
    TProgressEndEvent OnSaveEnd;
    TProgressEvent OnSaveProgress;

    static QString Version() { return QStringLiteral("1.08 12/08/2008"); }
    void SetVersion(const QString&) {}

    bool fNewInvArray(TRiboInvArray& inv);
    // Loads the file in blocks of 50 records; with processMessages the caller's event loop runs
    // between blocks and records.
    bool fGetTarnInventory(TRiboInvArray& inv, const QString& fileName, bool processMessages = false);
    // Writes the array through a temporary file renamed into place; message says why it failed.
    bool fSaveTarnInventory(const TRiboInvArray& inv, const QString& fileName, QString& message,
                            bool processMessages = false);
    // Sorts and sets CurrentSortOrder. With keep, the index of the first record whose cart holds
    // the first four characters of the cart that was at index; -1 otherwise.
    int ftarnCartSort(TRiboInvArray& inv, TInvSort order, int index = -1, bool keep = false);

    // Binary search of an array in cart order by the first four characters; "****" is never
    // found, nor anything in an empty array.
    static int fFindInvCart(const TRiboInvArray& inv, const QString& cart);
    static bool fFindInvCartRec(const TRiboInvArray& inv, const QString& cart, TRiboInvRec& record);
    // The first record whose cart number contains the text, without regard to case; -1.
    static int fFindInvCartS(const TRiboInvArray& inv, const QString& text);

    static platform::TDateTime ftarnCalcBegDate(std::int32_t value) { return pvTarnCalcBegDate(value); }
    static platform::TDateTime ftarnCalcEndDate(std::int32_t value) { return pvTarnCalcEndDate(value); }
    static QString ftarnCalcBegDateStr(std::int32_t value) { return pvTarnCalcBegDateStr(value); }
    static QString ftarnCalcEndDateStr(std::int32_t value) { return pvTarnCalcEndDateStr(value); }
    // Centiseconds as "mm:ss.hh" (21,050 gives "03:30.50").
    static QString ftarnCalcTimeStr(std::int32_t centiseconds);
    static int fCalcLengthSecs(std::int32_t centiseconds) { return centiseconds / 100; }
    // Begin day <= the date's whole days <= end day.
    static bool ftarnValidDate(std::int32_t begValue, std::int32_t endValue, platform::TDateTime date);
    static bool ftarnValidDateDT(platform::TDateTime begDate, platform::TDateTime endDate,
                                 platform::TDateTime date);

private:
    void raiseProgress(const TProgressEvent& e, int percent) {
        if (e)
            e(this, percent);
    }
};

} // namespace formats
