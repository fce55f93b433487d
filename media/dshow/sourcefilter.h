// A filter whose pins are all source pins.
#pragma once
#include <memory>
#include <vector>

#include "media/dshow/basefilter.h"
#include "media/dshow/sourcepin.h"

namespace dshow {

class SourceFilter : public BaseFilter {
public:
    explicit SourceFilter(const CLSID& clsid) : BaseFilter(clsid) {}

    int PinCount() override { return int(pins_.size()); }
    BasePin* PinAt(int i) override { return (i >= 0 && i < PinCount()) ? pins_[size_t(i)].get() : nullptr; }

protected:
    // Pins are added by the subclass's constructor, in pin order.
    void AddPin(std::unique_ptr<SourcePin> pin) { pins_.push_back(std::move(pin)); }
    // Pins go before the filter's members, so their threads never outlive them.
    void DestroyPins() { pins_.clear(); }

private:
    std::vector<std::unique_ptr<SourcePin>> pins_;
};

}  // namespace dshow
