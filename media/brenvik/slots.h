// The engine's two player slots: slot 0 belongs to the USB player, slot 1 to
// the file player; the player index is the slot number.
#pragma once
#include <memory>

#include "media/kit/slots.h"

namespace brenvik {

enum class SlotKind { kUsb = 0, kFile = 1 };
constexpr int kSlotCount = 2;

inline int SlotIndex(SlotKind kind) { return int(kind); }

template <class Player>
class SlotTable : public kit::SlotTable<Player, kSlotCount> {
    using Base = kit::SlotTable<Player, kSlotCount>;

public:
    // Puts a player made by make(index) into the kind's slot: the index, or -1
    // when the slot is taken or make returns null.
    template <class Make>
    int Open(SlotKind kind, Make make) {
        return Base::Open(kit::OneSlot(SlotIndex(kind)), make);
    }

    // Takes the player out of the slot when index names the kind's own slot;
    // any other index gives null and leaves the table alone.
    std::unique_ptr<Player> Close(SlotKind kind, int index) {
        return Base::Close(kit::OneSlot(SlotIndex(kind)), index);
    }
};

}  // namespace brenvik
