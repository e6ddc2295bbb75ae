#!/usr/bin/env python3
"""The ISRCs of a CUE sheet's tracks as libcdio reads them (cdio_get_track_isrc), apart from
the program and the emulator.

  cdio_isrcs.py CUE   one line per track: its number and its ISRC, or "none"
"""
import ctypes
import ctypes.util
import sys


def main():
    lib = ctypes.CDLL(ctypes.util.find_library("cdio") or "libcdio.so.19")
    lib.cdio_open_cue.restype = ctypes.c_void_p
    lib.cdio_open_cue.argtypes = [ctypes.c_char_p]
    lib.cdio_get_first_track_num.restype = ctypes.c_uint8
    lib.cdio_get_first_track_num.argtypes = [ctypes.c_void_p]
    lib.cdio_get_num_tracks.restype = ctypes.c_uint8
    lib.cdio_get_num_tracks.argtypes = [ctypes.c_void_p]
    # A string libcdio allocates: kept as a pointer so that it can be given back.
    lib.cdio_get_track_isrc.restype = ctypes.c_void_p
    lib.cdio_get_track_isrc.argtypes = [ctypes.c_void_p, ctypes.c_uint8]
    lib.cdio_free.argtypes = [ctypes.c_void_p]
    lib.cdio_destroy.argtypes = [ctypes.c_void_p]

    cdio = lib.cdio_open_cue(sys.argv[1].encode())
    if not cdio:
        sys.exit("libcdio cannot open " + sys.argv[1])
    first = lib.cdio_get_first_track_num(cdio)
    for track in range(first, first + lib.cdio_get_num_tracks(cdio)):
        isrc = lib.cdio_get_track_isrc(cdio, track)
        print(track, ctypes.string_at(isrc).decode("latin-1") if isrc else "none")
        if isrc:
            lib.cdio_free(isrc)
    lib.cdio_destroy(cdio)


if __name__ == "__main__":
    main()
