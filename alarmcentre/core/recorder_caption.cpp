/*
 * Joins name and address into a caption, and cuts the address out again.
 */
#include "alarmcentre/core/recorder_caption.h"

namespace sentova {

std::string FiltrateIp(const std::string& caption) {
    const size_t open = caption.find('(');
    if (open == std::string::npos) return caption;
    const size_t close = caption.find(')');
    if (close == std::string::npos) return caption.substr(open + 1);
    // For ")(" the length below would wrap round: 0 - 1 - 1.
    if (close < open) return std::string();
    return caption.substr(open + 1, close - open - 1);
}

std::string RecorderCaption(const std::string& name, const std::string& address) {
    return name + "(" + address + ")";
}

}  // namespace sentova
