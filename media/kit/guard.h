// The guard every export of an engine goes through: no exception crosses the
// module boundary (out of memory inside a call gives the call's failure
// value), and a call for a bad or empty slot answers without touching a player.
#pragma once

namespace kit {

template <class R, class F>
R Guarded(R failure, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

// For exports without a result.
template <class F>
void Guarded(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

// Calls f with the player in slot index: bad for a bad index or an empty
// slot, failure when f throws.
template <class Table, class R, class F>
R WithPlayer(const Table& table, int index, R bad, R failure, F&& f) noexcept {
    auto* player = table.Get(index);
    if (!player) return bad;
    return Guarded(failure, [&]() -> R { return f(*player); });
}

}  // namespace kit
