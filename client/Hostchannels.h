// The channel names the host book gives the administered recorder, for the
// dialogs that show one box per channel.
#pragma once
#include <string>
#include <vector>

// The host named AdminHostName (the first with exactly that name): its `num`
// and the Name of each of its first `num` channel elements. False, with
// nothing set, when there is no such host, its count is not one the host book
// offers (2, 4, 8, 13, 16) or it has fewer channel elements than it counts.
bool AdminHostChannelNames(int* num, std::vector<std::string>* names);
