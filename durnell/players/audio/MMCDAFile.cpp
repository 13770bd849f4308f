/*
 * Ties the static answers of the CD track reader to a factory in one registry record, and ends any
 * pull at once with zero bytes.
 */
#include "durnell/players/audio/MMCDAFile.h"

namespace audio {

namespace {
std::unique_ptr<TMMCustomFile> createCDAFile() {
    return std::make_unique<TMMCDAFile>();
}
} // namespace

const TMMCustomFileClass& TMMCDAFile::Class() {
    // The registry keeps the address of this record, so it is static and lasts until the program
    // ends.
    static const TMMCustomFileClass cls{"TMMCDAFile",
                                        &TMMCDAFile::ClassFileType,
                                        &TMMCDAFile::ClassIsValidFile,
                                        &TMMCDAFile::ClassGetFileInfo,
                                        &TMMCDAFile::ClassFilter,
                                        &TMMCDAFile::ClassExtensions,
                                        &createCDAFile};
    return cls;
}

TMMCDAFile::~TMMCDAFile() {
    Unlink();
}

void TMMCDAFile::BufferLoad(TMMWaveHdr& header, bool& more) {
    header.dwBytesRecorded = 0;
    more = false;
}

} // namespace audio
