#!/usr/bin/env python3
"""Prints the constants of shared/base/float_math.h and float_math.cpp.

Every constant is computed here at high precision (mpmath, 200 digits) and
rounded once to a double, printed as a C++ hexadecimal literal so the source
holds the exact bits. Polynomial coefficients are Taylor coefficients (exact
rationals) rounded to double; the tables hold exact values of the functions
at the table points.
"""
from fractions import Fraction
import math
import mpmath as mp

mp.mp.dps = 200


def hexd(v):
    """Nearest double to v (an mpf or Fraction), as a C++ hex literal."""
    if isinstance(v, Fraction):
        d = v.numerator / v.denominator  # Python rounds a Fraction correctly
    else:
        d = float(mp.mpf(v))  # mpmath rounds to nearest
    return float.hex(d).replace('0x1.0000000000000p', '0x1p')


def split(v, bits):
    """v rounded to a double with at most `bits` significant bits."""
    m, e = mp.frexp(v)
    return mp.ldexp(mp.nint(mp.ldexp(m, bits)), e - bits)


def taylor(name, first, step, last, coef):
    print(f'// {name}')
    for n in range(first, last + 1, step):
        print(f'    {hexd(coef(n))},  // n = {n}')


pi = mp.pi
# pi/32 in three parts: the first two have 29 significant bits, so k times
# either is exact for |k| < 2^24; the third is the rest rounded to a double.
h1 = split(pi / 32, 29)
h2 = split(pi / 32 - h1, 29)
h3 = pi / 32 - h1 - h2
print('kPio32_1 =', hexd(h1), ' kPio32_2 =', hexd(h2), ' kPio32_3 =', hexd(h3))
print('k32OverPi =', hexd(32 / pi), ' kPio2 =', hexd(pi / 2), ' kPi =', hexd(pi),
      ' kPio4 =', hexd(pi / 4), ' k3Pio4 =', hexd(3 * pi / 4))
print('// sin(k pi/32), k = 0..63 (multiples of pi exactly 0)')
print(', '.join('0x0p+0' if k % 32 == 0 else hexd(mp.sin(k * pi / 32)) for k in range(64)))

# Bits of 2/pi after the binary point, 32 to a word, with one zero word in
# front so a window may start up to 31 bits before the point.
words = ['0x00000000u']
f = 2 / pi
for _ in range(9):
    f *= 2 ** 32
    w = int(mp.floor(f))
    f -= w
    words.append(f'0x{w:08X}u')
print('kTwoOverPiBits =', ', '.join(words))

# sin r - r = r^3 (s3 + r^2 (s5 + ...)) through r^9, cos r - 1 through r^8.
taylor('sin', 3, 2, 9, lambda n: Fraction((-1) ** ((n - 1) // 2), math.factorial(n)))
taylor('cos', 2, 2, 8, lambda n: Fraction((-1) ** (n // 2), math.factorial(n)))

# atan: table at c = j/16, j = 0..16.
print('// atan(j/16)')
for j in range(17):
    print(f'    {hexd(mp.atan(mp.mpf(j) / 16))},')
taylor('atan series u^n', 3, 2, 11, lambda n: Fraction((-1) ** ((n - 1) // 2), n))

# exp: 2^(j/32) and ln2/32 in two parts (hi with 40 bits, so n * hi is exact
# for |n| < 2^13).
print('// 2^(j/32)')
for j in range(32):
    print(f'    {hexd(mp.power(2, mp.mpf(j) / 32))},')
l = mp.log(2) / 32
lh = split(l, 40)
print('kLn2o32Hi =', hexd(lh), ' kLn2o32Lo =', hexd(l - lh), ' k32OverLn2 =', hexd(32 / mp.log(2)))
taylor('exp', 2, 1, 6, lambda n: Fraction(1, math.factorial(n)))

# log: for k = 90..181 the inverse of c = k/128 rounded to 24 bits, and
# -log(that inverse) rounded to a double; k = 128 gives exactly 1 and 0.
print('// log table: {inverse of k/128, -log(inverse)}')
for k in range(90, 182):
    inv = split(mp.mpf(128) / k, 24)
    print(f'    {{{hexd(inv)}, {hexd(-mp.log(inv))}}},  // k = {k}')
L = mp.log(2)
Lh = split(L, 40)
print('kLn2Hi =', hexd(Lh), ' kLn2Lo =', hexd(L - Lh))
taylor('log1p r^n', 2, 1, 8, lambda n: Fraction((-1) ** (n + 1), n))
