"""The dense route beside quelmaro.CA on a table small enough for it: the
standardized residual matrix S = D_r^-1/2 (P - r c^T) D_c^-1/2 formed as a
dense array and decomposed by NumPy's LAPACK SVD, as analysis libraries that
densify do, against quelmaro.CA().fit on the table's CSR: time and the peak
memory's growth, medians of RUNS, run alternately.

    python3 dense_route.py TABLE.mtx [RUNS]

TABLE.mtx from bench/generate_table (say 20000 2000 1000000: S is 320 MB)."""
import sys

from ca_scale import READ, cached_csr
from common import load, median, python_fit

DENSE = '''
import numpy as np
P = table.toarray() / table.sum()
r, c = P.sum(axis=1), P.sum(axis=0)
S = (P - np.outer(r, c)) / np.sqrt(r)[:, None] / np.sqrt(c)[None, :]
del P
np.linalg.svd(S, full_matrices=False, compute_uv=True)
'''


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    matrix = cached_csr(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    ours, dense = [], []
    for _ in range(runs):
        ours.append(python_fit(READ % matrix, "quelmaro.CA().fit(table)"))
        dense.append(python_fit(READ % matrix, DENSE))
    print("load average %s; %d runs each, medians" % (" ".join(load()), runs))
    for name, fits in (("quelmaro.CA().fit", ours), ("dense S, numpy.linalg.svd", dense)):
        print("%-26s %.2f s, peak RSS growth %.0f MB" % (
            name, median([f["seconds"] for f in fits]),
            median([f["peak_bytes"] - f["before_bytes"] for f in fits]) / 1e6))


if __name__ == "__main__":
    main()
