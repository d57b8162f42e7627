"""The generated table of dask_scale.py, block by block: block b of BLOCKS
is the same wherever it is made (its own seed). Column indices skewed
(u^3 of the columns), counts 1 + Poisson(1); each row holds one entry at
column row mod COLUMNS, so that no row and (rows >= columns) no column is
empty."""
import numpy as np
import scipy.sparse as sp


def block_rows(rows, blocks):
    return [rows // blocks + (1 if b < rows % blocks else 0) for b in range(blocks)]


def block(b, rows, columns, nonzeros, blocks):
    sizes = block_rows(rows, blocks)
    first, n = sum(sizes[:b]), sizes[b]
    extra = max(nonzeros // blocks - n, 0)
    rng = np.random.default_rng(1000 + b)
    i = np.concatenate([np.arange(n), rng.integers(0, n, size=extra)])
    j = np.concatenate([(first + np.arange(n)) % columns,
                        (columns * rng.random(extra) ** 3).astype(np.int64)])
    v = 1.0 + rng.poisson(1.0, size=n + extra)
    return sp.csr_matrix((v, (i, j)), shape=(n, columns))
