// Kinds, lengths, loading, saving and editing of play-log arrays. The repairs are in
// pvRiboGenLogRepair.cpp, the searches in pvRiboGenLogSearch.cpp.
#include "common/formats/pvRiboGenLog.h"

#include "common/eventlog/pvAppEventLog.h"
#include "common/formats/PVDisk.h"
#include "common/formats/byteFields.h"
#include "platform/clock.h"
#include "platform/dialogservice.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace formats {

namespace {

// Turns play-log files into arrays of records and back, reads the meaning of single records and
// edits arrays in place. On load, bytes pass from LogLineReader into a fixed line buffer and then
// into a record, whose type letter decides whether it is kept. On save, buildLine lays every
// record into its 69 bytes of one block, which QSaveFile then puts in place of the old file. The
// array belongs to the caller; the component itself serves only to raise events. Trouble is told
// by the return value, with the reason in the event log, a dialog or a message text.
const QString kLogSource = QStringLiteral("RiboGenLog");

void logError(const QString& text) {
    eventlog::pLogEvent(kLogSource, text, eventlog::llNormal);
}

// Reads the lines of a play-log file as the station's text files have always been read: a line
// ends at a carriage return, a line feed or the pair; of each line only the first `keep`
// characters are taken and the rest is skipped.
class LogLineReader {
public:
    explicit LogLineReader(QFile& device) : device_(device) {}

    // May read the next block to decide, so a file that ends exactly at a block boundary is not
    // taken to hold one more line.
    bool atEnd() {
        fill();
        return pos_ >= buf_.size();
    }
    bool failed() const { return failed_; }

    // Copies at most keep characters of the next line into out, each zero byte as a space;
    // returns how many.
    int readLine(char* out, int keep) {
        // Counts across blocks, because a line can be split between two reads; keep - n is then
        // the room still left in out.
        int n = 0;
        while (fill()) {
            const char* data = buf_.constData();
            const qsizetype size = buf_.size();
            // The line ends at the first carriage return or line feed.
            const char* from = data + pos_;
            const char* cr = static_cast<const char*>(std::memchr(from, '\r', size_t(size - pos_)));
            const char* limit = cr ? cr : data + size;
            // The search stops at the carriage return found above, so the earlier of the two
            // endings wins: in "ab\ncd\r" the carriage return is at 5, the line feed at 2, and the
            // line ends at 2.
            const char* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(limit - from)));
            const qsizetype end = (lf ? lf : limit) - data;
            // Becomes zero once keep characters are taken, yet the loop goes on, so pos_ still
            // reaches the line's end and the next call starts on a fresh line.
            const qsizetype take = std::min<qsizetype>(end - pos_, keep - n);
            for (qsizetype i = 0; i < take; ++i) {
                const char c = data[pos_ + i];
                out[n + int(i)] = c ? c : ' ';
            }
            n += int(take);
            pos_ = end;
            if (end == size)
                continue; // the line goes on in the next block
            // The ending is copied out before fill() can replace buf_ and leave data pointing at
            // the old block. A carriage return that closes one block and a line feed that opens
            // the next still count as one ending, because fill() fetches that next block before
            // the test.
            const char c = data[pos_++];
            if (c == '\r' && fill() && buf_.constData()[pos_] == '\n')
                ++pos_;
            return n;
        }
        // Reached when the file stops without a line ending; what was gathered so far is the last
        // line.
        return n;
    }

private:
    // True while a character is waiting at pos_.
    bool fill() {
        if (pos_ < buf_.size())
            return true;
        if (eof_)
            return false;
        // Replaces the whole block, so it may run only when the old one is used up; pointers taken
        // from the old block are void from here on.
        buf_ = device_.read(64 * 1024);
        pos_ = 0;
        if (buf_.isEmpty()) {
            // Stays set, so the device is not read again after the first empty read.
            eof_ = true;
            if (!device_.atEnd() && device_.error() != QFileDevice::NoError)
                failed_ = true;
            return false;
        }
        return true;
    }

    // Borrowed: the caller opens and closes the file and must keep it alive as long as the reader.
    QFile& device_;
    QByteArray buf_;
    // Index in buf_ of the next unread character; equal to the size of buf_ when the block is used
    // up.
    qsizetype pos_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// The 69 bytes of the file line of a record.
void buildLine(const TRiboLogRec& rec, bool fourDigitLengths, char* line) {
    line[0] = rec.LineType;
    std::memcpy(line + 1, rec.LogTime.data(), 4);
    std::memcpy(line + 5, rec.Body.data(), TRiboLogRec::BodySize);
    // In a loaded record the last body byte is the zero set by fLoadLogFile; the file line carries
    // a space there instead.
    line[5 + TRiboLogRec::BodySize - 1] = ' ';
    line[67] = '\r';
    line[68] = '\n';
    if (fourDigitLengths && rec.LineType == 'C') {
        // Body columns 34-38 hold the length. Only a length whose minutes start with "0" has a
        // four-digit form; 100 minutes and more are written whole.
        char* field = line + 5 + 33;
        // first and last close in on the part of the field that is not blank. In an all-blank
        // field first passes last, and the field is left as it is.
        int first = 0, last = 4;
        while (first <= last && field[first] == ' ')
            ++first;
        while (last >= first && field[last] == ' ')
            --last;
        // "00330" becomes "0330 ", while "10000" (100 minutes) starts with "1" and stays whole. A
        // field that already reads "0330 " has last at 3, so it is not shortened a second time.
        if (first == 0 && last == 4 && field[0] == '0') {
            // Source and target overlap by three bytes, which memmove allows and memcpy does not.
            std::memmove(field, field + 1, 4);
            field[4] = ' ';
        }
    }
}

} // namespace

// ---------------------------------------------------------------- kinds and fields

TRiboLogItemType TpvRiboGenLog::fGetItemType(const TRiboLogRec& rec) {
    // A lower-case letter counts here, unlike in the two directive functions below, which want an
    // upper-case "D".
    switch (asciiUpper(rec.LineType)) {
    case 'I':
        return litInfo;
    case 'B':
        return litBlank;
    case 'C':
        // Both kinds share the letter "C"; four asterisks in body columns 4-7 mark the open avail.
        return std::memcmp(rec.Body.data() + 3, "****", 4) == 0 ? litOpenAvail : litAudio;
    case 'D':
        return litDirective;
    case 'L':
        return litLogNote;
    case 'P':
        return litProgTitle;
    default:
        return litUnknown;
    }
}

TRiboDirectiveType TpvRiboGenLog::fGetDirectiveType(const TRiboLogRec& rec) {
    if (rec.LineType != 'D')
        return dtUnknown;
    // Only the first two body bytes decide, and they are upper-cased first, so "pv" is taken as
    // "PV".
    const char code[2] = {asciiUpper(rec.Body[0]), asciiUpper(rec.Body[1])};
    auto is = [&](const char* c) { return code[0] == c[0] && code[1] == c[1]; };
    // Two spellings of one directive; fFixLogTimes rewrites "XF" to "PV", but a log that was not
    // repaired may still hold either.
    if (is("PV") || is("XF"))
        return dtExecFunction;
    if (is("LW"))
        return dtLoadWindow;
    if (is("LP"))
        return dtLoadPlay;
    if (is("LR"))
        return dtLoadRequired;
    if (is("LS"))
        return dtLoadOptional;
    if (is("PC"))
        return dtPlayCart;
    return dtUnknown;
}

TRiboDirectiveMark TpvRiboGenLog::fGetDirectiveMark(const TRiboLogRec& rec) {
    if (rec.LineType != 'D')
        return dmUnknown;
    // Column 27 is asked first, since "$" has two meanings: there it is the cast-off mark, while
    // in columns 28-55 it makes a load window value, and only if column 27 holds none of the
    // marks.
    switch (rec.bodyCol(27)) {
    case '$':
        return dmCastOff;
    case '~':
        return dmTimeApprox;
    case '^':
        return dmSuspendAuto;
    case ':':
        return dmTimeOffset;
    case '!':
        return dmHardSync;
    case '@':
        return dmResumeAuto;
    default:
        break;
    }
    for (int col = 28; col <= 55; ++col)
        if (rec.bodyCol(col) == '$')
            return dmLoadWindowValue;
    return dmUnknown;
}

int TpvRiboGenLog::fGetItemTime(const TRiboLogRec& rec) {
    int t = hhmmToSecs(rec.LogTime);
    if (t < 0)
        return -1;
    if (fGetDirectiveMark(rec) == dmTimeOffset) {
        // The default of -1 makes unreadable digits spoil the whole time instead of passing as an
        // offset of zero. "0915" with mark ":" and "20" in columns 28-29 gives 33,300 + 20 =
        // 33,320.
        int s = strToIntDef(rec.bodyBytes(28, 29), -1);
        if (s < 0 || s > 59)
            return -1;
        t += s;
    }
    return t;
}

int TpvRiboGenLog::fLengthStrToSecs(const QString& text) {
    QString s = text;
    // The separators go first, so that "3:30" and "330" take the same path and the number of
    // characters left tells where the minutes end.
    s.remove(':');
    s.remove('.');
    s = s.trimmed();
    const QByteArray b = platform::toStationText(s);
    int minutes = 0, seconds = 0;
    // The last two digits are the seconds and the rest the minutes: "00330" is 3 and 30, or 210
    // seconds. A text of another size leaves both at zero, so an empty text gives 0 and not -1.
    switch (b.size()) {
    case 5:
        minutes = strToIntDef(b.left(3), 0);
        seconds = strToIntDef(b.right(2), 0);
        break;
    case 4:
        minutes = strToIntDef(b.left(2), 0);
        seconds = strToIntDef(b.right(2), 0);
        break;
    case 3:
        minutes = strToIntDef(b.left(1), 0);
        seconds = strToIntDef(b.right(2), 0);
        break;
    default:
        break;
    }
    // Seconds of 60 to 99 carry one minute over: "0275" is 2 minutes and 75 seconds, which becomes
    // 3:15, or 195.
    if (seconds > 59) {
        seconds -= 60;
        minutes += 1;
    }
    int hours = 0;
    // Minutes beyond an hour are split so that they pass the range check below: "10000" is 100
    // minutes, thus 1 hour 40, or 6,000 seconds.
    if (minutes >= 60) {
        hours = minutes / 60;
        minutes %= 60;
    }
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

QString TpvRiboGenLog::fSecsToLengthStr(int secs) {
    // 59,999 seconds is 999:59, the longest length whose minutes fit three digits.
    if (secs < 0 || secs >= 60000)
        return QStringLiteral("00000");
    return QString::asprintf("%03d%02d", secs / 60, secs % 60);
}

// ---------------------------------------------------------------- whole arrays

bool TpvRiboGenLog::fNewLogArray(TRiboLogArray& log) {
    try {
        // Without the clear, resize would keep an old element 0 with its contents instead of
        // making a fresh one.
        log.clear();
        log.resize(1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool TpvRiboGenLog::fLoadLog(const QString& fileName, TRiboLogArray& log, int firstRecordId) {
    return fLoadLogFile(fileName, log, firstRecordId);
}

bool TpvRiboGenLog::fLoadLogFile(const QString& fileName, TRiboLogArray& log, int firstRecordId) {
    QFile file(fileName);
    // When the file cannot be opened the caller's array is still untouched; the later failures
    // leave it cleared or partly filled.
    if (!file.open(QIODevice::ReadOnly)) {
        logError("Unable to open the log " + fileName + ": " + file.errorString() + " [fLoadLogFile]");
        return false;
    }
    // Whole 69-byte lines that fit in the file. It sizes the array and scales the progress but
    // does not limit the loop; a file of under 69 bytes gives 0 and is refused.
    const qint64 estimate = file.size() / TRiboLogRec::LineSize;
    log.clear();
    if (estimate <= 0) {
        logError("The log " + fileName + " is shorter than one log line. [fLoadLogFile]");
        return false;
    }
    try {
        log.reserve(size_t(estimate));
    } catch (const std::bad_alloc&) {
        logError("Out of memory loading the log " + fileName + ". [fLoadLogFile]");
        return false;
    }

    // From here on the code runs through to raiseEnd, so a begin event is matched by an end event;
    // the returns above raise neither.
    raiseBegin(OnLoadBegin, false, fileName);
    bool result = true;
    QStringList errors;
    LogLineReader reader(file);
    int lineNo = 0;
    try {
        while (!reader.atEnd()) {
            // Every line is read into a 69-byte buffer: at most 68 characters, the rest of the line
            // skipped; a zero byte reads as a space and a short line is padded with spaces.
            char buf[TRiboLogRec::LineSize];
            std::memset(buf, ' ', sizeof buf);
            reader.readLine(buf, TRiboLogRec::LineSize - 1);
            ++lineNo;
            if (reader.failed()) {
                result = false;
                break;
            }

            TRiboLogRec rec;
            rec.LineType = buf[0];
            std::memcpy(rec.LogTime.data(), buf + 1, 4);
            // Takes 61 body characters and leaves the 62nd byte for the zero that ends the text.
            // The two characters read beyond that are dropped; in a line written by buildLine they
            // are the padding space at the end of the body and nothing more of the text.
            std::memcpy(rec.Body.data(), buf + 5, TRiboLogRec::BodySize - 1);
            rec.Body[TRiboLogRec::BodySize - 1] = 0;
            rec.LineEnd = {'\r', '\n'};
            // An empty line arrives here as all spaces, so its type is unknown and it is reported
            // and skipped too.
            if (fGetItemType(rec) == litUnknown) {
                errors << QStringLiteral("Line %1: \"%2\"")
                              .arg(lineNo)
                              .arg(platform::fromStationText(buf, TRiboLogRec::LineSize));
                continue;
            }
            rec.RecordID = firstRecordId + int(log.size());
            log.push_back(rec);
            // The percentage is capped because lines shorter than 69 bytes can make more records
            // than estimated.
            if (log.size() % 30 == 0)
                raiseProgress(OnLoadProgress,
                              int(std::min<qint64>(100, qint64(log.size()) * 100 / estimate)));
        }
    } catch (const std::bad_alloc&) {
        result = false;
    }
    if (!result)
        logError("Unable to read the log " + fileName + " after line " + QString::number(lineNo) + ": " +
                 file.errorString() + " [fLoadLogFile]");
    // Gives back what was reserved for skipped lines.
    log.shrink_to_fit();
    file.close();
    raiseEnd(OnLoadEnd, result);
    // Skipped lines are reported after the end event and do not turn the result to false.
    if (!errors.isEmpty()) {
        for (const QString& e : errors)
            logError("Skipped a line of unknown type in " + fileName + ": " + e + " [fLoadLogFile]");
        if (OnLogLoadError)
            OnLogLoadError(this, errors);
    }
    return result;
}

bool TpvRiboGenLog::fSaveLog(const QString& fileName, const TRiboLogArray& log, bool fourDigitLengths,
                             bool beep) {
    using namespace platform;
    const qint64 count = qint64(log.size());
    const qint64 needed = count * TRiboLogRec::LineSize;
    const qint64 old = fGetFileSize(fileName);
    // A free space that cannot be read does not stop the save (the temporary file and its rename
    // keep the old log whole if the disk fills); one known to be short does.
    TDiskSpace space;
    const bool spaceKnown = pvGetDiskSpace(QFileInfo(fileName).absolutePath(), space);
    if (!spaceKnown)
        logError("The free space of the drive of " + fileName +
                 " could not be read; the log is saved without that check. [fSaveLog]");
    if (spaceKnown && space.availableBytes - old < needed) {
        const QString msg =
            QStringLiteral("There's not enough disk space on the target drive to save the finished log.");
        logError(msg + " (" + fileName + ") [fSaveLog]");
        MessageDlg(msg, MsgDlgType::mtError, mbOK);
        return false;
    }

    const QFileInfo info(fileName);
    const bool exists = info.exists();
    if (exists) {
        if (beep)
            dialogs().beep();
        const int answer = MessageDlg("The log " + fileName.toUpper() + " already exists.\nOverwrite it?",
                                      MsgDlgType::mtWarning, mbYesNo);
        if (answer != mrYes)
            return false;
    }

    // The new log goes to a temporary file beside the old one, which is replaced only once every
    // byte is on the disk.
    QSaveFile out(fileName);
    // Without this, Qt could write straight into the old log when no temporary file can be made
    // beside it, and a failed write would then damage that log.
    out.setDirectWriteFallback(false);
    const bool opened = out.open(QIODevice::WriteOnly);
    // The rename that ends the save needs rights on the folder, not on the old file, so a
    // write-protected log must be refused here explicitly.
    if (exists && (!opened || !info.isWritable())) {
        const QString msg = "Unable to open " + fileName + ".\nAccess to the file was denied.";
        logError(msg.simplified() + " [fSaveLog]");
        MessageDlg(msg, MsgDlgType::mtError, mbOK);
        return false;
    }
    if (!opened) {
        const QString msg = "Unable to create the file: \n" + fileName + ".";
        logError(msg.simplified() + " " + out.errorString() + " [fSaveLog]");
        MessageDlg(msg, MsgDlgType::mtError, mbOK);
        return false;
    }

    raiseBegin(OnSaveBegin, true, fileName);
    bool result = true;
    QByteArray bytes;
    bytes.resize(needed);
    // With an empty log the loop does not run, so the division by count is not reached and an
    // empty file is written.
    for (qint64 i = 0; i < count; ++i) {
        if (i % 30 == 0)
            raiseProgress(OnSaveProgress, int(i * 100 / count));
        buildLine(log[size_t(i)], fourDigitLengths, bytes.data() + i * TRiboLogRec::LineSize);
    }
    // commit() runs only when every byte was accepted; until it renames the temporary file, the
    // old log stays in place.
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        const QString msg = out.errorString();
        out.cancelWriting();
        logError("Unable to write the log " + fileName + ": " + msg + " [fSaveLog]");
        MessageDlg(msg, MsgDlgType::mtCustom, mbOK);
        result = false;
    }
    // Must follow commit(), as before it the name still belongs to the old file. A failure here
    // only warns, because the log itself is saved.
    if (result && !fSetFileDateTime(fileName, Now())) {
        logError("Unable to update log file date/time stamp: " + fileName + " [fSaveLog]");
        MessageDlg(QStringLiteral("Unable to update log file date/time stamp"), MsgDlgType::mtWarning, mbOK);
    }
    raiseEnd(OnSaveEnd, result);
    return result;
}

bool TpvRiboGenLog::fLogToStrings(const TRiboLogArray& log, QStringList& list) {
    list.clear();
    if (log.empty())
        return false;
    list.reserve(qsizetype(log.size()));
    for (const TRiboLogRec& rec : log) {
        char text[67];
        text[0] = rec.LineType;
        std::memcpy(text + 1, rec.LogTime.data(), 4);
        // Bytes behind the terminating zero are not shown; the spaces laid down next fill their
        // place, so every text keeps its 67 characters.
        const int bodyLen = zeroTerminatedLength(rec.Body);
        std::memset(text + 5, ' ', TRiboLogRec::BodySize);
        std::memcpy(text + 5, rec.Body.data(), size_t(bodyLen));
        list << platform::fromStationText(text, 67);
    }
    return true;
}

// ---------------------------------------------------------------- editing

bool TpvRiboGenLog::fInsertLogItem(TRiboLogArray& log, const TRiboLogRec& rec, QString& message, int index) {
    if (index < 0) {
        message = QStringLiteral("Error: List index out of bounds (%1)").arg(index);
        return false;
    }
    try {
        // An index at or past the end appends: index 99 in a log of five elements puts the record
        // at 5, while the message still names 99.
        if (size_t(index) >= log.size())
            log.push_back(rec);
        else
            log.insert(log.begin() + index, rec);
    } catch (const std::bad_alloc& e) {
        message = QStringLiteral("Error: ") + e.what();
        return false;
    }
    message = QStringLiteral("Insertion at index %1 successful.").arg(index);
    return true;
}

bool TpvRiboGenLog::fDeleteLogItem(TRiboLogArray& log, int index, QString& message) {
    if (index < 0 || size_t(index) >= log.size()) {
        message = QStringLiteral("Error: List index out of bounds (%1)").arg(index);
        return false;
    }
    log.erase(log.begin() + index);
    message = QStringLiteral("Deletion at index %1 successful.").arg(index);
    return true;
}

bool TpvRiboGenLog::fMoveLogItem(TRiboLogArray& log, const TRiboLogRec& rec, QString& message,
                                 int destination, int source) {
    const int count = int(log.size());
    if (source < 0 || source >= count) {
        message = QStringLiteral("Error: List index out of bounds (%1)").arg(source);
        return false;
    }
    // A move to a neighbouring place swaps the two elements of the log itself; rec is not used and
    // message stays empty on success.
    if (destination == source + 1 || destination == source - 1) {
        message.clear();
        // The last element moved to the end of the log is already there.
        if (destination >= 0 && destination < count)
            std::swap(log[size_t(destination)], log[size_t(source)]);
        else if (destination < 0) {
            message = QStringLiteral("Error: List index out of bounds (%1)").arg(destination);
            return false;
        }
        return true;
    }
    // The old element is removed only once the copy is in place, so a failed insertion loses
    // nothing.
    if (!fInsertLogItem(log, rec, message, destination))
        return false;
    // An insertion at or before source pushes the old element up by one. Moving 5 to 2 therefore
    // deletes index 6; moving 2 to 5 deletes index 2, after which the copy stands at 4, just
    // before the element that was at 5.
    return fDeleteLogItem(log, source >= destination ? source + 1 : source, message);
}

// ---------------------------------------------------------------- files

qint64 TpvRiboGenLog::fGetFileSize(const QString& fileName) {
    QFileInfo info(fileName);
    return info.exists() && info.isFile() ? info.size() : 0;
}

qint64 TpvRiboGenLog::fGetDiskFree(const QString& fileName) {
    TDiskSpace space;
    if (!pvGetDiskSpace(QFileInfo(fileName).absolutePath(), space))
        return 0;
    return space.availableBytes;
}

bool TpvRiboGenLog::fSetFileDateTime(const QString& fileName, platform::TDateTime localTime) {
    // Opens without O_CREAT, so a missing file gives false and is not created.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const qint64 ms = platform::toQDateTime(localTime).toMSecsSinceEpoch();
    qint64 secs = ms / 1000, rest = ms % 1000;
    // A time before 1970 leaves a negative remainder, but the nanoseconds must not be negative:
    // -1,500 ms becomes -2 seconds plus 500 ms.
    if (rest < 0) {
        rest += 1000;
        secs -= 1;
    }
    struct timespec times[2];
    times[0].tv_sec = time_t(secs);
    times[0].tv_nsec = long(rest) * 1000000L;
    times[1] = times[0];
    const bool ok = ::futimens(fd, times) == 0;
    ::close(fd);
    return ok;
}

} // namespace formats
