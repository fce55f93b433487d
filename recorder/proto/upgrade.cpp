/*
 * Packs the packets that carry an upgrade file and does the arithmetic around them. A sender takes
 * its codes from UpgradeCommandsOf, cuts the file with NextBlockSize and gives the same bytes to
 * EncodeUpgradeBlock and AddToChecksum.
 */
#include "recorder/proto/upgrade.h"

#include <cstring>

#include "base/bytes.h"
#include "recorder/proto/cmdheader.h"

namespace proto {

// Base 0x10C8 gives block 0x10CB, checksum 0x10CE and progress 0x10D1.
UpgradeCommands UpgradeCommandsOf(uint16_t b) {
    return UpgradeCommands{b,
                           uint16_t(b + 1),
                           uint16_t(b + 3),
                           uint16_t(b + 4),
                           uint16_t(b + 6),
                           uint16_t(b + 7),
                           uint16_t(b + 9)};
}

uint16_t UpgradeBaseOfStart(uint16_t command) {
    return command == kFirmwareBase || command == kPackageBase ? command : 0;
}

void EncodeUpgradePacket(uint16_t command, uint32_t value, uint8_t out[kUpgradePacketSize]) {
    EncodeBareCommand(command, out);
    base::PutU32BE(out + kCmdHeaderSize, value);
}

void DecodeUpgradePacket(const uint8_t in[kUpgradePacketSize], uint16_t* command, uint32_t* value) {
    *command = CommandCodeOf(in);
    *value = base::GetU32BE(in + kCmdHeaderSize);
}

size_t EncodeUpgradeBlock(uint16_t command, const uint8_t* data, size_t n, uint8_t* out) {
    // Bytes beyond 1024 are left out, not split into another packet; out needs room for the header
    // and the data.
    if (n > kUpgradeBlockData) n = kUpgradeBlockData;
    EncodeBareCommand(command, out);
    if (n) std::memcpy(out + kCmdHeaderSize, data, n);
    return kCmdHeaderSize + n;
}

// With 2500 bytes due the sizes are 1024, 1024, 452, then 0.
size_t NextBlockSize(uint64_t due) { return due < kUpgradeBlockData ? size_t(due) : kUpgradeBlockData; }

uint32_t AddToChecksum(uint32_t sum, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) sum += data[i];
    return sum;
}

int UpgradePercent(uint64_t done, uint64_t size) {
    // Also catches size 0 before the division; below this, 999 of 1000 gives 99.
    if (done >= size) return 100;
    return int(done * 100 / size);
}

bool IsFirmwareImage(const uint8_t first[4]) {
    const uint32_t marker = base::GetU32LE(first);
    return marker == 0x55AAAA55u || marker == 0x55BBBB55u;
}

}  // namespace proto
