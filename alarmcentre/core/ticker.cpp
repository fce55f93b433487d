/*
 * Shows the last N lines as a row of drifting labels. Push shifts the line queue, sets texts and
 * widths, and lays the row out afresh from 0. Tick then moves those same positions, relying on the
 * widths Push left.
 */
#include "alarmcentre/core/ticker.h"

namespace sentova {

int ClampTickerLines(int lines) { return lines < 1 ? 1 : lines > kTickerSlots ? kTickerSlots : lines; }

TickerRow::TickerRow(int lines, int created_width, int long_width) : long_width_(long_width) {
    const int n = ClampTickerLines(lines);
    labels_.resize(size_t(n));
    for (TickerLabel& l : labels_) l.width = created_width;
    texts_.assign(size_t(n), std::string());
}

void TickerRow::Push(const std::string& line, const std::function<int(const std::string&)>& measure) {
    texts_.pop_front();
    texts_.push_back(line);
    // One line left and one came in, so texts_ stays as long as labels_ and j fits both, oldest
    // first.
    for (size_t j = 0; j < labels_.size(); ++j) {
        labels_[j].text = texts_[j];
        labels_[j].width = texts_[j].size() < 2 ? measure(texts_[j]) : long_width_;
    }
    Layout();
}

void TickerRow::Layout() {
    for (size_t j = 0; j < labels_.size(); ++j)
        labels_[j].left = j == 0 ? 0 : labels_[j - 1].left + labels_[j - 1].width + kTickerGap;
}

void TickerRow::Tick(int band_left, int band_width) {
    const int n = lines();
    for (int i = 0; i < n; ++i) {
        long long sum = 0;
        for (const TickerLabel& l : labels_) sum += l.width + kTickerGap;
        TickerLabel& label = labels_[size_t(i)];
        // Now the room the other labels take: three labels of width 100 give 260, so a band of 200
        // chains this label behind its neighbour, while one of 300 sends it to the right edge.
        sum -= label.width + kTickerGap;
        label.left -= 1;
        if (label.left < band_left - label.width) {
            if (band_width < sum) {
                const TickerLabel& before = labels_[size_t(i == 0 ? n - 1 : i - 1)];
                label.left = before.left + before.width + kTickerGap;
            } else {
                label.left = band_left + band_width;
            }
        }
    }
}

}  // namespace sentova
