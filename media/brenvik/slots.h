// The engine's two player slots: slot 0 belongs to the USB player, slot 1 to
// the file player; the player index is the slot number.
#pragma once
#include <memory>
#include <utility>

namespace brenvik {

enum class SlotKind { kUsb = 0, kFile = 1 };
constexpr int kSlotCount = 2;

inline int SlotIndex(SlotKind kind) { return int(kind); }
inline bool IsValidIndex(int index) { return index >= 0 && index < kSlotCount; }

template <class Player>
class SlotTable {
public:
    // The player in a slot, or null for a bad index or an empty slot.
    Player* Get(int index) const { return IsValidIndex(index) ? slots_[index].get() : nullptr; }

    // Puts a player made by make(index) into the kind's slot: the index, or -1
    // when the slot is taken or make returns null.
    template <class Make>
    int Open(SlotKind kind, Make make) {
        int index = SlotIndex(kind);
        if (slots_[index]) return -1;
        std::unique_ptr<Player> p = make(index);
        if (!p) return -1;
        slots_[index] = std::move(p);
        return index;
    }

    // Takes the player out of the slot when index names the kind's own slot;
    // any other index gives null and leaves the table alone.
    std::unique_ptr<Player> Close(SlotKind kind, int index) {
        if (index != SlotIndex(kind)) return nullptr;
        return std::move(slots_[index]);
    }

private:
    std::unique_ptr<Player> slots_[kSlotCount];
};

}  // namespace brenvik
