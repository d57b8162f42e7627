#!/usr/bin/env python3
"""Independent figures for the export tests' known results.

A correspondence analysis in double precision written from the textbook
definitions (standardised residuals S = (P - r c') / sqrt(r c'), the
eigen decomposition of S'S by cyclic Jacobi rotations, principal
coordinates, transition formulas for supplementary points), sharing no code
with the program. Prints C++ initialisers that analyse_test.cc holds; the
coordinates' signs are the eigenvectors' own, and the test aligns each
factor's sign on the first attribute.

    python3 tests/export/known_results.py
"""
import math


def jacobi(a):
    n = len(a)
    a = [row[:] for row in a]
    v = [[float(i == j) for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30:
            break
        for p in range(n):
            for q in range(p + 1, n):
                if abs(a[p][q]) < 1e-300:
                    continue
                theta = (a[q][q] - a[p][p]) / (2 * a[p][q])
                t = math.copysign(1.0, theta) / (abs(theta) + math.sqrt(theta * theta + 1))
                c = 1 / math.sqrt(t * t + 1)
                s = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p], a[k][q] = c * akp - s * akq, s * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k], a[q][k] = c * apk - s * aqk, s * apk + c * aqk
                for k in range(n):
                    vkp, vkq = v[k][p], v[k][q]
                    v[k][p], v[k][q] = c * vkp - s * vkq, s * vkp + c * vkq
    order = sorted(range(n), key=lambda k: -a[k][k])
    return [a[k][k] for k in order], [[v[i][k] for k in order] for i in range(n)]


def ca(table, supp_rows, supp_cols, factors):
    rows = [i for i in range(len(table)) if i not in supp_rows]
    cols = [j for j in range(len(table[0])) if j not in supp_cols]
    n = sum(table[i][j] for i in rows for j in cols)
    r = [sum(table[i][j] for j in cols) / n for i in rows]
    c = [sum(table[i][j] for i in rows) / n for j in cols]
    s = [[(table[i][j] / n - r[a] * c[b]) / math.sqrt(r[a] * c[b])
          for b, j in enumerate(cols)] for a, i in enumerate(rows)]
    sts = [[sum(s[a][x] * s[a][y] for a in range(len(rows))) for y in range(len(cols))]
           for x in range(len(cols))]
    lam, v = jacobi(sts)
    lam = lam[:len(cols) - 1]
    g = [[v[b][k] * math.sqrt(lam[k]) / math.sqrt(c[b]) for k in range(factors)]
         for b in range(len(cols))]
    f = [[sum(table[i][j] / (r[a] * n) * g[b][k] for b, j in enumerate(cols)) / math.sqrt(lam[k])
          for k in range(factors)] for a, i in enumerate(rows)]
    total_inertia = sum(lam)

    def point(counts, other_mass, coords, mass):
        tot = sum(counts)
        d2 = sum((counts[k] / tot - other_mass[k]) ** 2 / other_mass[k] for k in range(len(counts)))
        cos2 = [x * x / d2 for x in coords]
        p = {"distance2": d2, "quality": sum(cos2), "coordinates": coords, "cos2": cos2}
        if mass is not None:
            p.update(mass=mass, inertia=mass * d2, inertia_percent=100 * mass * d2 / total_inertia,
                     contributions=[100 * mass * coords[k] ** 2 / lam[k] for k in range(factors)])
        return p

    inds, atts = [], []
    for i in range(len(table)):
        counts = [table[i][j] for j in cols]
        if i in supp_rows:
            coords = [sum(counts[b] / sum(counts) * g[b][k] for b in range(len(cols))) / math.sqrt(lam[k])
                      for k in range(factors)]
            inds.append(point(counts, c, coords, None))
        else:
            a = rows.index(i)
            inds.append(point(counts, c, f[a], r[a]))
    for j in range(len(table[0])):
        counts = [table[i][j] for i in rows]
        if j in supp_cols:
            coords = [sum(counts[a] / sum(counts) * f[a][k] for a in range(len(rows))) / math.sqrt(lam[k])
                      for k in range(factors)]
            atts.append(point(counts, r, coords, None))
        else:
            b = cols.index(j)
            atts.append(point(counts, r, g[b], c[b]))
    return {"total_inertia": total_inertia, "chi_square": n * total_inertia,
            "eigenvalues": lam, "percent": [100 * x / total_inertia for x in lam],
            "individuals": inds, "attributes": atts}


def num(x):
    return "%.9g" % x


def show(name, result):
    print("// %s" % name)
    print("{%s, %s," % (num(result["total_inertia"]), num(result["chi_square"])))
    print(" {%s}," % ", ".join(num(x) for x in result["eigenvalues"]))
    print(" {%s}," % ", ".join(num(x) for x in result["percent"]))
    for group in ("individuals", "attributes"):
        print(" {")
        for p in result[group]:
            fields = [p.get("mass", -1), p["distance2"], p.get("inertia", -1),
                      p.get("inertia_percent", -1), p["quality"]]
            print("  {%s, {%s}, {%s}, {%s}}," % (
                ", ".join(num(x) for x in fields),
                ", ".join(num(x) for x in p["coordinates"]),
                ", ".join(num(x) for x in p.get("contributions", [])),
                ", ".join(num(x) for x in p["cos2"])))
        print(" },")
    print("}")


# The program's example table (examples/small.txt), two factors.
small = [[11, 0, 2], [3, 4, 12], [5, 8, 11], [8, 8, 9]]
show("examples/small.txt, 2 factors", ca(small, set(), set(), 2))

# Greenacre's smoking table (staff groups by smoking habit; Greenacre,
# Theory and Applications of Correspondence Analysis, 1984), with the
# national average as a supplementary row and non-drinkers and drinkers as
# supplementary columns; two factors.
smoke = [[4, 2, 3, 2, 0, 11], [4, 3, 7, 4, 1, 17], [25, 10, 12, 4, 5, 46],
         [18, 24, 33, 13, 10, 78], [10, 6, 7, 2, 7, 18], [42, 29, 20, 9, 0, 0]]
show("smoking table, national average and drinking supplementary, 2 factors",
     ca(smoke, {5}, {4, 5}, 2))
