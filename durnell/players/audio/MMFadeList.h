#pragma once
// Fade lists: a sorted list of points, each a byte position in the audio with a volume and a
// left and right gain (16384 = unity), and the routines that ramp the samples between them.
//
// The audio file readers keep a fade list and apply it to the buffers they fill (on the pulling
// thread); the list itself holds no lock, its owner serialises changes with the pull.

#include "durnell/players/audio/MMDSPComponent.h"
#include "durnell/players/audio/waveTypes.h"

#include <cstdint>
#include <vector>

namespace audio {

// "List index out of bounds (%d)".
class EListError : public EMMError {
public:
    explicit EListError(long long index);
};

struct TMMFadePoint {
    std::int32_t Position = 0; // bytes from the start of the audio
    std::int32_t Volume = 0;
    std::int32_t LeftGain = 0;
    std::int32_t RightGain = 0;
    std::int32_t Selected = 0; // non-zero: selected
};

// The points of an envelope, as far as fade lists use them.
struct TMMEnvelopePoint {
    std::int32_t Position = 0;
    std::int32_t Value = 0;
};
struct TMMEnvelope {
    std::vector<TMMEnvelopePoint> Points;
};

class TMMFadeList {
public:
    static constexpr int MaxListSize = 134217727;

    int Add(const TMMFadePoint& point);
    void Insert(int index, const TMMFadePoint& point);
    void Delete(int index);
    TMMFadePoint Get(int index) const;
    void Put(int index, const TMMFadePoint& point);
    TMMFadePoint First() const { return Get(0); }
    TMMFadePoint Last() const { return Get(count_ - 1); }
    bool Selected(int index) const { return Get(index).Selected != 0; }
    void Clear();
    void SetCapacity(int capacity);
    void SetCount(int count);
    TMMFadeList& Expand();
    void Grow();
    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(items_.size()); }

    void Assign(const TMMFadeList& source);
    void AssignEnvelope(const TMMEnvelope& envelope);
    void AssignToEnvelope(TMMEnvelope& envelope) const;

    // Whether a point may be added: true for an empty list, else only strictly between the
    // first and the last point and at no point's position.
    bool QueryFadePoint(const TMMFadePoint& point) const;
    bool AddFadePoint(const TMMFadePoint& point, bool interpolate);
    // -1 for an empty list; the count when position is not below the last point's; else the
    // index of the first point whose position is above it.
    int LocateFadePoint(std::int32_t position) const;
    int FindFadePoint(std::int32_t position) const;
    // The straight line between the neighbouring points at position; 0 before the first.
    std::int32_t CalcFadeVolume(std::int32_t position) const;
    void Sort();

    // Where the fade routines are: carried from one buffer to the next.
    int CurrentIndex = 0;
    std::int32_t CurrentPosition = 0;
    std::int32_t CurrentLeftGain = 16384;
    std::int32_t CurrentRightGain = 16384;

private:
    std::vector<TMMFadePoint> items_; // its size is the capacity
    int count_ = 0;
    void check(int index) const;
};

// Applies the fade list to bytes at data, which begin at the list's current position; the
// list's current position and gains move on. PCM formats only (else false); true when a sample
// was limited. 8-bit formats go to pcmVolumeFade8, all others to pcmVolumeFade16.
bool pcmVolumeFade(const WAVEFORMATEX* format, std::uint8_t* data, std::int32_t bytes, TMMFadeList& list);
bool pcmVolumeFade8(const WAVEFORMATEX* format, std::uint8_t* data, std::int32_t bytes, TMMFadeList& list);
bool pcmVolumeFade16(const WAVEFORMATEX* format, std::uint8_t* data, std::int32_t bytes, TMMFadeList& list);

} // namespace audio
