/*
 * Finds the administered recorder in the main window's host book and copies its channel names,
 * finishing every check before it touches the caller's outputs.
 */
#include "client/Hostchannels.h"

#include "client/Adminsession.h"
#include "client/Shell.h"

bool AdminHostChannelNames(int* num, std::vector<std::string>* names) {
  TBookNode root = MainWindowForm() ? MainHostBookRoot() : TBookNode();
  if (!root) return false;
  TBookNode host;
  for (const TBookNode& h : root.Children()) {
    if (h.Attribute("Name") == AdminHostName) {
      host = h;
      break;
    }
  }
  if (!host) return false;
  const int n = host.AttributeIntDef("num", 0);
  if (n != 2 && n != 4 && n != 8 && n != 13 && n != 16) return false;
  const std::vector<TBookNode> channels = host.Children();
  // With num 8, ten channel elements yield the first eight names, while seven make the call fail.
  if (static_cast<int>(channels.size()) < n) return false;
  names->clear();
  for (int k = 0; k < n; ++k) names->push_back(channels[static_cast<size_t>(k)].Attribute("Name"));
  *num = n;
  return true;
}
