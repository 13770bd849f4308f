/*
 * Holds the points of a volume envelope in a growable array and ramps PCM samples between them.
 * Searching and interpolation rely on ascending positions; AddFadePoint keeps that order, while
 * Add, Insert and Put store what they are given, so Sort must follow them if the order is in
 * doubt. The fade routines look up the segment for CurrentPosition on entry, walk the points from
 * there, and leave position and gains in the list so that the next buffer continues the same ramp.
 */
#include "durnell/players/audio/MMFadeList.h"

#include "durnell/players/audio/pcmRoutines.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace audio {

EListError::EListError(long long index)
    : EMMError("List index out of bounds (" + std::to_string(index) + ")") {}

// ---- upkeep

void TMMFadeList::check(int index) const {
    if (index < 0 || index >= count_)
        throw EListError(index);
}

void TMMFadeList::Grow() {
    // Small lists grow by small steps: an empty list goes to capacity 4, then 8, 16, 32, 48 and on
    // by 16. Past MaxListSize, SetCapacity throws.
    const int cap = Capacity();
    SetCapacity(cap + (cap > 8 ? 16 : cap > 4 ? 8 : 4));
}

TMMFadeList& TMMFadeList::Expand() {
    if (count_ == Capacity())
        Grow();
    return *this;
}

int TMMFadeList::Add(const TMMFadePoint& point) {
    Expand();
    items_[count_] = point;
    return count_++;
}

void TMMFadeList::Insert(int index, const TMMFadePoint& point) {
    if (index < 0 || index > count_)
        throw EListError(index);
    // Expand comes first because the move needs one free slot behind the last point; an index
    // equal to count_ moves nothing and appends.
    Expand();
    std::move_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[index] = point;
    ++count_;
}

void TMMFadeList::Delete(int index) {
    check(index);
    std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
}

TMMFadePoint TMMFadeList::Get(int index) const {
    check(index);
    return items_[index];
}

void TMMFadeList::Put(int index, const TMMFadePoint& point) {
    check(index);
    items_[index] = point;
}

void TMMFadeList::Clear() {
    count_ = 0;
    items_.clear();
    items_.shrink_to_fit();
}

void TMMFadeList::SetCapacity(int capacity) {
    if (capacity < count_ || capacity > MaxListSize)
        throw EListError(capacity);
    items_.resize(static_cast<std::size_t>(capacity));
}

void TMMFadeList::SetCount(int count) {
    if (count < 0 || count > MaxListSize)
        throw EListError(count);
    if (count > Capacity())
        SetCapacity(count);
    // Slots beyond the old count may still hold deleted points, so they are blanked before they
    // become part of the list.
    for (int i = count_; i < count; ++i)
        items_[i] = TMMFadePoint{};
    count_ = count;
}

void TMMFadeList::Assign(const TMMFadeList& source) {
    // Assigning a list to itself only clears the selection; going on to Clear would destroy the
    // source before it is read.
    if (&source == this) {
        for (int i = 0; i < count_; ++i)
            items_[i].Selected = 0;
        return;
    }
    Clear();
    for (int i = 0; i < source.count_; ++i) {
        TMMFadePoint p = source.items_[i];
        p.Selected = 0;
        Add(p);
    }
}

void TMMFadeList::AssignEnvelope(const TMMEnvelope& envelope) {
    Clear();
    for (const TMMEnvelopePoint& e : envelope.Points)
        Add(TMMFadePoint{e.Position, e.Value, 0, 0, 0});
}

void TMMFadeList::AssignToEnvelope(TMMEnvelope& envelope) const {
    envelope.Points.clear();
    for (int i = 0; i < count_; ++i)
        envelope.Points.push_back(TMMEnvelopePoint{items_[i].Position, items_[i].Volume});
}

// ---- search

int TMMFadeList::LocateFadePoint(std::int32_t position) const {
    if (count_ == 0)
        return -1;
    if (position >= items_[count_ - 1].Position)
        return count_;
    // With points at 0, 100 and 200, position 50 gives 1 and position 100 gives 2, because an
    // equal position counts as passed; 200 has already returned 3 above.
    auto it = std::upper_bound(items_.begin(), items_.begin() + count_, position,
                               [](std::int32_t pos, const TMMFadePoint& p) { return pos < p.Position; });
    return static_cast<int>(it - items_.begin());
}

int TMMFadeList::FindFadePoint(std::int32_t position) const {
    for (int i = 0; i < count_; ++i)
        if (items_[i].Position == position)
            return i;
    return -1;
}

std::int32_t TMMFadeList::CalcFadeVolume(std::int32_t position) const {
    int i = LocateFadePoint(position);
    if (i <= 0)
        return 0;
    // LocateFadePoint answers count_ from the last point on, so the index is brought back to the
    // last segment; a single point has no segment and gives 0.
    i = std::min(i, count_ - 1);
    if (i <= 0)
        return 0;
    const TMMFadePoint& a = items_[i - 1];
    const TMMFadePoint& b = items_[i];
    if (a.Position >= b.Position)
        return 0;
    // Between (100, 0) and (300, 1000), position 150 gives 0 + 1000 * 50 / 200 = 250. The product
    // is formed in 64 bits because it can exceed 32 bits even where the quotient is small.
    return a.Volume + static_cast<std::int32_t>(static_cast<std::int64_t>(b.Volume - a.Volume) *
                                                (static_cast<std::int64_t>(position) - a.Position) /
                                                (static_cast<std::int64_t>(b.Position) - a.Position));
}

bool TMMFadeList::QueryFadePoint(const TMMFadePoint& point) const {
    if (count_ == 0)
        return true;
    if (point.Position <= items_[0].Position || point.Position >= items_[count_ - 1].Position)
        return false;
    return FindFadePoint(point.Position) < 0;
}

bool TMMFadeList::AddFadePoint(const TMMFadePoint& point, bool interpolate) {
    if (!QueryFadePoint(point))
        return false;
    const int i = LocateFadePoint(point.Position);
    if (i > 0 && i < count_) {
        TMMFadePoint p = point;
        if (interpolate)
            p.Volume = CalcFadeVolume(point.Position);
        Insert(i, p);
    } else {
        Add(point);
    }
    return true;
}

void TMMFadeList::Sort() {
    // Shell sort with gaps 1, 4, 13, 40 and so on: 40 points are sorted with gaps 13, 4 and 1.
    // Points with equal positions may change order.
    int h = 1;
    while (h <= count_ / 9)
        h = 3 * h + 1;
    for (; h > 0; h /= 3)
        for (int i = h; i < count_; ++i) {
            TMMFadePoint v = items_[i];
            int j = i;
            while (j >= h && items_[j - h].Position > v.Position) {
                items_[j] = items_[j - h];
                j -= h;
            }
            items_[j] = v;
        }
}

// ---- applying a fade list

namespace {

// One channel's ramp over `frames` samples spaced `stride` bytes apart, from gain g0 moving
// evenly towards g1, which it reaches after `distance` frames. Answers the gain reached.
template <bool Eight>
std::int32_t rampChannel(std::uint8_t* p, std::int32_t frames, int stride, std::int32_t distance,
                         std::int32_t g0, std::int32_t g1, bool& clipped) {
    if (frames <= 0)
        return g0;
    if (g0 == 16384 && g1 == 16384)
        return g1;
    if (g0 == 0 && g1 == 0) {
        for (std::int32_t i = 0; i < frames; ++i, p += stride) {
            if (Eight)
                *p = 128;
            else
                pcmPut16(p, 0);
        }
        return 0;
    }
    if (distance < 1)
        distance = frames;
    // A whole-number ramp with an error term, as in Bresenham's line: the remainder is spread over
    // the distance, so no rounding drift builds up. From 0 to 10 over 4 frames, step is 2 and rest
    // is 2; the samples get gains 0, 2, 5 and 7, and 10 is returned for the next one.
    const std::int32_t diff = std::abs(g1 - g0);
    const std::int32_t sign = g1 >= g0 ? 1 : -1;
    const std::int32_t step = diff / distance;
    const std::int32_t rest = diff % distance;
    std::int32_t error = distance / 2;
    std::int32_t g = g0;
    for (std::int32_t i = 0; i < frames; ++i, p += stride) {
        if (Eight) {
            std::int64_t v = ((static_cast<std::int64_t>(*p) - 128) * g) >> 14;
            if (v > 127 || v < -128) {
                clipped = true;
                v = v > 127 ? 127 : -128;
            }
            *p = static_cast<std::uint8_t>(v + 128);
        } else {
            std::int64_t v = (static_cast<std::int64_t>(pcmGet16(p)) * g) >> 14;
            if (v > 32767 || v < -32768) {
                clipped = true;
                v = v > 32767 ? 32767 : -32768;
            }
            pcmPut16(p, static_cast<std::int32_t>(v));
        }
        g += sign * step;
        error -= rest;
        if (error < 0) {
            error += distance;
            g += sign;
        }
    }
    return g;
}

template <bool Eight>
bool volumeFade(const WAVEFORMATEX* f, std::uint8_t* data, std::int32_t bytes, TMMFadeList& L) {
    bool clipped = false;
    if (!pcmIsPCM(f) || !data)
        return false;
    L.CurrentIndex = std::max(L.LocateFadePoint(L.CurrentPosition) - 1, 0);
    const bool stereo = f->nChannels == 2;
    const int sampleBytes = Eight ? 1 : 2;
    const int frameBytes = stereo ? 2 * sampleBytes : sampleBytes;
    while (bytes > 0 && L.CurrentIndex < L.Count()) {
        const TMMFadePoint p = L.Get(L.CurrentIndex);
        const std::int64_t toPoint = static_cast<std::int64_t>(p.Position) - L.CurrentPosition;
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(bytes, toPoint));
        if (n > 0) {
            // Positions and byte counts should be multiples of frameBytes: the division drops a
            // partial frame, while data still moves on by all n bytes.
            const std::int32_t frames = n / frameBytes;
            // The ramp is aimed at the whole way to the point even when the buffer ends earlier;
            // the next call resumes from the stored gain with the distance that is left.
            const std::int32_t distance = static_cast<std::int32_t>(toPoint / frameBytes);
            L.CurrentLeftGain = rampChannel<Eight>(data, frames, frameBytes, distance, L.CurrentLeftGain,
                                                   p.LeftGain, clipped);
            if (stereo)
                L.CurrentRightGain = rampChannel<Eight>(data + sampleBytes, frames, frameBytes, distance,
                                                        L.CurrentRightGain, p.RightGain, clipped);
            data += n;
            bytes -= n;
            L.CurrentPosition += n;
        }
        // A point at or behind the current position yields n <= 0 and is passed here without
        // changing the gains.
        if (L.CurrentPosition >= p.Position)
            ++L.CurrentIndex;
    }
    return clipped;
}

} // namespace

// The ramp takes its sample width from the choice of function, not from wBitsPerSample, so a
// direct caller must pick the one that fits the format.
bool pcmVolumeFade8(const WAVEFORMATEX* f, std::uint8_t* data, std::int32_t bytes, TMMFadeList& list) {
    return volumeFade<true>(f, data, bytes, list);
}

bool pcmVolumeFade16(const WAVEFORMATEX* f, std::uint8_t* data, std::int32_t bytes, TMMFadeList& list) {
    return volumeFade<false>(f, data, bytes, list);
}

bool pcmVolumeFade(const WAVEFORMATEX* f, std::uint8_t* data, std::int32_t bytes, TMMFadeList& list) {
    if (!pcmIsPCM(f))
        return false;
    return f->wBitsPerSample == 8 ? pcmVolumeFade8(f, data, bytes, list)
                                  : pcmVolumeFade16(f, data, bytes, list);
}

} // namespace audio
