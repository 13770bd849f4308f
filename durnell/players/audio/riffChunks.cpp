/*
 * Turns the INFO and DISP chunks of a RIFF file into editable node lists and writes them back.
 * INFO nodes refer by offset to the raw list bytes kept beside them, while DISP nodes own their
 * data; in both, an edit is stored next to the read value. Readers and writers get the current
 * value through RiffInfoText and RiffDispData, which apply the cleared, changed, as-read
 * precedence. An INFO list needs its nodes from RiffInitINFO before it is read, because parsing
 * fills existing nodes and adds none. The copy helpers at the end move whole chunks without
 * interpreting them.
 */
#include "durnell/players/audio/riffChunks.h"

#include <algorithm>
#include <cstring>

namespace audio {

// A node's index is a row number here, so reordering rows changes the meaning of existing nodes as
// well as the write order. InfoTableSize must match the number of rows: a row left without an
// initializer would have a null id, which rowId dereferences.
const TInfoRow InfoTable[InfoTableSize] = {
    {"IARL", "Archival Location", "Indicates where the subject of the file is archived."},
    {"IART", "Artist", "Lists the artist of the original subject of the file."},
    {"ICMS", "Commissioned",
     "Lists the name of the person or organization that commissioned the subject of the file."},
    {"ICMT", "Comments", "Provides general comments about the file or the subject of the file."},
    {"ICOP", "Copyright", "Records the copyright information for the file."},
    {"ICRD", "Creation date", "Specifies the date the subject of the file was created."},
    {"ICRP", "Cropped", "Describes whether an image has been cropped and, if so, how it was cropped."},
    {"IDIM", "Dimensions", "Specifies the size of the original subject of the file."},
    {"IDPI", "Dots Per Inch", "Stores the dots per inch setting of the digitizer used to produce the file."},
    {"IENG", "Engineer", "Stores the name of the engineer who worked on the file."},
    {"IGNR", "Genre", "Describes the original work, such as landscape, portrait or still life."},
    {"IKEY", "Keywords", "Provides a list of keywords that refer to the file or subject of the file."},
    {"ILGT", "Lightness",
     "Describes the changes in lightness settings on the digitizer required to produce the file."},
    {"IMED", "Medium",
     "Describes the original subject of the file, such as computer image, drawing or lithograph."},
    {"INAM", "Name", "Stores the title of the subject of the file."},
    {"IPLT", "Palette Setting", "Specifies the number of colors requested when digitizing an image."},
    {"IPRD", "Product", "Specifies the name of the title the file was originally intended for."},
    {"ISBJ", "Subject", "Describes the contents of the file."},
    {"ISFT", "Software", "Identifies the name of the software package used to create the file."},
    {"ISHP", "Sharpness",
     "Identifies the changes in sharpness for the digitizer required to produce the file."},
    {"ISRC", "Source",
     "Identifies the name of the person or organization who supplied the original subject of the file."},
    {"ISRF", "Source Form", "Identifies the original form of the material that was digitized."},
    {"ITCH", "Technician", "Identifies the technician who digitized the subject file."},
};

namespace {

// Gives the id in the same byte order as get32, so the two compare directly: "IART" is 0x54524149
// from either. The row must be within the table.
std::uint32_t rowId(int row) {
    const char* s = InfoTable[row].id;
    return fourCC(s[0], s[1], s[2], s[3]);
}
// Assembled byte by byte, so p needs no alignment. The casts come before the shifts because a top
// byte of 0x80 or more would not fit a signed int after a shift by 24.
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes one chunk from up to two pieces, which lets a caller append a terminating zero without
// copying its text. An empty piece is skipped, so its pointer may be null. A failure returns
// before the Ascend, so the destination must then be treated as incomplete.
bool writeChunk(TChunkIO* io, std::uint32_t id, const std::uint8_t* a, std::size_t na, const std::uint8_t* b,
                std::size_t nb) {
    MMCKINFO ck;
    ck.ckid = id;
    if (io->CreateChunk(ck, 0) != CHUNKIO_OK)
        return false;
    if (na > 0 && io->Write(a, static_cast<std::int32_t>(na)) != static_cast<std::int32_t>(na))
        return false;
    if (nb > 0 && io->Write(b, static_cast<std::int32_t>(nb)) != static_cast<std::int32_t>(nb))
        return false;
    return io->Ascend(ck) == CHUNKIO_OK;
}

} // namespace

// ---- INFO

int RiffInitINFO(PInfoChunk& info) {
    // Replaces any list the caller already held. Node i gets row i, and offset 0 marks it as
    // having no text in the file.
    info = std::make_unique<TInfoChunk>();
    for (int i = 0; i < InfoTableSize; ++i)
        info->nodes.push_back(
            RiffCreateINFO(RIFF_STATE_READ, static_cast<std::uint16_t>(i), 0, std::nullopt));
    return RIFFERR_NOERROR;
}

// The chunk size includes the 4-byte list type that the source has already passed, so a size of 30
// leaves 26 bytes to read. The size test also keeps the subtraction from wrapping below zero.
int RiffReadINFO(TChunkIO* io, const MMCKINFO& ck, TInfoChunk* info) {
    if (!io || !info)
        return RIFFERR_BADPARAM;
    if (ck.cksize < 5)
        return RIFFERR_NOERROR;
    const std::uint32_t n = ck.cksize - 4;
    info->lpChunk.assign(n, 0);
    info->dwSize = n;
    if (io->Read(info->lpChunk.data(), static_cast<std::int32_t>(n)) != static_cast<std::int32_t>(n)) {
        // A short read drops the partial bytes, so no half-filled list is left to be parsed later.
        info->lpChunk.clear();
        info->dwSize = 0;
        return RIFFERR_FILEERROR;
    }
    return RiffParseINFO(info);
}

// Walks the sub-chunks, each an 8-byte header (id, size) followed by its data. When an id occurs
// twice, the later one replaces the recorded offset and length. Ids outside the table are stepped
// over, and RiffWriteINFO does not write them back.
int RiffParseINFO(TInfoChunk* info) {
    if (!info)
        return RIFFERR_BADPARAM;
    const std::uint64_t raw = std::min<std::uint64_t>(info->dwSize, info->lpChunk.size());
    // Held in 64 bits so that a stored size near 4 GiB cannot wrap the sums and slip past the
    // bounds tests.
    std::uint64_t offset = 0;
    while (offset < raw) {
        if (offset + 8 > raw)
            return RIFFERR_FILEERROR;
        const std::uint8_t* p = info->lpChunk.data() + offset;
        const std::uint32_t id = get32(p);
        const std::uint64_t size = get32(p + 4);
        if (offset + 8 + size > raw)
            return RIFFERR_FILEERROR;
        // The offset recorded is at least 8, which leaves 0 free to mean that the file has no text
        // for the field.
        if (RiffFindaINFO(id) >= 0)
            RiffModifyINFO(info, RiffFindPIINFO(info, id), RIFF_STATE_READ, std::nullopt,
                           static_cast<std::uint32_t>(offset + 8), static_cast<std::uint32_t>(size));
        // Data of odd size is followed by a pad byte that its size does not count: a 5-byte text
        // in a sub-chunk at 0 puts the next header at 14. If the pad is absent after the last
        // sub-chunk, the offset merely passes the end and the loop stops.
        offset += size + (size & 1) + 8;
    }
    return RIFFERR_NOERROR;
}

// The order of the tests is the precedence: a cleared field is empty even if the file has text for
// it, and a changed text hides the one read.
std::string RiffInfoText(const TInfoChunk* info, const TInfoData& node) {
    if (node.state == RIFF_STATE_CLEARED)
        return {};
    if (node.changed)
        return *node.changed;
    if (!info || node.offset == 0 || node.offset >= info->lpChunk.size())
        return {};
    // The text stops at its first zero, at the end of its sub-chunk or at the end of the raw
    // bytes, whichever comes first, so an unterminated text does not run into the next header.
    const std::size_t end =
        std::min<std::size_t>(info->lpChunk.size(), std::size_t{node.offset} + node.length);
    const auto* begin = info->lpChunk.data() + node.offset;
    const auto* stop = info->lpChunk.data() + end;
    const auto* zero = std::find(begin, stop, 0);
    return std::string(begin, zero);
}

// Looks up the nodes row by row, so the output follows the table whatever the order of the list.
// If two nodes share a row, the first one counts, even when its text is empty.
int RiffWriteINFO(TChunkIO* io, const TInfoChunk* info) {
    if (!io || !info)
        return RIFFERR_BADPARAM;
    MMCKINFO list;
    bool open = false;
    for (int row = 0; row < InfoTableSize; ++row) {
        const TInfoData* node = nullptr;
        for (const TInfoData& d : info->nodes)
            if (d.index == row) {
                node = &d;
                break;
            }
        if (!node)
            continue;
        const std::string text = RiffInfoText(info, *node);
        if (text.empty())
            continue;
        // The list chunk is created only at the first text to write, which is how a list of empty
        // fields leaves nothing in the file.
        if (!open) {
            list.fccType = fourCC('I', 'N', 'F', 'O');
            if (io->CreateChunk(list, MMIO_CREATELIST) != CHUNKIO_OK)
                return RIFFERR_FILEERROR;
            open = true;
        }
        // The terminating zero is part of the sub-chunk data, so "Demo" is written as 5 bytes.
        const std::uint8_t zero = 0;
        if (!writeChunk(io, rowId(row), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                        &zero, 1))
            return RIFFERR_FILEERROR;
    }
    if (open && io->Ascend(list) != CHUNKIO_OK)
        return RIFFERR_FILEERROR;
    return RIFFERR_NOERROR;
}

// Merges rather than replaces: fields that are empty in the source keep their text in the
// destination. Texts are copied as strings, since the source's offsets mean nothing in the
// destination's raw bytes.
bool RiffCopyInfo(PInfoChunk& destination, const TInfoChunk* source) {
    if (!source)
        return false;
    if (!destination)
        RiffInitINFO(destination);
    for (const TInfoData& s : source->nodes) {
        const std::string text = RiffInfoText(source, s);
        if (text.empty())
            continue;
        TInfoData* d = RiffFindPIINFO(destination.get(), rowId(s.index));
        // A destination list need not have a node for each row, so a missing one is added before
        // the text is set.
        if (!d)
            d = RiffInsertINFO(destination.get(), RiffCreateINFO(RIFF_STATE_READ, s.index, 0, std::nullopt));
        RiffModifyINFO(destination.get(), d, RIFF_STATE_CHANGED, text, 0);
    }
    return true;
}

TInfoData RiffCreateINFO(std::uint16_t state, std::uint16_t index, std::uint32_t offset,
                         std::optional<std::string> text) {
    TInfoData d;
    d.state = state;
    d.index = index;
    d.offset = offset;
    d.changed = std::move(text);
    return d;
}

// The returned pointer stays valid while other nodes are added or removed, because the nodes are
// in a std::list.
TInfoData* RiffInsertINFO(TInfoChunk* info, TInfoData node) {
    if (!info)
        return nullptr;
    info->nodes.push_back(std::move(node));
    return &info->nodes.back();
}

// Null covers a missing list, an id outside the table and a row without a node. RiffModifyINFO
// accepts that null and answers RIFFERR_BADPARAM, so the results can be passed straight on.
TInfoData* RiffFindPIINFO(TInfoChunk* info, std::uint32_t id) {
    if (!info)
        return nullptr;
    const int row = RiffFindaINFO(id);
    if (row < 0)
        return nullptr;
    for (TInfoData& d : info->nodes)
        if (d.index == row)
            return &d;
    return nullptr;
}

int RiffFindaINFO(std::uint32_t id) {
    for (int i = 0; i < InfoTableSize; ++i)
        if (rowId(i) == id)
            return i;
    return -1;
}

void RiffFreeINFO(PInfoChunk& info) {
    info.reset();
}

int RiffModifyINFO(TInfoChunk* info, TInfoData* node, std::uint16_t state, std::optional<std::string> text,
                   std::uint32_t offset, std::uint32_t length) {
    if (!node)
        return RIFFERR_BADPARAM;
    // Recording an offset ignores the text argument and leaves an earlier changed text in place,
    // which RiffInfoText then still prefers.
    if (state == RIFF_STATE_READ) {
        node->offset = offset;
        node->length = length;
        node->state = RIFF_STATE_READ;
        return RIFFERR_NOERROR;
    }
    // Clearing keeps the offset, but the cleared state hides the file's text too, so this does not
    // bring back the text as read. Without a text, other states do nothing.
    if (!text) {
        if (state == RIFF_STATE_CLEARED) {
            node->changed.reset();
            node->state = RIFF_STATE_CLEARED;
        }
        return RIFFERR_NOERROR;
    }
    // Compared with the current text, not the one in the file. Setting "Demo" on a field that
    // already reads "Demo" leaves its state at RIFF_STATE_READ, and an empty text on an already
    // empty field does not mark it cleared.
    if (*text == RiffInfoText(info, *node))
        return RIFFERR_NOERROR;
    if (text->empty()) {
        node->changed.reset();
        node->state = RIFF_STATE_CLEARED;
        return RIFFERR_NOERROR;
    }
    node->changed = std::move(text);
    node->state = state;
    return RIFFERR_NOERROR;
}

// ---- DISP

int RiffInitDISP(PDispList& list) {
    list = std::make_unique<TDispList>();
    return RIFFERR_NOERROR;
}

TDisp RiffCreateDISP(std::uint16_t state, std::uint32_t type, std::vector<std::uint8_t> data,
                     std::optional<std::vector<std::uint8_t>> changed) {
    TDisp d;
    d.state = state;
    d.type = type;
    d.data = std::move(data);
    d.changed = std::move(changed);
    return d;
}

// As with INFO nodes, the pointer remains good until this node itself is removed.
TDisp* RiffInsertDISP(TDispList* list, TDisp node) {
    if (!list)
        return nullptr;
    list->nodes.push_back(std::move(node));
    return &list->nodes.back();
}

// Without freeList the emptied list stays allocated and can take new nodes at once.
void RiffFreeDISP(PDispList& list, bool freeList) {
    if (!list)
        return;
    list->nodes.clear();
    if (freeList)
        list.reset();
}

// Returns a reference to avoid copying a picture; it must not be used after the node is modified
// or removed. The static empty vector gives cleared nodes something lasting to refer to.
const std::vector<std::uint8_t>& RiffDispData(const TDisp& node) {
    static const std::vector<std::uint8_t> none;
    if (node.state == RIFF_STATE_CLEARED)
        return none;
    return node.changed ? *node.changed : node.data;
}

// Unlike RiffModifyINFO, this has no special case for RIFF_STATE_READ: data passed with any state
// goes through the same comparison and is stored as changed data.
int RiffModifyDISP(TDisp* node, std::uint16_t state, std::optional<std::vector<std::uint8_t>> data) {
    if (!node)
        return RIFFERR_BADPARAM;
    if (!data) {
        if (state == RIFF_STATE_CLEARED) {
            node->changed.reset();
            node->state = RIFF_STATE_CLEARED;
        }
        return RIFFERR_NOERROR;
    }
    if (*data == RiffDispData(*node))
        return RIFFERR_NOERROR;
    if (data->empty()) {
        node->changed.reset();
        node->state = RIFF_STATE_CLEARED;
        return RIFFERR_NOERROR;
    }
    node->changed = std::move(data);
    node->state = state;
    return RIFFERR_NOERROR;
}

// Appends to the list, so several DISP chunks of one file add up. The node is inserted only after
// both reads succeed; a chunk of exactly 4 bytes gives a node with empty data, which is not
// written back.
int RiffReadDISP(TChunkIO* io, const MMCKINFO& ck, TDispList* list) {
    if (!io || !list)
        return RIFFERR_BADPARAM;
    if (ck.cksize < 4)
        return RIFFERR_FILEERROR;
    std::uint8_t t[4];
    if (io->Read(t, 4) != 4)
        return RIFFERR_FILEERROR;
    std::vector<std::uint8_t> data(ck.cksize - 4);
    if (!data.empty() && io->Read(data.data(), static_cast<std::int32_t>(data.size())) !=
                             static_cast<std::int32_t>(data.size()))
        return RIFFERR_FILEERROR;
    RiffInsertDISP(list, RiffCreateDISP(RIFF_STATE_READ, get32(t), std::move(data), std::nullopt));
    return RIFFERR_NOERROR;
}

int RiffWriteDISP(TChunkIO* io, const TDispList* list) {
    if (!io || !list)
        return RIFFERR_BADPARAM;
    // Nodes of other clipboard types stay in the list but are left out of the file.
    for (const TDisp& d : list->nodes) {
        if (d.type != CF_TEXT && d.type != CF_DIB)
            continue;
        const std::vector<std::uint8_t>& data = RiffDispData(d);
        if (data.empty())
            continue;
        std::vector<std::uint8_t> body(4);
        put32(body.data(), d.type);
        body.insert(body.end(), data.begin(), data.end());
        // Text gets a terminating zero only if it lacks one: "Hi" becomes 4 + 2 + 1 = 7 bytes.
        // Since data is not empty here, the last byte belongs to the text and not to the type
        // code.
        if (d.type == CF_TEXT && body.back() != 0)
            body.push_back(0);
        if (!writeChunk(io, fourCC('D', 'I', 'S', 'P'), body.data(), body.size(), nullptr, 0))
            return RIFFERR_FILEERROR;
    }
    return RIFFERR_NOERROR;
}

// Replaces the destination's nodes, where RiffCopyInfo merges. Each node is copied whole, with its
// read data, changed data and state. The source must be a different list, because the destination
// is emptied first.
bool RiffCopyDISP(PDispList& destination, const TDispList* source) {
    if (!source)
        return false;
    if (!destination)
        RiffInitDISP(destination);
    destination->nodes.clear();
    for (const TDisp& s : source->nodes)
        if (!RiffDispData(s).empty())
            destination->nodes.push_back(s);
    return true;
}

// ---- copying chunks

bool RiffCopyChunk(TChunkIO* source, TChunkIO* destination, const MMCKINFO& ck) {
    if (!source || !destination)
        return false;
    // The whole chunk is read into memory before anything is created, so a short read leaves the
    // destination untouched.
    std::vector<std::uint8_t> data(ck.cksize);
    if (!data.empty() && source->Read(data.data(), static_cast<std::int32_t>(data.size())) !=
                             static_cast<std::int32_t>(data.size()))
        return false;
    return writeChunk(destination, ck.ckid, data.data(), data.size(), nullptr, 0);
}

bool RiffCopyList(TChunkIO* source, TChunkIO* destination, const MMCKINFO& ck) {
    if (!source || !destination || ck.cksize < 4)
        return false;
    // The type counts in the chunk size but has already been passed, so a size of 50 leaves 46
    // bytes. They are copied as one block, sub-chunk headers and pad bytes included, so unknown
    // sub-chunks survive.
    std::vector<std::uint8_t> data(ck.cksize - 4);
    if (!data.empty() && source->Read(data.data(), static_cast<std::int32_t>(data.size())) !=
                             static_cast<std::int32_t>(data.size()))
        return false;
    MMCKINFO list;
    list.fccType = ck.fccType;
    if (destination->CreateChunk(list, MMIO_CREATELIST) != CHUNKIO_OK)
        return false;
    if (!data.empty() && destination->Write(data.data(), static_cast<std::int32_t>(data.size())) !=
                             static_cast<std::int32_t>(data.size()))
        return false;
    return destination->Ascend(list) == CHUNKIO_OK;
}

} // namespace audio
