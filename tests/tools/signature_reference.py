#!/usr/bin/env python3
"""Reference digests for the signature engine's tests, written apart from the engine.

  signature_reference.py sha1 FILE   standard SHA-1 of the file's bytes (hashlib)
  signature_reference.py rule FILE   the signature digest of the file's bytes as big-endian
                                     words (their count a multiple of 4 bytes)

Each prints 40 lower-case hexadecimal digits.
"""
import hashlib
import struct
import sys

MASK = 0xFFFFFFFF


def rotl(v, n):
    return ((v << n) | (v >> (32 - n))) & MASK


def compress(h, block):
    w = list(block)
    for t in range(16, 80):
        w.append(rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1))
    a, b, c, d, e = h
    for t in range(80):
        if t < 20:
            f, k = (b & c) | (~b & d), 0x5A827999
        elif t < 40:
            f, k = b ^ c ^ d, 0x6ED9EBA1
        elif t < 60:
            f, k = (b & c) | (b & d) | (c & d), 0x8F1BBCDC
        else:
            f, k = b ^ c ^ d, 0xCA62C1D6
        a, b, c, d, e = (rotl(a, 5) + (f & MASK) + e + w[t] + k) & MASK, a, rotl(b, 30), c, d
    return [(x + y) & MASK for x, y in zip(h, (a, b, c, d, e))]


def rule(data):
    # Whole blocks are compressed; r words remain. r = 0: marker word then zeros; 1..13: the
    # words then zeros, no marker; 14, 15: all zeros. The bit count of every word given closes
    # the block.
    words = list(struct.unpack(">%dI" % (len(data) // 4), data))
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0]
    full = len(words) // 16 * 16
    for i in range(0, full, 16):
        h = compress(h, words[i:i + 16])
    rest = words[full:]
    if not rest:
        last = [0x80000000] + [0] * 13
    elif len(rest) <= 13:
        last = rest + [0] * (14 - len(rest))
    else:
        last = [0] * 14
    bits = 32 * len(words)
    last += [bits >> 32, bits & MASK]
    h = compress(h, last)
    return "".join("%08x" % x for x in h)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    if mode == "sha1":
        print(hashlib.sha1(data).hexdigest())
    elif mode == "rule":
        if len(data) % 4:
            sys.exit("rule: the input is not whole words")
        print(rule(data))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
