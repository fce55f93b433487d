// A channel's decoder on Xvid, through the run-time binding: the global
// initialisation and decoders of a fixed picture size whose stream headers
// are read first, so a header announcing another size never reaches Xvid
// (which would then write pictures larger than the caller's).
#pragma once
#include <memory>
#include <vector>

#include "media/common/xvidlib.h"
#include "media/zentha/mosaicplayer.h"

namespace zentha {

// XVID_GBL_INIT with an init record of version 0x10085; false when it fails.
bool XvidGlobalInit(const media::XvidLibrary& xvid);

class XvidChannelDecoder : public ChannelDecoder {
public:
    // Null when Xvid makes no decoder.
    static std::unique_ptr<XvidChannelDecoder> Create(const media::XvidLibrary& xvid, int width, int height);
    ~XvidChannelDecoder() override;
    XvidChannelDecoder(const XvidChannelDecoder&) = delete;
    XvidChannelDecoder& operator=(const XvidChannelDecoder&) = delete;

    bool Decode(const uint8_t* frame, size_t length, uint8_t* i420) override;

private:
    XvidChannelDecoder(const media::XvidLibrary& xvid, void* handle, int width, int height);

    media::XvidLibrary xvid_;
    void* handle_;
    int width_;
    int height_;
    bool sized_ = false;  // the last stream header announced our size
    std::vector<uint8_t> bitstream_;
};

// A factory of Xvid decoders for MosaicPlayer.
DecoderFactory XvidDecoders(const media::XvidLibrary& xvid);

}  // namespace zentha
