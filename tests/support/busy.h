// Every processor kept busy while the object lives, as an operator's machine
// runs other work beside the program under test.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace testsupport {

class BusyProcessors {
public:
    BusyProcessors() {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile uint64_t spins = 0;
                while (!quit_.load(std::memory_order_relaxed)) spins = spins + 1;
            });
    }
    ~BusyProcessors() {
        quit_ = true;
        for (std::thread& t : threads_) t.join();
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::atomic<bool> quit_{false};
    std::vector<std::thread> threads_;
};

}  // namespace testsupport
