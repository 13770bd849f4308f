#pragma once
// The descriptive chunks of a RIFF/WAVE file: the "LIST" chunk of type "INFO" with its text
// fields, and the "DISP" chunks with a text or a picture to show for the file. The wave file
// routines keep one INFO list and one DISP list with every control block, copy them when a wave
// is saved and write them back when a written file is finished.
//
// The helpers work on an open chunk I/O source positioned by the caller and report with a
// code: 0 success, 2 an argument is missing, 3 a chunk could not be read or written (also: a
// sub-chunk that runs past its list), 4 out of memory. The copy helpers answer a Boolean.

#include "durnell/players/audio/chunkIO.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audio {

constexpr int RIFFERR_NOERROR = 0;
constexpr int RIFFERR_BADPARAM = 2;
constexpr int RIFFERR_FILEERROR = 3;
constexpr int RIFFERR_NOMEM = 4;

// Node states of INFO fields and DISP chunks.
constexpr std::uint16_t RIFF_STATE_READ = 0;    // as read from the file
constexpr std::uint16_t RIFF_STATE_CHANGED = 1; // changed
constexpr std::uint16_t RIFF_STATE_CLEARED = 2; // cleared

// The four characters as a little-endian code (a in the low byte).
inline std::uint32_t mmioFourCC(char a, char b, char c, char d) {
    return fourCC(a, b, c, d);
}

// ---- INFO

struct TInfoRow {
    const char* id;          // four characters
    const char* name;        // short name
    const char* description; // one line
};
// The fields of the RIFF INFO list, in the order in which they are written.
extern const TInfoRow InfoTable[];
constexpr int InfoTableSize = 23;

struct TInfoData {
    std::uint16_t index = 0; // row of InfoTable
    std::uint16_t state = RIFF_STATE_READ;
    std::uint32_t offset = 0;           // text offset inside the raw bytes; 0 when the file has none
    std::uint32_t length = 0;           // bytes of the sub-chunk at that offset
    std::optional<std::string> changed; // the changed text, none when unchanged
};

struct TInfoChunk {
    std::uint32_t dwSize = 0;          // bytes of the raw list
    std::vector<std::uint8_t> lpChunk; // the raw list as read from the file
    std::list<TInfoData> nodes;        // (stable addresses)
};
using PInfoChunk = std::unique_ptr<TInfoChunk>;

// A new list with one empty node for every row of the table.
int RiffInitINFO(PInfoChunk& info);
// Reads the data of a "LIST"/"INFO" chunk (the source stands behind its type) and parses it;
// a list shorter than 5 bytes is skipped with 0.
int RiffReadINFO(TChunkIO* io, const MMCKINFO& ck, TInfoChunk* info);
// Records, for every sub-chunk whose id the table knows, the offset of its text; 3 when a
// sub-chunk runs past the raw bytes (what came before it stays recorded).
int RiffParseINFO(TInfoChunk* info);
// Writes a "LIST"/"INFO" chunk of the fields with a non-empty current text (nothing when all
// are empty).
int RiffWriteINFO(TChunkIO* io, const TInfoChunk* info);
// Every field of the source with a non-empty current text becomes a changed text of the
// destination (created when missing).
bool RiffCopyInfo(PInfoChunk& destination, const TInfoChunk* source);
TInfoData RiffCreateINFO(std::uint16_t state, std::uint16_t index, std::uint32_t offset,
                         std::optional<std::string> text);
TInfoData* RiffInsertINFO(TInfoChunk* info, TInfoData node);
// The node of a four-character id, or null.
TInfoData* RiffFindPIINFO(TInfoChunk* info, std::uint32_t id);
// The table row of an id, or -1.
int RiffFindaINFO(std::uint32_t id);
void RiffFreeINFO(PInfoChunk& info);
// State 0 records a text offset (and length) while parsing. Otherwise: a text equal to the
// current one changes nothing; an empty text clears the field (state 2); any other text is
// taken with the state. No text with state 2 discards a changed text.
int RiffModifyINFO(TInfoChunk* info, TInfoData* node, std::uint16_t state, std::optional<std::string> text,
                   std::uint32_t offset, std::uint32_t length = 0);
// The field's current text: empty when cleared, its changed text when there is one, else the
// text at its offset in the raw bytes (up to its zero).
std::string RiffInfoText(const TInfoChunk* info, const TInfoData& node);

// ---- DISP

constexpr std::uint32_t CF_TEXT = 1;
constexpr std::uint32_t CF_DIB = 8;

struct TDisp {
    std::uint32_t type = 0; // clipboard type: 1 text, 8 device-independent bitmap
    std::uint16_t state = RIFF_STATE_READ;
    std::vector<std::uint8_t> data;                   // as read from the file
    std::optional<std::vector<std::uint8_t>> changed; // changed data
};
struct TDispList {
    std::list<TDisp> nodes;
};
using PDispList = std::unique_ptr<TDispList>;

int RiffInitDISP(PDispList& list);
TDisp RiffCreateDISP(std::uint16_t state, std::uint32_t type, std::vector<std::uint8_t> data,
                     std::optional<std::vector<std::uint8_t>> changed);
TDisp* RiffInsertDISP(TDispList* list, TDisp node);
// Frees the nodes; with freeList the list too.
void RiffFreeDISP(PDispList& list, bool freeList);
// As RiffModifyINFO for a DISP node (blocks compared byte for byte).
int RiffModifyDISP(TDisp* node, std::uint16_t state, std::optional<std::vector<std::uint8_t>> data);
// The node's current data (empty when cleared).
const std::vector<std::uint8_t>& RiffDispData(const TDisp& node);
// Reads a "DISP" chunk (the source stands at its data): the 4-byte type and the rest as data.
int RiffReadDISP(TChunkIO* io, const MMCKINFO& ck, TDispList* list);
// One "DISP" chunk for every text or bitmap node with non-empty current data.
int RiffWriteDISP(TChunkIO* io, const TDispList* list);
// The destination's nodes become copies of the source's non-empty nodes.
bool RiffCopyDISP(PDispList& destination, const TDispList* source);

// ---- copying chunks between sources

// One chunk's data (read from the source's current place) as a new chunk of the same id.
bool RiffCopyChunk(TChunkIO* source, TChunkIO* destination, const MMCKINFO& ck);
// The same for a "LIST" chunk (the source stands behind its type), keeping its type.
bool RiffCopyList(TChunkIO* source, TChunkIO* destination, const MMCKINFO& ck);

} // namespace audio
