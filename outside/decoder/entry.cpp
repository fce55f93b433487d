// DecoderEntry, ordinal 5: the `decoder` library's one entry point.
#include <xvid.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "media/common/decoder_api.h"
#include "outside/decoder/session.h"
#include "media/common/xvidlib.h"

namespace decoder {
namespace {

// Turns the operation codes of one exported C function into calls on Xvid sessions. Init sets Xvid
// up once and raises g_initialised; until then Create fails. Create files each new Session in
// g_sessions under its own address, and that address is the handle Decode and Destroy look up.
// g_lock guards the flag and the map, but is not held while a Session is created or decodes.
std::mutex g_lock;
bool g_initialised = false;
// Live decoders by handle, so a stale or foreign handle is refused rather
// than followed. A decode holds its own reference, so a concurrent destroy
// cannot free the decoder under it.
std::map<void*, std::shared_ptr<Session>> g_sessions;

const XvidLibrary* InitialisedXvid() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_initialised ? LoadXvid() : nullptr;
}

int Init(const media::DECODER_INIT* init) {
    // A null record is accepted and means CPU flags 0 and debug 0. VersionOk compares bits 16 to
    // 23 with 1: 0x00010200 passes, 0x00020000 gives kErrVersion.
    if (init && !VersionOk(init->version)) return kErrVersion;
    const XvidLibrary* xvid = LoadXvid();
    if (!xvid) return kErrFail;
    std::lock_guard<std::mutex> hold(g_lock);
    // Tested under the lock, so two threads cannot both run the global setup; a repeated Init
    // succeeds but its flags are ignored.
    if (g_initialised) return 0;
    xvid_gbl_init_t gbl;
    gbl.version = XVID_VERSION;
    gbl.cpu_flags = init ? unsigned(init->cpu_flags) : 0u;
    gbl.debug = init ? init->debug : 0;
    int r = xvid->global(nullptr, XVID_GBL_INIT, &gbl, nullptr);
    // The flag stays false here, so a later Init tries again.
    if (r < 0) return r;
    g_initialised = true;
    return 0;
}

int Create(media::DECODER_CREATE* create) {
    if (!create) return kErrFail;
    if (!VersionOk(create->version)) return kErrVersion;
    create->handle = nullptr;
    const XvidLibrary* xvid = InitialisedXvid();
    if (!xvid) return kErrFail;
    std::unique_ptr<Session> session;
    int r = Session::Create(*xvid, create->width, create->height, &session);
    if (r < 0) return r;
    // Taken before the move below, which leaves `session` null.
    void* handle = session.get();
    std::lock_guard<std::mutex> hold(g_lock);
    g_sessions[handle] = std::shared_ptr<Session>(std::move(session));
    // Written last: if the map insertion throws, the caller still sees a null handle.
    create->handle = handle;
    return 0;
}

std::shared_ptr<Session> Find(void* handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_sessions.find(handle);
    return it == g_sessions.end() ? nullptr : it->second;
}

int Destroy(void* handle) {
    // Declared outside the locked block so that it outlives the lock; a decode still running keeps
    // the Session alive beyond this call.
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_sessions.find(handle);
        if (it == g_sessions.end()) return kErrFail;
        session = std::move(it->second);
        g_sessions.erase(it);
    }
    return 0;  // the decoder goes with the last reference, outside the lock
}

int Decode(void* handle, const media::DECODER_FRAME* frame, media::DECODER_STATS* stats) {
    if (!frame) return kErrFail;
    std::shared_ptr<Session> session = Find(handle);
    if (!session) return kErrFail;
    // Session's own lock makes decodes on one handle take turns, while different handles can
    // decode in parallel.
    return session->Decode(*frame, stats);
}

}  // namespace
}  // namespace decoder

extern "C" int DECODER_CALL DecoderEntry(void* handle, int op, void* record1, void* record2) {
    using namespace decoder;
    // No exception may cross the C boundary, so each becomes an error code.
    try {
        switch (op) {
        case media::kDecoderInit:
            return Init(static_cast<const media::DECODER_INIT*>(record1));
        case media::kDecoderCreate:
            return Create(static_cast<media::DECODER_CREATE*>(record1));
        case media::kDecoderDestroy:
            return Destroy(handle);
        case media::kDecoderDecode:
            return Decode(handle, static_cast<const media::DECODER_FRAME*>(record1),
                          static_cast<media::DECODER_STATS*>(record2));
        default:
            return kErrFail;
        }
    } catch (const std::bad_alloc&) {
        return kErrMemory;
    } catch (...) {
        return kErrFail;
    }
}
