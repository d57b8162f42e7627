"""quelmaro.read_table: a table file read by quelmaro-export's own readers
into a SciPy sparse matrix (its arrays the reader's, not copied) and the
labels of its rows and columns."""
import os
import warnings

import scipy.sparse as sp

from . import _quelmaro
from ._frames import QuelmaroWarning
from ._tables import TableRead
from .ca import _threads


def read_table(path, *, format=None, separator=None, long=False, header=True, row_labels=True,
               decimal=None, row_labels_file=None, column_labels_file=None, missing="refuse",
               threads=None):
    """Reads a table of counts as ``quelmaro-export ca`` reads it.

    Returns a ``TableRead``, the tuple ``(matrix, rows, columns)``: a
    ``scipy.sparse.csr_matrix`` of float64 counts (zeros not stored, empty
    rows and columns kept, for the analysis to refuse), its arrays the
    reader's own (not copied), and the row and column labels as lists of
    str. ``quelmaro.CA().fit(t)`` analyses it with its labels (supplementary
    points named by them, the outputs labelled as the command's), as
    ``quelmaro.CA().fit(matrix)`` does with positions and R1..., C1....

    Parameters (the command's options in brackets)
    -----------------------------------------------
    path : str or path-like; "-" is standard input.
    format : None, "csv", "tsv", "mtx" or "legacy" [--table-format]
        None: by the extension, as the command: .csv, .tsv, .mtx, any other
        quelmaro's own input format; a CSV-like table with ``separator`` or
        ``long``.
    separator : str, one character [--separator], such as ";" or "|".
    long : bool [--long]: a header line, then one record a cell: row
        label, column label, count (repeated pairs summed).
    header : bool, default True; False [--no-header]: columns C1, C2, ...
    row_labels : bool, default True; False [--no-row-labels]: every column
        is counts, rows R1, R2, ...
    decimal : None, "." or "," [--decimal]; None: a point, and with the
        separator ";" a comma as well.
    row_labels_file, column_labels_file : paths [--row-labels,
        --column-labels]: a Matrix Market file's labels, one a line
        (default R1, ... and C1, ...).
    missing : {"refuse", "zero"}: a cell left empty or written NA is
        refused (ValueError naming its line) or read as 0 with a
        QuelmaroWarning (the command takes such cells only where a
        supplementary row meets a supplementary column).
    threads : int or None: the threads parsing a Matrix Market file (None:
        every core); the same table on any number.

    Raises ValueError with the command's message ("t.csv: line 3, column
    2: ...") for a missing file or a table it refuses.
    """
    if missing not in ("refuse", "zero"):
        raise ValueError("missing: %r is neither 'refuse' nor 'zero'" % (missing,))
    t = _quelmaro.read_table(os.fspath(path),
                             format or "", separator, bool(long), bool(header), bool(row_labels),
                             decimal, str(row_labels_file or ""), str(column_labels_file or ""),
                             missing == "zero", _threads(threads))
    if t["missing"]:
        row, column, line = t["missing"][0]
        count = len(t["missing"])
        warnings.warn("%s: %d %s empty or NA read as 0, the first on line %d (row %r, column %r)"
                      % (path, count, "cell" if count == 1 else "cells", line,
                         t["row_labels"][row], t["column_labels"][column]),
                      QuelmaroWarning, stacklevel=2)
    matrix = sp.csr_matrix((t["values"], t["indices"], t["offsets"]),
                           shape=(t["rows"], t["columns"]), copy=False)
    return TableRead(matrix, t["row_labels"], t["column_labels"], os.fspath(path))
