"""quelmaro.dask.CA on a LocalCluster of 1, 2 and 4 worker processes
(127.0.0.1, one thread each) beside quelmaro.CA on one machine, on a table
generated block by block (fixed seeds: the same table everywhere, made on
the workers, so that the client never holds it): time of the fit and of
fetching the rows' coordinates, peak RSS of the client (which runs the
LocalCluster's scheduler too) after the fit and after the fetch, and of
each worker, the solver's products and the time, tasks
and bytes a product; and whether every run gave the same bits.

    python3 dask_scale.py ROWS COLUMNS NONZEROS BLOCKS [WORKERS...]

e.g. 400000 50000 40000000 16 1 2 4. Each run is a fresh process (its peak
RSS its own)."""
import json
import subprocess
import sys

RUN = r'''
import hashlib, json, os, sys, time
import numpy as np, scipy.sparse as sp
sys.path.insert(0, %(here)r)
from dask_table import block, block_rows
rows, columns, nonzeros, blocks, workers = %(args)s
def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return int(line.split()[1]) * 1024
def digest(*arrays):
    h = hashlib.sha256()
    for a in arrays:
        h.update(np.ascontiguousarray(a).tobytes())
    return h.hexdigest()[:16]
if workers == 0:
    import quelmaro
    table = sp.vstack([block(b, rows, columns, nonzeros, blocks) for b in range(blocks)],
                      format="csr")
    before = status("VmRSS")
    start = time.perf_counter()
    f = quelmaro.CA(n_components=5, solver="lanczos", threads=1).fit(table)
    seconds = time.perf_counter() - start
    print(json.dumps({"workers": 0, "seconds": seconds, "client_peak": status("VmHWM"),
                      "before": before,
                      "eigenvalues": f.eigenvalues_["value"].tolist()}))
    sys.exit(0)
import dask, dask.array as da
from distributed import Client, LocalCluster
import quelmaro.dask as qd
with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                  dashboard_address=None, silence_logs=40, memory_limit=0) as c, \
        Client(c) as client:
    sizes = block_rows(rows, blocks)
    chunks = [da.from_delayed(dask.delayed(block)(b, rows, columns, nonzeros, blocks),
                             shape=(sizes[b], columns), dtype=float,
                             meta=sp.csr_matrix((0, columns)))
             for b in range(blocks)]
    X = da.concatenate(chunks)
    stamps = {}
    def progress(message):
        stamps.setdefault(message.split(":")[0], time.perf_counter())
    before = status("VmRSS")
    start = time.perf_counter()
    f = qd.CA(n_components=5).fit(X, client=client, progress=progress)
    fit_peak = status("VmHWM")
    coords = f.row_coordinates_.compute()
    seconds = time.perf_counter() - start
    solving = stamps["computing the figures"] - stamps["solving"]
    peaks = client.run(lambda: status("VmHWM"))
    print(json.dumps({
        "workers": workers, "seconds": seconds, "fit_peak": fit_peak,
        "client_peak": status("VmHWM"),
        "before": before, "worker_peaks": sorted(peaks.values()),
        "products": f.products_, "solving": solving,
        "product_seconds": solving / f.products_,
        "tasks_per_second": f.products_ * blocks / solving,
        "bytes_a_product": columns * 8 * (workers + blocks),
        "eigenvalues": f.eigenvalues_["value"].tolist(),
        "bits": digest(f.eigenvalues_.to_numpy(), f.column_coordinates_.to_numpy(),
                       coords.to_numpy())}))
'''


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    rows, columns, nonzeros, blocks = (int(a) for a in sys.argv[1:5])
    counts = [int(a) for a in sys.argv[5:]] or [1, 2, 4]
    here = sys.path[0]
    for workers in [0] + counts:
        code = RUN % {"here": here, "args": (rows, columns, nonzeros, blocks, workers)}
        run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        if run.returncode:
            sys.exit(run.stderr)
        print(json.dumps(json.loads(run.stdout.strip().splitlines()[-1])), flush=True)


if __name__ == "__main__":
    main()
