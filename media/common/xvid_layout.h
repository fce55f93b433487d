/* Offsets of Xvid's decoding records on each target. The Linux library (LP64,
   or ILP32 for i386) and a Windows caller of the same width (LLP64 or ILP32)
   must lay them out alike, since the winelib bridge hands them across
   unchanged: both sides check. */
#ifndef XVID_LAYOUT_H
#define XVID_LAYOUT_H

#include <stddef.h>

#ifdef __cplusplus
/* #c turns the condition into the message, so a failed build names the size or offset that
   differs. */
#define XVID_LAYOUT_ASSERT(c) static_assert(c, #c)
#else
/* C11 spells the assertion this way, which lets C sources use the same checks. */
#define XVID_LAYOUT_ASSERT(c) _Static_assert(c, #c)
#endif

/* For targets with 8-byte pointers. Xvid's types must be declared where this is expanded; it
   produces no code, and the user supplies the final semicolon. Alignment explains the numbers: the
   handle follows three 4-byte fields, so offset 12 is rounded up to 16. In the image record four
   plane pointers run from 8 to 40, and four 4-byte strides bring it to 56. The frame record embeds
   that image at 24, which puts brightness at 80, and its 84 bytes are padded to 88. */
#define XVID_LAYOUT_CHECK_64()                                              \
    XVID_LAYOUT_ASSERT(sizeof(xvid_gbl_init_t) == 12);                      \
    XVID_LAYOUT_ASSERT(offsetof(xvid_gbl_init_t, debug) == 8);              \
    XVID_LAYOUT_ASSERT(sizeof(xvid_gbl_info_t) == 24);                      \
    XVID_LAYOUT_ASSERT(offsetof(xvid_gbl_info_t, cpu_flags) == 16);         \
    XVID_LAYOUT_ASSERT(sizeof(xvid_dec_create_t) == 32);                    \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_create_t, handle) == 16);          \
    XVID_LAYOUT_ASSERT(sizeof(xvid_image_t) == 56);                         \
    XVID_LAYOUT_ASSERT(offsetof(xvid_image_t, plane) == 8);                 \
    XVID_LAYOUT_ASSERT(offsetof(xvid_image_t, stride) == 40);               \
    XVID_LAYOUT_ASSERT(sizeof(xvid_dec_frame_t) == 88);                     \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, bitstream) == 8);         \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, length) == 16);           \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, output) == 24);           \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, brightness) == 80);       \
    XVID_LAYOUT_ASSERT(sizeof(xvid_dec_stats_t) == 40);                     \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_stats_t, data.vop.qscale) == 24);  \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_stats_t, data.vol.width) == 12);   \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_stats_t, data.vol.height) == 16)

/* The same records with 4-byte pointers, where no padding is needed: the handle sits directly at
   12, the planes run from 4 to 20, and the image ends at 36. The frame's output at 16 plus 36
   gives brightness at 52 and a size of 56. Offsets with only 4-byte fields before them, such as
   the announced width at 12 and height at 16, equal the 64-bit ones. A change to a record has to
   be carried into both lists. */
#define XVID_LAYOUT_CHECK_32()                                              \
    XVID_LAYOUT_ASSERT(sizeof(xvid_gbl_init_t) == 12);                      \
    XVID_LAYOUT_ASSERT(offsetof(xvid_gbl_init_t, debug) == 8);              \
    XVID_LAYOUT_ASSERT(sizeof(xvid_gbl_info_t) == 20);                      \
    XVID_LAYOUT_ASSERT(offsetof(xvid_gbl_info_t, cpu_flags) == 12);         \
    XVID_LAYOUT_ASSERT(sizeof(xvid_dec_create_t) == 24);                    \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_create_t, handle) == 12);          \
    XVID_LAYOUT_ASSERT(sizeof(xvid_image_t) == 36);                         \
    XVID_LAYOUT_ASSERT(offsetof(xvid_image_t, plane) == 4);                 \
    XVID_LAYOUT_ASSERT(offsetof(xvid_image_t, stride) == 20);               \
    XVID_LAYOUT_ASSERT(sizeof(xvid_dec_frame_t) == 56);                     \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, bitstream) == 8);         \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, length) == 12);           \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, output) == 16);           \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_frame_t, brightness) == 52);       \
    XVID_LAYOUT_ASSERT(sizeof(xvid_dec_stats_t) == 32);                     \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_stats_t, data.vop.qscale) == 20);  \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_stats_t, data.vol.width) == 12);   \
    XVID_LAYOUT_ASSERT(offsetof(xvid_dec_stats_t, data.vol.height) == 16)

#endif
