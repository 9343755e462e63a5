#!/usr/bin/env python3
"""The content search over store sizes: reads the "Against Xapian" tables of
content benchmark reports made at different store sizes, and writes a table
of each figure by size, with how it grows, and a plot (SVG, log-log).

Usage: contentsizes.py OUT.md OUT.svg REPORT.md [REPORT.md ...]
"""

import math
import re
import sys

# The columns of the "Against Xapian" table that are plotted: (title, column,
# which of "a / b").
SERIES = [
    ("Grid painted (window)", 2, 0),
    ("Count shown (window)", 2, 1),
    ("Store: first page", 3, 0),
    ("Store: count", 3, 1),
    ("Xapian: phrase", 5, 1),
]
COLOURS = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2"]


def read_report(path):
    text = open(path, encoding="utf-8").read()
    store = re.search(r"^\| Store \| ([\d,]+) documents", text, re.M)
    if not store:
        sys.exit(f"{path}: no store size")
    section = text.split("## Against Xapian", 1)
    if len(section) < 2:
        sys.exit(f"{path}: no table against Xapian")
    rows = {}
    for line in section[1].splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 7 or not cells[1].isdigit():
            continue
        values = []
        for title, column, part in SERIES:
            pieces = cells[column].split("/")
            values.append(float(pieces[min(part, len(pieces) - 1)]))
        rows[cells[0]] = values
    return int(store.group(1).replace(",", "")), rows


def growth(points):
    """The exponent k of figure ~ size^k between the two largest sizes."""
    (n1, f1), (n2, f2) = points[-2], points[-1]
    if f1 <= 0 or f2 <= 0:
        return None
    return math.log(f2 / f1) / math.log(n2 / n1)


def write_table(path, sizes, reports, sources):
    shapes = list(reports[sizes[-1]].keys())
    out = ["# Benchmarks: the search in the contents over store sizes", "",
           "Written by `bench/contentsizes.py` from the reports of the content benchmark at each size ("
           + ", ".join(f"`{s}`" for s in sources) + "). Each figure is the median of its report's runs, in ms. "
           "*Growth* is the exponent k of figure ∝ documents^k between the two largest stores: 1 is linear, "
           "less than 1 grows less than linearly. The plot: `benchmarks-content-sizes.svg`.", "",
           "![The figures over store size](benchmarks-content-sizes.svg)", ""]
    for s, (title, _, _) in enumerate(SERIES):
        out.append(f"## {title}")
        out.append("")
        out.append("| Query | " + " | ".join(f"{n:,} documents" for n in sizes) + " | Growth |")
        out.append("|---|" + "---:|" * (len(sizes) + 1))
        for shape in shapes:
            points = [(n, reports[n][shape][s]) for n in sizes if shape in reports[n]]
            k = growth(points) if len(points) > 1 else None
            out.append(f"| {shape} | " + " | ".join(f"{f:.1f}" for _, f in points)
                       + f" | {'' if k is None else f'{k:.2f}'} |")
        out.append("")
    open(path, "w", encoding="utf-8").write("\n".join(out))


def write_plot(path, sizes, reports):
    shapes = list(reports[sizes[-1]].keys())
    panel_w, panel_h, margin = 300, 240, 50
    width = margin + len(SERIES) * (panel_w + margin)
    height = panel_h + 2 * margin + 20 * len(shapes)
    values = [v for n in sizes for row in reports[n].values() for v in row if v > 0]
    lo, hi = math.floor(math.log10(min(values))), math.ceil(math.log10(max(values)))
    x_lo, x_hi = math.log10(sizes[0]), math.log10(sizes[-1])
    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="11">', f'<rect width="{width}" height="{height}" fill="white"/>']
    for s, (title, _, _) in enumerate(SERIES):
        left = margin + s * (panel_w + margin)
        top = margin

        def x(n):
            return left + (math.log10(n) - x_lo) / ((x_hi - x_lo) or 1) * panel_w

        def y(ms):
            return top + panel_h - (math.log10(ms) - lo) / ((hi - lo) or 1) * panel_h

        svg.append(f'<text x="{left}" y="{top - 12}" font-weight="bold">{title} (ms)</text>')
        svg.append(f'<rect x="{left}" y="{top}" width="{panel_w}" height="{panel_h}" fill="none" stroke="#888"/>')
        for p in range(lo, hi + 1):
            svg.append(f'<line x1="{left}" x2="{left + panel_w}" y1="{y(10 ** p):.1f}" y2="{y(10 ** p):.1f}" '
                       f'stroke="#ddd"/><text x="{left - 4}" y="{y(10 ** p) + 4:.1f}" text-anchor="end">{10 ** p:g}</text>')
        for n in sizes:
            svg.append(f'<text x="{x(n):.1f}" y="{top + panel_h + 14}" text-anchor="middle">{n // 1000}k</text>')
        for c, shape in enumerate(shapes):
            points = [(n, reports[n][shape][s]) for n in sizes if shape in reports[n] and reports[n][shape][s] > 0]
            if len(points) < 2:
                continue
            path_d = " ".join(f"{'M' if i == 0 else 'L'}{x(n):.1f},{y(f):.1f}" for i, (n, f) in enumerate(points))
            svg.append(f'<path d="{path_d}" fill="none" stroke="{COLOURS[c % len(COLOURS)]}" stroke-width="2"/>')
            # Linear growth from the smallest store, for comparison.
            n0, f0 = points[0]
            n1 = points[-1][0]
            svg.append(f'<line x1="{x(n0):.1f}" y1="{y(f0):.1f}" x2="{x(n1):.1f}" y2="{y(f0 * n1 / n0):.1f}" '
                       f'stroke="{COLOURS[c % len(COLOURS)]}" stroke-dasharray="3,3" opacity="0.5"/>')
    for c, shape in enumerate(shapes):
        ly = margin + panel_h + 40 + 20 * c
        svg.append(f'<line x1="{margin}" x2="{margin + 30}" y1="{ly - 4}" y2="{ly - 4}" '
                   f'stroke="{COLOURS[c % len(COLOURS)]}" stroke-width="2"/><text x="{margin + 36}" y="{ly}">{shape}</text>')
    svg.append(f'<text x="{margin + 300}" y="{margin + panel_h + 40}">dashed: linear growth from the smallest store</text>')
    svg.append("</svg>")
    open(path, "w", encoding="utf-8").write("\n".join(svg))


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    reports = {}
    for path in sys.argv[3:]:
        n, rows = read_report(path)
        reports[n] = rows
    sizes = sorted(reports)
    write_table(sys.argv[1], sizes, reports, sys.argv[3:])
    write_plot(sys.argv[2], sizes, reports)


if __name__ == "__main__":
    main()
