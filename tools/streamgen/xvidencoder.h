// MPEG-4 video through Xvid's encoder: I420 pictures in, elementary-stream
// frames out. Every key frame carries the stream headers (VOS/VO/VOL) so that
// a decoder started at any key frame can decode it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace streamgen {

class XvidEncoder {
public:
    // quant: fixed quantiser 1..31 (small = large frames, sharp pictures).
    XvidEncoder(int width, int height, int fps, int quant);
    ~XvidEncoder();
    XvidEncoder(const XvidEncoder&) = delete;
    XvidEncoder& operator=(const XvidEncoder&) = delete;

    bool ok() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    // Encodes one I420 picture; key asks for an intra picture, otherwise a
    // predicted one. *out receives the frame, *is_key whether it is intra.
    bool Encode(const uint8_t* i420, bool key, std::vector<uint8_t>* out, bool* is_key);

private:
    int width_;
    int height_;
    int quant_;
    void* handle_ = nullptr;
    std::string error_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> headers_;  // the stream headers of the first key frame
};

// Offset of the first start code 00 00 01 <code> at or after `from`, or n.
size_t FindStartCode(const uint8_t* p, size_t n, uint8_t code, size_t from = 0);
// Whether the bytes before the first VOP start code hold a VOL start code.
bool HasVolHeader(const uint8_t* p, size_t n);

}  // namespace streamgen
