// The audio player on whatever a peer sends: the bytes in pieces through the
// receiver's ring, or from a positionable stream with a jump or a seek to a
// time the input chooses. Every sample must fit the 2048-byte sample and hold
// whole 16-bit values, every walk must end, and the reading must end with the
// data.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "media/common/streamaccess.h"
#include "media/ostrel/audiostream.h"
#include "media/ostrel/ring.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

class Stream : public media::StreamAccess {
public:
    explicit Stream(fuzz::Pieces& p) : p_(p) {}
    size_t Read(uint8_t* dst, size_t n) override { return p_.Read(dst, n); }
    void Seek(uint64_t position) override { p_.Seek(size_t(position)); }

private:
    fuzz::Pieces& p_;
};

void Count(void* ends) { ++*static_cast<int*>(ends); }

void ReadAll(ostrel::AudioStream& stream, int* ends) {
    uint8_t sample[ostrel::AudioStream::kSampleSize + 1];
    for (int reads = 0; reads < 100000; ++reads) {
        sample[ostrel::AudioStream::kSampleSize] = 0x5A;
        const size_t n = stream.NextSample(sample, ostrel::AudioStream::kSampleSize);
        Check(n <= ostrel::AudioStream::kSampleSize && n % 2 == 0);
        Check(sample[ostrel::AudioStream::kSampleSize] == 0x5A);
        if (n == 0) break;
    }
    Check(*ends >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    const int mode = fdp.ConsumeIntegralInRange<int>(0, 2);
    const uint32_t where = fdp.ConsumeIntegral<uint32_t>();
    std::vector<uint16_t> sizes;
    for (int i = 0, n = fdp.ConsumeIntegralInRange<int>(0, 4); i < n; ++i)
        sizes.push_back(fdp.ConsumeIntegralInRange<uint16_t>(1, 3000));
    const std::vector<uint8_t> bytes = fdp.ConsumeRemainingBytes<uint8_t>();
    int ends = 0;
    if (mode == 0) {
        ostrel::ReceiveRing ring(0, 0);
        fuzz::Pieces pieces(bytes, sizes);
        std::vector<uint8_t> piece(ostrel::ReceiveRing::kPiece);
        ostrel::AudioStream stream(ring, &Count, &ends);
        uint8_t sample[ostrel::AudioStream::kSampleSize];
        // The receiver's pieces, read as they come.
        while (!pieces.done()) {
            const size_t n = pieces.Take(piece.data(), piece.size(), pieces.NextSize());
            if (n == 0 || !ring.Append(piece.data(), n)) break;
            Check(ring.count() <= ostrel::ReceiveRing::kCapacity);
            if (ring.count() > ostrel::ReceiveRing::kPauseAbove) stream.NextSample(sample, sizeof sample);
        }
        ring.Stop();
        ReadAll(stream, &ends);
        Check(ring.count() == 0);
        return 0;
    }
    fuzz::Pieces pieces(bytes, sizes);
    Stream s(pieces);
    ostrel::AudioStream stream(s, &Count, &ends);
    if (mode == 1)
        stream.Jump(where % (bytes.size() + 17));
    else
        stream.SeekToTime(where);
    ReadAll(stream, &ends);
    return 0;
}
