// What the host book editor checks in its fields and what it writes for a
// new recorder, apart from the windows: each check names the message the
// operator sees (with its title) and what happens to the field.
#pragma once
#include <string>
#include <utility>
#include <vector>

enum class TFieldEffect {
  None,
  Empty,           // the field is emptied
  ChannelPrefix,   // the field gets the new-channel prefix ("IDS_HOSTSET_CHANNEL")
};

struct TFieldCheck {
  std::string MessageId;   // empty: the text passes
  std::string TitleId;
  TFieldEffect Effect = TFieldEffect::None;
  bool Passed() const { return MessageId.empty(); }
};

// True when nothing but characters of codes 0 to 32 is left.
bool BlankText(const std::string& text);

TFieldCheck CheckHostNameText(const std::string& text);
TFieldCheck CheckHostIPText(const std::string& text);
// Whole decimal numbers 1025 to 65535 only: a port past 65535 would be cut
// short where the connect takes it.
TFieldCheck CheckHostPortText(const std::string& text);
TFieldCheck CheckChannelNameText(const std::string& text);
// Seconds, 10 and up.
TFieldCheck CheckRecordTimeText(const std::string& text);
TFieldCheck CheckSystemNameText(const std::string& text);

// The channel counts a recorder can have, in the order of their radio buttons.
constexpr int kHostChannelCounts[] = {2, 4, 8, 13, 16};
// Which of them a host's "num" checks: any other value, or one that is not a
// whole number, checks the 8-channel button (index 2).
int ChannelCountChoice(const std::string& numText);
// The tree image of a channel: 2 when its CirclePlay is the number 1, else 3.
int ChannelTourImage(const std::string& circlePlay);

using TAttributeList = std::vector<std::pair<std::string, std::string>>;
// A new Host element's attributes in the order they are written; hostCount
// counts the recorders with the new one. The editor's new recorders have
// both passwords empty.
TAttributeList NewHostAttributes(const std::string& name, const std::string& ip, const std::string& port,
                                 const std::string& password, const std::string& admin, int num, int hostCount);
// The attributes of a new recorder's channel with index i (from 0).
TAttributeList NewChannelAttributes(int i, const std::string& name);
