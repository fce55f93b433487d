#include "usbreader/core/texts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/common/longtime.h"

namespace dorrak {

std::string SizeText(uint32_t sectors, uint32_t sector_size) {
    const uint64_t megabytes = (uint64_t(sectors / 1024) * sector_size) / 1024;
    char thousandths[8];
    std::snprintf(thousandths, sizeof thousandths, "%03u", unsigned((megabytes % 1024) * 1000 / 1024));
    return " " + std::to_string(megabytes / 1024) + "." + thousandths + " G";
}

std::vector<int> PaneWidths(const std::vector<int>& needs, int total) {
    const size_t n = needs.size();
    std::vector<bool> kept(n, false);   // panes held at their need
    for (;;) {
        int left = total;
        size_t shared = 0;
        for (size_t i = 0; i < n; ++i) {
            if (kept[i]) left -= needs[i];
            else ++shared;
        }
        if (shared == 0) return needs;
        const int share = std::max(left, 0) / static_cast<int>(shared);
        bool more = false;
        for (size_t i = 0; i < n; ++i) {
            if (!kept[i] && needs[i] > share) kept[i] = more = true;
        }
        if (more) continue;
        std::vector<int> widths(n);
        size_t last = 0;
        for (size_t i = 0; i < n; ++i) {
            widths[i] = kept[i] ? needs[i] : share;
            if (!kept[i]) last = i;
        }
        widths[last] += std::max(left, 0) - share * static_cast<int>(shared);
        return widths;
    }
}

std::string DateTimeText(const DateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

std::string PanelDateTimeText(const DateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

const char* TypeTextId(uint32_t type) {
    static const char* const kIds[] = {"IDS_TYPE_HAND", "IDS_TYPE_ALARM", "IDS_TYPE_TIME", "IDS_TYPE_VMD"};
    return type < 4 ? kIds[type] : nullptr;
}

const char* QualityTextId(uint32_t quality) {
    static const char* const kIds[] = {"IDS_QUALITY_LOW", "IDS_QUALITY_NORMAL", "IDS_QUALITY_GOOD",
                                       "IDS_QUALITY_BETTER", "IDS_QUALITY_BEST"};
    return quality < 5 ? kIds[quality] : nullptr;
}

const char* AudioTextId(uint32_t audio) {
    static const char* const kIds[] = {"IDS_AUDIO_NO", "IDS_AUDIO_YES"};
    return audio < 2 ? kIds[audio] : nullptr;
}

int64_t DurationSeconds(const DateTime& start, const DateTime& end) {
    auto value = [](const DateTime& t) {
        const media::LOCAL_DATE d{uint16_t(t.year), uint8_t(t.month), uint8_t(t.day)};
        const media::LOCAL_TIME c{uint8_t(t.hour), uint8_t(t.minute), uint8_t(t.second)};
        return int64_t(media::TimeToLong(d, c));
    };
    return value(end) - value(start);
}

std::string DiskEntryText(const char* data, size_t buffer_size) {
    const char* end = static_cast<const char*>(std::memchr(data, 0, buffer_size));
    return std::string(data, end ? size_t(end - data) : buffer_size);
}

bool IsUsbDiskEntry(const std::string& text) {
    if (text.size() < 3) return false;
    for (int i = 0; i < 3; ++i) {
        const char c = text[size_t(i)];
        if (c != "USB"[i] && c != "usb"[i]) return false;
    }
    return true;
}

int CompareCells(int column, const std::string& a, const std::string& b) {
    if (column == 0 || column == 1) {
        const long x = std::strtol(a.c_str(), nullptr, 10), y = std::strtol(b.c_str(), nullptr, 10);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = std::strcmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string SpeedFactorText(int position) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ", position * 0.0005);
    return text;
}

int VolumeToSend(int value) { return value == 0 ? -10000 : value - 3000; }

int VolumeSliderValue(int x, int left, int right, int maximum) {
    x = std::max(left + 8, std::min(x, right - 8));
    const double per = double(right - left - 16) / maximum;
    return int((x - left - 8) / per + 0.5);
}

}  // namespace dorrak
