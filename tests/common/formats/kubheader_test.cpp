/*
 * Checks the header code for .Kub files against real files and hand-set header bytes. Most file
 * tests follow one path: a fixture builds the bytes and writes them to a temporary folder, the
 * header is read into a TKubFileRec, and that record is then decoded for display, changed and
 * written back, or compared with other records. The tests at the end need no files: they feed
 * single bytes to the decoders and check the packed form of a record. The header is 2048 bytes, a
 * main part of 256 and an extension of 1792, so an offset written as 256 + n is byte n of
 * HeaderExt.
 */
#include "common/formats/kubFixture.h"
#include "common/formats/pvRibo_Kub_Hdr_Class.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace formats;
using namespace kubtest;

namespace {

// Each test gets its own folder, which QTemporaryDir deletes with the fixture, so tests can reuse
// file names such as 1234.Kub without meeting each other's files.
class KubHeaderFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    // A failed read is reported but does not stop the test, because a fatal assertion cannot be
    // used in a function that returns a value. The caller then goes on with whatever the record
    // holds, so later failures in the same test may only be a result of this one.
    TKubFileRec read(const QString& name) {
        TKubFileRec rec;
        QString error;
        EXPECT_TRUE(TKubHeaderClass::fReadFileHeader(path(name), rec, &error)) << error.toStdString();
        return rec;
    }
    QByteArray contents(const QString& name) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

// One row of input and expected results. The name is input too: a name with a cut number, such as
// 2003-01.Kub, decides the kind before the marker is looked at.
struct KindCase {
    const char* name;
    KubFixture fixture;
    double version;
    char kind;
};

} // namespace

// The marker is looked for at byte 252 of the main header before version 1.4 and at byte 256 +
// 1788 from 1.4 on. That is why 3002.Kub, a 1.4 file with a marker only at 252, is expected to be
// of kind 'E', the same as a file with no marker.
TEST_F(KubHeaderFiles, EachVersionAndKindReadsDecodesAndRewrites) {
    const KindCase cases[] = {
        {"1001.Kub", singleCart(V12, "Twelve single", 1000), 1.2, 'S'},
        {"1002.Kub", singleCart(V13, "Thirteen single", 1000), 1.3, 'S'},
        {"1003.Kub", singleCart(V14, "Fourteen single", 1000), 1.4, 'S'},
        {"2001.Kub", masterCart(V12, "Twelve master", 1, {1, 2}), 1.2, 'M'},
        {"2002.Kub", masterCart(V13, "Thirteen master", 1, {1, 2}), 1.3, 'M'},
        {"2003.Kub", masterCart(V14, "Fourteen master", 1, {1, 2}), 1.4, 'M'},
        // A cut is a cut by its name, whatever its marker says.
        {"2003-01.Kub", masterCart(V14, "Cut one", 1, {1}), 1.4, 'C'},
        {"2002-02.Kub", singleCart(V13, "Cut two", 500), 1.3, 'C'},
        {"3001.Kub", singleCart(V13, "No marker", 10).u32(252, 0), 1.3, 'E'},
        {"3002.Kub",
         singleCart(V14, "Marker in the wrong place", 10).u32(256 + 1788, 0).u32(252, SingleMarker), 1.4,
         'E'},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.fixture.write(path(c.name)));
        TKubFileRec rec = read(c.name);
        EXPECT_EQ(rec.Kind, c.kind);
        EXPECT_DOUBLE_EQ(TKubHeaderClass::fGetHeaderVersion(rec.Header), c.version);
        EXPECT_EQ(rec.FileName, c.name);
        // Path keeps its closing slash, so a full name is simply Path followed by FileName.
        EXPECT_EQ(rec.Path, dir.path() + "/");
        EXPECT_EQ(rec.CartName, QString(c.name).section('.', 0, 0));
        // The 2048 header bytes plus the 512 bytes of audio that the fixture writes by default.
        EXPECT_EQ(rec.FileSize, 2048 + 512);

        // Rewrite with a new description through a copy: the audio and everything else stay.
        putText(rec.Header.data() + 37, 26, "Rewritten");
        QString message;
        TKubHeaderClass hc;
        ASSERT_TRUE(hc.fUpdateFileHeader(rec, false, message)) << message.toStdString();
        // The message names the temporary copy, not the final .Kub file, although the rename is
        // done by then.
        EXPECT_EQ(message,
                  "Kub Header data written to " + path(QString(c.name).section('.', 0, 0) + ".^^^") + ".");
        // The whole 26-byte description field is expected to be cleared before the new text goes
        // in. "Rewritten" has 9 characters and "Thirteen master" 15, so without clearing, the last
        // 6 letters of the old text would stay behind the new one.
        QByteArray expected = c.fixture.header();
        std::memset(expected.data() + 37, 0, 26);
        std::memcpy(expected.data() + 37, "Rewritten", 9);
        QByteArray now = contents(c.name);
        ASSERT_EQ(now.size(), 2048 + 512);
        // The header is compared byte for byte, so a rewrite that touched a marker, a date or the
        // version text would show up here.
        EXPECT_EQ(now.left(2048), expected);
        EXPECT_EQ(read(c.name).Kind, c.kind);
    }
    // No temporary copy is left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.^^^"}, QDir::Files).isEmpty());
}

// The audio length comes from the block count and the bit rate: a block is 256 bytes or 2048 bits,
// and bits divided by kbit/s give milliseconds. Fractions are dropped, not rounded: the aux mark
// at block 500 is 500 x 2048 / 1411 = 725.7 ms and shows as .725.
TEST_F(KubHeaderFiles, DisplayOfASingleCart) {
    ASSERT_TRUE(singleCart(V13, "Morning Jingle", 1000).u32(132, 500).write(path("1234.Kub")));
    TKubFileRec rec = read("1234.Kub");
    TKubDisplayRecord d;
    ASSERT_TRUE(TKubHeaderClass::fHeaderToDisplay(rec, d));
    EXPECT_EQ(d.Cart, "1234");
    EXPECT_EQ(d.Kind, 'S');
    EXPECT_EQ(d.Description, "Morning Jingle");
    EXPECT_EQ(d.LogLength, "3:30");
    EXPECT_EQ(d.Agency, "AGENCY");
    EXPECT_EQ(d.FileType, "PCM");
    EXPECT_TRUE(d.Stereo);
    EXPECT_EQ(d.SampleRate, "44.1 kHz");
    EXPECT_EQ(d.BitRate, 1411);
    EXPECT_EQ(d.Blocks, 1000u);
    EXPECT_EQ(d.LengthText, "00:00:01.451"); // 1000 x 2048 / 1411 ms
    EXPECT_EQ(d.AuxMark, 500u);
    EXPECT_EQ(d.AuxMarkText, "00:00:00.725");
    EXPECT_EQ(d.AnalogGain, "0");
    EXPECT_EQ(d.DigitalGain, "6");
    EXPECT_EQ(d.FactoryAnalogGain, "-6");
    EXPECT_EQ(d.FactoryDigitalGain, "0");
    // Dates are given as TDateTime days, which lie 366 above the day word in the header: word
    // 39000 becomes 39366.
    EXPECT_DOUBLE_EQ(d.StartDate, 39366);
    EXPECT_DOUBLE_EQ(d.EndDate, 39466);
    EXPECT_EQ(d.DistributionText, "1 3");
    // Bit 0 stands for node 1, so 0x5 has bits 0 and 2 set and reads as nodes 1 and 3.
    EXPECT_EQ(d.NodeSet, 0x5u);
    EXPECT_EQ(d.OwnerNode, 2u);
    EXPECT_EQ(d.TransferState, "XO_XFER_COMPLETE");
    EXPECT_EQ(d.VersionText, "Kub File Version 1.3");
    EXPECT_DOUBLE_EQ(d.Version, 1.3);
    EXPECT_EQ(d.FileSize, 2560);
    EXPECT_TRUE(d.NextCut.isEmpty());
    EXPECT_TRUE(d.RotationText.isEmpty());
    // Before version 1.4 the extension does not count.
    EXPECT_TRUE(d.Artist.isEmpty());
    EXPECT_TRUE(d.Intro.isEmpty());
    // Fields without an extension do not share one empty value: the entries of Values read
    // 16777215 while Value272 reads 0 and the texts are empty. Code that tests for "not set" has
    // to know which field it is looking at.
    EXPECT_EQ(d.Values[0], 16777215u);
    EXPECT_EQ(d.Values[6], 16777215u);
    EXPECT_EQ(d.Value272, 0u);

    // Without an aux mark its text is the length text.
    putLE(rec.Header.data() + 132, 4, 0);
    ASSERT_TRUE(TKubHeaderClass::fHeaderToDisplay(rec, d));
    EXPECT_EQ(d.AuxMarkText, d.LengthText);
}

TEST_F(KubHeaderFiles, DisplayOfVersion14ExtensionAndMaster) {
    // The times from 256 + 220 on are milliseconds in four-byte words. 3723004 is 3600000 + 120000
    // + 3000 + 4, which gives 01:02:03.004.
    KubFixture single = singleCart(V14, "Fourteen", 2000);
    single.bytes(256 + 0, "The Artist")
        .bytes(256 + 64, "The Album")
        .bytes(256 + 128, "and that was that")
        .u32(256 + 192, 1)
        .u32(256 + 216, 7)
        .u32(256 + 220, 5250)
        .u32(256 + 224, 61001)
        .u32(256 + 228, 1000)
        .u32(256 + 232, 3723004)
        .u32(256 + 236, 0)
        .bytes(256 + 240, "JINGLE")
        .bytes(256 + 256, "SPOT-77")
        .u32(256 + 272, 42)
        .bytes(256 + 276, "1111")
        .bytes(256 + 284, "2222")
        .bytes(256 + 1092, "a tag");
    ASSERT_TRUE(single.write(path("1400.Kub")));
    TKubDisplayRecord d;
    ASSERT_TRUE(TKubHeaderClass::fHeaderToDisplay(read("1400.Kub"), d));
    EXPECT_EQ(d.Artist, "The Artist");
    EXPECT_EQ(d.Album, "The Album");
    EXPECT_EQ(d.OutCue, "and that was that");
    EXPECT_EQ(d.Values[0], 1u);
    // Values is a run of four-byte words from extension byte 192, so entry 6 lies at 192 + 6 x 4 =
    // 216, where the fixture put the 7.
    EXPECT_EQ(d.Values[6], 7u);
    EXPECT_EQ(d.Intro, "00:00:05.250");
    EXPECT_EQ(d.Outro, "00:01:01.001");
    EXPECT_EQ(d.HookStart, "00:00:01.000");
    EXPECT_EQ(d.HookEnd, "01:02:03.004");
    // A stored zero is a real time in version 1.4 and shows as zero, not as an empty text.
    EXPECT_EQ(d.FadeStart, "00:00:00.000");
    EXPECT_EQ(d.Category, "JINGLE");
    EXPECT_EQ(d.SpotId, "SPOT-77");
    EXPECT_EQ(d.Value272, 42u);
    EXPECT_EQ(d.PreLinkCart, "1111");
    EXPECT_EQ(d.PostLinkCart, "2222");
    EXPECT_EQ(d.TagText, "a tag");
    EXPECT_TRUE(d.RotationList.isEmpty());

    KubFixture master = masterCart(V14, "Rotating", 2, {3, 1, 2});
    master.bytes(256 + 292, "AAAA").bytes(256 + 300, "BBBB");
    ASSERT_TRUE(master.write(path("5000.Kub")));
    // The display record still holds the values of the single cart. The empty length and gain
    // texts below therefore also show that fHeaderToDisplay clears what a master does not fill.
    ASSERT_TRUE(TKubHeaderClass::fHeaderToDisplay(read("5000.Kub"), d));
    EXPECT_EQ(d.Kind, 'M');
    EXPECT_EQ(d.FileType, "mcHdr");
    EXPECT_EQ(d.SampleRate, "----");
    EXPECT_FALSE(d.Stereo);
    EXPECT_EQ(d.BitRate, 0);
    EXPECT_TRUE(d.LengthText.isEmpty());
    EXPECT_TRUE(d.AnalogGain.isEmpty());
    EXPECT_EQ(d.NextCut, "2");
    // The text keeps the stored playing order and ends in a space, while the set below only tells
    // which cuts take part. Use the text when the order matters.
    EXPECT_EQ(d.RotationText, "3 1 2 ");
    EXPECT_EQ(d.RotationSet, TRotationSet().set(1).set(2).set(3));
    EXPECT_EQ(d.RotationList, "AAAA,BBBB");
    EXPECT_EQ(d.DistributionText, "1 3");
}

TEST_F(KubHeaderFiles, AHeaderOfNoKnownVersion) {
    // Version 0 headers still read: their kind comes from the marker in the main header.
    KubFixture unknown = singleCart(V13, "Odd one", 100);
    // The new text is exactly 20 characters, the full width of the version field, so no part of
    // the old version remains and no zero byte is written after it.
    std::memcpy(unknown.b.data(), "Kub File Version 9.9", 20);
    ASSERT_TRUE(unknown.write(path("9000.Kub")));
    TKubFileRec rec = read("9000.Kub");
    EXPECT_DOUBLE_EQ(TKubHeaderClass::fGetHeaderVersion(rec.Header), 0);
    EXPECT_EQ(rec.Kind, 'S');
    TKubDisplayRecord d;
    ASSERT_TRUE(TKubHeaderClass::fHeaderToDisplay(rec, d));
    EXPECT_EQ(d.VersionText, "Kub File Version 9.9");
    EXPECT_DOUBLE_EQ(d.Version, 0);

    // Neither the version text nor the marker is known here, yet both the read and the decode
    // succeed. Callers have to look at the kind 'E' to notice such a file; the return value does
    // not tell them.
    KubFixture junk;
    junk.bytes(0, "RIFF....WAVEfmt ").u32(252, 0x12345678);
    ASSERT_TRUE(junk.write(path("9001.Kub")));
    rec = read("9001.Kub");
    EXPECT_DOUBLE_EQ(TKubHeaderClass::fGetHeaderVersion(rec.Header), 0);
    EXPECT_EQ(rec.Kind, 'E');
    ASSERT_TRUE(TKubHeaderClass::fHeaderToDisplay(rec, d));
    EXPECT_TRUE(d.FileType.isEmpty());
    EXPECT_TRUE(d.LengthText.isEmpty());

    // "1.4" anywhere in the first 20 bytes moves the marker into the extension.
    KubFixture fake14;
    fake14.bytes(0, "Sort of 1.4 header").marker(MasterMarker, true);
    ASSERT_TRUE(fake14.write(path("9002.Kub")));
    rec = read("9002.Kub");
    EXPECT_DOUBLE_EQ(TKubHeaderClass::fGetHeaderVersion(rec.Header), 0);
    // The two version checks can disagree: fGetHeaderVersion returns 0 for this text while
    // fIsVersion14 says yes, and the marker follows the second one. Replacing one check with the
    // other would change the kind of such files.
    EXPECT_TRUE(TKubHeaderClass::fIsVersion14(rec.Header));
    EXPECT_EQ(rec.Kind, 'M');
}

TEST_F(KubHeaderFiles, ShortMissingUnreadableAndOverlongFilesDoNotRead) {
    // The second argument of write is the audio length and the third cuts the file to a size. A
    // header with no audio at all, 2048 bytes, is the smallest file that reads; one byte less is
    // refused.
    ASSERT_TRUE(singleCart(V13, "Exact", 0).write(path("2048.Kub"), 0));
    read("2048.Kub");
    ASSERT_TRUE(singleCart(V13, "Short", 0).write(path("2047.Kub"), 0, 2047));

    TKubFileRec rec;
    QString error;
    EXPECT_FALSE(TKubHeaderClass::fReadFileHeader(path("2047.Kub"), rec, &error));
    EXPECT_EQ(error, "File " + path("2047.Kub") +
                         " is too short for a Kub header (2047 of 2048 bytes). [fReadFileHeader]");
    EXPECT_FALSE(TKubHeaderClass::fReadFileHeader(path("none.Kub"), rec, &error));
    EXPECT_EQ(error, "File " + path("none.Kub") + " does not exist. [fReadFileHeader]");
    // A file that opens but cannot be read.
    EXPECT_FALSE(TKubHeaderClass::fReadFileHeader("/proc/self/mem", rec, &error));
    // On Linux this file opens, but its start is an unmapped address, so the first read fails.
    // That has to be reported as a read error and not as a file that is too short. The system's
    // own error text follows the prefix, so only the beginning is compared.
    EXPECT_TRUE(error.startsWith("Unable to read file /proc/self/mem: ")) << error.toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkdir("7777.Kub"));
    EXPECT_FALSE(TKubHeaderClass::fReadFileHeader(path("7777.Kub"), rec, &error));
    // Root can open a file whatever its mode says, so this part only runs for other users.
    if (geteuid() != 0) {
        ASSERT_TRUE(singleCart(V13, "Locked", 0).write(path("0000.Kub")));
        ::chmod(QFile::encodeName(path("0000.Kub")).constData(), 0);
        EXPECT_FALSE(TKubHeaderClass::fReadFileHeader(path("0000.Kub"), rec, &error));
        EXPECT_TRUE(error.startsWith("Unable to open file ")) << error.toStdString();
    }
    // A name that the record cannot hold is refused, not cut.
    ASSERT_TRUE(singleCart(V13, "Long", 0).write(path("ABCDEFGH.Kubx")));
    // The name has 13 characters. The stored record has room for 12, between the length byte at
    // 261 and the file size at 274, as the test StoredLayout shows.
    EXPECT_FALSE(TKubHeaderClass::fReadFileHeader(path("ABCDEFGH.Kubx"), rec, &error));
    EXPECT_EQ(error,
              "The file name ABCDEFGH.Kubx is longer than 12 characters; file skipped. [fReadFileHeader]");
}

TEST_F(KubHeaderFiles, RewriteKeepsStampAndModeAndWritesTheExtensionOnlyForVersion14) {
    for (const char* version : {V13, V14}) {
        SCOPED_TRACE(version);
        KubFixture k = singleCart(version, "Stamp", 100);
        // The text is placed in the extension area of both versions, so the 1.3 pass can tell
        // whether a rewrite leaves those bytes alone.
        k.bytes(256, "Old artist");
        ASSERT_TRUE(k.write(path("4000.Kub")));
        const QByteArray f = QFile::encodeName(path("4000.Kub"));
        // The first entry is the access time and the second the modification time; only the second
        // is checked after the rewrite.
        const struct timespec old[2] = {{1000000000, 0}, {1200000000, 500000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, f.constData(), old, 0), 0);
        // A read-only file does not stop the rewrite, because the work is done on a copy that then
        // takes the file's place. The loop makes the file writable again at its end, since the
        // next pass writes to the same path.
        ASSERT_EQ(::chmod(f.constData(), 0444), 0);

        TKubFileRec rec = read("4000.Kub");
        putText(rec.HeaderExt.data(), 64, "New artist");
        rec.Header[130] = 9;
        TKubHeaderClass hc;
        QStringList statuses;
        hc.OnStatus = [&](TKubHeaderClass*, const QString& s) { statuses << s; };
        QString message;
        ASSERT_TRUE(hc.fUpdateFileHeader(rec, false, message)) << message.toStdString();
        const QString temp = path("4000.^^^");
        // The order is the contract for a listener: the copy comes first, the header is changed in
        // the copy, and the real file is replaced last. A failure in the first two steps thus
        // leaves the original as it was.
        EXPECT_EQ(statuses,
                  QStringList({"Copying " + path("4000.Kub") + " to " + temp, "Updating header for " + temp,
                               "Finishing .Kub creation from " + temp}));
        struct stat st;
        ASSERT_EQ(::stat(f.constData(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        TKubFileRec back = read("4000.Kub");
        EXPECT_EQ(back.Header[130], 9);
        const bool v14 = version == V14;
        // Both passes changed the extension in memory, but for version 1.3 only the main header
        // reaches the disk: byte 130 becomes 9 and the old artist stays.
        EXPECT_EQ(getText(back.HeaderExt.data(), 64), v14 ? "New artist" : "Old artist");
        ::chmod(f.constData(), 0644);
    }
}

TEST_F(KubHeaderFiles, AlternateCopyAndFailedRewritesLeaveTheOriginal) {
    ASSERT_TRUE(singleCart(V13, "Original", 100).write(path("6000.Kub")));
    const QByteArray before = contents("6000.Kub");
    TKubFileRec rec = read("6000.Kub");
    putText(rec.Header.data() + 37, 26, "Changed");
    TKubHeaderClass hc;
    QString message;

    // With true the result goes to a file of the same base name ending in .Wyf, and the .Kub file
    // is not touched.
    ASSERT_TRUE(hc.fUpdateFileHeader(rec, true, message)) << message.toStdString();
    EXPECT_EQ(contents("6000.Kub"), before);
    EXPECT_EQ(getText(read("6000.Wyf").Header.data() + 37, 26), "Changed");

    // The temporary name is taken by a folder: the copy cannot be made.
    ASSERT_TRUE(QDir(dir.path()).mkdir("6000.^^^"));
    EXPECT_FALSE(hc.fUpdateFileHeader(rec, false, message));
    EXPECT_EQ(message, "Problem with opening or otherwise accessing " + path("6000.^^^") + ".");
    EXPECT_EQ(contents("6000.Kub"), before);
    ASSERT_TRUE(QDir(dir.path()).rmdir("6000.^^^"));

    // An alternate copy that cannot replace the existing one.
    ASSERT_TRUE(QFile::remove(path("6000.Wyf")));
    // A folder with something in it can be removed neither as a file nor as an empty folder, so
    // the old copy is sure to stay in the way.
    ASSERT_TRUE(QDir(dir.path()).mkpath("6000.Wyf/inside"));
    EXPECT_FALSE(hc.fUpdateFileHeader(rec, true, message));
    EXPECT_EQ(message, "Unable to remove existing file " + path("6000.Wyf") + ".");
    // A rewrite that fails after the copy was made also deletes that copy.
    EXPECT_FALSE(QFile::exists(path("6000.^^^")));
    EXPECT_EQ(contents("6000.Kub"), before);

    // The target is built from Path and FileName at the time of the call, so changing the name in
    // the record is enough to point both ways of writing at a missing file.
    rec.FileName = "gone.Kub";
    EXPECT_FALSE(hc.fUpdateFileHeader(rec, false, message));
    EXPECT_EQ(message, "File " + path("gone.Kub") + " does not exist.");
    EXPECT_FALSE(TKubHeaderClass::fWriteHeaderDirect(rec, message));
    EXPECT_EQ(message, "File " + path("gone.Kub") + " does not exist.");
}

TEST_F(KubHeaderFiles, DirectWriteChangesTheFileInPlaceAndStampsItNow) {
    ASSERT_TRUE(singleCart(V14, "Direct", 100).write(path("7000.Kub")));
    const QByteArray f = QFile::encodeName(path("7000.Kub"));
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, f.constData(), old, 0), 0);
    struct stat st;
    ASSERT_EQ(::stat(f.constData(), &st), 0);
    const ino_t inode = st.st_ino;

    TKubFileRec rec = read("7000.Kub");
    putText(rec.HeaderExt.data() + 1092, 512, "direct tag");
    QString message;
    ASSERT_TRUE(TKubHeaderClass::fWriteHeaderDirect(rec, message));
    EXPECT_EQ(message, "Kub Header data written to " + path("7000.Kub") + ".");
    ASSERT_EQ(::stat(f.constData(), &st), 0);
    // The same inode proves that the file was written in place. fUpdateFileHeader puts a new file
    // there instead and keeps the old stamp, whereas this way the time moves on to the present.
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_GT(st.st_mtim.tv_sec, 1000000000 + 86400);
    EXPECT_EQ(getText(read("7000.Kub").HeaderExt.data() + 1092, 512), "direct tag");
    EXPECT_EQ(contents("7000.Kub").size(), 2048 + 512);

    // Setting a file's time and reading it back, both in local time.
    const platform::TDateTime when = 39366.5 + 1234.0 / 86400000; // 2007-10-11 12:00:01.234
    ASSERT_TRUE(TKubHeaderClass::fSetFileDateTime(path("7000.Kub"), when));
    // Half a millisecond is allowed because the time passes through a fraction of a day in a
    // double; the milliseconds themselves must survive.
    EXPECT_NEAR(TKubHeaderClass::fGetFileTime(path("7000.Kub")), when, 0.5 / 86400000);
    // A missing file gives the time 0 and no error, so callers have to treat 0 as "no time".
    EXPECT_EQ(TKubHeaderClass::fGetFileTime(path("none.Kub")), 0);
    EXPECT_FALSE(TKubHeaderClass::fSetFileDateTime(path("none.Kub"), when));
}

TEST_F(KubHeaderFiles, CutListsMasterDatesAndCutDistribution) {
    ASSERT_TRUE(masterCart(V13, "Master", 1, {1, 2}, 39000, 39100).write(path("1234.Kub")));
    ASSERT_TRUE(singleCart(V13, "Cut two", 100, 38990, 39050).write(path("1234-02.Kub")));
    ASSERT_TRUE(singleCart(V13, "Cut one", 100, 39010, 39200).write(path("1234-01.Kub")));
    // Another node set: not a cut to keep in step.
    ASSERT_TRUE(singleCart(V13, "Cut three", 100).u16(124, 0x0001).write(path("1234-03.Kub")));
    // Only contains the cart: not its cut.
    ASSERT_TRUE(singleCart(V13, "Stranger", 100).write(path("X1234-04.Kub")));
    std::vector<TKubFileRec> all;
    for (const char* n : {"1234.Kub", "1234-02.Kub", "X1234-04.Kub", "1234-03.Kub", "1234-01.Kub"})
        all.push_back(read(n));
    const TKubFileRec master = all[0];

    // The records stand in the order master, cut 02, stranger, cut 03, cut 01. A cut must begin
    // with the cart name: from index 2 the stranger X1234-04 is passed over for index 3, and "234"
    // finds nothing although it occurs inside the names. The search does not wrap round, so
    // starting at 1 misses the master at 0.
    EXPECT_EQ(TKubHeaderClass::fFindCutRec(all, 0, "1234"), 1);
    EXPECT_EQ(TKubHeaderClass::fFindCutRec(all, 2, "1234"), 3);
    EXPECT_EQ(TKubHeaderClass::fFindCutRec(all, 0, "234"), -1);
    EXPECT_EQ(TKubHeaderClass::fFindFileRec(all, 0, "1234-01"), 4);
    EXPECT_EQ(TKubHeaderClass::fFindFileRec(all, 1, "1234"), -1);

    std::vector<TKubFileRec> cuts;
    // With true, cuts whose node set differs from the master's are left out, which drops cut 03.
    // The list comes back sorted by cart name, not in the order of the records.
    ASSERT_TRUE(TKubHeaderClass::fGetCutList(all, master, true, cuts));
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].CartName, "1234-01");
    EXPECT_EQ(cuts[1].CartName, "1234-02");

    TKubHeaderClass hc;
    QString message;
    TKubFileRec m = master;
    // The master's dates are only ever widened. It starts at 39000 to 39100; cut 01 (39010 to
    // 39200) moves the end to 39200, then cut 02 (38990 to 39050) moves the start to 38990.
    ASSERT_TRUE(hc.fUpdateMasterRecord(m, cuts[0], message, false));
    ASSERT_TRUE(hc.fUpdateMasterRecord(m, cuts[1], message, false));
    TKubFileRec onDisk = read("1234.Kub");
    EXPECT_EQ(getLE(onDisk.Header.data() + 111, 2), 38990u);
    EXPECT_EQ(getLE(onDisk.Header.data() + 113, 2), 39200u);
    // A marker text shows whether the next call writes: when the master already covers the cut, it
    // returns true and leaves the message alone.
    message = "untouched";
    EXPECT_TRUE(hc.fUpdateMasterRecord(m, cuts[1], message, false)); // nothing to widen
    EXPECT_EQ(message, "untouched");

    // The master moves to nodes 2 and 4 (with the extended nodes 17 and 33): every cut follows.
    m.Header[117] = 1;
    // 0x000A has bits 1 and 3 set, nodes 2 and 4. The word at 118 begins at node 17 and the four
    // bytes at 120 at node 33; both count only because byte 117 is 1.
    putLE(m.Header.data() + 124, 2, 0x000A);
    putLE(m.Header.data() + 118, 2, 0x0001);
    putLE(m.Header.data() + 120, 4, 0x0001);
    m.Header[126] = 5;
    ASSERT_TRUE(hc.fUpdateCutDistribution(cuts, m, message, false)) << message.toStdString();
    EXPECT_EQ(message, "Update Cut Disribution Results");
    for (const char* n : {"1234-01.Kub", "1234-02.Kub"}) {
        TKubFileRec c = read(n);
        // Two spaces part the groups 1 to 16, 17 to 32 and 33 to 64; one space parts the nodes
        // within a group.
        EXPECT_EQ(TKubHeaderClass::fGetDistributionText(c.Header), "2 4  17  33");
        EXPECT_EQ(c.Header[126], 5);
        EXPECT_EQ(c.Header[130], 1); // revision counted up
    }
    QFile::remove(path("1234-02.Kub"));
    // One missing cut makes the result false, and its error is added behind the heading after a
    // bar. On success the message is the heading alone.
    EXPECT_FALSE(hc.fUpdateCutDistribution(cuts, m, message, false));
    EXPECT_EQ(message,
              "Update Cut Disribution Results| Cut file " + path("1234-02.Kub") + " does not exist.");
}

TEST(KubCutList, MoreThan99CutsAllFit) {
    std::vector<TKubFileRec> recs(1);
    recs[0].CartName = "5555";
    for (int i = 1; i <= 150; ++i) {
        TKubFileRec r;
        // Three digits with leading zeros keep the order by text the same as the order by number,
        // so cut 150 is last.
        r.CartName = QString("5555-%1").arg(i, 3, 10, QChar('0'));
        recs.push_back(r);
    }
    std::vector<TKubFileRec> cuts;
    ASSERT_TRUE(TKubHeaderClass::fGetCutList(recs, recs[0], false, cuts));
    EXPECT_EQ(cuts.size(), 150u);
    EXPECT_EQ(cuts.back().CartName, "5555-150");
    recs.resize(1);
    // A master without cuts gives false, and the list is emptied: the 150 cuts from the call
    // before must not remain.
    EXPECT_FALSE(TKubHeaderClass::fGetCutList(recs, recs[0], false, cuts));
    EXPECT_TRUE(cuts.empty());
}

TEST(KubDecoders, EncodingRatesAndLengths) {
    // The first four fields are header bytes 109, 110, 245 and 246. In the format byte 0x80 means
    // stereo and 0x60 picks the sample size: 0x00 is 8 bits, 0x20 is 12, 0x40 is 16 and 0x60 is 4.
    // Uncompressed rates are kHz x bits x channels with the fraction dropped: 44.1 x 16 = 705.6
    // gives 705. For MPEG the rate comes from the upper half of byte 245 and the layer from byte
    // 246.
    struct Case {
        std::uint8_t rate, format, b245, b246;
        int encoding, kbps;
        const char* name;
    } cases[] = {
        {0x08, 0x80 | 0x40, 0, 0, 0, 1411, "PCM"},          // 44.1 kHz stereo
        {0x08, 0x40, 0, 0, 0, 705, "PCM"},                  // 44.1 kHz mono
        {0x00, 0x80, 0, 0, 0, 1536, "PCM"},                 // 48 kHz stereo: always 16 bits
        {0x18, 0x00, 0, 0, 0, 256, "PCM"},                  // 16 kHz mono
        {0x00, 0x18, 0, 0, 0, 768, "PCM"},                  // 0x08 with 0x10 is PCM
        {0x00, 0x08, 0xC0, 0x06, 1, 384, "MPEG 1"},         // Layer I, index 12
        {0x00, 0x08, 0x20, 0x04, 2, 48, "MPEG 2"},          // Layer II, index 2
        {0x00, 0x08, 0x90, 0x02, 3, 128, "MPEG 3"},         // Layer III, index 9
        {0x00, 0x08, 0xF0, 0x02, 3, 512, "MPEG 3"},         // index 15
        {0x00, 0x08, 0x00, 0x02, 3, 0, "MPEG 3"},           // index 0
        {0x00, 0x08, 0x90, 0x00, 7, 0, "mcHdr"},            // no layer
        {0x10, 0x80 | 0x06 | 0x40, 0, 0, 4, 1024, "apt-X"}, // 32 kHz stereo 16 bits
        {0x00, 0x04, 0, 0, 5, 384, "uLaw"},                 // 48 kHz mono 8 bits
        {0x00, 0x02 | 0x20, 0, 0, 6, 576, "aLaw"},          // 48 kHz mono 12 bits
        {0x00, 0x02 | 0x60, 0, 0, 6, 192, "aLaw"},          // 4 bits
    };
    for (const Case& c : cases) {
        TKubMainHeader h{};
        h[109] = c.rate;
        h[110] = c.format;
        h[245] = c.b245;
        h[246] = c.b246;
        SCOPED_TRACE(::testing::Message() << int(c.rate) << "/" << int(c.format) << "/" << int(c.b245));
        EXPECT_EQ(TKubHeaderClass::fGetEncoding(h), c.encoding);
        EXPECT_EQ(TKubHeaderClass::fGetBitRate(h), c.kbps);
        EXPECT_EQ(TKubHeaderClass::fEncodingName(c.encoding), c.name);
    }
    // 0xE0 is index 14, the same index in each layer's own table; a layer outside 1 to 3 gives 0.
    EXPECT_EQ(TKubHeaderClass::fMpegBitRate(0xE0, 1), 448);
    EXPECT_EQ(TKubHeaderClass::fMpegBitRate(0xE0, 2), 384);
    EXPECT_EQ(TKubHeaderClass::fMpegBitRate(0xE0, 3), 320);
    EXPECT_EQ(TKubHeaderClass::fMpegBitRate(0xE0, 4), 0);
    EXPECT_EQ(TKubHeaderClass::fSampleRateName(0), "48   kHz");
    EXPECT_EQ(TKubHeaderClass::fSampleRateName(2), "32   kHz");
    EXPECT_EQ(TKubHeaderClass::fSampleRateName(3), "16   kHz");

    // 1000 x 2048 / 705 is 2904.96 ms, cut to 290 centiseconds here and to 2.904 seconds in the
    // text. A bit rate of 0 or less has no length: it gives -1 here and "Unknown" in the text,
    // which also avoids dividing by zero.
    EXPECT_EQ(TKubHeaderClass::fBlocksToCentisecs(1000, 705), 290);
    EXPECT_EQ(TKubHeaderClass::fBlocksToCentisecs(1000, 0), -1);
    EXPECT_EQ(TKubHeaderClass::fBlocksToCentisecs(0xFFFFFFFFu, 32), 27487790688LL); // no overflow
    EXPECT_EQ(TKubHeaderClass::fBlocksToTimeText(1000, 705), "00:00:02.904");
    EXPECT_EQ(TKubHeaderClass::fBlocksToTimeText(1000, -1), "Unknown");
    EXPECT_EQ(TKubHeaderClass::fMsToTimeText(3723004), "01:02:03.004");
    const double t = 1.0 / 24 + 2.0 / 1440 + 3.0 / 86400 + 4.0 / 86400000;
    // Only the time of day counts and the 39000 days are dropped. The sum is not exact in binary,
    // so the result may lie a hair below the full millisecond.
    EXPECT_EQ(TKubHeaderClass::fTimeToMs(39000 + t), 3723004);
    // 1000 ms at 128 kbit/s is 62.5 blocks: halves go to even.
    EXPECT_EQ(TKubHeaderClass::fTimeToBlocks(128, 1.0 / 86400), 62u);
    EXPECT_EQ(TKubHeaderClass::fTimeToBlocks(128, 3.0 / 86400), 188u); // 187.5
    // 1411000 / 2048 is 688.96 and becomes 689: going from time to blocks rounds, while going from
    // blocks to time cuts off.
    EXPECT_EQ(TKubHeaderClass::fTimeToBlocks(1411, 1.0 / 86400), 689u);
}

TEST(KubDecoders, DatesGainsNodesAndBits) {
    EXPECT_DOUBLE_EQ(TKubHeaderClass::fDayWordToDate(39000), 39366);
    // The time of day is cut off, so a quarter to midnight or 18:00 still belongs to the same day;
    // rounding would give 39001.
    EXPECT_EQ(TKubHeaderClass::fDateToWord(39366.75), 39000);
    // The inventory value of a header day reads back as that day.
    EXPECT_EQ(TKubHeaderClass::fDayWordToSecs(39000), (39366 - 25568) * 86400);
    // 25202 + 366 = 25568, the day from which the seconds are counted. From there word 65535 is
    // 40333 days or 3484771200 seconds, more than a signed 32-bit number holds.
    EXPECT_EQ(TKubHeaderClass::fDayWordToSecs(25202), 0);
    // Days past 2038 keep the largest value the inventory holds instead of wrapping negative.
    EXPECT_EQ(TKubHeaderClass::fDayWordToSecs(65535), INT32_MAX);

    // Level 25 is 0 dB and each step up lowers the gain by 0.25 dB, so level 49 is (25 - 49) / 4 =
    // -6. Levels 0 and 255 stand outside this scale and also read as 0 dB.
    struct Gain {
        std::uint8_t level;
        const char* text;
    } gains[] = {{0, "0"},    {25, "0"},  {255, "0"},   {1, "6"},
                 {2, "5.75"}, {49, "-6"}, {24, "0.25"}, {254, "-57.25"}};
    for (const Gain& g : gains)
        EXPECT_EQ(TKubHeaderClass::fLevelToDBText(g.level), g.text) << int(g.level);
    // The way back is 25 - 4 x dB, so 5.75 gives 2. The result is kept within 1 to 254, because 0
    // and 255 would be read as 0 dB.
    EXPECT_EQ(TKubHeaderClass::fDBToLevel(0), 25);
    EXPECT_EQ(TKubHeaderClass::fDBToLevel(6), 1);
    EXPECT_EQ(TKubHeaderClass::fDBToLevel(-6), 49);
    EXPECT_EQ(TKubHeaderClass::fDBToLevel(5.75), 2);
    EXPECT_EQ(TKubHeaderClass::fDBToLevel(20), 1);     // clamped, not wrapped
    EXPECT_EQ(TKubHeaderClass::fDBToLevel(-100), 254); // 255 would mean 0 dB

    TKubMainHeader h{};
    h[124] = 0x01;
    h[125] = 0x80; // nodes 1 and 16
    h[118] = 0xFF; // ignored: not extended
    h[123] = 0x80;
    EXPECT_EQ(TKubHeaderClass::fGetDistributionSet(h), 0x8001u);
    EXPECT_EQ(TKubHeaderClass::fGetDistributionText(h), "1 16");
    h[117] = 1;
    // Byte 118 fills bits 16 to 23 and byte 123 holds bits 56 to 63, so its 0x80 is bit 63, node
    // 64.
    EXPECT_EQ(TKubHeaderClass::fGetDistributionSet(h), 0x8000000000FF8001ull);
    EXPECT_EQ(TKubHeaderClass::fGetDistributionText(h), "1 16  17 18 19 20 21 22 23 24  64");

    std::uint8_t field[4] = {0, 0, 0, 0};
    // Bit 9 is bit 1 of the second byte, hence 0x02. The third argument is the field's size in
    // bytes, and a bit beyond it is ignored so that the neighbouring header byte stays as it is.
    TKubHeaderClass::pvSetHeaderBit(9, true, 2, field);
    TKubHeaderClass::pvSetHeaderBit(31, true, 4, field);
    EXPECT_EQ(field[1], 0x02);
    EXPECT_EQ(field[3], 0x80);
    TKubHeaderClass::pvSetHeaderBit(9, false, 2, field);
    TKubHeaderClass::pvSetHeaderBit(8, true, 1, field); // outside a one-byte field
    EXPECT_EQ(field[1], 0x00);

    // The names stand 8 bytes apart, at 292, 300, 308 and 316. The list ends at the first empty
    // one, so DDDD is not reached.
    TKubHeaderExt x{};
    std::memcpy(x.data() + 292, "AAAA", 4);
    std::memcpy(x.data() + 300, "BBBB", 4);
    std::memcpy(x.data() + 316, "DDDD", 4); // after the empty third name
    EXPECT_EQ(TKubHeaderClass::fGetRotationCartList(x), "AAAA,BBBB");
    // Rotation of a header without the master marker is empty.
    h[133] = 3;
    EXPECT_TRUE(TKubHeaderClass::fGetRotationText(h, x).isEmpty());
    EXPECT_TRUE(TKubHeaderClass::fGetRotationSet(h, x).none());
}

// The positions are a fixed storage format: moving or resizing a field makes records stored
// earlier unreadable. The path is ended by a zero byte within its 261 bytes, while the two names
// have a length byte in front.
TEST(KubFileRecord, StoredLayout) {
    TKubFileRec r;
    r.Path = "/audio/folder/";
    r.FileName = "1234-01.Kub";
    // Five different bytes show both that the size is stored in 64 bits and that the lowest byte
    // comes first.
    r.FileSize = 0x0102030405LL;
    r.FileDate = 39366.5;
    r.CartName = "1234-01";
    r.Header[0] = 'K';
    r.Header[255] = 0xAB;
    r.HeaderExt[0] = 0xCD;
    r.HeaderExt[1791] = 0xEF;
    r.Kind = 'C';
    const QByteArray b = r.toBytes();
    ASSERT_EQ(b.size(), 2349);
    EXPECT_EQ(b.left(14), QByteArray("/audio/folder/"));
    EXPECT_EQ(b[14], '\0');
    EXPECT_EQ(b[261], char(11));
    EXPECT_EQ(b.mid(262, 11), QByteArray("1234-01.Kub"));
    EXPECT_EQ(b.mid(274, 8), QByteArray("\x05\x04\x03\x02\x01\x00\x00\x00", 8));
    double date;
    std::memcpy(&date, b.constData() + 282, 8);
    EXPECT_DOUBLE_EQ(date, 39366.5);
    EXPECT_EQ(b[290], char(7));
    EXPECT_EQ(b.mid(291, 7), QByteArray("1234-01"));
    EXPECT_EQ(b[300], 'K');
    EXPECT_EQ(uint8_t(b[555]), 0xAB);
    EXPECT_EQ(uint8_t(b[556]), 0xCD);
    EXPECT_EQ(uint8_t(b[2347]), 0xEF);
    EXPECT_EQ(b[2348], 'C');

    // fromBytes gets only a pointer and no length, so the caller has to supply a full record of
    // 2349 bytes.
    const TKubFileRec back = TKubFileRec::fromBytes(b.constData());
    EXPECT_EQ(back.Path, r.Path);
    EXPECT_EQ(back.FileName, r.FileName);
    EXPECT_EQ(back.FileSize, r.FileSize);
    EXPECT_DOUBLE_EQ(back.FileDate, r.FileDate);
    EXPECT_EQ(back.CartName, r.CartName);
    EXPECT_EQ(back.Header, r.Header);
    EXPECT_EQ(back.HeaderExt, r.HeaderExt);
    EXPECT_EQ(back.Kind, 'C');
}
