#!/usr/bin/env python3
"""Usage: seeded_bytes.py SEED COUNT

Writes COUNT bytes to standard output: the low byte of each number of the
32-bit Mersenne Twister seeded with SEED the way C++'s std::mt19937(SEED) is,
so that they are the same on every run, and the same bytes as the unit
tests make from that seed."""
import random
import sys

seed, count = int(sys.argv[1]), int(sys.argv[2])
state = [seed & 0xFFFFFFFF]
for i in range(1, 624):
    state.append((1812433253 * (state[-1] ^ (state[-1] >> 30)) + i) & 0xFFFFFFFF)
twister = random.Random()
twister.setstate((3, tuple(state) + (624,), None))
sys.stdout.buffer.write(bytes(twister.getrandbits(32) & 0xFF for _ in range(count)))
