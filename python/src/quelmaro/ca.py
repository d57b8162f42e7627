"""quelmaro.CA: the correspondence analysis of a table of counts, as a
scikit-learn estimator, over the library's double (or exact) engine."""
import numpy as np
import pandas as pd
import scipy.sparse as sp
from sklearn.base import BaseEstimator, TransformerMixin
from sklearn.utils.validation import check_is_fitted

from . import _quelmaro
from ._frames import by_factor, eigenvalue_frame, index_of, split, warn_all
from ._outputs import ModelOutputs
from ._tables import Table, TableRead, positions


def _threads(threads):
    if threads is None:
        return 0
    if int(threads) < 1:
        raise ValueError("threads: %r is not 1 or more (None: every core)" % (threads,))
    return int(threads)


class CA(ModelOutputs, TransformerMixin, BaseEstimator):
    """Correspondence analysis of a table of counts of any size.

    The table is a pandas DataFrame, a NumPy array (any integer, boolean or
    float dtype, C or Fortran order), a SciPy sparse matrix or array (CSR
    and CSC read in place, with int32 or int64 indices; COO and other formats
    converted to CSR once) or a file read by ``quelmaro.read_table`` (its
    matrix in place, with its labels). It is never densified.

    Parameters
    ----------
    n_components : int or None, default 5
        The factors to report (FactoMineR's ``ncp``); lowered, with a
        ``QuelmaroWarning``, to the table's count of non-trivial factors.
        None: the smaller of 5 and that count, without a warning.
    engine : {"double", "exact"}, default "double"
        "double": double precision, any size, sparse throughout. "exact":
        the legacy program's single-precision arithmetic, for tables of at
        most 80 x 20 and 10 factors.
    threads : int or None, default None
        Threads of the run (None: every core). The results are the same
        bits on any number.
    tol : float or None, default None
        Relative tolerance of the Lanczos iterations on each eigenvalue
        (None: the library's 1e-11).
    solver : {"auto", "dense", "lanczos"}, default "auto"
        "auto": the dense Gram matrix when the smaller side is at most
        1,000 (every eigenvalue listed), Lanczos iterations otherwise.

    Attributes (after ``fit``; FactoMineR's ``CA`` names in brackets)
    -----------------------------------------------------------------
    n_components_ : int, the factors reported.
    eigenvalues_ : DataFrame indexed by factor (1, 2, ...): ``value``,
        ``percent``, ``cumulative_percent`` [``eig``] and ``residual``, the
        norm of (S v - sigma u, S^T u - sigma v), NaN on the exact engine.
        Every non-trivial eigenvalue when ``eigenvalues_complete_``, else
        the computed ones.
    total_inertia_ : float, the sum of all eigenvalues (phi^2).
    chi_square_, degrees_of_freedom_ : the table's chi-square statistic
        [``call$Xtot`` tested] and (I - 1)(J - 1).
    row_coordinates_, row_contributions_, row_cos2_ : DataFrames of the
        active rows, one column a factor [``row$coord``, ``row$contrib`` in
        percent, ``row$cos2``].
    row_mass_, row_distance2_, row_inertia_, row_inertia_percent_,
    row_quality_ : Series of the active rows: masses [``call$marge.row``],
        squared chi-square distances to the centroid, inertias
        [``row$inertia``] and their percent of the total, and the sum of the
        cos2 over the reported factors.
    row_sup_coordinates_, row_sup_cos2_, row_sup_distance2_,
    row_sup_quality_ : the supplementary rows [``row.sup$coord``,
        ``row.sup$cos2``].
    column_* and column_sup_* : the same of the columns [``col``,
        ``col.sup``].

    Outputs: ``to_json()`` gives quelmaro-export's JSON document of the
    fit, ``quelmaro.plot.map(ca, 1, 2)`` its factor maps.
    """

    _default_input = "table"

    def __init__(self, n_components=5, engine="double", threads=None, tol=None, solver="auto"):
        self.n_components = n_components
        self.engine = engine
        self.threads = threads
        self.tol = tol
        self.solver = solver

    def fit(self, X, y=None, *, supplementary_rows=None, supplementary_columns=None):
        """Analyses X. ``supplementary_rows`` and ``supplementary_columns``
        name points projected instead of analysed (FactoMineR's ``row.sup``,
        ``col.sup``): labels of the DataFrame's index or columns (positions
        for an array or a sparse matrix), or a boolean mask."""
        self._fit(X, supplementary_rows, supplementary_columns)
        return self

    def fit_transform(self, X, y=None, **fit_params):
        """Fits X and returns the coordinates of all its rows, active and
        supplementary, in the table's order (an array of rows x factors)."""
        self._fit(X, fit_params.get("supplementary_rows"),
                  fit_params.get("supplementary_columns"))
        return self._all_row_coordinates

    def transform(self, X):
        """The coordinates of new rows over the fitted table's columns,
        projected as supplementary rows (the transition formula from their
        profiles over the active columns): an array of rows x factors."""
        check_is_fitted(self, "eigenvalues_")
        if isinstance(X, pd.DataFrame):
            names = getattr(self, "feature_names_in_", None)
            if names is not None and [str(c) for c in X.columns] != list(names):
                raise ValueError("X's columns are not the fitted table's, in its order")
            sparse = len(X.columns) and all(isinstance(t, pd.SparseDtype) for t in X.dtypes)
            X = X.sparse.to_coo() if sparse else X.to_numpy()
        counts = sp.csr_matrix(X if sp.issparse(X) else np.asarray(X))
        if counts.shape[1] != self.n_features_in_:
            raise ValueError("X has %d columns; the fitted table had %d"
                             % (counts.shape[1], self.n_features_in_))
        counts = counts[:, self._active_columns]
        if counts.dtype.kind not in "fiub":
            raise ValueError("X holds values of dtype %s, not counts" % counts.dtype)
        counts = counts.astype(np.float64)
        data = counts.data
        if not np.all(np.isfinite(data)) or np.any(data < 0):
            raise ValueError("X holds a negative, infinite or NaN count")
        totals = np.asarray(counts.sum(axis=1)).ravel()
        if np.any(totals <= 0):
            raise ValueError("row %d of X has no count in the active columns"
                             % int(np.flatnonzero(totals <= 0)[0]))
        return np.asarray(counts @ self._column_standard) / totals[:, None]

    def to_json(self, input=None, threads=None):
        """The JSON document ``quelmaro-export ca`` writes of this analysis,
        the same bytes as the command's on the same table and options (a
        str). ``input`` is the document's "input", the table's name, as the
        command gives its file's name (None: the path given to
        ``quelmaro.read_table`` for a table it read, else "table");
        ``threads`` formats the points on that many threads (None: every
        core), the same bytes on any number."""
        return _quelmaro.ca_json(self._fitted_model(), self._input_name(input),
                                 _threads(threads))

    # ---- the fit ----------------------------------------------------------

    def _fit(self, X, supplementary_rows, supplementary_columns):
        if self.engine not in ("double", "exact"):
            raise ValueError("engine: %r is neither 'double' nor 'exact'" % (self.engine,))
        table = Table(X)
        self._input = getattr(X, "path", None) if isinstance(X, TableRead) else None
        rows, columns = table.shape
        sup_rows = positions(supplementary_rows, table.row_index, rows, "supplementary_rows")
        sup_columns = positions(supplementary_columns, table.column_index, columns,
                                "supplementary_columns")
        table.fill_unused(sup_rows, sup_columns)
        r = _quelmaro.analyse_ca(
            table.view, table.labels(table.row_index), table.labels(table.column_index),
            sup_rows, sup_columns, None, self.n_components, _threads(self.threads), self.tol,
            self.engine, self.solver)
        warn_all(r["warnings"])
        self.n_features_in_ = columns
        if isinstance(X, pd.DataFrame):
            self.feature_names_in_ = np.asarray([str(c) for c in X.columns], dtype=object)
        self._results(r, table)

    def _results(self, r, table):
        self._model = r.pop("model")
        K = r["factors"]
        self.n_components_ = K
        self.engine_ = r["engine"]
        self.eigenvalues_ = eigenvalue_frame(r["eigenvalue"], r["percent"],
                                             r["cumulative_percent"], r["residual"])
        self.eigenvalues_complete_ = r["eigenvalues_complete"]
        self.total_inertia_ = r["total_inertia"]
        self.chi_square_ = r["chi_square"]
        self.degrees_of_freedom_ = r["degrees_of_freedom"]
        self.total_ = r["total"]
        for side, points, index in (("row", r["rows"], table.row_index),
                                    ("column", r["columns"], table.column_index)):
            self._points(side, points, index_of(points["label"], index, side))
        self._all_row_coordinates = r["rows"]["coordinates"]
        cols = r["columns"]
        active = ~np.asarray(cols["supplementary"], dtype=bool)
        self._active_columns = np.flatnonzero(active)
        lam = np.asarray(self.eigenvalues_["value"].to_numpy()[:K])
        self._column_standard = cols["coordinates"][active] / np.sqrt(lam)

    def _points(self, side, p, index):
        sup = np.asarray(p["supplementary"], dtype=bool)
        active, passive = split(index, sup)
        for name in ("coordinates", "contributions", "cos2"):
            setattr(self, "%s_%s_" % (side, name), by_factor(split(p[name], sup)[0], active))
        for name in ("mass", "distance2", "inertia", "inertia_percent", "quality"):
            setattr(self, "%s_%s_" % (side, name),
                    pd.Series(split(p[name], sup)[0], index=active, name=name))
        for name in ("coordinates", "cos2"):
            setattr(self, "%s_sup_%s_" % (side, name), by_factor(split(p[name], sup)[1], passive))
        for name in ("distance2", "quality"):
            setattr(self, "%s_sup_%s_" % (side, name),
                    pd.Series(split(p[name], sup)[1], index=passive, name=name))
