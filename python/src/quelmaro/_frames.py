"""The library's results (NumPy arrays from the extension) as pandas
objects: one column a factor, named "Dim 1", "Dim 2", ... as FactoMineR
names them, one row a point, indexed by the caller's labels."""
import warnings

import numpy as np
import pandas as pd


class QuelmaroWarning(UserWarning):
    """What the analysis lowered or left out (fewer factors than asked, the
    table's rank)."""


def factor_names(K):
    return ["Dim %d" % (k + 1) for k in range(K)]


def by_factor(values, index):
    return pd.DataFrame(values, index=index, columns=factor_names(values.shape[1]))


def sum_by_factor(values):
    """Each row's sum over the factors, added in factor order (as the
    command's outputs add them)."""
    total = np.zeros(values.shape[0])
    for k in range(values.shape[1]):
        total += values[:, k]
    return total


def eigenvalue_frame(value, percent, cumulative, residual):
    frame = pd.DataFrame({"value": value, "percent": percent, "cumulative_percent": cumulative,
                          "residual": residual},
                         index=pd.RangeIndex(1, len(value) + 1, name="factor"))
    return frame


def warn_all(messages):
    for message in messages:
        warnings.warn(message, QuelmaroWarning, stacklevel=4)  # the caller of fit


def index_of(labels, index, name):
    """The labels of points: the caller's own (a pandas Index, taken at the
    points' positions elsewhere) or the library's texts."""
    if index is not None:
        return index
    return pd.Index(labels, name=name)


def split(values, sup):
    """(active, supplementary) rows of an array or an Index by the mask
    `sup`: without supplementary rows the active ones are `values` itself,
    not a copy (a million respondents' figures are not held twice)."""
    if not sup.any():
        return values, values[:0]
    return values[~sup], values[sup]
