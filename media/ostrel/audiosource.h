// "Mpeg Source Pusher" of an audio player: one pin, "Mpeg Audio Push", fed by
// the player's AudioStream. The filter owns the data source and the reading,
// so they live as long as the graph holds the filter.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "com/comptr.h"
#include "media/common/streamaccess.h"
#include "media/dshow/sourcefilter.h"
#include "media/ostrel/audiostream.h"
#include "media/ostrel/noticegate.h"

namespace ostrel {

class AudioSource : public dshow::SourceFilter {
public:
    // Null when out of memory.
    static com::ComPtr<AudioSource> Create(std::unique_ptr<media::StreamAccess> data, int player_index, HWND notify);
    ~AudioSource() override;

    dshow::SourcePin* pin() const { return pin_; }
    AudioStream& stream() { return *stream_; }
    media::StreamAccess& data() { return *data_; }
    // While quiet (stopping or closing) no notice is posted.
    void SetQuiet(bool quiet) { quiet_ = quiet; }

private:
    AudioSource(std::unique_ptr<media::StreamAccess> data, int player_index, HWND notify);
    static void OnEndOfData(void* self);
    static void OnClipCut(void* self);

    std::unique_ptr<media::StreamAccess> data_;
    std::unique_ptr<AudioStream> stream_;
    dshow::SourcePin* pin_ = nullptr;
    int player_index_;
    HWND notify_;
    std::atomic<bool> quiet_{false};
    NoticeGate gate_;  // the streaming thread's only
};

}  // namespace ostrel
