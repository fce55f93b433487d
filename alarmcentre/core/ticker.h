// The alarm centre's tickers as plain numbers: a row of N labels, each
// holding one of the last N lines, laid out left to right 30 pixels apart and
// drifting left one pixel a tick; a label that has left the band comes back
// at the band's right edge, or, when the row is wider than the band, 30
// pixels behind the label before it, so that the row runs as a loop.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace sentova {

constexpr int kTickerSlots = 20;
constexpr int kTickerGap = 30;

// A line count from the settings, kept within the label slots.
int ClampTickerLines(int lines);

struct TickerLabel {
    std::string text;
    int left = 0;
    int width = 0;
};

class TickerRow {
public:
    // created_width: a label's width before its first line; long_width: the
    // width of a label showing a line of two characters or more (shorter
    // lines take their measured width).
    TickerRow(int lines, int created_width, int long_width);

    // Drops the oldest line, appends this one, relabels and lays the row out.
    void Push(const std::string& line, const std::function<int(const std::string&)>& measure);
    // Label 0 at 0, each further one behind the one before plus the gap.
    void Layout();
    // One tick over a band at band_left with band_width, labels in order.
    void Tick(int band_left, int band_width);

    int lines() const { return int(labels_.size()); }
    const std::vector<TickerLabel>& labels() const { return labels_; }
    const std::deque<std::string>& texts() const { return texts_; }

private:
    int long_width_;
    std::vector<TickerLabel> labels_;
    std::deque<std::string> texts_;
};

}  // namespace sentova
