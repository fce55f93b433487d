// The text control interface: one command per line on a loopback TCP
// connection, answered by "ok ..." or "err ..." (multi-line answers give
// their line count after "ok" and then the lines).
#pragma once
#include <string>

namespace sim {

class Server;

// Runs one control command; *quit is set by "quit".
std::string RunControlCommand(Server& server, const std::string& line, bool* quit);

}  // namespace sim
