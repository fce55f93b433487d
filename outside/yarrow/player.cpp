/*
 * Runs one player from socket to window. Start launches either a live reading thread or, for
 * playback, a receiver and a paced reader joined by a spool; both ways end in OnFrame, which
 * records, measures the bit rate, and sends video to the decoder and sound to the device. A new
 * picture only marks the wall window, whose own thread then calls Paint. Play state is shared
 * under state_mutex_, the overlay under overlay_mutex_, and time and rate as atomics. Close must
 * join the threads before what they use is torn down.
 */
#include "outside/yarrow/player.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/common/adpcm.h"
#include "media/common/longtime.h"
#include "outside/yarrow/socketsource.h"
#include "outside/yarrow/spool.h"
#include "outside/yarrow/wall.h"
#include "outside/yarrow/yarrow.h"

namespace yarrow {
namespace {

// A live stream that sends nothing for this long has ended.
constexpr uint32_t kLiveStallMs = 5000;

}  // namespace

Player::Player(const PlayerSetup& setup)
    : setup_(setup), volume_(setup.audible ? 0 : -10000), picture_(setup.standard) {
    // The window outlives its players: a sound count left by an earlier one must not be taken for
    // this player's.
    RemovePropW(setup_.video, kAudioPlayedProperty);
}

Player::~Player() { Close(); }

bool Player::Start() {
    if (setup_.mode == kModeUdp || setup_.mode == kModeMulticast) {
        // Pictures come as single datagrams: give the socket room for a few.
        int size = 0;
        int len = sizeof size;
        if (getsockopt(setup_.socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), &len) == 0 &&
            size < (1 << 20)) {
            size = 1 << 20;
            setsockopt(setup_.socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
        }
    }
    // Set before a thread starts, because from then on the reading thread owns the rate fields.
    rate_start_ = GetTickCount();
    try {
        if (setup_.mode == kModePlayback) {
            spool_ = new Spool();
            if (!spool_->Open()) return false;
            receiver_ = std::thread(&Player::RunReceiver, this);
            thread_ = std::thread(&Player::RunPlayback, this);
        } else {
            thread_ = std::thread(&Player::RunLive, this);
        }
    } catch (...) {
        // If the second thread cannot be created, the first is already running; Close joins it,
        // since destroying a joinable std::thread terminates the process.
        Close();
        return false;
    }
    return true;
}

// Runs again from the destructor after an explicit close, and then finds nothing left to join or
// delete. The spool is deleted last, as both playback threads use it until they are joined.
void Player::Close() {
    stop_ = true;
    {
        // Notifying under the mutex closes a gap: a thread that tested stop_ just before it was
        // set is already waiting by now, and so gets the wake-up.
        std::lock_guard<std::mutex> lock(state_mutex_);
        cv_.notify_all();
    }
    if (spool_) spool_->Abort();
    if (thread_.joinable()) thread_.join();
    if (receiver_.joinable()) receiver_.join();
    recording_.Stop();
    audio_.Close();
    delete spool_;
    spool_ = nullptr;
}

// Posts at most one end per player, and none once Close has set stop_.
void Player::PostEnd(int reason) {
    if (ended_ || stop_) return;
    ended_ = true;
    PostMessageW(setup_.notify, WM_PLAY_END, WPARAM(reason), LPARAM(setup_.handle));
}

void Player::RunLive() {
    SocketSource source(setup_.socket, setup_.mode != kModeLiveTcp, stop_, kLiveStallMs);
    media::FrameReader reader(source);
    std::vector<uint8_t> payload(media::kFrameBufferSize);
    uint8_t raw[media::kFrameHeaderSize];
    media::FRAME_HEADER h;
    while (!stop_) {
        if (reader.Next(&h, raw, payload.data(), payload.size()) == media::FrameReader::kFrame) {
            OnFrame(h, raw, payload.data());
            continue;
        }
        if (source.ended() != kNotEnded) break;
    }
    if (source.ended() != kEndStopped) PostEnd(source.ended());
}

// Runs on the reading thread. Recording comes first, so frames that are paused or cannot be
// decoded still reach the file.
void Player::OnFrame(const media::FRAME_HEADER& h, const uint8_t* raw, const uint8_t* payload) {
    // A recording the disk took no more of has ended; the picture goes on.
    if (const uint32_t cut = recording_.Frame(raw, payload, h.length); cut != 0 && !stop_)
        PostMessageW(setup_.notify, WM_RECORD_CUT, WPARAM(cut), LPARAM(setup_.handle));
    // Frames without a time leave the last known one on screen.
    if (h.time != 0) time_ = h.time;

    rate_bytes_ += media::kFrameHeaderSize + h.length;
    uint32_t now = GetTickCount();
    // Bits per millisecond equal kbit/s: 125000 bytes in 1000 ms give 1000. The unsigned
    // difference stays right when the tick count wraps.
    if (now - rate_start_ >= 1000) {
        kbits_ = uint32_t(rate_bytes_ * 8 / (now - rate_start_));
        rate_start_ = now;
        rate_bytes_ = 0;
    }

    if (media::IsVideoFrame(h.type)) {
        bool show;
        {
            std::lock_guard<std::mutex> lock(state_mutex_);
            // A playback thread only gets here when the picture is due.
            show = running_ && (setup_.mode == kModePlayback || !paused_ || steps_ > 0);
            // One step is spent per picture let through while paused; at zero, a live stream is
            // still read but no longer shown.
            if (show && paused_ && steps_ > 0) --steps_;
        }
        if (!show) {
            // The decoder misses these pictures: start again at a key picture.
            picture_.Restart();
            return;
        }
        if (picture_.Decode(payload, h.length, h.type == media::kFrameKey)) {
            ++pictures_;
            Redraw();
        }
    } else if (h.type == media::kFrameAudio) {
        OnAudio(payload, h.length);
    }
}

void Player::OnAudio(const uint8_t* block, size_t length) {
    int16_t pcm[2048];
    size_t n = media::AdpcmDecodeBlock(block, length, pcm, sizeof pcm / sizeof pcm[0]);
    if (n == 0) return;
    ++audio_blocks_;
    int volume;
    bool audible;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        volume = volume_;
        // Sound plays only at normal speed; at other speeds blocks are decoded and counted, then
        // dropped.
        audible = running_ && !paused_ && speed_ == 1 && volume_ > -10000;
    }
    if (!audible) return;
    if (volume < 0) {
        // Hundredths of a decibel of attenuation.
        double gain = std::pow(10.0, volume / 2000.0);
        // A volume of -2000 gives a gain of 0.1. Negative volumes keep the gain below 1, so the
        // product fits int16_t.
        for (size_t i = 0; i < n; ++i) pcm[i] = int16_t(pcm[i] * gain);
    }
    if (audio_.Play(pcm, n))
        SetPropW(setup_.video, kAudioPlayedProperty, reinterpret_cast<HANDLE>(INT_PTR(++audio_played_)));
}

void Player::Redraw() {
    // The window's own thread paints: no device context crosses threads.
    TheWall().MarkFresh(setup_.window);
}

// Picture, texts and decoration are drawn in that order, so the frame lies on top. Without a
// picture the idle view takes its place.
void Player::Paint(HDC dc, const RECT& client) {
    int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0) return;
    text_layer_.Update(OverlayLines(), w);
    if (text_layer_.Blendable()) {
        // Straight into the window, texts and frame over the picture in the
        // same paint: the screen gets the finished picture, and no copy of
        // the whole window is made per picture.
        if (picture_.Paint(dc, client))
            text_layer_.Blend(dc, client.left, client.top, w, h);
        else
            TheWall().PaintIdle(dc, client, setup_.window);
        TheWall().DrawDecoration(dc, client, setup_.window);
        return;
    }
    // Texts that one blend cannot give are laid over a copy off screen.
    if (!canvas_.Ensure(dc, w, h)) return;
    HDC mem = canvas_.dc();
    // The canvas has its own origin at 0,0; the final BitBlt moves the result to the client
    // rectangle.
    RECT r{0, 0, w, h};
    if (picture_.Paint(mem, r)) {
        // GDI may batch its calls: the flush gets the picture into the canvas before the texts are
        // laid on it.
        GdiFlush();
        text_layer_.Apply(canvas_);
    } else {
        TheWall().PaintIdle(mem, r, setup_.window);
    }
    TheWall().DrawDecoration(mem, r, setup_.window);
    BitBlt(dc, client.left, client.top, w, h, mem, 0, 0, SRCCOPY);
}

// Mask 3 puts time and bit rate on one line, two spaces apart; 15 adds host and channel as lines
// of their own unless they are empty. The overlay is copied under its lock, while time and rate
// come from the atomics OnFrame updates.
std::vector<std::string> Player::OverlayLines() {
    Overlay o;
    {
        std::lock_guard<std::mutex> lock(overlay_mutex_);
        o = overlay_;
    }
    std::vector<std::string> lines;
    if (o.mask == 0) return lines;
    std::string first;
    if (o.mask & 1) {
        media::LOCAL_DATE d{};
        media::LOCAL_TIME t{};
        media::LongToTime(time_.load(), &d, &t);
        char text[64];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(d.year), unsigned(d.month),
                      unsigned(d.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
        first = text;
    }
    if (o.mask & 2) {
        char text[32];
        std::snprintf(text, sizeof text, "%u Kbps", unsigned(kbits_.load()));
        if (!first.empty()) first += "  ";
        first += text;
    }
    if (!first.empty()) lines.push_back(first);
    if ((o.mask & 4) && !o.host.empty()) lines.push_back(o.host);
    if ((o.mask & 8) && !o.channel.empty()) lines.push_back(o.channel);
    return lines;
}

}  // namespace yarrow
