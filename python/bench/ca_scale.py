"""quelmaro.CA().fit on a SciPy CSR against quelmaro-export on the same
Matrix Market table, run alternately, medians of RUNS: the fit's time (the
reading excluded) and peak RSS beside the command's whole run, its reading
only (--parse-only) and their difference; and SciPy's svds (ARPACK) on the
same standardized residual operator S, never formed.

    python3 ca_scale.py TABLE.mtx QUELMARO_EXPORT [RUNS] [THREADS]

TABLE.mtx as bench/generate_table makes it (100000 50000 10000000); its
CSR is kept beside it as TABLE.mtx.npz for the Python runs to load."""
import os
import sys

import scipy.io
import scipy.sparse as sp

from common import arguments, load, median, python_fit, timed

READ = '''
import numpy as np, scipy.sparse as sp, quelmaro
table = sp.load_npz(%r).tocsr()
size = table.data.nbytes + table.indices.nbytes + table.indptr.nbytes
before = status("VmRSS")
'''

# svds on S = D_r^-1/2 (P - r c^T) D_c^-1/2 as a LinearOperator.
SVDS = '''
import numpy as np, scipy.sparse as sp
from scipy.sparse.linalg import LinearOperator, svds
P = table / table.sum()
r, c = np.asarray(P.sum(axis=1)).ravel(), np.asarray(P.sum(axis=0)).ravel()
A = sp.diags(1 / np.sqrt(r)) @ P @ sp.diags(1 / np.sqrt(c))
sr, sc = np.sqrt(r), np.sqrt(c)
def product(x):
    x = np.ravel(x)
    return A @ x - sr * (sc @ x)
def transposed(y):
    y = np.ravel(y)
    return A.T @ y - sc * (sr @ y)
S = LinearOperator(table.shape, dtype=float, matvec=product, rmatvec=transposed)
svds(S, k=5, tol=1e-11, solver="arpack", random_state=0)
'''


def cached_csr(path):
    """The table as SciPy's .npz beside it (made once): far quicker to load
    in each run than the Matrix Market text."""
    cached = path + ".npz"
    if not os.path.exists(cached):
        sp.save_npz(cached, scipy.io.mmread(path).tocsr(), compressed=False)
    return cached


def main():
    path, exe, runs, threads = arguments(__doc__)
    matrix = cached_csr(path)
    fit = "quelmaro.CA(threads=%s).fit(table)" % threads
    opts = ["--threads", threads] if threads else []
    fits, commands, parses, arpack = [], [], [], []
    for _ in range(runs):
        fits.append(python_fit(READ % matrix, fit))
        commands.append(timed([exe, path, *opts, "-o", "/dev/null", "--force"]))
        parses.append(timed([exe, path, *opts, "--parse-only"]))
    f_s = median([f["seconds"] for f in fits])
    f_peak = median([f["peak_bytes"] for f in fits])
    size = fits[0]["input_bytes"]
    c_s, c_peak = median([c[0] for c in commands]), median([c[1] for c in commands])
    p_s = median([p[0] for p in parses])
    print("load average %s; threads %s; %d runs each, medians" % (" ".join(load()),
                                                                   threads or "all", runs))
    print("matrix (CSR) %.0f MB" % (size / 1e6))
    before = median([f["before_bytes"] for f in fits])
    print("quelmaro.CA().fit      %.2f s   peak RSS %.0f MB: %.0f MB before the fit (Python, "
          "its modules and the matrix), growth %.0f MB = %.2f x the matrix"
          % (f_s, f_peak / 1e6, before / 1e6, (f_peak - before) / 1e6, (f_peak - before) / size))
    print("quelmaro-export        %.2f s   peak RSS %.0f MB; --parse-only %.2f s; "
          "analysis and output %.2f s" % (c_s, c_peak / 1e6, p_s, c_s - p_s))
    print("fit / (command - parse) %.2f" % (f_s / (c_s - p_s)))
    sys.stdout.flush()
    arpack.append(python_fit(READ % matrix, SVDS))
    print("scipy svds (ARPACK) on S, k=5: %.2f s, peak RSS %.0f MB"
          % (arpack[0]["seconds"], arpack[0]["peak_bytes"] / 1e6))


if __name__ == "__main__":
    main()
