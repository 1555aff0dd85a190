/*
 * ZorBasicTypes.h - the platform's basic value types, shared by the host
 * interface (HYPlugin.h) and the platform library.
 *
 * Plain C, no dependencies, so that a third-party host can include
 * HYPlugin.h alone. Every layout here is fixed: 16-bit rectangles and
 * points, 16-bit colour channels, one-byte Booleans.
 */
#ifndef ZOR_BASIC_TYPES_H
#define ZOR_BASIC_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One byte, 0 false, 1 true. */
typedef unsigned char Boolean;
#ifndef __cplusplus
#ifndef true
#define true 1
#define false 0
#endif
#endif

typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef uint32_t FourCharCode;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef uint8_t UInt8;

/* Memory blocks. A Ptr is a non-relocatable block; a Handle points at the
   master pointer of a relocatable one. */
typedef char* Ptr;
typedef Ptr* Handle;
typedef int32_t Size;

/* Short strings: a length byte followed by up to 255 characters. */
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;

/* Rectangles hold their left and top edges but not their right and bottom
   ones. */
typedef struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} Rect;

typedef struct Point {
    int16_t v;
    int16_t h;
} Point;

typedef struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} RGBColor;

typedef struct CMYColor {
    uint16_t cyan;
    uint16_t magenta;
    uint16_t yellow;
} CMYColor;

/* Ports and offscreen images are opaque; the platform library makes them. */
typedef struct OpaqueGrafPort* CGrafPtr;
typedef CGrafPtr GrafPtr;
typedef CGrafPtr GWorldPtr;
typedef struct OpaqueGDevice* GDHandle;
typedef struct PixMap* PixMapHandle;
typedef struct PixMap BitMap;

#ifdef __cplusplus
}
#endif

#endif /* ZOR_BASIC_TYPES_H */
