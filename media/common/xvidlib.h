// Xvid's two decoding entry points, taken from xvidcore.dll at run time: the
// binding the `decoder` library and the frame player share.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define XVID_CALL __cdecl
#else
#define XVID_CALL
#endif

namespace media {

typedef int(XVID_CALL* XvidFn)(void* handle, int op, void* param1, void* param2);

struct XvidLibrary {
    XvidFn global = nullptr;
    XvidFn decore = nullptr;
};

// Loads xvidcore.dll once (beside this DLL first, then the usual search
// order). Returns nullptr while it cannot be found or lacks an entry point.
const XvidLibrary* LoadXvid();

}  // namespace media
