// The address in a recorder row's caption: "Name(address)" or the bare
// address. Rows keep their address beside the caption for lookups; this is
// what a caption alone gives.
#pragma once
#include <string>

namespace sentova {

// The characters after the first '(' up to the first ')' (to the end when
// there is none, nothing when the ')' comes first); the whole caption when it
// has no '('.
std::string FiltrateIp(const std::string& caption);
// "Name(address)".
std::string RecorderCaption(const std::string& name, const std::string& address);

}  // namespace sentova
