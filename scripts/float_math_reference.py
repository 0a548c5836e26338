#!/usr/bin/env python3
"""Writes tests/data/float_math_reference.txt: arguments and the correctly
rounded float results of the elementary functions, computed with mpmath at
120 digits. One line per case: function name, argument bit patterns, result
bit pattern (hex). A fixed seed makes the file reproducible."""
import random
import struct
import mpmath as mp

mp.mp.dps = 120
rng = random.Random(20261213)


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def bits(v):
    return struct.unpack('<I', struct.pack('<f', v))[0]


def round_f32(v):
    """Nearest float (ties to even) of an mpf, with subnormals and overflow."""
    if mp.isnan(v):
        return float('nan')
    if v == 0:
        return 0.0
    a = abs(v)
    if a < mp.ldexp(1, -126):
        q = mp.nint(mp.ldexp(v, 149))  # nint rounds ties to even
        return f32(float(mp.ldexp(q, -149)))
    with mp.workprec(24):
        r = +v
    if abs(r) >= mp.ldexp(1, 128):
        return float('inf') if v > 0 else float('-inf')
    return f32(float(r))


def rand_float(lo_exp, hi_exp, signed=True):
    e = rng.uniform(lo_exp, hi_exp)
    v = f32(2.0 ** e)
    if signed and rng.random() < 0.5:
        v = -v
    return v


cases = []


def add(name, args, exact):
    cases.append((name, args, round_f32(exact)))


def mpf(x):
    return mp.mpf(x)


# Floats nearest to multiples of pi/2, and their neighbours, for reduction.
near = []
for k in list(range(1, 400)) + [rng.randrange(400, 1 << 26) for _ in range(300)]:
    c = f32(float(k * mp.pi / 2))
    near.append(c)
for v in [f32(rng.choice([1, -1]) * 2.0 ** rng.uniform(20, 127)) for _ in range(150)]:
    near.append(v)

for name, fn in (('sin', mp.sin), ('cos', mp.cos), ('tan', mp.tan)):
    xs = [rand_float(-30, 3) for _ in range(250)] + [rand_float(3, 20) for _ in range(200)]
    xs += [rand_float(20, 127.9) for _ in range(150)] + near
    xs += [1e-45, 1e-30, f32(0.7853982), 3.4028235e38, -3.4028235e38]
    for x in xs:
        x = f32(x)
        add(name, [x], fn(mpf(x)))

for name, fn in (('asin', mp.asin), ('acos', mp.acos)):
    xs = [rng.uniform(-1, 1) for _ in range(300)] + [rand_float(-40, 0) for _ in range(150)]
    xs += [f32(1 - 2.0 ** -k) for k in range(1, 25)] + [f32(-1 + 2.0 ** -k) for k in range(1, 25)]
    for x in xs:
        x = f32(x)
        add(name, [x], fn(mpf(x)))

for x in [rand_float(-40, 40) for _ in range(400)] + [rng.uniform(-2, 2) for _ in range(100)]:
    x = f32(x)
    add('atan', [x], mp.atan(mpf(x)))

for _ in range(600):
    y = rand_float(-30, 30)
    x = rand_float(-30, 30) if rng.random() < 0.8 else f32(y * rng.uniform(0.5, 2))
    add('atan2', [y, x], mp.atan2(mpf(y), mpf(x)))

xs = [f32(rng.uniform(-104, 89)) for _ in range(400)] + [rand_float(-30, 3) for _ in range(150)]
xs += [f32(88.72283), f32(88.72284), f32(-87.33655), f32(-103.97), f32(-103.2789)]
for x in xs:
    x = f32(x)
    add('exp', [x], mp.exp(mpf(x)))

xs = [rand_float(-149, 128, signed=False) for _ in range(400)]
xs += [f32(1 + rng.uniform(-0.01, 0.01)) for _ in range(150)] + [1e-45, 3.4028235e38]
for x in xs:
    x = f32(x)
    add('log', [x], mp.log(mpf(x)))

for _ in range(700):
    x = rand_float(-20, 20, signed=False)
    y = f32(rng.uniform(-6, 6)) if rng.random() < 0.7 else f32(rng.uniform(-60, 60))
    r = mp.power(mpf(x), mpf(y))
    add('pow', [x, y], r)
for _ in range(200):
    x = rand_float(-6, 6)
    y = float(rng.randint(-12, 12))
    add('pow', [x, y], mp.power(mpf(x), mpf(y)))

with open('tests/data/float_math_reference.txt', 'w') as out:
    out.write('# name args... result: float bit patterns, correctly rounded (scripts/float_math_reference.py)\n')
    for name, args, res in cases:
        out.write(name + ' ' + ' '.join(f'{bits(a):08x}' for a in args) + f' {bits(res):08x}\n')
print(len(cases), 'cases')
