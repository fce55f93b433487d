// The login exchange that opens every TCP session: LOGINREQUEST (14 bytes)
// and LOGINREPLY (7 bytes), and the texts a refusal selects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"

namespace proto {

constexpr size_t kLoginRequestSize = 14;
constexpr size_t kLoginReplySize = 7;
constexpr size_t kPasswordSize = 8;

enum LoginType : uint16_t {
    kLoginLive = 0,
    kLoginAdmin = 1,
    kLoginPlayback = 2,  // remote playback and download
    kLoginTalk = 3,
    kLoginFrameView = 4,
};
constexpr uint16_t kLoginTypeCount = 5;

struct LOGINREQUEST {
    CMDHEADER header{0, kCmdLogin};
    uint16_t type = 0;
    uint8_t password[kPasswordSize] = {};  // no terminator when 8 characters long
};

struct LOGINREPLY {
    CMDHEADER header{0, kCmdLoginAccepted};  // another command code means refused
    uint8_t session = 0;   // copied by the client into its later datagrams
    uint16_t status = 0;   // accepted: the granted level; refused: the reason
};

// A request for the password text: at most 8 characters are copied, the rest
// of the field is zero-filled; a null text gives an empty password.
LOGINREQUEST MakeLoginRequest(uint16_t type, const char* password);
// The password as text: the field's bytes up to the first zero, at most 8.
std::string LoginPassword(const LOGINREQUEST& r);

void EncodeLoginRequest(const LOGINREQUEST& r, uint8_t out[kLoginRequestSize]);
bool DecodeLoginRequest(const uint8_t* in, size_t n, LOGINREQUEST* r);
void EncodeLoginReply(const LOGINREPLY& r, uint8_t out[kLoginReplySize]);
bool DecodeLoginReply(const uint8_t* in, size_t n, LOGINREPLY* r);

inline bool LoginAccepted(const LOGINREPLY& r) { return r.header.command == kCmdLoginAccepted; }

// String id of the refusal text for a login of `type` refused with `status`,
// or nullptr when that combination has none.
const char* LoginRefusalText(uint16_t type, uint16_t status);
// A refused administrator login with a status that has a text also ends the
// administrator session.
bool RefusalEndsAdminSession(uint16_t type, uint16_t status);
// The login status a live window keeps from an accepted reply: 2 and 3 as they
// are (they allow camera control), anything else 0.
uint16_t KeptLiveLoginStatus(uint16_t status);

}  // namespace proto
