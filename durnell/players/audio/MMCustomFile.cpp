/*
 * Keeps the ordered list of reader classes and answers questions about files by asking each class
 * in turn. Registration order and priority decide which class is asked first, and the first to
 * accept a file wins. The filter functions join the classes' dialog filters and take extension
 * patterns from them, which IsFileSupported matches by name alone, while IsValidAudioFile needs an
 * existing file and lets the classes judge it.
 */
#include "durnell/players/audio/MMCustomFile.h"

#include "durnell/players/audio/waveIO.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace audio {

namespace {

TMMAudioFileType baseType() {
    return ftNone;
}
bool baseValid(const std::string&) {
    return false;
}
bool baseInfo(const std::string&, TMMAudioFileInfo&) {
    return false;
}
std::string baseText() {
    return {};
}
std::unique_ptr<TMMCustomFile> baseCreate() {
    return nullptr;
}

struct RegisterRec {
    const TMMCustomFileClass* cls;
    std::int32_t priority;
};

// Created on first use, so classes can register from static initialisers in other source files,
// whatever order those run in.
std::mutex& registryLock() {
    static std::mutex m;
    return m;
}
// Callers hold registryLock while they use the reference.
std::vector<RegisterRec>& registry() {
    static std::vector<RegisterRec> r;
    return r;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Keeps empty pieces, so positions stay meaningful: "a||b" gives "a", "" and "b", and an empty
// string gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return out;
}

bool pathUsable(const std::string& path) {
    return !path.empty() && !wioIsAddressName(path) && wioFileExists(path);
}

} // namespace

// ---- TMMCustomFile

const TMMCustomFileClass& TMMCustomFile::BaseClass() {
    static const TMMCustomFileClass cls{"TMMCustomFile", baseType, baseValid, baseInfo,
                                        baseText,        baseText, baseCreate};
    return cls;
}

const TMMCustomFileClass& TMMCustomFile::FileClass() const {
    return BaseClass();
}

std::int32_t TMMCustomFile::GetSampleRate() const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    return f ? static_cast<std::int32_t>(f->nSamplesPerSec) : 0;
}

std::int32_t TMMCustomFile::GetChannels() const {
    const WAVEFORMATEX* f = GetPWaveFormat();
    return f ? f->nChannels : 0;
}

void TMMCustomFile::DoChanged() {
    if (OnChange)
        OnChange(this);
    if (OnChanged)
        OnChanged(this);
}

// ---- registry

void DoRegisterCustomAudioFile(const TMMCustomFileClass& cls, std::int32_t priority) {
    std::lock_guard g(registryLock());
    auto& r = registry();
    // A class already known by address or by name is ignored, and its first priority stays.
    for (const RegisterRec& rec : r)
        if (rec.cls == &cls || std::string(rec.cls->ClassName) == cls.ClassName)
            return;
    // Inserts before the first higher priority, so equal ones keep their order: a new 5 in 0, 5,
    // 10 lands before the 10. Entries with a negative priority are passed over.
    auto at = std::find_if(r.begin(), r.end(), [&](const RegisterRec& rec) {
        return rec.priority >= 0 && rec.priority > priority;
    });
    r.insert(at, RegisterRec{&cls, priority});
}

// Returns a copy, so the lock is not held while the callers run class functions.
std::vector<const TMMCustomFileClass*> RegisteredAudioFileClasses() {
    std::lock_guard g(registryLock());
    std::vector<const TMMCustomFileClass*> out;
    for (const RegisterRec& rec : registry())
        out.push_back(rec.cls);
    return out;
}

void ClearRegisteredAudioFiles() {
    std::lock_guard g(registryLock());
    registry().clear();
}

std::string ExtractExtensions(const std::string& filter) {
    std::vector<std::string> patterns;
    const std::vector<std::string> parts = split(filter, '|');
    // Labels and pattern lists alternate, so the odd pieces hold the patterns: "A|*.x;*.y|B|*.x"
    // gives "*.x;*.y".
    for (std::size_t i = 1; i < parts.size(); i += 2)
        for (const std::string& p : split(parts[i], ';'))
            if (!p.empty() && std::find(patterns.begin(), patterns.end(), p) == patterns.end())
                patterns.push_back(p);
    std::string out;
    for (const std::string& p : patterns)
        out += (out.empty() ? "" : ";") + p;
    return out;
}

std::string GetRegisteredAudioFilters(bool allEntry) {
    std::string joined;
    int count = 0;
    for (const TMMCustomFileClass* cls : RegisteredAudioFileClasses()) {
        const std::string f = cls->GetFilter();
        if (f.empty())
            continue;
        joined += (joined.empty() ? "" : "|") + f;
        ++count;
    }
    // A combined entry is worth adding only for two or more filters. It goes first, ahead of the
    // single ones.
    if (allEntry && count > 1) {
        const std::string ext = ExtractExtensions(joined);
        joined = "All Audio Files (" + ext + ")|" + ext + "|" + joined;
    }
    return joined;
}

std::string fileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name does not count: "/a.b/c" has no extension, while "song.mp3" gives
    // ".mp3" with its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

bool extensionInList(const std::string& extension, const std::string& patterns) {
    if (extension.empty())
        return false;
    // The extension becomes a pattern in capitals, so ".Mp3" is compared as "*.MP3" and case does
    // not matter.
    std::string want = upper(extension);
    want.insert(want.begin(), '*');
    for (const std::string& p : split(patterns, ';'))
        if (upper(p) == want)
            return true;
    return false;
}

bool IsFileSupported(const std::string& path) {
    return extensionInList(fileExtension(path), ExtractExtensions(GetRegisteredAudioFilters(false)));
}

bool IsValidAudioFile(const std::string& path) {
    if (!pathUsable(path))
        return false;
    for (const TMMCustomFileClass* cls : RegisteredAudioFileClasses())
        if (cls->IsValidFile(path))
            return true;
    return false;
}

bool GetAudioFileInfo(const std::string& path, TMMAudioFileInfo& info) {
    return GetAudioFileInfoEx(path, info, false);
}

bool GetAudioFileInfoEx(const std::string& path, TMMAudioFileInfo& info, bool) {
    if (!pathUsable(path))
        return false;
    // The same info goes to each class until one returns true.
    for (const TMMCustomFileClass* cls : RegisteredAudioFileClasses())
        if (cls->GetFileInfo(path, info))
            return true;
    return false;
}

} // namespace audio
