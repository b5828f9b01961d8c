#!/usr/bin/env python3
"""Reference SipHash, written from the algorithm's description, for the vectors in
siphash_test.cpp. Run it to print them; it checks itself against the SipHash-2-4 vector
published with the algorithm first."""

MASK = (1 << 64) - 1


def rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & MASK


def sipround(v):
    v[0] = (v[0] + v[1]) & MASK; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32)
    v[2] = (v[2] + v[3]) & MASK; v[3] = rotl(v[3], 16); v[3] ^= v[2]
    v[0] = (v[0] + v[3]) & MASK; v[3] = rotl(v[3], 21); v[3] ^= v[0]
    v[2] = (v[2] + v[1]) & MASK; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32)


def siphash(k0, k1, message, c_rounds, d_rounds, wide):
    v = [k0 ^ 0x736f6d6570736575, k1 ^ 0x646f72616e646f6d,
         k0 ^ 0x6c7967656e657261, k1 ^ 0x7465646279746573]
    if wide:
        v[1] ^= 0xee
    padded = message + b"\0" * (7 - len(message) % 8) + bytes([len(message) & 0xff])
    for i in range(0, len(padded), 8):
        m = int.from_bytes(padded[i:i + 8], "little")
        v[3] ^= m
        for _ in range(c_rounds):
            sipround(v)
        v[0] ^= m
    v[2] ^= 0xee if wide else 0xff
    for _ in range(d_rounds):
        sipround(v)
    first = v[0] ^ v[1] ^ v[2] ^ v[3]
    if not wide:
        return first
    v[1] ^= 0xdd
    for _ in range(d_rounds):
        sipround(v)
    return first, v[0] ^ v[1] ^ v[2] ^ v[3]


def key_words(key):
    return int.from_bytes(key[:8], "little"), int.from_bytes(key[8:], "little")


if __name__ == "__main__":
    k0, k1 = key_words(bytes(range(16)))
    assert siphash(k0, k1, bytes(range(15)), 2, 4, False) == 0xa129ca6149be45e5
    assert siphash(k0, k1, b"", 2, 4, True) == (0xe6a825ba047f81a3, 0x930255c71472f66d)
    cases = [(k0, k1, bytes(range(n))) for n in (0, 1, 7, 8, 9, 15, 16, 63)]
    cases += [(0, 0, b""), (0, 0x0123456789abcdef, b"/index.html"),
              (0, 0xffffffffffffffff, "/images/empty state.svg".encode())]
    for a, b, message in cases:
        h1, h2 = siphash(a, b, message, 1, 3, True)
        print(f"    {{0x{a:016x}ULL, 0x{b:016x}ULL, {len(message)}, 0x{h1:016x}ULL, 0x{h2:016x}ULL}},")
