// The playing file's sectors as the engine pulls them, and the panel's speed
// and sound numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "usbreader/core/usbstream.h"

namespace {

using namespace dorrak;

// A file of `sectors` sectors whose byte i is i mod 251; `bad` cannot be read.
struct Disk {
    Disk(uint32_t sector_size, uint32_t count, uint32_t unreadable = UINT32_MAX)
        : size(sector_size), sectors(count), bad(unreadable) {}
    uint32_t size;
    uint32_t sectors;
    uint32_t bad;
    std::vector<uint32_t> reads;
    SectorStream::SectorReader Reader() {
        return [this](uint32_t index, uint8_t* buffer) {
            reads.push_back(index);
            if (index >= sectors || index == bad) return false;
            for (uint32_t i = 0; i < size; ++i) buffer[i] = uint8_t((uint64_t(index) * size + i) % 251);
            return true;
        };
    }
};

std::vector<uint8_t> Expected(uint64_t from, size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((from + i) % 251);
    return v;
}

std::vector<uint8_t> Pull(SectorStream& s, int length) {
    std::vector<uint8_t> out(size_t(length > 0 ? length : 0) + 16, 0xEE);
    const int n = s.Read(out.data(), length);
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

TEST(DorrakSectorStream, DeliversTheSectorsInAnyLengthsUpToTheFailingRead) {
    struct Case {
        uint32_t sector_size;
        std::vector<int> lengths;   // asked in turn
        std::vector<int> got;       // delivered
    };
    const Case cases[] = {
        // Three sectors of 512: whole sectors, then the end.
        {512, {512, 512, 512, 512}, {512, 512, 512, 0}},
        // Lengths across sector borders; the last read stops at the end.
        {512, {100, 1000, 300, 200}, {100, 1000, 300, 136}},
        {2048, {6144, 1}, {6144, 0}},
        {1, {2, 1, 5}, {2, 1, 0}},
        // Length 0 and below read nothing.
        {512, {0, -5, 10}, {0, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector_size);
        Disk disk(c.sector_size, 3);
        SectorStream s;
        s.Open(c.sector_size, disk.Reader());
        uint64_t at = 0;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            const std::vector<uint8_t> got = Pull(s, c.lengths[i]);
            ASSERT_EQ(int(got.size()), c.got[i]) << "read " << i;
            EXPECT_EQ(got, Expected(at, got.size()));
            at += got.size();
        }
    }
}

TEST(DorrakSectorStream, AnUnreadableSectorEndsTheDataAndReadsGoInOrder) {
    Disk disk(512, 10, 2);
    SectorStream s;
    s.Open(512, disk.Reader());
    EXPECT_EQ(Pull(s, 2000).size(), 1024u);
    EXPECT_TRUE(s.Ended());
    EXPECT_EQ(disk.reads, (std::vector<uint32_t>{0, 1, 2}));
    // Opened again: from sector 0, not ended.
    s.Open(512, disk.Reader());
    EXPECT_FALSE(s.Ended());
    EXPECT_EQ(s.NextSector(), 0u);
    EXPECT_EQ(Pull(s, 10), Expected(0, 10));
}

TEST(DorrakSectorStream, ASeekLoadsTheSectorHoldingThePosition) {
    Disk disk(512, 8);
    SectorStream s;
    s.Open(512, disk.Reader());
    ASSERT_EQ(Pull(s, 700).size(), 700u);
    struct Seek {
        uint64_t position;
        uint32_t sector;
    };
    for (const Seek& k : {Seek{1300, 2}, Seek{0, 0}, Seek{1024, 2}, Seek{511, 0}, Seek{4095, 7}}) {
        SCOPED_TRACE(k.position);
        s.Seek(k.position);
        disk.reads.clear();
        const std::vector<uint8_t> got = Pull(s, 300);
        EXPECT_EQ(got, Expected(k.position, std::min<uint64_t>(300, 4096 - k.position)));
        ASSERT_FALSE(disk.reads.empty());
        EXPECT_EQ(disk.reads.front(), k.sector);
    }
    // A position past the file: nothing.
    s.Seek(1u << 20);
    EXPECT_TRUE(Pull(s, 10).empty());
    EXPECT_TRUE(s.Ended());
}

// A seek into a sector that cannot be read ends the data there; reads after
// it ask for that sector again and never hand out the bytes of the sector
// read before the seek.
TEST(DorrakSectorStream, AReadAfterASeekIntoAnUnreadableSectorGivesNoOtherSectorsBytes) {
    for (uint64_t position : {1100u, 1024u}) {
        SCOPED_TRACE(position);
        Disk disk(512, 8, 2);
        SectorStream s;
        s.Open(512, disk.Reader());
        ASSERT_EQ(Pull(s, 700), Expected(0, 700));
        s.Seek(position);
        disk.reads.clear();
        EXPECT_TRUE(Pull(s, 100).empty());
        EXPECT_TRUE(s.Ended());
        EXPECT_TRUE(Pull(s, 100).empty());
        EXPECT_EQ(disk.reads, (std::vector<uint32_t>{2, 2}));
        // The sector readable again (the device recovered): its own bytes.
        disk.bad = UINT32_MAX;
        EXPECT_EQ(Pull(s, 100), Expected(position, 100));
    }
}

TEST(DorrakSectorStream, UnusableSectorSizesReadNothing) {
    for (uint32_t size : {0u, 2049u, 4096u}) {
        Disk disk(512, 3);
        SectorStream s;
        s.Open(size, disk.Reader());
        EXPECT_TRUE(Pull(s, 100).empty()) << size;
        EXPECT_TRUE(disk.reads.empty());
    }
    SectorStream none;
    EXPECT_TRUE(Pull(none, 100).empty());
}

TEST(DorrakPlayback, SpeedArgumentsTimersAndVolumes) {
    struct Case {
        int position, speed, timer;
    };
    const Case cases[] = {{500, -4, 4000}, {501, -3, 3992}, {666, -3, 3003}, {667, -2, 2998}, {1000, -2, 2000},
                          {1001, -1, 1998}, {1999, -1, 1000}, {2000, 1, 1000}, {3999, 1, 500},  {4000, 2, 500},
                          {6000, 3, 333},   {8000, 4, 250}};
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedArgument(c.position), c.speed) << c.position;
        EXPECT_EQ(PositionTimerMs(c.position), c.timer) << c.position;
    }
    EXPECT_EQ(SpeedVolume(2000, true, 2000), -1000);
    EXPECT_EQ(SpeedVolume(2000, true, 0), -3000);
    EXPECT_EQ(SpeedVolume(2000, false, 2000), -10000);
    EXPECT_EQ(SpeedVolume(4000, true, 2000), -10000);
    EXPECT_EQ(SpeedVolume(500, true, 3000), -10000);
}

}  // namespace
