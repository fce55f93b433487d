/* xvidcore.dll for wine: the Windows entry points of Xvid's decoder, passed
   on to the Linux libxvidcore. Only the calling convention differs; the
   records keep their layout (checked below). The encoder is left out: its
   plug-in records carry callbacks that would cross the convention boundary. */
#include <windef.h>
#include <xvid.h>

#include "media/common/xvid_layout.h"

#if defined(__x86_64__)
XVID_LAYOUT_CHECK_64();
#else
XVID_LAYOUT_CHECK_32();
#endif

int CDECL shim_xvid_global(void *handle, int op, void *param1, void *param2)
{
    return xvid_global(handle, op, param1, param2);
}

int CDECL shim_xvid_decore(void *handle, int op, void *param1, void *param2)
{
    return xvid_decore(handle, op, param1, param2);
}
