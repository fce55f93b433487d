/*
 * Builds, packs and unpacks the login request and reply, and interprets the reply's status.
 * Decoding checks the length but not the command code, so callers use LoginAccepted to learn
 * whether the status is a granted level or a refusal reason.
 */
#include "recorder/proto/login.h"

#include "base/bytes.h"

namespace proto {

LOGINREQUEST MakeLoginRequest(uint16_t type, const char* password) {
    LOGINREQUEST r;
    r.type = type;
    if (password != nullptr) {
        // Stops after 8 characters without adding a zero, so readers must limit themselves to the
        // field size, as LoginPassword does.
        for (size_t i = 0; i < kPasswordSize && password[i] != '\0'; ++i)
            r.password[i] = uint8_t(password[i]);
    }
    return r;
}

std::string LoginPassword(const LOGINREQUEST& r) {
    std::string s;
    for (size_t i = 0; i < kPasswordSize && r.password[i] != 0; ++i) s += char(r.password[i]);
    return s;
}

void EncodeLoginRequest(const LOGINREQUEST& r, uint8_t out[kLoginRequestSize]) {
    EncodeCmdHeader(r.header, out);
    base::PutU16BE(out + 4, r.type);
    for (size_t i = 0; i < kPasswordSize; ++i) out[6 + i] = r.password[i];
}

bool DecodeLoginRequest(const uint8_t* in, size_t n, LOGINREQUEST* r) {
    // The full length is tested first, so a short request leaves r unchanged; a null pointer is
    // caught by DecodeCmdHeader.
    if (n < kLoginRequestSize || !DecodeCmdHeader(in, n, &r->header)) return false;
    r->type = base::GetU16BE(in + 4);
    for (size_t i = 0; i < kPasswordSize; ++i) r->password[i] = in[6 + i];
    return true;
}

void EncodeLoginReply(const LOGINREPLY& r, uint8_t out[kLoginReplySize]) {
    EncodeCmdHeader(r.header, out);
    out[4] = r.session;
    base::PutU16BE(out + 5, r.status);
}

bool DecodeLoginReply(const uint8_t* in, size_t n, LOGINREPLY* r) {
    if (n < kLoginReplySize || !DecodeCmdHeader(in, n, &r->header)) return false;
    r->session = in[4];
    r->status = base::GetU16BE(in + 5);
    return true;
}

// Statuses 1, 2 and 4 have texts; 3 has none, nor does any status for talk or frame-view logins.
const char* LoginRefusalText(uint16_t type, uint16_t status) {
    if (type == kLoginAdmin) {
        switch (status) {
        case 1: return "IDM_M4";
        case 2: return "IDM_M3";
        case 4: return "IDM_M2";
        default: return nullptr;
        }
    }
    if (type == kLoginLive || type == kLoginPlayback) {
        switch (status) {
        case 1: return "IDM_M5";
        case 2: return "IDM_M6";
        case 4: return "IDM_M7";
        default: return nullptr;
        }
    }
    return nullptr;
}

bool RefusalEndsAdminSession(uint16_t type, uint16_t status) {
    // Depends on the table above: giving another administrator status a text also makes that
    // status end the session.
    return type == kLoginAdmin && LoginRefusalText(type, status) != nullptr;
}

uint16_t KeptLiveLoginStatus(uint16_t status) {
    return (status == 2 || status == 3) ? status : 0;
}

}  // namespace proto
