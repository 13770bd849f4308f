#pragma once
// The records in which the audio file readers describe a file.

#include <cstdint>
#include <string>

namespace audio {

enum TMMAudioFileType : std::uint8_t { ftNone, ftWave, ftMpeg, ftCDA };

// Filled by a reader's GetFileInfo. The MPEG fields are 0 for other readers; the texts come
// from an ID3 tag of an MPEG file (the wave reader gives the file name as the title).
struct TMMAudioFileInfo {
    TMMAudioFileType FileType = ftNone;
    std::int32_t PlayTime = 0; // ms
    std::int32_t Layer = 0;
    std::int32_t BitRate = 0; // kbit/s
    bool VBR = false;
    double TimePerFrame = 0; // ms
    std::string Title, Artist, Album, Year, Comment, Genre;
    std::uint16_t Track = 0;
    std::uint8_t GenreIndex = 0;
    std::uint8_t Reserved = 0;
};

// An ID3 version 1 tag: texts trimmed, the 16-bit word behind the comment (the version 1.1
// track field), the genre index and, for an index of at most 125, its name.
struct TTAGInfo {
    std::string Title, Artist, Album, Year, Comment;
    std::uint16_t Track = 0;
    std::uint8_t GenreIndex = 0;
    std::string Genre;
    std::uint8_t Reserved = 0;
};

// The standard ID3 version 1 genre names, index 0 to 125; empty for any other index.
std::string id3GenreName(int index);

} // namespace audio
