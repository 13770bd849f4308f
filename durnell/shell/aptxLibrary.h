#pragma once
// The apt-X codec library, loaded at start-up by name and kept for the life of the process. Its
// five entry points stand behind the names the players use; only the players call them.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace durnell {

// libopenaptx's interface.
struct aptx_context;
using TAptxCreate = aptx_context* (*)(int hd);
using TAptxDelete = void (*)(aptx_context* ctx);
using TAptxEnc = std::size_t (*)(aptx_context* ctx, const unsigned char* input, std::size_t inputSize,
                                 unsigned char* output, std::size_t outputSize, std::size_t* written);
using TAptxDec = std::size_t (*)(aptx_context* ctx, const unsigned char* input, std::size_t inputSize,
                                 unsigned char* output, std::size_t outputSize, std::size_t* written);
using TAptxAutoAux = std::size_t (*)(aptx_context* ctx, const unsigned char* input, std::size_t inputSize,
                                     unsigned char* output, std::size_t outputSize, std::size_t* written,
                                     int* synced, std::size_t* dropped);
using TAptxReset = void (*)(aptx_context* ctx);

class TAptxLibrary {
public:
    // The library's file: "libopenaptx.so.0", or the file named by DURNELL_APTX_LIBRARY.
    static QString LibraryName();

    TAptxLibrary() = default;
    ~TAptxLibrary(); // the library stays loaded for the life of the process
    TAptxLibrary(const TAptxLibrary&) = delete;
    TAptxLibrary& operator=(const TAptxLibrary&) = delete;

    // Loads the library and looks up the entry points in the order aptxCreate, aptxDelete,
    // aptxEnc, aptxDec, aptxAutoAux. True when all five were found. A library that cannot be
    // loaded gives false and no message; a missing entry point gives false and, in
    // missingMessage, the text the engine shows for it. The reset of a decoder state
    // (aptxReset) is looked up as well but may be missing: the players then make a new state
    // for each play.
    bool Load(QString* missingMessage = nullptr);
    bool Loaded() const { return aptxDec != nullptr; }

    TAptxCreate aptxCreate = nullptr;
    TAptxDelete aptxDelete = nullptr;
    TAptxEnc aptxEnc = nullptr;
    TAptxDec aptxDec = nullptr;
    TAptxAutoAux aptxAutoAux = nullptr;
    TAptxReset aptxReset = nullptr;

private:
    void* handle_ = nullptr;
};

} // namespace durnell
