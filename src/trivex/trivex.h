/* Trivex: writes binary 3D Studio mesh files (.3DS) in two passes and reads
 * material and viewport chunks back out of existing ones.
 *
 * This is the library's only public header. Every call is a plain C function
 * with an upper-case name; the program binds them by name at run time.
 *
 * One export writes one file in this order:
 *   OPEN3DSFILE(NULL)          start the sizing pass (nothing is written)
 *   WRITE3DSMATERIAL calls...  optional material definitions, recorded
 *   object calls...            each adds its exact byte size to the counter
 *   OPEN3DSFILE(path)          create the file (0 on success)
 *   WRITE3DSHEADER(table, n)   file header, editor data, copied materials
 *   the same WRITE3DSMATERIAL calls, now written
 *   the same object calls      now written, front to back
 *   CLOSE3DSFILE()
 * Object calls are WRITE3DSMESH, the lights and the backgrounds.
 *
 * Mesh blocks are packed, little-endian, exactly as laid out in memory:
 *   vertex list: u16 count, then count x (float x, float y, float z)
 *   face list:   u16 count, then count records, packed with no gaps:
 *     simple face (6 bytes): u16 a, b, c
 *     full face   (9 bytes): u16 a, b, c; u8 edge flags; u16 smoothing group 1..32
 * Colours are 0x00RRGGBB. Points are three consecutive floats. Boolean
 * results are 1 for true and 0 for false.
 *
 * Results worth knowing beyond the names:
 *   OPEN3DSFILE(path) checks 1, 2, 4, then 3 (see below); a refused call
 *     creates nothing and keeps the counter, so another path can be tried.
 *     OPEN3DSFILE(NULL) while a file is open finishes that file first.
 *   CLOSE3DSFILE returns 0 when any byte failed to reach the file (disk
 *     full, device error, failing close) or the file's lengths cannot be
 *     true (see WRITE3DSMATERIAL); 1 otherwise, also with no file open.
 *     After a 0, errno holds the error of the first write that failed
 *     (ENOSPC for a full disk, EFBIG past the file size limit), or 0 when
 *     no write did.
 *   READMESHSIZE saturates at 0xFFFFFFFF once the scene passes the format.
 *   WRITE3DSMATERIAL(name, ambient, diffuse, specular, shininess) defines
 *     the material `name` (as meshes name it: cut at 80 characters) with
 *     three colours and a shininess of 0..100 percent, as a material entry
 *     chunk placed after the copied chunks and before the objects. It
 *     returns 0 and writes and counts nothing for a null or empty name, a
 *     shininess over 100, a name already defined in this pass, a call after
 *     the first object call of the pass, no memory to note the name (sizing
 *     pass), or a call before WRITE3DSHEADER (writing pass). The writing
 *     pass must repeat the sizing pass's accepted calls in their order: one
 *     that differs, or one left out when the objects begin, makes
 *     CLOSE3DSFILE return 0. A definition whose name equals, byte for byte
 *     within 80 characters, that of a material WRITE3DSHEADER copied is
 *     skipped (the copied one has priority) and returns 1. Definitions are not part of
 *     READMESHSIZE, and a pass of definitions alone counts as nothing for
 *     OPEN3DSFILE.
 *   LOADMATERIAL releases the table of the previous call, successful or
 *     not: only the latest address may be passed to WRITE3DSHEADER (an
 *     older one is treated as no table). The address is the table's
 *     identity, not its memory: no call returns one that any of the
 *     previous 1,048,575 calls returned. Count out: -1 no memory, -2 file
 *     not readable as a regular file, else 0..2 captured chunks.
 *
 * The library keeps one process-wide state and is not thread-safe.
 */
#ifndef TRIVEX_TRIVEX_H
#define TRIVEX_TRIVEX_H

#include <stdint.h>

#if defined(TRIVEX_BUILDING)
#define TRIVEX_API __attribute__((visibility("default")))
#else
#define TRIVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library version: high word major, low word minor. */
#define TRIVEX_VERSION 0x00010002u

/* Results of OPEN3DSFILE with a path. */
enum {
  TRIVEX_OPEN_OK = 0,
  TRIVEX_OPEN_NOTHING_COUNTED = 1, /* no sizing pass, or one without objects */
  TRIVEX_OPEN_ALREADY_OPEN = 2,    /* a file is being written */
  TRIVEX_OPEN_CANNOT_CREATE = 3,   /* cannot create the file, or the path is too long */
  TRIVEX_OPEN_TOO_LARGE = 4        /* the scene, header and copied materials would pass the
                                      format's 4 GiB - 1 bytes */
};

/* Longest path OPEN3DSFILE accepts, in bytes. */
#define TRIVEX_MAX_PATH 239

/* Captured material and viewport chunks; owned by the library. */
typedef struct MaterialTable MaterialTable;

TRIVEX_API uint16_t OPEN3DSFILE(const char* path);
TRIVEX_API uint16_t WRITE3DSHEADER(const MaterialTable* table, int32_t count);
TRIVEX_API uint16_t WRITE3DSMATERIAL(const char* name, uint32_t ambient, uint32_t diffuse,
                                     uint32_t specular, uint16_t shininessPercent);
TRIVEX_API uint16_t WRITE3DSMESH(const char* name, const void* faces, const void* vertices,
                                 uint16_t simpleFaces, const char* material, uint16_t shadowMode);
TRIVEX_API uint16_t WRITE3DSOMNILIGHT(const char* name, const float* position, uint32_t colour);
TRIVEX_API uint16_t WRITE3DSSPOTLIGHT(const char* name, const float* position, const float* target,
                                      uint32_t colour, uint16_t hotspot, uint16_t falloff,
                                      uint16_t shadowed);
TRIVEX_API uint16_t WRITE3DSCOLOR(uint32_t colour);
TRIVEX_API uint16_t WRITE3DSBITMAP(const char* fileName);
TRIVEX_API uint16_t CLOSE3DSFILE(void);
TRIVEX_API uint32_t READMESHSIZE(void);
TRIVEX_API uint16_t LOADBYTE(const char* path, int32_t offset, uint32_t count, void* destination);
TRIVEX_API MaterialTable* LOADMATERIAL(const char* path, int32_t* count);
TRIVEX_API uint32_t GETVERSIONNUMBER(void);

/* Pointer types of the exports, for binding them by name. */
typedef uint16_t (*OPEN3DSFILE_t)(const char*);
typedef uint16_t (*WRITE3DSHEADER_t)(const MaterialTable*, int32_t);
typedef uint16_t (*WRITE3DSMATERIAL_t)(const char*, uint32_t, uint32_t, uint32_t, uint16_t);
typedef uint16_t (*WRITE3DSMESH_t)(const char*, const void*, const void*, uint16_t, const char*,
                                   uint16_t);
typedef uint16_t (*WRITE3DSOMNILIGHT_t)(const char*, const float*, uint32_t);
typedef uint16_t (*WRITE3DSSPOTLIGHT_t)(const char*, const float*, const float*, uint32_t, uint16_t,
                                        uint16_t, uint16_t);
typedef uint16_t (*WRITE3DSCOLOR_t)(uint32_t);
typedef uint16_t (*WRITE3DSBITMAP_t)(const char*);
typedef uint16_t (*CLOSE3DSFILE_t)(void);
typedef uint32_t (*READMESHSIZE_t)(void);
typedef uint16_t (*LOADBYTE_t)(const char*, int32_t, uint32_t, void*);
typedef MaterialTable* (*LOADMATERIAL_t)(const char*, int32_t*);
typedef uint32_t (*GETVERSIONNUMBER_t)(void);

#ifdef __cplusplus
}
#endif

#endif /* TRIVEX_TRIVEX_H */
