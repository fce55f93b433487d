// An engine's player slots: a fixed table of N slots whose index is the
// player index the host sees. Each open function owns a range of slots and
// takes the first free one in it; each close function acts only inside its
// own range. A bad or empty index finds no player, which the exports answer
// with -1 (or their own failure value).
#pragma once
#include <memory>
#include <utility>

namespace kit {

// The slots first..last, both included.
struct SlotRange {
    int first;
    int last;
    constexpr bool Holds(int index) const { return index >= first && index <= last; }
};

constexpr SlotRange OneSlot(int index) { return {index, index}; }

template <class Player, int N>
class SlotTable {
public:
    static_assert(N > 0, "an engine has at least one slot");
    static constexpr int kCount = N;

    static constexpr bool IsValidIndex(int index) { return index >= 0 && index < N; }

    // The player in a slot, or null for a bad index or an empty slot.
    Player* Get(int index) const { return IsValidIndex(index) ? slots_[index].get() : nullptr; }

    // Puts a player made by make(index) into the first free slot of range:
    // the index, or -1 when every slot of the range is taken or make returns
    // null (the slot then stays free).
    template <class Make>
    int Open(SlotRange range, Make&& make) {
        for (int index = range.first; index <= range.last; ++index) {
            if (!IsValidIndex(index) || slots_[index]) continue;
            std::unique_ptr<Player> p = make(index);
            if (!p) return -1;
            slots_[index] = std::move(p);
            return index;
        }
        return -1;
    }

    // Takes the player out of the slot when index lies in range; any other
    // index gives null and leaves the table alone.
    std::unique_ptr<Player> Close(SlotRange range, int index) {
        if (!IsValidIndex(index) || !range.Holds(index)) return nullptr;
        return std::move(slots_[index]);
    }

    // Tears down every open player, lowest slot first.
    void CloseAll() {
        for (auto& slot : slots_) slot.reset();
    }

private:
    std::unique_ptr<Player> slots_[N];
};

}  // namespace kit
