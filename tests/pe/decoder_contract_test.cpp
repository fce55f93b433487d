// decoder.dll's entry point as the engines call it: init, create, decode,
// destroy, and what it answers to records it cannot use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/pe/decoder_library.h"
#include "tests/support/stackcall.h"

namespace {

using media::DECODER_CREATE;
using media::DECODER_FRAME;
using media::DECODER_INIT;
using media::DECODER_STATS;

constexpr int kWidth = 352;
constexpr int kHeight = 288;
// One full-size luma plane and two quarter-size chroma planes: 352 * 288 * 3 / 2 = 152064 bytes.
constexpr size_t kPlanes = size_t(kWidth) * kHeight * 3 / 2;
// Bytes kept behind the planes, filled with kGuardByte, so that a write past the picture shows up.
constexpr size_t kGuard = 4096;
constexpr uint8_t kGuardByte = 0xA5;
// Put into a create record beforehand, so a test can tell a handle field the library wrote from
// one it left alone.
void* const kSentinel = reinterpret_cast<void*>(uintptr_t(0xdeadbeef));

// Writes MPEG-4 syntax elements most significant bit first.
class BitWriter {
public:
    // Appends the low bits of value, highest first, opening a new byte whenever pos_ reaches a
    // multiple of 8. Put(1, 4) writes 0001. bits may be at most 32, the width of the shifted
    // value.
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (pos_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= uint8_t(0x80u >> (pos_ % 8));
            ++pos_;
        }
    }
    // next_start_code(): a zero bit, then ones up to the byte boundary.
    std::vector<uint8_t> Finish() {
        // The zero bit is written even when the position is already on a byte boundary, which then
        // adds a whole 0x7F byte. StreamHeader writes 110 bits, so here one zero and one 1 bring
        // it to 112 bits, 14 bytes. The padding goes into bytes_ itself, so a writer is finished
        // once.
        Put(0, 1);
        while (pos_ % 8) Put(1, 1);
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// A plain simple-profile stream header (video object layer) for a picture size.
std::vector<uint8_t> StreamHeader(int width, int height) {
    BitWriter w;
    w.Put(0x00000120, 32);  // video_object_layer_start_code
    w.Put(0, 1);            // random_accessible_vol
    w.Put(1, 8);            // simple object
    w.Put(0, 1);            // is_object_layer_identifier
    w.Put(1, 4);            // square pixels
    w.Put(1, 1);            // vol_control_parameters
    w.Put(1, 2);            // 4:2:0
    w.Put(1, 1);            // low_delay
    w.Put(0, 1);            // vbv_parameters
    w.Put(0, 2);            // rectangular
    w.Put(1, 1);            // marker
    w.Put(25, 16);          // vop_time_increment_resolution
    w.Put(1, 1);            // marker
    w.Put(0, 1);            // fixed_vop_rate
    // Marker bits such as this one break up runs of zeros, so that the fields around them cannot
    // imitate a start code.
    w.Put(1, 1);
    // Width and height have 13 bits each, so 8191 is the largest value that survives; Put drops
    // higher bits.
    w.Put(uint32_t(width), 13);
    w.Put(1, 1);
    w.Put(uint32_t(height), 13);
    w.Put(1, 1);
    w.Put(0, 1);  // interlaced
    w.Put(1, 1);  // obmc_disable
    w.Put(0, 1);  // sprite_enable
    w.Put(0, 1);  // not_8_bit
    w.Put(0, 1);  // quant_type
    w.Put(1, 1);  // complexity_estimation_disable
    w.Put(1, 1);  // resync_marker_disable
    w.Put(0, 1);  // data_partitioned
    w.Put(0, 1);  // scalability
    return w.Finish();
}

// GoogleTest builds a new fixture for each test, so each starts with an initialised library, no
// decoder and a picture buffer full of guard bytes. Tests reach the library through Call, usually
// by way of Create and Decode, and a decoder left in handle_ is destroyed by TearDown.
class DecoderContract : public ::testing::Test {
protected:
    void SetUp() override {
        // These are fatal checks because Call goes through lib_.entry(). When one fails,
        // GoogleTest skips the test body but still runs TearDown, which does nothing while handle_
        // is null.
        ASSERT_NE(lib_.module(), nullptr) << "decoder.dll not loaded, error " << GetLastError();
        ASSERT_NE(lib_.entry(), nullptr) << "no export at ordinal 5";
        DECODER_INIT init;
        ASSERT_GE(Call(nullptr, media::kDecoderInit, &init, nullptr), 0);
        picture_.assign(kPlanes + kGuard, kGuardByte);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so lib_ still exists. A test that
        // destroys its decoder itself must set handle_ to null, or it would be destroyed again
        // here.
        if (handle_) Call(handle_, media::kDecoderDestroy, nullptr, nullptr);
    }

    // The meaning of r1 and r2 depends on op: init and create take their record in r1, decode
    // takes the frame in r1 and the statistics in r2, and destroy gets null for both. A negative
    // result is a refusal.
    int Call(void* handle, int op, void* r1, void* r2) { return lib_.entry()(handle, op, r1, r2); }

    void Create() {
        DECODER_CREATE create;
        create.width = kWidth;
        create.height = kHeight;
        create.handle = kSentinel;
        ASSERT_EQ(Call(nullptr, media::kDecoderCreate, &create, nullptr), 0);
        ASSERT_NE(create.handle, kSentinel);
        ASSERT_NE(create.handle, nullptr);
        // Stored only after the checks have passed, so a failed create leaves nothing for TearDown
        // to destroy.
        handle_ = create.handle;
    }

    // Returns the library's result: negative for a refusal, or the number of bytes used when a
    // header is taken. The statistics are reset on each call, so a type left from an earlier
    // decode cannot satisfy a later check. Version and colour space keep the record's defaults.
    int Decode(const std::vector<uint8_t>& bytes, DECODER_STATS* stats) {
        DECODER_FRAME frame;
        frame.bitstream = bytes.data();
        frame.length = int32_t(bytes.size());
        frame.output = picture_.data();
        *stats = DECODER_STATS();
        return Call(handle_, media::kDecoderDecode, &frame, stats);
    }

    // Looks only at the bytes behind the planes; the planes themselves may have changed.
    bool GuardIntact() const {
        for (size_t i = kPlanes; i < picture_.size(); ++i) {
            if (picture_[i] != kGuardByte) return false;
        }
        return true;
    }

    testing_pe::DecoderLibrary lib_;
    void* handle_ = nullptr;
    std::vector<uint8_t> picture_;
};

TEST_F(DecoderContract, EntryIsExportedByNameAndOrdinal) {
    // Comparing addresses shows that the name and the ordinal lead to the same function, not
    // merely that both exist.
    auto by_name = reinterpret_cast<void*>(GetProcAddress(lib_.module(), "DecoderEntry"));
    EXPECT_EQ(by_name, reinterpret_cast<void*>(lib_.entry()));
}

TEST_F(DecoderContract, InitTwiceSucceeds) {
    // SetUp has already made the first init call, so this is the second.
    DECODER_INIT init;
    EXPECT_EQ(Call(nullptr, media::kDecoderInit, &init, nullptr), 0);
}

TEST_F(DecoderContract, InitRefusesAnotherRecordVersion) {
    DECODER_INIT init;
    // Only the version differs from the record SetUp had accepted, so the refusal must come from
    // it.
    init.version = 0x20000;
    EXPECT_LT(Call(nullptr, media::kDecoderInit, &init, nullptr), 0);
}

TEST_F(DecoderContract, CreateWritesHandleAndDestroyReleasesIt) {
    Create();
    EXPECT_EQ(Call(handle_, media::kDecoderDestroy, nullptr, nullptr), 0);
    // The handle is gone: a second destroy and a decode are refused.
    EXPECT_LT(Call(handle_, media::kDecoderDestroy, nullptr, nullptr), 0);
    DECODER_STATS stats;
    // Decode uses handle_, which is deliberately still the destroyed handle at this point.
    EXPECT_LT(Decode(StreamHeader(kWidth, kHeight), &stats), 0);
    handle_ = nullptr;
}

TEST_F(DecoderContract, TwoDecodersHaveTheirOwnHandles) {
    Create();
    DECODER_CREATE second;
    second.width = 704;
    second.height = 576;
    ASSERT_EQ(Call(nullptr, media::kDecoderCreate, &second, nullptr), 0);
    EXPECT_NE(second.handle, nullptr);
    EXPECT_NE(second.handle, handle_);
    // The fixture tracks only the first decoder, so the second has to be released here.
    EXPECT_EQ(Call(second.handle, media::kDecoderDestroy, nullptr, nullptr), 0);
}

TEST_F(DecoderContract, CreateRefusesUnusableSizes) {
    // Each case breaks a rule for one side: zero, negative, odd or too large. In -2 by -2 both
    // sides are wrong although their product, 4, is positive, so a check of the area alone would
    // miss it. Zero for both sides is absent because that asks for the stream's own size.
    const struct {
        int width, height;
    } kCases[] = {{0, 288},    {352, 0},   {-352, 288},    {352, -288},
                  {351, 288},  {352, 287}, {100000, 288},  {-2, -2}};
    for (const auto& c : kCases) {
        DECODER_CREATE create;
        create.width = c.width;
        create.height = c.height;
        create.handle = kSentinel;
        EXPECT_LT(Call(nullptr, media::kDecoderCreate, &create, nullptr), 0) << c.width << "x" << c.height;
        // A refused create must also overwrite the sentinel with null, so a caller that ignores
        // the result holds no stale handle.
        EXPECT_EQ(create.handle, nullptr) << c.width << "x" << c.height;
    }
    EXPECT_LT(Call(nullptr, media::kDecoderCreate, nullptr, nullptr), 0);
}

TEST_F(DecoderContract, GarbageDecodesToAnError) {
    Create();
    std::vector<uint8_t> noise(3000);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) {
        // The fixed seed and wrapping 32-bit arithmetic give the same noise on every run. The
        // first step yields 3554416254, whose bits 16 to 23 make the first byte 0xDC.
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    const std::vector<uint8_t> kCases[] = {
        noise,
        std::vector<uint8_t>(500, 0x00),
        std::vector<uint8_t>(500, 0xFF),
        {0x00, 0x00, 0x01, 0xB6},                    // a picture start code and nothing more
        {0x00, 0x00, 0x01, 0x20, 0x00, 0x86},        // a stream header cut short
        {0x12},
    };
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        DECODER_STATS stats;
        EXPECT_LT(Decode(kCases[i], &stats), 0) << "case " << i;
        // An error result is not enough: the statistics must not announce a stream header either,
        // even for the header that is cut short.
        EXPECT_NE(stats.type, media::kStatsStreamHeader) << "case " << i;
        EXPECT_TRUE(GuardIntact()) << "case " << i;
    }
}

TEST_F(DecoderContract, StreamHeaderPassReportsItsSize) {
    Create();
    DECODER_STATS stats;
    std::vector<uint8_t> header = StreamHeader(kWidth, kHeight);
    int used = Decode(header, &stats);
    EXPECT_GT(used, 0);
    // The count may be less than the input but never more, since a caller advances through its
    // buffer by it.
    EXPECT_LE(used, int(header.size()));
    EXPECT_EQ(stats.type, media::kStatsStreamHeader);
    EXPECT_EQ(stats.width, kWidth);
    EXPECT_EQ(stats.height, kHeight);
}

TEST_F(DecoderContract, HeaderOfAnotherSizeStopsPicturesUntilTheSizeReturns) {
    Create();
    DECODER_STATS stats;
    // This decoder was created for 352x288. A header for 704x576 is still read and reported with
    // its own size, which tells the caller why the pictures after it are refused.
    std::vector<uint8_t> d1 = StreamHeader(704, 576);
    int used = Decode(d1, &stats);
    EXPECT_GT(used, 0);
    EXPECT_LE(used, int(d1.size()));
    EXPECT_EQ(stats.type, media::kStatsStreamHeader);
    EXPECT_EQ(stats.width, 704);
    EXPECT_EQ(stats.height, 576);

    // A picture of that stream is refused without touching the caller's planes.
    std::vector<uint8_t> picture = {0x00, 0x00, 0x01, 0xB6, 0x10, 0x00, 0x00, 0x00};
    // Refills the planes as well as the guard, because GuardIntact would not notice a write inside
    // the planes.
    std::fill(picture_.begin(), picture_.end(), kGuardByte);
    EXPECT_LT(Decode(picture, &stats), 0);
    // ASSERT stops at the first changed byte; EXPECT could report up to 156160 failures.
    for (uint8_t b : picture_) ASSERT_EQ(b, kGuardByte);

    std::vector<uint8_t> cif = StreamHeader(kWidth, kHeight);
    EXPECT_GT(Decode(cif, &stats), 0);
    EXPECT_EQ(stats.type, media::kStatsStreamHeader);
    EXPECT_EQ(stats.width, kWidth);
    EXPECT_EQ(stats.height, kHeight);
}

TEST_F(DecoderContract, DecoderWithoutSizeTakesTheStreamHeaders) {
    DECODER_CREATE create;  // width and height 0: the stream's own size
    create.handle = kSentinel;
    ASSERT_EQ(Call(nullptr, media::kDecoderCreate, &create, nullptr), 0);
    ASSERT_NE(create.handle, kSentinel);
    ASSERT_NE(create.handle, nullptr);
    handle_ = create.handle;

    // No picture before a header has told the size.
    DECODER_STATS stats;
    std::vector<uint8_t> picture = {0x00, 0x00, 0x01, 0xB6, 0x10, 0x00, 0x00, 0x00};
    EXPECT_LT(Decode(picture, &stats), 0);
    EXPECT_TRUE(GuardIntact());

    // The cases run in order on one decoder, so 176x144 also tests a change of size in mid-stream.
    // 353 is odd; 8190x8190 is even and fits the 13-bit fields, but its planes would need
    // 100614150 bytes.
    const struct {
        int width, height;
        bool taken;
    } kCases[] = {{352, 288, true}, {176, 144, true}, {353, 288, false}, {8190, 8190, false}};
    for (const auto& c : kCases) {
        std::vector<uint8_t> header = StreamHeader(c.width, c.height);
        int used = Decode(header, &stats);
        // Even a size that cannot be taken counts as a header read: the result is positive and the
        // size is reported. The refusal comes with the next picture.
        EXPECT_GT(used, 0) << c.width << "x" << c.height;
        EXPECT_EQ(stats.type, media::kStatsStreamHeader) << c.width << "x" << c.height;
        EXPECT_EQ(stats.width, c.width);
        EXPECT_EQ(stats.height, c.height);
        if (!c.taken) {
            // A size it cannot take is reported, and pictures stop.
            EXPECT_LT(Decode(picture, &stats), 0) << c.width << "x" << c.height;
            EXPECT_TRUE(GuardIntact());
        }
    }
}

TEST_F(DecoderContract, DecodeRefusesUnusableRecords) {
    Create();
    std::vector<uint8_t> header = StreamHeader(kWidth, kHeight);
    DECODER_STATS stats;
    EXPECT_LT(Call(handle_, media::kDecoderDecode, nullptr, &stats), 0);

    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*spoil)(DECODER_FRAME*);
    };
    const Case kCases[] = {
        {"no bitstream", [](DECODER_FRAME* f) { f->bitstream = nullptr; }},
        {"zero length", [](DECODER_FRAME* f) { f->length = 0; }},
        {"negative length", [](DECODER_FRAME* f) { f->length = -5; }},
        {"no output", [](DECODER_FRAME* f) { f->output = nullptr; }},
        {"I420 asked", [](DECODER_FRAME* f) { f->colour_space = 2; }},
        {"other version", [](DECODER_FRAME* f) { f->version = 0x20000; }},
    };
    for (const Case& c : kCases) {
        // Each case starts from a complete, valid record and spoils one field, so the refusal can
        // be put down to that field. Call is used directly because Decode fills in a record of its
        // own.
        DECODER_FRAME frame;
        frame.bitstream = header.data();
        frame.length = int32_t(header.size());
        frame.output = picture_.data();
        c.spoil(&frame);
        stats = DECODER_STATS();
        EXPECT_LT(Call(handle_, media::kDecoderDecode, &frame, &stats), 0) << c.what;
    }

    DECODER_FRAME frame;
    frame.bitstream = header.data();
    frame.length = int32_t(header.size());
    frame.output = picture_.data();
    // Its address is non-null and readable but was not returned by any create call, so the library
    // has to recognise its own handles rather than just test for null.
    int foreign = 0;
    EXPECT_LT(Call(&foreign, media::kDecoderDecode, &frame, &stats), 0) << "unknown handle";
    EXPECT_LT(Call(nullptr, media::kDecoderDecode, &frame, &stats), 0) << "no handle";
    // The statistics record is optional.
    EXPECT_GT(Call(handle_, media::kDecoderDecode, &frame, nullptr), 0);
}

TEST_F(DecoderContract, UnknownOperationFails) {
    // Init and create are also called with a null handle, so the missing handle alone does not set
    // these calls apart.
    EXPECT_LT(Call(nullptr, 7, nullptr, nullptr), 0);
    EXPECT_LT(Call(nullptr, 103, nullptr, nullptr), 0);
}

#if defined(__i386__)
// The test below passes word arrays through void pointers, where the compiler cannot notice a
// layout mismatch. These checks catch a field that is added or padded.
static_assert(sizeof(DECODER_CREATE) == 5 * 4, "the create record is five words");
static_assert(sizeof(DECODER_FRAME) == 6 * 4, "the decode record is six words");

// The 32-bit engines hand the library bare arrays of 32-bit words, pointers
// included, and take the decoder handle back as the fifth word.
TEST_F(DecoderContract, WordRecordsOfThe32BitEngines) {
    // Version, width and height come first, and the handle is returned in the last word.
    int32_t create[5] = {media::kDecoderVersion, kWidth, kHeight, 0, 0};
    ASSERT_EQ(Call(nullptr, media::kDecoderCreate, create, nullptr), 0);
    EXPECT_EQ(create[0], media::kDecoderVersion);
    EXPECT_EQ(create[1], kWidth);
    EXPECT_EQ(create[2], kHeight);
    EXPECT_EQ(create[3], 0);
    // Compared with zero rather than for a positive value, because a handle at 0x80000000 or above
    // is negative as an int32_t.
    ASSERT_NE(create[4], 0) << "no handle in the fifth word";
    handle_ = reinterpret_cast<void*>(uintptr_t(uint32_t(create[4])));

    std::vector<uint8_t> header = StreamHeader(kWidth, kHeight);
    const int32_t frame[6] = {media::kDecoderVersion,
                              1,
                              int32_t(uintptr_t(header.data())),
                              int32_t(header.size()),
                              media::kColourSpaceYv12,
                              int32_t(uintptr_t(picture_.data()))};
    // Only the version is set; the remaining words start at zero. The type is read back from word
    // 1 and the size from words 3 and 4.
    int32_t stats[8] = {media::kDecoderVersion};
    int used = Call(handle_, media::kDecoderDecode, const_cast<int32_t*>(frame), stats);
    EXPECT_GT(used, 0);
    EXPECT_LE(used, int(header.size()));
    EXPECT_EQ(stats[1], media::kStatsStreamHeader);
    EXPECT_EQ(stats[3], kWidth);
    EXPECT_EQ(stats[4], kHeight);
    EXPECT_TRUE(GuardIntact());

    // Destroy gets the handle rebuilt from the create array's word, as a caller holding only that
    // array would pass it.
    EXPECT_EQ(Call(reinterpret_cast<void*>(uintptr_t(uint32_t(create[4]))), media::kDecoderDestroy, nullptr,
                   nullptr),
              0);
    handle_ = nullptr;
}

// DecoderEntry follows the C convention: whatever convention its host was
// built with, the caller removes the four arguments.
TEST_F(DecoderContract, EntryLeavesItsArgumentsToTheCaller) {
    DECODER_INIT init;
    // Covers a successful call and two refused ones, since the stack must be left alone on the
    // error paths too.
    const struct {
        const char* what;
        uint32_t args[4];
        bool succeeds;
    } kCases[] = {
        {"init", {0, uint32_t(media::kDecoderInit), testsupport::Word(&init), 0}, true},
        {"unknown operation", {0, 7, 0, 0}, false},
        {"destroy without handle", {0, uint32_t(media::kDecoderDestroy), 0, 0}, false},
    };
    for (const auto& c : kCases) {
        testsupport::StackCall r =
            testsupport::CallCountingPops(reinterpret_cast<const void*>(lib_.entry()), c.args, 4);
        // A callee that cleaned up its own arguments, as stdcall does, would remove four words
        // here and give a nonzero count.
        EXPECT_EQ(r.popped, 0) << c.what;
        EXPECT_EQ(int32_t(r.result) >= 0, c.succeeds) << c.what;
    }
}
#endif

}  // namespace
