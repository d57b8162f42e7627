"""quelmaro.dask: the correspondence analysis of a table held in row blocks
on a Dask cluster's workers, with the library's own eigensolver on the
client.

The plan: each block of rows is read once and kept (persisted) on a worker.
One pass and one reduction give the margins and the columns' squared
distances; each block is then scaled to A_b = D_r^-1/2 N_b D_c^-1/2 and kept
in place of its counts. The library's Lanczos iterations run on the client
over vectors of the columns; every product G x = S^T S x is one vector
scattered to the workers, one task per block (A_b^T (A_b x - s_b d) and
s_b^T (A_b x - s_b d), d = sqrt(c)^T x) and one reduction of the blocks'
shares in block order. Two more passes refine each factor on S, and a last
one gives the row figures, which stay on the workers as dask DataFrames.

Block rule: a dask array's blocks are its row chunks, a list of files one
block a file, in the order given. Every sum across rows is taken block by
block and the blocks' shares added in block order, every sum within a block
in row order (dot products as exactly rounded sums), so that the figures
are the same bits whatever the number of workers and wherever a block is
computed. They are not those of quelmaro.CA, whose sums over a column run
over the whole table in row order: the two agree to about 1e-13 relative.

Tasks are pure: a worker lost mid-run costs the recomputation of its blocks
from their source (the array's graph, or the file read again), and the
result is unchanged.
"""
import math
import time

import numpy as np
import pandas as pd
import scipy.io
import scipy.sparse as sp

from ._frames import factor_names, sum_by_factor
from ._quelmaro import largest_eigenpairs


class BlockError(ValueError):
    """A block of the table that is not a table of counts; the message names
    the block (and its file and line where it came from a file)."""


# ---- Blocks as the workers read them ---------------------------------------


class _Source:
    """Where a block came from, for its messages: its number (from 1) and,
    for a file, its path."""

    def __init__(self, number, path=None):
        self.number = number
        self.path = path

    def where(self, line=None):
        if self.path is None:
            return "block %d" % self.number
        if line is None:
            return "block %d (%s)" % (self.number, self.path)
        return "block %d (%s, line %d)" % (self.number, self.path, line)


def _read_csv(path, source):
    """A CSV block: a header line of column labels after one corner cell,
    then one line a row: its label and its counts. Returns the counts (CSR),
    the row labels, the column labels and each row's line number."""
    labels, lines, rows = [], [], []
    with open(path, encoding="utf-8") as f:
        header = f.readline().rstrip("\r\n").split(",")
        columns = [c.strip() for c in header[1:]]
        for number, line in enumerate(f, start=2):
            line = line.rstrip("\r\n")
            if not line.strip():
                continue
            cells = line.split(",")
            if len(cells) != len(header):
                raise BlockError("%s: %d cells, the header has %d"
                                 % (source.where(line=number), len(cells), len(header)))
            try:
                rows.append([float(c) for c in cells[1:]])
            except ValueError:
                raise BlockError("%s: a cell that is not a number" % source.where(line=number))
            labels.append(cells[0].strip())
            lines.append(number)
    counts = sp.csr_matrix(np.asarray(rows, dtype=np.float64).reshape(len(rows), len(columns)))
    return counts, labels, columns, lines


def _read(path, number):
    """A file's block: (counts as CSR, row labels, column labels, lines)."""
    source = _Source(number, path)
    if str(path).lower().endswith((".mtx", ".mm")):
        try:
            counts = sp.csr_matrix(scipy.io.mmread(path))
        except Exception as e:  # the reader's own message, named
            raise BlockError("%s: %s" % (source.where(), e)) from None
        return counts, None, None, None
    return _read_csv(path, source)


def _checked(counts, columns, source, first_row, lines=None, labels=None):
    """The block's counts as CSR float64 with sorted, summed entries, after
    the checks the library makes of a table (its messages, the block
    named)."""
    if not sp.issparse(counts):
        counts = np.asarray(counts)
        if counts.ndim != 2:
            raise BlockError("%s: %d dimensions, not 2" % (source.where(), counts.ndim))
    if counts.shape[1] != columns:
        raise BlockError("%s: %d columns, the table has %d"
                         % (source.where(), counts.shape[1], columns))
    if counts.dtype.kind not in "fiub":
        raise BlockError("%s: values of dtype %s, not counts" % (source.where(), counts.dtype))
    a = sp.csr_matrix(counts, dtype=np.float64)
    a.sum_duplicates()
    a.sort_indices()
    bad = np.flatnonzero(~(np.isfinite(a.data) & (a.data >= 0)))
    if bad.size:
        k = bad[0]
        i = int(np.searchsorted(a.indptr, k, side="right") - 1)
        line = lines[i] if lines is not None else None
        row = labels[i] if labels is not None else "R%d" % (first_row + i + 1)
        raise BlockError("%s: row '%s', column 'C%d': %s is not a count (0 or more)"
                         % (source.where(line), row, a.indices[k] + 1, _text(a.data[k])))
    return a


def _row_sums(a):
    """Each row's sum, in its row's order."""
    return np.asarray(a.sum(axis=1)).ravel()


def _text(x):
    return "%d" % x if np.isfinite(x) and x == int(x) else repr(float(x))


def _sum(values):
    """An exactly rounded sum: the same bits in any order and alignment."""
    return math.fsum(values)


def _block(load, number, columns, first_row=0):
    """Reads and checks a block: `load` is the chunk itself (from a dask
    array, whose rows start at the table's `first_row`) or a path.
    Returns a dict: "counts" (CSR), "labels" (the rows' or None) and
    "columns" (the column labels or None)."""
    if isinstance(load, str):
        counts, labels, names, lines = _read(load, number)
        source = _Source(number, load)
        if columns is None:
            columns = counts.shape[1]
    else:
        counts, labels, names, lines = load, None, None, None
        source = _Source(number)
    return {"counts": _checked(counts, columns, source, first_row, lines, labels),
            "labels": labels, "columns": names}


def _width(block):
    """The block's column count and column labels (None for none)."""
    return block["counts"].shape[1], block["columns"]


def _margins(block):
    """The block's share of the margins: its total (exactly rounded), its
    column sums, its sum of n_ij^2 / R_i by column, its row count, and the
    first of its rows without counts."""
    a = block["counts"]
    J = a.shape[1]
    R = _row_sums(a)
    empty = np.flatnonzero(~(R > 0))
    per_entry = np.repeat(R, np.diff(a.indptr))
    return {"rows": a.shape[0], "total": _sum(R), "column_sums": np.bincount(a.indices, a.data, J),
            "squares": np.bincount(a.indices, a.data * a.data / per_entry, J),
            "empty": int(empty[0]) if empty.size else None}


def _scaled(block, column_sums, total):
    """The block scaled: A_b's entries n_ij / sqrt(R_i C_j), the square roots
    s_b of its rows' masses and its rows' squared distances."""
    a = block["counts"]
    R = _row_sums(a)
    per_entry = np.repeat(R, np.diff(a.indptr))
    values = a.data / np.sqrt(per_entry * column_sums[a.indices])
    scaled = sp.csr_matrix((values, a.indices, a.indptr), shape=a.shape)
    mass = R / total
    squares = _row_sums(sp.csr_matrix(
        (values * values / np.repeat(mass, np.diff(a.indptr)), a.indices, a.indptr),
        shape=a.shape))
    return {"a": scaled, "s": np.sqrt(mass), "mass": mass,
            "distance2": np.maximum(squares - 1.0, 0.0), "labels": block["labels"]}


def _product(block, x, d):
    """The block's share of S^T S x: A_b^T t and s_b^T t for t = A_b x - s_b d."""
    t = block["a"] @ x - block["s"] * d
    return block["a"].T @ t, _sum(block["s"] * t)


def _projected(block, V, D):
    """T = A_b V - s_b D^T (rows x factors) for V the factors' vectors as
    columns, D = sqrt(c)^T V."""
    return block["a"] @ V - np.outer(block["s"], D)


def _squares(block, V, D):
    T = _projected(block, V, D)
    return np.array([_sum(T[:, k] * T[:, k]) for k in range(T.shape[1])])


def _back(block, V, D, sigma):
    """The block's share of S^T U for U = S V / sigma."""
    U = _projected(block, V, D) / sigma
    return block["a"].T @ U, np.array([_sum(block["s"] * U[:, k]) for k in range(U.shape[1])])


def _point_figures(F, mass, d2, eigenvalues, total_inertia):
    """The figures of points (rows or columns) whose coordinates on the
    factors are F (points x factors), masses `mass` and squared distances
    `d2`: contributions (percent), cos2, inertias, their percent of the total
    and qualities, as the library computes them."""
    cos2 = np.where(d2[:, None] > 0, np.clip(F * F / np.where(d2 > 0, d2, 1.0)[:, None], 0, 1),
                    0.0)
    inertia = mass * d2
    return {"contributions": 100.0 * mass[:, None] * F * F / eigenvalues, "cos2": cos2,
            "mass": mass, "distance2": d2, "inertia": inertia,
            "inertia_percent": (np.clip(100.0 * inertia / total_inertia, 0, 100)
                                if total_inertia > 0 else np.zeros_like(inertia)),
            "quality": np.clip(sum_by_factor(cos2), 0, 1)}


# The per-point figures after the coordinates, contributions and cos2.
_POINT_SERIES = ("mass", "distance2", "inertia", "inertia_percent", "quality")


def _row_frame(block, V, D, signs, eigenvalues, total_inertia, first_row):
    """The block's row figures as one DataFrame: coordinates, contributions
    (percent), cos2 and the per-row figures, indexed by the rows' labels
    (their positions in the table when the block has none)."""
    F = _projected(block, V, D) * signs / block["s"][:, None]
    labels = block["labels"]
    index = (pd.Index(labels) if labels is not None
             else pd.RangeIndex(first_row, first_row + F.shape[0]))
    names = factor_names(F.shape[1])
    figures = _point_figures(F, block["mass"], block["distance2"], eigenvalues, total_inertia)
    frame = {}
    for prefix, values in (("coord ", F), ("contrib ", figures["contributions"]),
                           ("cos2 ", figures["cos2"])):
        for k, name in enumerate(names):
            frame[prefix + name] = values[:, k]
    for name in _POINT_SERIES:
        frame[name] = figures[name]
    return pd.DataFrame(frame, index=index)


# A round of tasks is tried again this many times when the cluster fails it
# (a worker lost while it held the vector or a block), a pause between.
_ROUND_ATTEMPTS = 4
_ROUND_PAUSE = 0.5


def _round(client, vector, tasks):
    """The results, in order, of tasks(shared) for `vector` sent to the
    cluster once (each worker fetches it from the one holding it: no
    replication by the scheduler, which fails outright when a worker goes
    while it replicates): the whole round again should a task or a gather
    fail because a worker went (the tasks are pure: the same results). A
    block's own error is raised at once."""
    for attempt in range(_ROUND_ATTEMPTS):
        try:
            shared = client.scatter(vector, hash=False)
            return client.gather(tasks(shared))
        except BlockError:
            raise
        except Exception:
            if attempt + 1 == _ROUND_ATTEMPTS:
                raise
            time.sleep(_ROUND_PAUSE)


class _Compensated:
    """Neumaier's compensated sum of vectors, added in the order given
    (A. Neumaier, "Rundungsfehleranalyse einiger Verfahren zur Summation
    endlicher Summen", ZAMM 54, 1974)."""

    def __init__(self, size):
        self.sum = np.zeros(size)
        self.carry = np.zeros(size)

    def add(self, x):
        t = self.sum + x
        big = np.abs(self.sum) >= np.abs(x)
        self.carry += np.where(big, (self.sum - t) + x, (x - t) + self.sum)
        self.sum = t

    def value(self):
        return self.sum + self.carry


# ---- The estimator -----------------------------------------------------------


class CA:
    """Correspondence analysis of a table held in row blocks on a Dask
    cluster, with the fitted attributes of quelmaro.CA: ``eigenvalues_``,
    ``total_inertia_``, ``chi_square_``, ``degrees_of_freedom_``,
    ``total_``, the columns' figures as pandas objects (``column_coordinates_``,
    ``column_contributions_``, ``column_cos2_``, ``column_mass_``,
    ``column_distance2_``, ``column_inertia_``, ``column_inertia_percent_``,
    ``column_quality_``) and the rows' as dask DataFrames and Series with the
    same names (``row_coordinates_``, ...), computed where the blocks are.

    n_components: the factors wanted (default 5, at most the columns less
    one). tol: the solver's tolerance (default the library's). threads: the
    client's threads for the solver's vector work (default 1).
    """

    def __init__(self, n_components=5, tol=None, threads=1):
        self.n_components = n_components
        self.tol = tol
        self.threads = threads

    def get_params(self, deep=True):
        return {"n_components": self.n_components, "tol": self.tol, "threads": self.threads}

    def set_params(self, **params):
        for name, value in params.items():
            if name not in self.get_params():
                raise ValueError("%r is not a parameter of quelmaro.dask.CA" % name)
            setattr(self, name, value)
        return self

    def fit(self, X, y=None, *, client=None, progress=None):
        """Analyses X: a dask array of counts whose chunks are NumPy arrays or
        SciPy sparse matrices, rows in blocks and columns in one chunk; or a
        list of paths of Matrix Market (.mtx) or CSV files, one block each,
        read on the workers. ``client``: the distributed Client (default the
        current one). ``progress(message)``: told the run's steps and
        "solving: N products" every 20 products; returning False stops the
        run (RuntimeError)."""
        from distributed import default_client

        client = client or default_client()
        tell = progress or (lambda message: None)
        blocks, columns = self._blocks(X, client)
        tell("reading the blocks")
        column_sums, squares, total, first = self._margins(client, blocks)
        J = column_sums.size
        empty = np.flatnonzero(~(column_sums > 0))
        if empty.size:
            raise BlockError("column %s has no counts" % self._column_label(empty[0]))
        cmass = column_sums / total
        sqrt_c = np.sqrt(cmass)
        cdist2 = np.maximum(total * squares / (column_sums * column_sums) - 1.0, 0.0)
        total_inertia = _sum(cmass * cdist2)
        # The sums go with each task, not scattered: a scaled block lost with
        # its worker is then made again from its graph alone.
        scaled = [client.submit(_scaled, b, column_sums, total) for b in blocks]
        del blocks  # the counts released once the scaled blocks are made

        def gram(x):
            d = _sum(sqrt_c * x)
            results = _round(client, x, lambda shared: [client.submit(_product, p, shared, d)
                                                         for p in scaled])
            y = np.zeros(J)
            for share, _ in results:  # block order
                y += share
            return y - sqrt_c * _sum([z for _, z in results])

        # The rank is at most the smaller side less one; the Gram side is the
        # columns' whatever the shape (the client holds vectors of them).
        K = max(0, min(int(self.n_components), J - 1, self.n_rows_ - 1))
        tell("solving")
        e = largest_eigenpairs(gram, J, K, sqrt_c.tolist(), self.tol, 0, int(self.threads), tell)
        self.products_ = int(e["products"])
        self.restarts_ = int(e["restarts"])
        V = np.ascontiguousarray(np.asarray(e["vectors"]).T)  # columns x factors
        K = V.shape[1]
        tell("computing the figures")
        D = np.array([_sum(sqrt_c * V[:, k]) for k in range(K)])
        squares_k = _round(client, V, lambda Vf: [client.submit(_squares, p, Vf, D)
                                                  for p in scaled])
        sigma = np.sqrt(np.array([_sum([s[k] for s in squares_k]) for k in range(K)]))
        back = _round(client, V, lambda Vf: [client.submit(_back, p, Vf, D, sigma)
                                             for p in scaled])
        W = np.zeros((J, K))
        for w, _ in back:
            W += w
        W -= np.outer(sqrt_c, [_sum([z[k] for _, z in back]) for k in range(K)])
        residual = np.sqrt(((W - sigma * V) ** 2).sum(axis=0))
        eigenvalues = sigma * sigma
        G = sigma * V / sqrt_c[:, None]
        signs = np.ones(K)
        for k in range(K):
            if G[np.argmax(np.abs(G[:, k])), k] < 0:
                signs[k] = -1.0
        G *= signs
        self._results(eigenvalues, residual, total, total_inertia, cmass, cdist2, G, columns)
        self._rows(client, scaled, first, V, D, signs, eigenvalues, total_inertia)
        return self

    # ---- the steps ---------------------------------------------------------

    def _blocks(self, X, client):
        """Futures of the checked blocks, persisted on the workers, in block
        order, and the column labels (None for an array)."""
        self._column_labels = None
        if isinstance(X, (list, tuple)):
            if not X:
                raise ValueError("no file given")
            first = client.submit(_block, str(X[0]), 1, None, pure=False)
            J, names = client.submit(_width, first).result()  # the block stays where it is
            self._column_labels = names
            blocks = [first] + [client.submit(_block, str(p), n, J, pure=False)
                                for n, p in enumerate(X[1:], start=2)]
            return blocks, names
        import dask.array as da

        if not isinstance(X, da.Array) or X.ndim != 2:
            raise TypeError("X is neither a two-dimensional dask array nor a list of files")
        if len(X.chunks[1]) != 1:
            raise ValueError("X's columns are in %d chunks: rechunk them into one "
                             "(X.rechunk({1: -1}))" % len(X.chunks[1]))
        chunks = X.to_delayed().ravel().tolist()
        futures = client.compute(chunks)
        J = X.shape[1]
        starts = np.concatenate([[0], np.cumsum(X.chunks[0])]).tolist()
        return [client.submit(_block, c, n, J, int(starts[n - 1]))
                for n, c in enumerate(futures, start=1)], None

    def _margins(self, client, blocks):
        """The margins reduced in block order, one block's shares on the
        client at a time: the column sums, the sums of n_ij^2 / R_i by
        column, the total and each block's first row. A row without counts
        is refused, named."""
        futures = [client.submit(_margins, b, pure=False) for b in blocks]
        C = Q = None
        totals, first, at = [], [], 0
        for n in range(len(futures)):
            m = futures[n].result()
            futures[n] = None  # its shares released
            if m["empty"] is not None:
                raise BlockError("block %d: row 'R%d' has no counts"
                                 % (n + 1, at + m["empty"] + 1))
            if C is None:
                C, Q = _Compensated(m["column_sums"].size), _Compensated(m["column_sums"].size)
            C.add(m["column_sums"])
            Q.add(m["squares"])
            totals.append(m["total"])
            first.append(at)
            at += m["rows"]
        if at < 2 or C.sum.size < 2:
            raise BlockError("the table needs at least 2 rows and 2 columns")
        self.n_rows_ = at
        return C.value(), Q.value(), _sum(totals), first

    def _column_label(self, j):
        if self._column_labels is not None:
            return "'%s'" % self._column_labels[j]
        return "'C%d'" % (j + 1)

    def _results(self, eigenvalues, residual, total, total_inertia, cmass, cdist2, G, columns):
        K = eigenvalues.size
        J = cmass.size
        percent = np.array([min(max(100.0 * v / total_inertia, 0.0), 100.0)
                            if total_inertia > 0 else 0.0 for v in eigenvalues])
        cumulative = np.minimum(np.cumsum(percent), 100.0)
        self.n_components_ = K
        self.n_features_in_ = J
        self.eigenvalues_ = pd.DataFrame(
            {"value": eigenvalues, "percent": percent, "cumulative_percent": cumulative,
             "residual": residual}, index=pd.RangeIndex(1, K + 1, name="factor"))
        self.total_ = total
        self.total_inertia_ = total_inertia
        self.chi_square_ = total * total_inertia
        self.degrees_of_freedom_ = (self.n_rows_ - 1) * (J - 1)
        index = pd.Index(columns) if columns is not None else pd.RangeIndex(J)
        names = factor_names(K)
        figures = _point_figures(G, cmass, cdist2, eigenvalues, total_inertia)
        self.column_coordinates_ = pd.DataFrame(G, index=index, columns=names)
        for name in ("contributions", "cos2"):
            setattr(self, "column_%s_" % name,
                    pd.DataFrame(figures[name], index=index, columns=names))
        for name in _POINT_SERIES:
            setattr(self, "column_%s_" % name, pd.Series(figures[name], index=index, name=name))

    def _rows(self, client, scaled, first, V, D, signs, eigenvalues, total_inertia):
        """The row figures as dask objects, one partition a block: V goes
        with each task (the row figures are computed again from their
        blocks wherever a worker is lost)."""
        import dask.dataframe as dd

        frames = [client.submit(_row_frame, p, V, D, signs, eigenvalues, total_inertia, f)
                  for p, f in zip(scaled, first)]
        meta = _row_frame({"a": sp.csr_matrix((0, V.shape[0])), "s": np.zeros(0),
                           "mass": np.zeros(0), "distance2": np.zeros(0), "labels": None},
                          np.zeros_like(V), D, signs, eigenvalues, total_inertia, 0)
        rows = dd.from_delayed(frames, meta=meta)
        self.row_figures_ = rows
        names = factor_names(len(D))
        for kind, prefix in (("coordinates", "coord "), ("contributions", "contrib "),
                             ("cos2", "cos2 ")):
            frame = rows[[prefix + n for n in names]]
            frame.columns = names
            setattr(self, "row_%s_" % kind, frame)
        for name in _POINT_SERIES:
            setattr(self, "row_%s_" % name, rows[name])
