#!/usr/bin/env python3
"""Independent model of the multiply-with-carry generator: prints the first ten outputs after
seeding with 0 and with 12345, for the table in tests/core/numerics/qzrandomgenerator_test.cpp."""

MASK = 0xFFFFFFFF


def seed_words(seed):
    words = []
    s = seed
    for _ in range(5):
        s = (s * 29943829 - 1) & MASK
        words.append(s)
    return words  # x0, x1, x2, x3, carry


def step(state):
    x0, x1, x2, x3, carry = state
    total = 2111111111 * x3 + 1492 * x2 + 1776 * x1 + 5115 * x0 + carry
    return [total & MASK, x0, x1, x2, total >> 32]


def outputs(seed, count):
    state = seed_words(seed)
    for _ in range(19):
        state = step(state)
    result = []
    for _ in range(count):
        state = step(state)
        result.append(state[0])
    return result


if __name__ == "__main__":
    for seed in (0, 12345):
        print(seed, ", ".join("%du" % value for value in outputs(seed, 10)))
