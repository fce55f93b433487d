/*
 * Runs the picture decoder against a scripted library entry point, so that each test picks
 * headers, pictures and errors by the bytes it feeds. PictureDecoder calls FakeEntry to initialise
 * and create, then to decode, again for the bytes behind a header, and at last to destroy; the
 * fake writes planar pictures and the class hands them out as 32-bit pixels. The fake keeps its
 * counters and the stream size in the global g_fake, which the fixture resets before each test and
 * the tests read back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/common/colour.h"
#include "media/common/picturedecoder.h"

namespace {

// A stand-in decoder with a tiny bitstream language:
//   'H' w h   (w, h one byte each, in units of 8): stream header of that size
//   'P' y u v  a flat picture of the current stream size
//   'G'        rows of rising luma (16 + 10 * row), grey
//   'E'        a decode error
//   'X'        a header that claims to use more bytes than given
struct Fake {
    int init_result = 0;
    bool give_handle = true;
    int inits = 0, creates = 0, destroys = 0, decodes = 0;
    int width = 0, height = 0;  // the stream's size as the decoder knows it
    // Bytes offered in each decode call, which shows where in the frame the decoder resumed.
    std::vector<int32_t> lengths_seen;
    // Set to false by a record or handle with unexpected contents and never set back during a
    // test; a test has to check it, as the fake itself goes on.
    bool records_ok = true;
} g_fake;

// Only its address matters: it is the handle that create gives out and that decode and destroy
// expect back.
int Handle;

// Writes a planar 4:2:0 picture, luma first, then V, then U. For 16 x 8 that is 128 + 32 + 32 =
// 192 bytes.
void WritePicture(uint8_t* out, int w, int h, uint8_t y, uint8_t u, uint8_t v, bool rising) {
    for (int row = 0; row < h; ++row)
        std::memset(out + size_t(row) * size_t(w), rising ? 16 + 10 * row : y, size_t(w));
    const size_t luma = size_t(w) * size_t(h), chroma = size_t(w / 2) * size_t(h / 2);
    std::memset(out + luma, rising ? 128 : v, chroma);
    std::memset(out + luma + chroma, rising ? 128 : u, chroma);
}

int DECODER_CALL FakeEntry(void* handle, int op, void* r1, void* r2) {
    Fake& f = g_fake;
    switch (op) {
    case media::kDecoderInit: {
        ++f.inits;
        auto* init = static_cast<media::DECODER_INIT*>(r1);
        if (init->version != media::kDecoderVersion) f.records_ok = false;
        return f.init_result;
    }
    case media::kDecoderCreate: {
        ++f.creates;
        auto* c = static_cast<media::DECODER_CREATE*>(r1);
        // Create must ask for size 0 x 0, as the stream header supplies the real size.
        if (c->version != media::kDecoderVersion || c->width != 0 || c->height != 0) f.records_ok = false;
        c->handle = f.give_handle ? &Handle : nullptr;
        // A new decoder knows no size, so pictures fail until the next header arrives.
        f.width = f.height = 0;
        return 0;
    }
    case media::kDecoderDestroy:
        if (handle != &Handle) f.records_ok = false;
        ++f.destroys;
        return 0;
    case media::kDecoderDecode: {
        ++f.decodes;
        if (handle != &Handle) f.records_ok = false;
        auto* fr = static_cast<media::DECODER_FRAME*>(r1);
        auto* st = static_cast<media::DECODER_STATS*>(r2);
        if (fr->version != media::kDecoderVersion || fr->colour_space != 4 || st->version != media::kDecoderVersion ||
            st->type != 0 || st->width != 0)
            f.records_ok = false;
        f.lengths_seen.push_back(fr->length);
        const uint8_t* b = static_cast<const uint8_t*>(fr->bitstream);
        if (fr->length < 1) return 0;
        uint8_t* out = static_cast<uint8_t*>(fr->output);
        switch (b[0]) {
        case 'H':
            f.width = b[1] * 8;
            f.height = b[2] * 8;
            st->type = -1;
            st->width = f.width;
            st->height = f.height;
            // The return value is the number of bytes used; type -1 marks a header without a
            // picture, so the caller goes on 3 bytes further.
            return 3;
        case 'X':
            st->type = -1;
            st->width = f.width;
            st->height = f.height;
            return fr->length + 100;
        case 'P':
            if (f.width == 0) return -1;
            WritePicture(out, f.width, f.height, b[1], b[2], b[3], false);
            st->type = 1;
            return 4;
        case 'G':
            if (f.width == 0) return -1;
            WritePicture(out, f.width, f.height, 0, 0, 0, true);
            st->type = 1;
            return 1;
        default:
            return -1;
        }
    }
    }
    return -1;
}

class PictureDecoderTest : public testing::Test {
protected:
    void SetUp() override { g_fake = Fake(); }
    // Prefilled with 0xAB so that black, which is all zero, can be told from a buffer left
    // untouched.
    std::vector<uint8_t> Out(const media::PictureDecoder& d) { return std::vector<uint8_t>(d.picture_bytes(), 0xAB); }
    static bool AllZero(const std::vector<uint8_t>& v) {
        for (uint8_t b : v)
            if (b != 0) return false;
        return true;
    }
    // Pixels lie in memory as blue, green, red and a zero byte.
    static bool Flat(const std::vector<uint8_t>& v, uint8_t y, uint8_t u, uint8_t vv) {
        uint8_t r, g, b;
        media::YuvPixelToRgb(y, u, vv, &r, &g, &b);
        for (size_t i = 0; i < v.size(); i += 4)
            if (v[i] != b || v[i + 1] != g || v[i + 2] != r || v[i + 3] != 0) return false;
        return true;
    }
};

const std::vector<uint8_t> kHeader16x8 = {'H', 2, 1};
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PictureDecoderTest, HeaderPassThenPicture) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    ASSERT_TRUE(d.ready());
    EXPECT_EQ(g_fake.inits, 1);
    EXPECT_EQ(g_fake.creates, 1);
    // 3 header bytes and 4 picture bytes: the first call is offered all 7, the second the 4 that
    // remain.
    auto frame = Cat(kHeader16x8, {'P', 81, 90, 240});
    auto out = Out(d);
    EXPECT_TRUE(d.Decode(frame.data(), frame.size(), out.data(), out.size()));
    EXPECT_TRUE(Flat(out, 81, 90, 240));
    // The second call starts behind the header.
    EXPECT_EQ(g_fake.lengths_seen, (std::vector<int32_t>{7, 4}));
    EXPECT_TRUE(g_fake.records_ok);
}

TEST_F(PictureDecoderTest, PictureIsBottomUp) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    auto frame = Cat(kHeader16x8, {'G'});
    auto out = Out(d);
    ASSERT_TRUE(d.Decode(frame.data(), frame.size(), out.data(), out.size()));
    for (int row = 0; row < 8; ++row) {
        uint8_t r, g, b;
        // Output row 0 holds source row 7, with luma 16 + 70 = 86. Grey has equal channels, so
        // comparing blue alone is enough.
        media::YuvPixelToRgb(uint8_t(16 + 10 * (7 - row)), 128, 128, &r, &g, &b);
        EXPECT_EQ(out[size_t(row) * 16 * 4], b) << row;
    }
}

TEST_F(PictureDecoderTest, ErrorGivesBlackAndTheNextFrameDecodes) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    auto out = Out(d);
    auto first = Cat(kHeader16x8, {'P', 81, 90, 240});
    ASSERT_TRUE(d.Decode(first.data(), first.size(), out.data(), out.size()));
    const uint8_t bad[] = {'E', 1, 2, 3};
    std::fill(out.begin(), out.end(), 0xAB);
    EXPECT_FALSE(d.Decode(bad, sizeof bad, out.data(), out.size()));
    EXPECT_TRUE(AllZero(out));
    // No header here: this decodes only because the error left the decoder and its 16 x 8 size in
    // place. A decoder made afresh would need a header first.
    const uint8_t next[] = {'P', 145, 54, 34};
    EXPECT_TRUE(d.Decode(next, sizeof next, out.data(), out.size()));
    EXPECT_TRUE(Flat(out, 145, 54, 34));
}

TEST_F(PictureDecoderTest, ForeignPictureSizeGivesBlackWithoutOverrun) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    auto out = Out(d);
    // 1024 x 1024 is larger than the decoder's picture buffer: the fake writes
    // the whole announced picture, which the sanitizers watch.
    for (auto header : {std::vector<uint8_t>{'H', 4, 2}, std::vector<uint8_t>{'H', 128, 128}}) {
        // The headers announce 32 x 16 and 1024 x 1024, both unlike the 16 x 8 the decoder was
        // built for.
        auto frame = Cat(header, {'P', 81, 90, 240});
        std::fill(out.begin(), out.end(), 0xAB);
        EXPECT_FALSE(d.Decode(frame.data(), frame.size(), out.data(), out.size()));
        EXPECT_TRUE(AllZero(out));
        // Pictures without a header keep the foreign size and stay black.
        const uint8_t more[] = {'P', 81, 90, 240};
        std::fill(out.begin(), out.end(), 0xAB);
        EXPECT_FALSE(d.Decode(more, sizeof more, out.data(), out.size()));
        EXPECT_TRUE(AllZero(out));
    }
    // A header of the right size brings the pictures back.
    auto good = Cat(kHeader16x8, {'P', 41, 240, 110});
    EXPECT_TRUE(d.Decode(good.data(), good.size(), out.data(), out.size()));
    EXPECT_TRUE(Flat(out, 41, 240, 110));
}

TEST_F(PictureDecoderTest, ImpossibleSizeMakesTheDecoderAfresh) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    auto out = Out(d);
    auto frame = Cat({'H', 255, 255}, {'P', 81, 90, 240});  // 2040 x 2040 fits
    EXPECT_FALSE(d.Decode(frame.data(), frame.size(), out.data(), out.size()));
    // A foreign size that can be held gives black without replacing the decoder.
    EXPECT_EQ(g_fake.destroys, 0);
    // A zero-sized header cannot be held: the decoder is made afresh and the
    // picture behind it is not decoded.
    const uint8_t zero[] = {'H', 0, 0, 'P', 1, 2, 3};
    // Cleared so that the count below covers the zero-sized header alone: a second decode would
    // mean that the picture behind it was tried.
    g_fake.decodes = 0;
    EXPECT_FALSE(d.Decode(zero, sizeof zero, out.data(), out.size()));
    EXPECT_TRUE(AllZero(out));
    EXPECT_EQ(g_fake.decodes, 1);
    EXPECT_EQ(g_fake.destroys, 1);
    EXPECT_EQ(g_fake.creates, 2);
    // The new decoder has no size yet, so the frame has to bring its header again.
    auto good = Cat(kHeader16x8, {'P', 81, 90, 240});
    EXPECT_TRUE(d.Decode(good.data(), good.size(), out.data(), out.size()));
}

TEST_F(PictureDecoderTest, HeaderClaimingTooManyBytesStopsTheLoop) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    auto out = Out(d);
    auto frame = Cat(kHeader16x8, {'P', 81, 90, 240});
    ASSERT_TRUE(d.Decode(frame.data(), frame.size(), out.data(), out.size()));
    g_fake.decodes = 0;
    // The fake claims 5 + 100 = 105 bytes of a 5-byte frame. Going on from there would start past
    // its end with a negative length, so this call must be the last.
    const uint8_t x[] = {'X', 'P', 1, 2, 3};
    d.Decode(x, sizeof x, out.data(), out.size());
    EXPECT_EQ(g_fake.decodes, 1);
}

TEST_F(PictureDecoderTest, HeaderFillingTheFrameIsTheLastCall) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    auto out = Out(d);
    EXPECT_FALSE(d.Decode(kHeader16x8.data(), kHeader16x8.size(), out.data(), out.size()));
    EXPECT_TRUE(AllZero(out)) << "no picture in the frame: black";
    EXPECT_EQ(g_fake.lengths_seen, (std::vector<int32_t>{3})) << "the decoder was called with nothing left";
    // The size it announced holds for the next frame.
    const uint8_t p[] = {'P', 81, 90, 240};
    EXPECT_TRUE(d.Decode(p, sizeof p, out.data(), out.size()));
    EXPECT_TRUE(Flat(out, 81, 90, 240));
}

// After a failed init no handle is created and no decode is attempted, yet Decode still blackens
// the output.
TEST_F(PictureDecoderTest, FailedInitialisationShowsBlack) {
    g_fake.init_result = -1;
    media::PictureDecoder d(FakeEntry, 16, 8);
    EXPECT_FALSE(d.ready());
    EXPECT_EQ(g_fake.creates, 0);
    auto out = Out(d);
    auto frame = Cat(kHeader16x8, {'P', 81, 90, 240});
    EXPECT_FALSE(d.Decode(frame.data(), frame.size(), out.data(), out.size()));
    EXPECT_TRUE(AllZero(out));
    EXPECT_EQ(g_fake.decodes, 0);
}

TEST_F(PictureDecoderTest, NoHandleOrNoLibraryShowsBlack) {
    g_fake.give_handle = false;
    {
        media::PictureDecoder d(FakeEntry, 16, 8);
        EXPECT_FALSE(d.ready());
        auto out = Out(d);
        EXPECT_FALSE(d.Decode(kHeader16x8.data(), kHeader16x8.size(), out.data(), out.size()));
        EXPECT_TRUE(AllZero(out));
    }
    // The block above has ended, so the destructor has run; without a handle it has nothing to
    // destroy.
    EXPECT_EQ(g_fake.destroys, 0);
    // Without an entry point the picture size still comes from the constructor, 352 * 288 * 4 =
    // 405504 bytes, so a caller can size its buffer and gets a black picture.
    media::PictureDecoder none(nullptr, 352, 288);
    EXPECT_EQ(none.picture_bytes(), 352u * 288 * 4);
    auto out = Out(none);
    EXPECT_FALSE(none.Decode(kHeader16x8.data(), kHeader16x8.size(), out.data(), out.size()));
    EXPECT_TRUE(AllZero(out));
}

TEST_F(PictureDecoderTest, DestroysItsDecoder) {
    { media::PictureDecoder d(FakeEntry, 16, 8); }
    EXPECT_EQ(g_fake.destroys, 1);
    EXPECT_TRUE(g_fake.records_ok);
}

TEST_F(PictureDecoderTest, SmallOutputIsNotWritten) {
    media::PictureDecoder d(FakeEntry, 16, 8);
    // One byte short of 16 * 8 * 4 = 512. Even the black fill is withheld, since a whole picture
    // would run past the end.
    std::vector<uint8_t> out(d.picture_bytes() - 1, 0xAB);
    auto frame = Cat(kHeader16x8, {'P', 81, 90, 240});
    EXPECT_FALSE(d.Decode(frame.data(), frame.size(), out.data(), out.size()));
    for (uint8_t b : out) ASSERT_EQ(b, 0xAB);
}

}  // namespace
