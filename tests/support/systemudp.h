// What the host system itself counts of a UDP socket, read by a PE test
// through wine's drive Z:.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The datagrams the system dropped, their socket's queue full, before the
// program that bound UDP `port` on this machine read them: the last field of
// the socket's line in /proc/net/udp. -1 when that cannot be read or no such
// socket is.
inline long long SystemUdpDrops(uint16_t port) {
    std::ifstream f("Z:\\proc\\net\\udp");
    if (!f) return -1;
    std::string line;
    std::getline(f, line);  // the heading
    long long drops = -1;
    while (std::getline(f, line)) {
        std::istringstream fields(line);
        std::string slot, local, field, last;
        if (!(fields >> slot >> local)) continue;
        const size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        char* end = nullptr;
        const unsigned long bound = std::strtoul(local.c_str() + colon + 1, &end, 16);
        if (bound != port) continue;
        while (fields >> field) last = field;
        if (last.empty()) continue;
        drops = (drops < 0 ? 0 : drops) + std::strtoll(last.c_str(), nullptr, 10);
    }
    return drops;
}

}  // namespace testsupport
