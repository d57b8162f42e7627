"""Questionnaires as the library reads them: each column of a DataFrame as
one array of small integer codes with its categories' names. A pandas
categorical gives its own codes (no copy) and categories; a boolean column
its bytes; any other column is coded here, its answers in byte order of
their texts, as quelmaro-export orders a CSV's. A missing answer (NaN, None,
an empty text or "NA", as the command reads an empty or NA cell) is the
category "NA"."""
import numbers

import numpy as np
import pandas as pd

_MISSING_TEXTS = ("", "NA")


def _smallest_codes(codes, count):
    """Codes in the narrowest signed integer type that holds them and -1."""
    for dtype in (np.int8, np.int16, np.int32):
        if count <= np.iinfo(dtype).max:
            return codes.astype(dtype, copy=False)
    return codes


def _answer_text(value):
    """The text of one answer, or None when it is not a scalar."""
    if isinstance(value, str):
        return value
    if isinstance(value, (numbers.Number, np.generic)):
        return str(value)
    return None


def _not_an_answer(name, series):
    for position, value in enumerate(series):
        if not pd.api.types.is_scalar(value):
            return ValueError("question %r: the answer at row %d is a %s, not a text or a number"
                              % (name, position, type(value).__name__))
    return ValueError("question %r holds answers that are not texts or numbers" % (name,))


def _categorical(name, series):
    cat = series.array
    codes = np.asarray(cat.codes)
    categories = [str(c) for c in cat.categories]
    present = np.bincount(codes[codes >= 0], minlength=len(categories)) > 0 if len(codes) else []
    if not np.all(present):
        # Unused categories are left out: the library refuses a category
        # nobody gave. That takes a copy of the codes.
        cat = cat.remove_unused_categories()
        codes = np.asarray(cat.codes)
        categories = [str(c) for c in cat.categories]
    return codes, categories


def _boolean(series):
    values = series.to_numpy()
    codes = values.view(np.uint8)
    present = [bool(values.any()), bool((~values).any())]
    if all(present):
        return codes, ["False", "True"]
    # One answer only: its code 0.
    return np.zeros(len(values), dtype=np.uint8), ["True" if present[0] else "False"]


def _coded(name, series):
    """Any other column: its distinct answers as texts in byte order, the
    missing ones -1."""
    try:
        codes, uniques = pd.factorize(series, use_na_sentinel=True)
    except TypeError:
        raise _not_an_answer(name, series) from None
    texts = [_answer_text(u) for u in uniques]
    if any(t is None for t in texts):
        raise _not_an_answer(name, series)
    distinct = sorted(set(t for t in texts if t not in _MISSING_TEXTS))
    where = {t: k for k, t in enumerate(distinct)}
    remap = np.array([where.get(t, -1) for t in texts] + [-1], dtype=np.int64)
    codes = remap[codes]  # -1 (missing) indexes the last entry, itself -1
    return _smallest_codes(codes, len(distinct)), distinct


def question_of(name, series):
    """(codes, categories) of one column."""
    dtype = series.dtype
    if isinstance(dtype, pd.CategoricalDtype):
        return _categorical(name, series)
    if pd.api.types.is_bool_dtype(dtype) and dtype == np.bool_:
        return _boolean(series)
    return _coded(name, series)


def codes_among(name, series, categories):
    """Each answer of a column as its code among a fitted question's
    categories (a missing answer as the category "NA"); ValueError for an
    answer the question did not have."""
    where = {c: k for k, c in enumerate(categories)}
    try:
        factor, uniques = pd.factorize(series, use_na_sentinel=True)
    except TypeError:
        raise _not_an_answer(name, series) from None
    lookup = np.empty(len(uniques) + 1, dtype=np.int64)
    for k, value in enumerate(uniques):
        text = _answer_text(value)
        code = where.get("NA" if text in _MISSING_TEXTS else text)
        if code is None:
            raise ValueError("question %r: the answer %r at row %d was not an answer of the "
                             "fitted questionnaire" % (name, value,
                                                       int(np.flatnonzero(factor == k)[0])))
        lookup[k] = code
    lookup[-1] = where.get("NA", -1)  # factorize's -1, a missing answer
    if lookup[-1] < 0 and np.any(factor < 0):
        raise ValueError("question %r: the answer at row %d is missing, and the fitted "
                         "questionnaire had no missing answer there"
                         % (name, int(np.flatnonzero(factor < 0)[0])))
    return lookup[factor]


def quantitative_of(name, series):
    values = pd.to_numeric(series, errors="coerce").to_numpy(dtype=np.float64)
    if not np.all(np.isfinite(values)):
        bad = int(np.flatnonzero(~np.isfinite(values))[0])
        raise ValueError("quantitative column %r: the value at row %d is not a finite number"
                         % (name, bad))
    return np.ascontiguousarray(values)
