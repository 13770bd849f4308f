/*
 * Opens the codec library with dlopen and fills the public function pointers from it. Load gathers
 * the five required addresses in a local array and copies them only when none is null, so Loaded
 * can look at aptxDec alone and speak for all five.
 */
#include "durnell/shell/aptxLibrary.h"

#include <QByteArray>

#include <cstdlib>
#include <dlfcn.h>

namespace durnell {

QString TAptxLibrary::LibraryName() {
    const char* name = std::getenv("DURNELL_APTX_LIBRARY");
    // A variable that is set but empty counts as not set.
    if (name && *name)
        return QString::fromLocal8Bit(name);
    return QStringLiteral("libopenaptx.so.0");
}

TAptxLibrary::~TAptxLibrary() = default;

bool TAptxLibrary::Load(QString* missingMessage) {
    aptxCreate = nullptr;
    aptxDelete = nullptr;
    aptxEnc = nullptr;
    aptxDec = nullptr;
    aptxAutoAux = nullptr;
    aptxReset = nullptr;
    // A handle from an earlier call is used again, even if that call failed on a missing symbol; a
    // new call then only repeats the lookups.
    if (!handle_) {
        // RTLD_NOW makes a library with unresolved functions fail here and not at a later codec
        // call.
        handle_ = dlopen(LibraryName().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            return false;
    }
    struct Entry {
        const char* symbol;
        const char* message;
        void** target;
    };
    void* found[5] = {};
    const Entry entries[] = {
        {"aptx_init", "aptxCreate not found in aptx100.dll", &found[0]},
        {"aptx_finish", "aptxDecode not found in aptx100.dll", &found[1]},
        {"aptx_encode", "aptxEncode not found in aptx100.dll", &found[2]},
        {"aptx_decode", "aptxDecode not found in aptx100.dll", &found[3]},
        {"aptx_decode_sync", "aptxAutoAux not found in aptx100.dll", &found[4]},
    };
    for (const Entry& e : entries) {
        *e.target = dlsym(handle_, e.symbol);
        if (!*e.target) {
            if (missingMessage)
                *missingMessage = QString::fromLatin1(e.message);
            return false;
        }
    }
    aptxCreate = reinterpret_cast<TAptxCreate>(found[0]);
    aptxDelete = reinterpret_cast<TAptxDelete>(found[1]);
    aptxEnc = reinterpret_cast<TAptxEnc>(found[2]);
    aptxDec = reinterpret_cast<TAptxDec>(found[3]);
    aptxAutoAux = reinterpret_cast<TAptxAutoAux>(found[4]);
    aptxReset = reinterpret_cast<TAptxReset>(dlsym(handle_, "aptx_reset"));
    return true;
}

} // namespace durnell
