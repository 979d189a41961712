#!/usr/bin/env python3
"""L*a*b* (D50, 2 degree observer, CIE 15) of the strip that the operator lays, from the same curves
as ChartSpectra.cpp and the CIE tables, independently of the library. Its output is the chart of
examples/measure.c. Band values are interpolated linearly to 1 nm and held at the ends.
Usage: ChartLab.py <folder of the CIE tables>"""
import csv
import math
import sys

FLOOR = 0.05
NMS = [380 + 10 * i for i in range(36)]


def edge(centre, width, top):
    return lambda nm: FLOOR + (top - FLOOR) / (1 + math.exp(-(nm - centre) / width))


def band(centre, width, top, depth):
    return lambda nm: top - depth * math.exp(-((nm - centre) / width) ** 2)


def flat(level):
    return lambda nm: level


PATCHES = [
    ("cyan", edge(575, -15, 0.70)),
    ("magenta", band(540, 45, 0.75, 0.68)),
    ("yellow", edge(495, 12, 0.82)),
    ("black", flat(0.03)),
    ("red", edge(595, 12, 0.78)),
    ("green", band(525, 40, FLOOR, -0.45)),
    ("blue", edge(485, -15, 0.55)),
    ("grey", flat(0.30)),
]


def table(path, column):
    with open(path) as f:
        return {int(float(row["nm"])): float(row[column]) for row in csv.DictReader(f) if row[column]}


def at_1nm(bands, nm):
    if nm <= NMS[0]:
        return bands[0]
    if nm >= NMS[-1]:
        return bands[-1]
    i = (nm - NMS[0]) // 10
    t = (nm - NMS[i]) / 10
    return bands[i] * (1 - t) + bands[i + 1] * t


def lab(bands, d50, xbar, ybar, zbar, nms):
    k = 100 / sum(d50[nm] * ybar[nm] for nm in nms)
    xyz = [k * sum(d50[nm] * cmf[nm] * at_1nm(bands, nm) for nm in nms) for cmf in (xbar, ybar, zbar)]
    white = [k * sum(d50[nm] * cmf[nm] for nm in nms) for cmf in (xbar, ybar, zbar)]

    def f(t):
        return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29

    fx, fy, fz = (f(v / w) for v, w in zip(xyz, white))
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def main():
    folder = sys.argv[1]
    d50 = table(f"{folder}/illuminants-D50-D55-D75.csv", "D50")
    # The daylight illuminants are published at 5 nm; CIE 15 interpolates them linearly.
    d50 = {nm: d50[nm - nm % 5] + (nm % 5) / 5 * (d50.get(nm - nm % 5 + 5, 0) - d50[nm - nm % 5])
           for nm in range(360, 781)}
    xbar, ybar, zbar = (table(f"{folder}/observer-1931-2deg.csv", c) for c in ("x_bar", "y_bar", "z_bar"))
    nms = [nm for nm in range(360, 781) if nm in xbar]
    for name, curve in PATCHES:
        values = lab([curve(nm) for nm in NMS], d50, xbar, ybar, zbar, nms)
        print("    {%.2fF, %.2fF, %.2fF}, /* %s */" % (*values, name))


main()
