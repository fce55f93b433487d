// Sending a file to the recorder: a firmware image (commands from 0x10C8) or
// an upgrade package (from 0x10FA). The start packet carries the size, the
// blocks up to 1024 bytes each without a length, the checksum packet the sum
// of every byte; the recorder then reports the bytes it has processed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace proto {

constexpr size_t kUpgradePacketSize = 8;
constexpr size_t kUpgradeBlockData = 1024;
constexpr uint16_t kFirmwareBase = 0x10C8;
constexpr uint16_t kPackageBase = 0x10FA;

// The commands of one family, from its base b.
struct UpgradeCommands {
    uint16_t start, start_reply;        // b, b+1
    uint16_t block, block_reply;        // b+3, b+4
    uint16_t checksum, checksum_reply;  // b+6, b+7
    uint16_t progress;                  // b+9
};
UpgradeCommands UpgradeCommandsOf(uint16_t base);
// The family a start command opens; 0 for other codes.
uint16_t UpgradeBaseOfStart(uint16_t command);

// UPGRADEPACKET: header and a big-endian u32 value.
void EncodeUpgradePacket(uint16_t command, uint32_t value, uint8_t out[kUpgradePacketSize]);
void DecodeUpgradePacket(const uint8_t in[kUpgradePacketSize], uint16_t* command, uint32_t* value);
// UPGRADEBLOCK: header and n (1..1024) bytes; returns the packet's size.
size_t EncodeUpgradeBlock(uint16_t command, const uint8_t* data, size_t n, uint8_t* out);

// The bytes of the next block when `due` bytes of the file remain.
size_t NextBlockSize(uint64_t due);
// The running checksum after `n` more bytes: every byte added, modulo 2^32.
uint32_t AddToChecksum(uint32_t sum, const uint8_t* data, size_t n);
// A bar's position for done of size bytes, 0..100; 100 once done reaches
// size. Computed in 64 bits.
int UpgradePercent(uint64_t done, uint64_t size);
// Sizes the start packet can announce: below 4 GiB.
constexpr uint64_t kUpgradeSizeLimit = uint64_t(1) << 32;
// A firmware image begins with 55 AA AA 55 or 55 BB BB 55.
bool IsFirmwareImage(const uint8_t first[4]);

}  // namespace proto
