/*
 * Passes on the frames of an inner source, but can end them early or slip in one oversized frame.
 */
#include "sim/talk_source.h"

#include <algorithm>

#include "media/common/bytes.h"
#include "sim/command_table.h"

namespace sim {

bool TalkSource::Next(std::vector<uint8_t>* frame, uint64_t* due_us) {
    if (stop_after_ >= 0 && sent_ >= stop_after_) return false;
    const TalkFrameRule& rule = TalkFrame();
    if (oversize_at_ >= 0 && sent_ == oversize_at_) {
        // Zeros after the header: no magic inside for a reader to stumble on.
        frame->assign(rule.header_size + kOversizeTalkLength, 0);
        std::copy(rule.magic, rule.magic + 4, frame->begin());
        (*frame)[13] = rule.type;
        media::PutU16BE(frame->data() + 14, kOversizeTalkLength);
        *due_us = last_due_us_;
        // The oversized frame counts as sent but takes nothing from the inner source, whose next
        // block follows it. It reuses the last due time, so it goes out without a wait.
        ++sent_;
        return true;
    }
    if (!inner_->Next(frame, due_us)) return false;
    last_due_us_ = *due_us;
    ++sent_;
    return true;
}

}  // namespace sim
