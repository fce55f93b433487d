// Writes a few well-formed inputs for a fuzz target into its corpus folder,
// so that a short session starts from records the parsers accept.
// Usage: fuzz_seeds <target> <folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "outside/portable/backupimage.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/recorderlog.h"
#include "recorder/proto/switches.h"
#include "recorder/proto/upgrade.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes a plain pointer so that arrays, vectors and strings can share it. With n at 0 nothing is
// added, so the data of an empty vector is fine.
void Append(Bytes& b, const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}
// The characters go in without a terminating zero.
void Append(Bytes& b, const std::string& s) { Append(b, s.data(), s.size()); }
void U16LE(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
// Lowest byte first, whatever the machine's own order: 54 becomes 36 00 00 00 in hex.
void U32LE(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

// Appends one frame, header first. In back_link the caller passes the payload size of the frame
// before it, or 0 for the first, so frames added or reordered in Stream need their links changed
// too.
void Frame(Bytes& out, uint8_t type, uint32_t time, const Bytes& payload, uint32_t back_link) {
    media::FRAME_HEADER h;
    h.back_link = back_link;
    h.time = time;
    h.type = type;
    // The length field has 16 bits, so a payload must stay below 65536 bytes.
    h.length = uint16_t(payload.size());
    uint8_t raw[media::kFrameHeaderSize];
    media::EncodeFrameHeader(h, raw);
    Append(out, raw, sizeof raw);
    Append(out, payload.data(), payload.size());
}

// A short recording: its file-header frame, key, picture, sound and index
// frames over two seconds.
Bytes Stream() {
    Bytes s;
    // Sized before the call because the encoder only gets a pointer and cannot grow the vector.
    Bytes header(media::kFileHeaderPayloadSize);
    media::EncodeFileHeaderFrame("Recorder", "Camera 1", header.data());
    Frame(s, media::kFrameFileHeader, 0, header, 0);
    Bytes picture(40);
    // A pattern that wraps at 256: byte 36 is 252 and byte 37 is 3.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7);
    Frame(s, 0, 820000000, picture, uint32_t(header.size()));
    Frame(s, 1, 820000000, Bytes(24, 0x11), uint32_t(picture.size()));
    int16_t pcm[64];
    // A rising ramp from -9000 to 9900, which stays inside 16 bits.
    for (int i = 0; i < 64; ++i) pcm[i] = int16_t(i * 300 - 9000);
    media::AdpcmState state;
    // Room for the block header and 64 samples at four bits each, which is 32 bytes. The encoder
    // returns the length it used, and the vector is then set to that.
    Bytes sound(media::kAdpcmHeaderSize + 32);
    sound.resize(media::AdpcmEncodeBlock(pcm, 64, &state, sound.data()));
    Frame(s, 3, 820000000, sound, 24);
    Bytes index(media::kIndexPayloadSize);
    media::INDEX_FRAME idx;
    idx.back[6] = 120;
    media::EncodeIndexFrame(idx, index.data());
    Frame(s, 5, 820000001, index, uint32_t(sound.size()));
    Frame(s, 0, 820000001, picture, uint32_t(index.size()));
    return s;
}

// Puts a BMP file together: the 14-byte file header, the 40-byte info header, the table and the
// pixel bytes. Nothing is checked against anything else, so the caller must pass bits that suit
// the width, height and compression.
Bytes Bitmap(uint16_t bpp, uint32_t compression, int32_t width, int32_t height, const Bytes& table, const Bytes& bits) {
    Bytes b;
    Append(b, std::string("BM"));
    U32LE(b, uint32_t(14 + 40 + table.size() + bits.size()));
    U32LE(b, 0);
    // The offset of the pixels from the start of the file: 54 without a table, 70 with one of 16
    // bytes.
    U32LE(b, uint32_t(14 + 40 + table.size()));
    U32LE(b, 40);
    U32LE(b, uint32_t(width));
    // The cast keeps the bit pattern of a negative height, which in a BMP means that the top row
    // comes first: -2 is written as FE FF FF FF.
    U32LE(b, uint32_t(height));
    U16LE(b, 1);
    U16LE(b, bpp);
    U32LE(b, compression);
    U32LE(b, uint32_t(bits.size()));
    U32LE(b, 2835);
    U32LE(b, 2835);
    // A table entry has four bytes, so 16 bytes count as 4 colours.
    U32LE(b, uint32_t(table.size() / 4));
    U32LE(b, 0);
    Append(b, table.data(), table.size());
    Append(b, bits.data(), bits.size());
    return b;
}

// The target's name picks the inputs. A name that matches no branch gives an empty list, which
// main treats as success and writes no files.
std::vector<Bytes> Seeds(const std::string& target) {
    std::vector<Bytes> seeds;
    if (target == "fuzz_recorder_replies") {
        Bytes log(proto::kLogCountBlockSize);
        // The count must match the number of texts in the loop below, since a reader takes no more
        // records than it promises.
        proto::EncodeLogCount(2, log.data());
        for (const char* text : {"Power on", "Motion on channel 3"}) {
            proto::LOGRECORD r;
            r.time = {2026, 1, 2, 3, 4, 5, 0};
            r.text = text;
            uint8_t raw[proto::kLogRecordSize];
            proto::EncodeLogRecord(r, raw);
            Append(log, raw, sizeof raw);
        }
        seeds.push_back(log);
        Bytes info(proto::kDvrInfoSize);
        proto::EncodeDvrInfo("V2.1.0 build 20260101", info.data());
        seeds.push_back(info);
        Bytes sw(proto::kSwitchStateSize);
        // Bits 0 and 2 are set, which are switches 1 and 3.
        proto::EncodeSwitchState(0x5, sw.data());
        seeds.push_back(sw);
        Bytes up(proto::kUpgradePacketSize);
        proto::EncodeUpgradePacket(proto::UpgradeCommandsOf(proto::kFirmwareBase).progress, 4096, up.data());
        // The announced size as eight big-endian bytes, 65536 here, well above the 4096 reported
        // in the packet.
        const uint8_t size[8] = {0, 0, 0, 0, 0, 1, 0, 0};
        Append(up, size, sizeof size);
        seeds.push_back(up);
    } else if (target == "fuzz_backup_image") {
        backupimage::Image image;
        image.total_sectors = 4096;
        image.used_sectors = 64;
        backupimage::Session s;
        s.backup = {2026, 1, 2, 3, 4, 5};
        s.begin = {2026, 1, 1, 0, 0, 0};
        s.end = {2026, 1, 1, 23, 59, 59};
        s.file_count = 2;
        s.sectors = 64;
        backupimage::FileEntry f;
        f.start = s.begin;
        f.end = s.end;
        // 16384 bytes over 32 sectors, which is 512 bytes each.
        f.size = 16384;
        f.sector_count = 32;
        // Two copies, so the changes below touch only the second file. It starts at sector 32,
        // right behind the first, and together they fill the session's 64 sectors.
        s.files = {f, f};
        s.files[1].first_sector = 32;
        s.files[1].channel = 3;
        image.sessions = {s, s};
        // A session without files makes the tables cover an empty list as well.
        image.sessions[1].files.clear();
        image.unreadable = {7};
        // The target multiplies the first byte by 37 to get its buffer block: 0 reads unbuffered,
        // 1 gives blocks of 37 bytes and 5 gives 185.
        for (uint8_t block : {0, 1, 5}) {
            Bytes b{block};
            const Bytes tables = backupimage::EncodeTables(&image);
            Append(b, tables.data(), tables.size());
            seeds.push_back(b);
        }
    } else if (target == "fuzz_usb_records") {
        // The target takes its record from the first 52 bytes. Those not set here stay zero, and
        // the stream follows directly.
        Bytes b(52);
        const uint8_t start[8] = {0xEA, 0x07, 1, 2, 3, 4, 5, 0};
        std::memcpy(&b[8], start, 8);
        std::memcpy(&b[16], start, 8);
        b[24] = 2;
        b[48] = 0x00;
        b[49] = 0x40;
        const Bytes s = Stream();
        Append(b, s.data(), s.size());
        // Read, seek and read again, then the sector size and the unreadable sector.
        b.insert(b.end(), {0x10, 0x85, 0x22, 0x40, 0x03, 0x09, 0x02, 0x00});
        seeds.push_back(b);
    } else if (target == "fuzz_player_scan" || target == "fuzz_convert") {
        const Bytes s = Stream();
        Bytes b;
        // Only the scan target gets a file name in front; the input for the convert target begins
        // with the stream.
        if (target == "fuzz_player_scan") Append(b, std::string("C:\\rec\\20260101-120000-01001803.mp4\\\\\\x"));
        Append(b, s.data(), s.size());
        b.insert(b.end(), {0x00, 0x03, 0x12, 0x00, 0x01});
        seeds.push_back(b);
        // Half of the bytes, wherever that falls, so the recording can break off inside a frame.
        Bytes cut(s.begin(), s.begin() + long(s.size() / 2));
        cut.insert(cut.end(), {0x01, 0x00, 0x12, 0x10, 0x01});
        seeds.push_back(cut);
    } else if (target == "fuzz_map_picture") {
        // BMP rows are padded to four bytes: two pixels of 3 bytes make 6, padded to 8, and two
        // rows need 16.
        seeds.push_back(Bitmap(24, 0, 2, 2, {}, Bytes(16, 0x40)));
        seeds.push_back(Bitmap(8, 0, 3, -2, Bytes(16, 0x80), Bytes(8, 1)));
        // Run-length coded: four pixels of colour 1, end of line, four of colour 2, end of
        // picture.
        seeds.push_back(Bitmap(8, 1, 4, 2, Bytes(8, 0x20), {4, 1, 0, 0, 4, 2, 0, 1}));
        // Compression 3 puts three 4-byte colour masks where the table would be, hence the 12
        // bytes.
        seeds.push_back(Bitmap(32, 3, 1, 1, Bytes(12, 0xFF), Bytes(4, 0)));
    } else if (target == "fuzz_sentova") {
        Bytes b;
        // The doubled backslash before an x gives two plain characters, while \x01 is a single
        // byte. The space after it matters, because a hex escape takes in every hex digit that
        // follows.
        Append(b, std::string("Front door*\\xBack door(192.168.1.20)\\xDisk full\r\nnext\x01 line"));
        b.insert(b.end(), {5, 4, 3, 2, 1, 0xEA, 0x07});
        seeds.push_back(b);
        Bytes c;
        Append(c, std::string("UnConfig\\x-12345\\x"));
        seeds.push_back(c);
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <target> <folder>\n");
        return 2;
    }
    const std::vector<Bytes> seeds = Seeds(argv[1]);
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Files are named seed0, seed1 and so on, and a second run overwrites them. The folder
        // must exist already, since fopen does not create it.
        const std::string path = std::string(argv[2]) + "/seed" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // The result of fclose counts too, because buffered bytes may reach the disk only then,
        // and a full disk can first show there.
        if (!f || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
