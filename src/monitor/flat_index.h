// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// An index over the items of one array, by a hash the caller computes and an equality the
// caller tests: one flat table of slots, open addressing, no allocation per item. The
// refresh matches every row of a snapshot against the previous one each second; a node-based
// map of whole records costs as much there as the rest of the list's update together.
#pragma once

#include <cstdint>
#include <vector>

namespace vanto {

class TFlatIndex {
public:
    // Empties the index for up to `n` items.
    void Reset(std::size_t n) {
        std::size_t size = 16;
        while (size < 2 * n) size *= 2;
        mask_ = size - 1;
        slots_.assign(size, Slot{});
    }

    // The item equal to the probe (`same(index)` true for it), or -1.
    template <typename Same>
    int Find(std::uint64_t hash, Same same) const {
        if (slots_.empty()) return -1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = static_cast<std::size_t>(hash) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.index < 0) return -1;
            if (s.tag == tag && same(s.index)) return s.index;
        }
    }

    // Puts `index` in the place of an equal item, or adds it; returns the item it replaced,
    // or -1. At most the `n` of Reset items may be added.
    template <typename Same>
    int Put(std::uint64_t hash, int index, Same same) {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = static_cast<std::size_t>(hash) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.index < 0) {
                s = {tag, index};
                return -1;
            }
            if (s.tag == tag && same(s.index)) {
                const int replaced = s.index;
                s.index = index;
                return replaced;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;  // the hash's upper half: most unequal items differ in it
        int index = -1;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Mixes one more value into a hash (64-bit, spreads every input bit).
inline std::uint64_t HashMix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
// The final spread, so that the low bits (the slot) depend on every input bit.
inline std::uint64_t HashFinish(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace vanto
