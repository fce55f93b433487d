// The frame player's decode-and-tile path, natively, against a plain decode
// loop over the same frames. The stream is 16 CIF channels interleaved in
// time order, as a recorder sends a frame view (made with the stream
// generator and written to FILE, then read back). Compared, each pass over
// the whole stream with fresh decoders, the methods interleaved:
//   plain   one Xvid decoder per channel, every picture to I420, nothing more
//   tiles   the player's path: frames read through the live stream reader,
//           the player's own decoder per channel (stream headers checked) to
//           I420, converted to bottom-up RGB32 and copied into its tile of
//           the 4 x 4 mosaic
// Prints pictures per second (median of the passes) and tiles / plain.
//
//   tilebench FILE [SECONDS] [PASSES]
#include <xvid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "media/common/frame.h"
#include "media/common/framereader.h"
#include "media/zentha/livestream.h"
#include "media/zentha/mosaicplayer.h"
#include "media/zentha/xviddecoder.h"
#include "tools/bench/plainxvid.h"
#include "tools/bench/streamfile.h"
#include "tools/streamgen/channelstream.h"

namespace {

constexpr int kW = 352;
constexpr int kH = 288;
constexpr int kChannels = 16;

bool MakeStream(const char* path, int seconds) {
    std::vector<std::unique_ptr<streamgen::ChannelStream>> streams;
    for (int c = 0; c < kChannels; ++c) {
        streamgen::StreamConfig config;
        config.width = kW;
        config.height = kH;
        config.channel = uint8_t(c);
        config.frames = uint64_t(seconds) * 25;
        config.quant = 6;
        streams.push_back(std::make_unique<streamgen::ChannelStream>(config));
        if (!streams.back()->ok()) return false;
    }
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    for (;;) {
        int next = -1;
        for (int c = 0; c < kChannels; ++c)
            if (!streams[size_t(c)]->done() &&
                (next < 0 || streams[size_t(c)]->next_offset_us() < streams[size_t(next)]->next_offset_us()))
                next = c;
        if (next < 0) break;
        streamgen::StreamFrame frame;
        if (!streams[size_t(next)]->Next(&frame)) break;
        std::fwrite(frame.bytes.data(), 1, frame.bytes.size(), f);
    }
    std::fclose(f);
    return true;
}

class NoEnd : public zentha::LiveStream::Events {
public:
    void OnEndOfData() override {}
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tilebench FILE [SECONDS] [PASSES]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int passes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (!MakeStream(argv[1], seconds)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 2;
    }
    const std::vector<uint8_t> file = bench::ReadWhole(argv[1]);
    // The plain loop's frames, found beforehand and not timed.
    const std::vector<bench::Picture> pictures = bench::Pictures(file);
    if (pictures.empty()) return 2;

    xvid_gbl_init_t init;
    std::memset(&init, 0, sizeof init);
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);

    media::XvidLibrary xvid;
    xvid.global = xvid_global;
    xvid.decore = xvid_decore;
    std::vector<uint8_t> yuv(size_t(kW) * kH * 3 / 2 + 64), payload(media::kFrameBufferSize);
    std::vector<double> plain, tiles;
    size_t shown = 0;
    for (int pass = 0; pass < passes; ++pass) {
        {
            std::vector<std::unique_ptr<bench::PlainXvid>> d(kChannels);
            for (auto& p : d) p = std::make_unique<bench::PlainXvid>();
            int w = kW, hh = kH;
            const auto start = std::chrono::steady_clock::now();
            for (const bench::Picture& p : pictures)
                d[size_t(p.channel % kChannels)]->Decode(p.data, p.size, XVID_CSP_I420, yuv.data(), kW, &w, &hh);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            plain.push_back(double(pictures.size()) / s);
        }
        {
            zentha::MosaicPlayer player(0xFFFF, kW, kH, zentha::XvidDecoders(xvid));
            std::vector<uint8_t> screen(player.tiles().mosaic_bytes());
            media::MemorySource source(file.data(), file.size(), 1024);
            NoEnd events;
            zentha::LiveStream live(source, 0xFFFF, events);
            size_t n = 0;
            const auto start = std::chrono::steady_clock::now();
            for (;;) {
                media::FRAME_HEADER fh;
                const size_t len = live.NextVideoFrame(payload.data(), payload.size(), false, &fh);
                if (len == 0) break;
                n += player.Show(live.current_channel(), payload.data(), len, screen.data(), screen.size()) ? 1 : 0;
            }
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            tiles.push_back(double(n) / s);
            shown = n;
        }
    }
    const double p = Median(plain), t = Median(tiles);
    std::printf("tiles channels=%d size=%dx%d pictures=%zu shown=%zu passes=%d\n", kChannels, kW, kH, pictures.size(),
                shown, passes);
    std::printf("tiles method=plain pictures_per_s=%.0f\n", p);
    std::printf("tiles method=tiles pictures_per_s=%.0f\n", t);
    std::printf("tiles ratio=%.2f (real time is 400 pictures/s)\n", p > 0 ? t / p : 0);
    return shown == pictures.size() ? 0 : 1;
}
