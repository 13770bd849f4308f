/*
 * Checks the RIFF INFO and DISP metadata routines by building sub-chunks in memory, passing them
 * through the Riff functions and comparing the resulting nodes. The INFO tests share one path:
 * parsed() fills an info object from raw bytes, and text() then looks a field up by its id. Edits
 * are checked through each node's state and pending value. The writing tests send nodes to a
 * temporary file, close it, load its bytes and walk them again through an in-memory TChunkIO, so
 * writer and reader are tested against each other.
 */
#include "durnell/players/audio/riffChunks.h"

#include "readerFixtures.h"

#include <gtest/gtest.h>

using namespace audio;
using namespace readertest;

namespace {

// An INFO list (its raw bytes, behind the "INFO" type) of sub-chunks.
PInfoChunk parsed(const Bytes& raw, int* result = nullptr) {
    PInfoChunk info;
    RiffInitINFO(info);
    // The bytes go straight into the object that RiffInitINFO made, bypassing the chunk reader.
    // The size must be set with them, because malformed lists are passed in this way too.
    info->lpChunk = raw;
    info->dwSize = static_cast<std::uint32_t>(raw.size());
    const int r = RiffParseINFO(info.get());
    if (result)
        *result = r;
    return info;
}

std::string text(TInfoChunk* info, const char* id) {
    TInfoData* d = RiffFindPIINFO(info, fourCC(id[0], id[1], id[2], id[3]));
    return d ? RiffInfoText(info, *d) : "<none>";
}

Bytes str(const char* s) {
    return Bytes(s, s + std::strlen(s) + 1); // with its zero
}

} // namespace

TEST(RiffInfo, TableAndIds) {
    // The first character lands in the lowest byte: 'R' is 0x52, 'I' 0x49 and 'F' 0x46, which
    // gives 0x46464952.
    EXPECT_EQ(mmioFourCC('R', 'I', 'F', 'F'), 0x46464952u);
    EXPECT_EQ(RiffFindaINFO(fourCC('I', 'A', 'R', 'L')), 0);
    // Pins both ends of the table, so an entry added before IARL or after ITCH fails here.
    EXPECT_EQ(RiffFindaINFO(fourCC('I', 'T', 'C', 'H')), InfoTableSize - 1);
    EXPECT_EQ(RiffFindaINFO(fourCC('X', 'X', 'X', 'X')), -1);
    EXPECT_STREQ(InfoTable[14].id, "INAM");
    EXPECT_STREQ(InfoTable[14].name, "Name");
    PInfoChunk info;
    ASSERT_EQ(RiffInitINFO(info), 0);
    // A fresh object already has one node for each table entry, which is why a lookup of a field
    // that was never read still finds a node.
    EXPECT_EQ(info->nodes.size(), static_cast<std::size_t>(InfoTableSize));
}

TEST(RiffInfo, ParsingKeepsKnownFieldsAcrossPaddingAndUnknownIds) {
    Bytes raw;
    append(raw, chunk("INAM", str("Odd")));  // 4 bytes: even
    append(raw, chunk("IART", str("Band"))); // 5 bytes: one pad byte follows
    // This chunk starts after the pad byte of IART. A parser that skipped only the 5 data bytes
    // would read its header one byte early and lose its place before ICMT.
    append(raw, chunk("ZZZZ", str("ignored")));
    append(raw, chunk("ICMT", str("Comment")));
    int r = -1;
    PInfoChunk info = parsed(raw, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(text(info.get(), "INAM"), "Odd");
    EXPECT_EQ(text(info.get(), "IART"), "Band");
    EXPECT_EQ(text(info.get(), "ICMT"), "Comment");
    // ICOP is in the table but not in the input, so its node is there and empty; ZZZZ is not in
    // the table, so its data gets no node at all.
    EXPECT_EQ(text(info.get(), "ICOP"), "");
    EXPECT_EQ(RiffFindPIINFO(info.get(), fourCC('Z', 'Z', 'Z', 'Z')), nullptr);
}

TEST(RiffInfo, SubChunksThatOverrunTheirListAreRefused) {
    struct Case {
        const char* what;
        Bytes raw;
    };
    // Seven bytes, one short of the 8 that an id and a size take.
    Bytes header7 = {'I', 'N', 'A', 'M', 3, 0, 0};
    Bytes big;
    append(big, chunk("INAM", str("Title")));
    // The data of IART begins at offset 22 (14 bytes of INAM chunk, then an 8-byte header). Adding
    // 0xFFFFFFF0 in 32 bits would wrap round to 6 and seem to fit, so the bounds check has to
    // withstand overflow.
    append(big, chunk("IART", str("x"), 0xFFFFFFF0u));
    Bytes over;
    append(over, chunk("INAM", str("ab"), 9));
    for (const Case& c : {Case{"a header cut short", header7}, Case{"a huge size", big},
                          Case{"a size one past the end", over}}) {
        int r = -1;
        PInfoChunk info = parsed(c.raw, &r);
        EXPECT_EQ(r, RIFFERR_FILEERROR) << c.what;
    }
    // What came before the bad sub-chunk stays.
    PInfoChunk info = parsed(big);
    EXPECT_EQ(text(info.get(), "INAM"), "Title");
    EXPECT_EQ(text(info.get(), "IART"), "");
}

TEST(RiffInfo, ModifyingFields) {
    Bytes raw;
    append(raw, chunk("INAM", str("Old")));
    PInfoChunk info = parsed(raw);
    TInfoData* name = RiffFindPIINFO(info.get(), fourCC('I', 'N', 'A', 'M'));
    ASSERT_TRUE(name);

    RiffModifyINFO(info.get(), name, RIFF_STATE_CHANGED, std::string("Old"), 0);
    EXPECT_EQ(name->state, RIFF_STATE_READ); // the same text changes nothing
    EXPECT_FALSE(name->changed);
    RiffModifyINFO(info.get(), name, RIFF_STATE_CHANGED, std::string("New"), 0);
    EXPECT_EQ(name->state, RIFF_STATE_CHANGED);
    EXPECT_EQ(text(info.get(), "INAM"), "New");
    // An empty string over existing text clears the field: the pending value is dropped and the
    // text reads as empty, although "Old" was parsed into it.
    RiffModifyINFO(info.get(), name, RIFF_STATE_CHANGED, std::string(), 0);
    EXPECT_EQ(name->state, RIFF_STATE_CLEARED);
    EXPECT_FALSE(name->changed);
    EXPECT_EQ(text(info.get(), "INAM"), "");
    TInfoData* copy = RiffFindPIINFO(info.get(), fourCC('I', 'C', 'O', 'P'));
    RiffModifyINFO(info.get(), copy, RIFF_STATE_CHANGED, std::string(), 0); // empty over empty: nothing
    EXPECT_EQ(copy->state, RIFF_STATE_READ);
    RiffModifyINFO(info.get(), copy, RIFF_STATE_CHANGED, std::string("(c)"), 0);
    // Clearing also discards an edit not yet written, here the "(c)" set just before.
    RiffModifyINFO(info.get(), copy, RIFF_STATE_CLEARED, std::nullopt, 0);
    EXPECT_FALSE(copy->changed);
    EXPECT_EQ(RiffModifyINFO(info.get(), nullptr, 1, std::string("x"), 0), RIFFERR_BADPARAM);

    PInfoChunk dst;
    // A cleared field can be set again. The copy must carry both the pending text and its state,
    // or the edit would be lost in the duplicate.
    RiffModifyINFO(info.get(), name, RIFF_STATE_CHANGED, std::string("Kept"), 0);
    ASSERT_TRUE(RiffCopyInfo(dst, info.get()));
    EXPECT_EQ(text(dst.get(), "INAM"), "Kept");
    EXPECT_EQ(RiffFindPIINFO(dst.get(), fourCC('I', 'N', 'A', 'M'))->state, RIFF_STATE_CHANGED);
    EXPECT_FALSE(RiffCopyInfo(dst, nullptr));
    // Freeing also resets the caller's pointer, which the next check relies on.
    RiffFreeINFO(dst);
    EXPECT_FALSE(dst);
}

TEST(RiffInfo, WritingAndReadingBack) {
    TempFolder dir;
    const std::string path = dir.file("info.bin");
    PInfoChunk info;
    RiffInitINFO(info);
    {
        auto io = TChunkIO::OpenFile(path, TChunkIO::Mode::Create);
        ASSERT_TRUE(io);
        EXPECT_EQ(RiffWriteINFO(io.get(), info.get()), 0);
        EXPECT_EQ(io->Size(), 0); // every field empty: no list at all
        RiffModifyINFO(info.get(), RiffFindPIINFO(info.get(), fourCC('I', 'A', 'R', 'T')), 1,
                       std::string("Band"), 0);
        RiffModifyINFO(info.get(), RiffFindPIINFO(info.get(), fourCC('I', 'N', 'A', 'M')), 1,
                       std::string("Song"), 0);
        EXPECT_EQ(RiffWriteINFO(io.get(), info.get()), 0);
        EXPECT_EQ(RiffWriteINFO(nullptr, info.get()), RIFFERR_BADPARAM);
        // Closed before the file is read back, so that the bytes compared below are the complete
        // output.
        ASSERT_TRUE(io->Close());
    }
    const Bytes file = readFile(path);
    // LIST size INFO, IART 5 "Band\0" + pad, INAM 5 "Song\0" + pad (table order).
    ASSERT_EQ(file.size(), 12u + 14u + 14u);
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "IART");
    // INAM starts at 26: 12 bytes of list header plus the 14 of IART (8 of header, 5 of text, 1 of
    // padding).
    EXPECT_EQ(std::string(file.begin() + 26, file.begin() + 30), "INAM");
    auto io = TChunkIO::OpenMemory(file.data(), file.size());
    MMCKINFO ck;
    ASSERT_EQ(io->Descend(ck, nullptr, 0), CHUNKIO_OK);
    EXPECT_EQ(ck.fccType, fourCC('I', 'N', 'F', 'O'));
    PInfoChunk back;
    RiffInitINFO(back);
    ASSERT_EQ(RiffReadINFO(io.get(), ck, back.get()), 0);
    EXPECT_EQ(text(back.get(), "IART"), "Band");
    EXPECT_EQ(text(back.get(), "INAM"), "Song");
}

TEST(RiffDisp, ReadWriteAndCopy) {
    TempFolder dir;
    const std::string path = dir.file("disp.bin");
    PDispList list;
    RiffInitDISP(list);
    // The text is given as a pending change with no stored data, while the bitmap below has stored
    // data and no change. Both kinds must reach the file.
    RiffInsertDISP(list.get(), RiffCreateDISP(RIFF_STATE_CHANGED, CF_TEXT, {}, str("Shown")));
    RiffInsertDISP(list.get(), RiffCreateDISP(RIFF_STATE_READ, CF_DIB, Bytes(40, 9), std::nullopt));
    RiffInsertDISP(list.get(), RiffCreateDISP(RIFF_STATE_READ, 3, Bytes(4, 1), std::nullopt)); // not written
    RiffInsertDISP(list.get(), RiffCreateDISP(RIFF_STATE_READ, CF_TEXT, {}, std::nullopt));    // empty
    {
        auto io = TChunkIO::OpenFile(path, TChunkIO::Mode::Create);
        ASSERT_EQ(RiffWriteDISP(io.get(), list.get()), 0);
        ASSERT_TRUE(io->Close());
    }
    const Bytes file = readFile(path);
    auto io = TChunkIO::OpenMemory(file.data(), file.size());
    PDispList back;
    RiffInitDISP(back);
    // Descend fails once no chunk is left, which ends the loop; the node count checked afterwards
    // shows whether it stopped too early.
    for (;;) {
        MMCKINFO ck;
        if (io->Descend(ck, nullptr, 0) != CHUNKIO_OK)
            break;
        EXPECT_EQ(ck.ckid, fourCC('D', 'I', 'S', 'P'));
        ASSERT_EQ(RiffReadDISP(io.get(), ck, back.get()), 0);
        // Leaves the chunk so that the next Descend starts at the following one.
        io->Ascend(ck);
    }
    ASSERT_EQ(back->nodes.size(), 2u);
    EXPECT_EQ(back->nodes.front().type, CF_TEXT);
    // What was written as a pending change comes back as the node's plain data.
    EXPECT_EQ(back->nodes.front().data, str("Shown"));
    EXPECT_EQ(back->nodes.back().data, Bytes(40, 9));

    TDisp& node = back->nodes.front();
    // Equal bytes count as no edit, so the state stays as read; the empty value that follows
    // clears the node.
    RiffModifyDISP(&node, RIFF_STATE_CHANGED, str("Shown"));
    EXPECT_EQ(node.state, RIFF_STATE_READ);
    RiffModifyDISP(&node, RIFF_STATE_CHANGED, Bytes{});
    EXPECT_EQ(node.state, RIFF_STATE_CLEARED);
    EXPECT_TRUE(RiffDispData(node).empty());

    PDispList copy;
    ASSERT_TRUE(RiffCopyDISP(copy, back.get()));
    EXPECT_EQ(copy->nodes.size(), 1u); // the cleared node is not copied
    RiffFreeDISP(copy, true);
    EXPECT_FALSE(copy);
    EXPECT_EQ(RiffReadDISP(io.get(), MMCKINFO{}, nullptr), RIFFERR_BADPARAM);
}
