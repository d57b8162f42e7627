"""Tables of counts as the library reads them: a pandas DataFrame, a NumPy
array or a SciPy sparse matrix described by its own buffers (no copy where
the library can read the buffers as they are), with its labels and the
choice of supplementary rows and columns turned into positions."""
import numbers
from collections import namedtuple

import numpy as np
import pandas as pd
import scipy.sparse as sp

# Dtype kinds the library reads in place: floats of 32 and 64 bits, integers
# of any width, booleans.
_FLOAT_SIZES = (4, 8)


def _readable_values(a):
    """The array itself when the library reads its dtype, else a copy in a
    dtype it reads (float16 and longdouble as float64, a foreign byte order
    as the machine's)."""
    kind, size = a.dtype.kind, a.dtype.itemsize
    if kind in "iub" or (kind == "f" and size in _FLOAT_SIZES):
        return a if a.dtype.isnative else a.astype(a.dtype.newbyteorder("="))
    if kind == "f":
        return a.astype(np.float64)
    raise TypeError("the table holds values of dtype %s, not numbers" % a.dtype)


def _readable_indices(a):
    if a.dtype.kind in "iu" and a.dtype.itemsize in (4, 8) and a.dtype.isnative:
        return a
    return a.astype(np.int64)


def _compressed(m, layout):
    return {"rows": m.shape[0], "columns": m.shape[1], "layout": layout,
            "offsets": _readable_indices(m.indptr), "indices": _readable_indices(m.indices),
            "values": _readable_values(m.data)}


def _sparse(m):
    """A SciPy sparse matrix or array as compressed rows or columns: CSR and
    CSC as they are; COO and the other formats converted to CSR (their own
    layout is not one the library reads)."""
    if m.format == "csr":
        return _compressed(m, "csr")
    if m.format == "csc":
        return _compressed(m, "csc")
    return _compressed(m.tocsr(), "csr")


def _dense(a):
    """A two-dimensional array in C or Fortran order as it is; any other
    strides copied into C order."""
    if a.ndim != 2:
        raise ValueError("the table has %d dimensions, not 2" % a.ndim)
    a = _readable_values(a)
    if not (a.flags.c_contiguous or a.flags.f_contiguous):
        a = np.ascontiguousarray(a)
    layout = "c" if a.flags.c_contiguous else "f"
    values = a.reshape(-1, order="C" if layout == "c" else "F")
    return {"rows": a.shape[0], "columns": a.shape[1], "layout": layout, "values": values}


def _frame_values(df):
    """A DataFrame's cells: its sparse columns as compressed columns, its
    dense ones as one array (a view of pandas' block when the columns share
    one dtype)."""
    for name, dtype in df.dtypes.items():
        if not (isinstance(dtype, pd.SparseDtype) or pd.api.types.is_numeric_dtype(dtype)
                or pd.api.types.is_bool_dtype(dtype)):
            raise ValueError("column %r holds %s values, not counts" % (name, dtype))
    if len(df.columns) and all(isinstance(t, pd.SparseDtype) for t in df.dtypes):
        return _sparse(sp.csc_matrix(df.sparse.to_coo()))
    return _dense(df.to_numpy())


class TableRead(namedtuple("TableRead", ["matrix", "rows", "columns"])):
    """A table file as quelmaro.read_table reads it: ``matrix`` (a SciPy CSR
    matrix), ``rows`` and ``columns`` (its labels, lists of str), and
    ``path``, the file's name as given. Unpacks as ``matrix, rows,
    columns``; quelmaro.CA fits it with its labels, and names its outputs
    after the file, as the command does."""

    def __new__(cls, matrix, rows, columns, path=""):
        t = super().__new__(cls, matrix, rows, columns)
        t.path = path
        return t


class Table:
    """A table read for the library: `view` is the dict the extension takes,
    `row_index` and `column_index` the labels of the caller's rows and
    columns (a pandas Index, or None when the table has none; labels() gives
    their texts for the library)."""

    def __init__(self, X):
        if isinstance(X, TableRead):
            self.view = _sparse(X.matrix)
            self.row_index, self.column_index = pd.Index(X.rows), pd.Index(X.columns)
        elif isinstance(X, pd.DataFrame):
            self.view = _frame_values(X)
            self.row_index, self.column_index = X.index, X.columns
        elif sp.issparse(X):
            self.view = _sparse(X)
            self.row_index = self.column_index = None
        else:
            self.view = _dense(np.asarray(X))
            self.row_index = self.column_index = None
        self.shape = (self.view["rows"], self.view["columns"])

    def fill_unused(self, rows, columns):
        """A dense table's NaN cells where a supplementary row meets a
        supplementary column (cells no figure uses, NA in a table exported
        from R) read as 0, in a copy of the table; NaN anywhere else stays
        for the library to refuse."""
        v = self.view
        if not rows or not columns or v["layout"] not in ("c", "f") or v["values"].dtype.kind != "f":
            return
        order = "C" if v["layout"] == "c" else "F"
        cells = v["values"].reshape(self.shape, order=order)
        block = np.ix_(rows, columns)
        if np.isnan(cells[block]).any():
            cells = cells.copy(order=order)
            cells[block] = np.nan_to_num(cells[block], nan=0.0)
            v["values"] = cells.reshape(-1, order=order)

    def labels(self, index):
        return [] if index is None else [str(v) for v in index]


def positions(choice, index, count, what):
    """The positions (0-based, ascending) a choice of points names: None for
    none, a boolean mask of `count`, or labels of `index` (positions when the
    table has no labels)."""
    if choice is None:
        return []
    if isinstance(choice, (str, numbers.Integral)) or np.isscalar(choice):
        choice = [choice]
    arr = np.asarray(choice)
    if arr.dtype == bool:
        if arr.shape != (count,):
            raise ValueError("%s: a mask of %d values for %d points" % (what, arr.size, count))
        return np.flatnonzero(arr).tolist()
    found = []
    for label in choice:
        if index is None:
            if not isinstance(label, numbers.Integral) or not 0 <= label < count:
                raise ValueError("%s: %r is not a position of the table's %d" % (what, label, count))
            found.append(int(label))
            continue
        where = index.get_indexer([label])[0]
        if where < 0:
            raise ValueError("%s: %r is not a label of the table" % (what, label))
        if not index.is_unique and (index == label).sum() > 1:
            raise ValueError("%s: the label %r names several points" % (what, label))
        found.append(int(where))
    if len(set(found)) != len(found):
        raise ValueError("%s: a point is named twice" % what)
    return sorted(found)
