"""The estimators' scikit-learn conventions (parameters, clone, pipelines,
fit_transform), transform against the library's own supplementary points,
the questionnaires' column kinds and NaN, the refusals of bad input as
ValueError with the library's message, and Ctrl-C during a long run."""
import os
import signal
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pandas as pd
import pytest
import scipy.sparse as sp
from sklearn.base import clone
from sklearn.pipeline import make_pipeline

import quelmaro

SMALL = np.array([[11, 0, 2], [3, 4, 12], [5, 8, 11], [8, 8, 9], [2, 7, 1], [6, 1, 4]])


def questionnaire(n=200, seed=5):
    """Answers of n respondents driven by one latent trait, with gaps."""
    rng = np.random.default_rng(seed)
    trait = rng.normal(size=n)
    data = {}
    for q, answers in enumerate(["abc", "xyz", "uv", "lmnop"]):
        cut = np.digitize(trait + rng.normal(scale=0.8, size=n),
                          np.linspace(-1, 1, len(answers) - 1))
        data["q%d" % q] = [answers[k] for k in cut]
    frame = pd.DataFrame(data, index=["p%d" % i for i in range(n)])
    frame.iloc[rng.integers(0, n, 12), 1] = np.nan
    return frame


@pytest.mark.parametrize("estimator", [quelmaro.CA(n_components=2, threads=2, tol=1e-9),
                                       quelmaro.MCA(n_components=2, respondents=False)])
def test_parameters_and_clone(estimator):
    params = estimator.get_params()
    copy = clone(estimator)
    assert copy is not estimator and copy.get_params() == params
    copy.set_params(n_components=4)
    assert copy.n_components == 4 and estimator.n_components == params["n_components"]
    assert not hasattr(clone(estimator.fit(SMALL if isinstance(estimator, quelmaro.CA)
                                           else questionnaire())), "eigenvalues_")


def test_pipeline_and_fit_transform():
    coordinates = make_pipeline(quelmaro.CA(n_components=2)).fit_transform(SMALL)
    ca = quelmaro.CA(n_components=2).fit(SMALL)
    np.testing.assert_array_equal(coordinates, ca.row_coordinates_.to_numpy())
    np.testing.assert_allclose(ca.transform(SMALL), coordinates, rtol=0, atol=1e-12)


def test_ca_transform_is_the_supplementary_projection():
    rng = np.random.default_rng(7)
    counts = rng.integers(0, 30, size=(40, 12))
    new = [3, 17, 31]
    fitted = quelmaro.CA(n_components=4).fit(counts, supplementary_rows=new,
                                             supplementary_columns=[5])
    active = quelmaro.CA(n_components=4).fit(np.delete(counts, new, axis=0),
                                             supplementary_columns=[5])
    np.testing.assert_allclose(active.transform(sp.csr_matrix(counts[new])),
                               fitted.row_sup_coordinates_.to_numpy(), rtol=0, atol=1e-12)
    np.testing.assert_allclose(active.row_coordinates_.to_numpy(),
                               fitted.row_coordinates_.to_numpy(), rtol=0, atol=1e-12)
    frame = pd.DataFrame(counts, columns=["c%d" % j for j in range(12)])
    named = quelmaro.CA(n_components=4).fit(frame)
    with pytest.raises(ValueError, match="not the fitted table's"):
        named.transform(frame[frame.columns[::-1]])
    with pytest.raises(ValueError, match="13 columns"):
        named.transform(np.ones((2, 13)))


def test_mca_transform_is_the_supplementary_projection():
    data = questionnaire()
    new = np.zeros(len(data), dtype=bool)
    new[[4, 50, 51, 120]] = True
    fitted = quelmaro.MCA(n_components=3).fit(data, supplementary_rows=new)
    active = quelmaro.MCA(n_components=3).fit(data[~new])
    np.testing.assert_allclose(active.transform(data[new]),
                               fitted.row_sup_coordinates_.to_numpy(), rtol=0, atol=1e-12)
    assert list(fitted.row_sup_coordinates_.index) == list(data.index[new])
    with pytest.raises(ValueError, match="'q0'.*'w'"):
        active.transform(data[new].assign(q0="w"))
    with pytest.raises(ValueError, match="'q0'.*missing"):
        active.transform(data[new].assign(q0=np.nan))
    # Columns named by numbers, as a DataFrame made from an array has them.
    numbered = data.set_axis(range(data.shape[1]), axis=1)
    fitted = quelmaro.MCA(n_components=3).fit(numbered)
    np.testing.assert_allclose(fitted.transform(numbered), fitted.row_coordinates_,
                               rtol=0, atol=1e-12)


def test_categorical_columns_with_nan_are_their_codes():
    data = questionnaire()
    texts = quelmaro.MCA(n_components=3).fit(data)
    as_categories = data.astype("category")
    assert as_categories["q1"].isna().any()
    codes = quelmaro.MCA(n_components=3).fit(as_categories)
    assert "q1=NA" in codes.categories_.index
    assert codes.categories_.loc["q1=NA", "count"] == data["q1"].isna().sum()
    np.testing.assert_array_equal(codes.eigenvalues_, texts.eigenvalues_)
    np.testing.assert_array_equal(codes.row_coordinates_, texts.row_coordinates_)
    # A categorical's own order of categories is kept, unused ones left out.
    ordered = data.assign(q3=pd.Categorical(data["q3"], categories=list("ponmlk")))
    fitted = quelmaro.MCA(n_components=3).fit(ordered)
    q3 = fitted.categories_[fitted.categories_.question == "q3"]
    assert list(q3.category) == list("ponml")
    np.testing.assert_allclose(fitted.eigenvalues_["value"], texts.eigenvalues_["value"],
                               rtol=1e-12)


def test_booleans_and_missing_texts_as_the_command_reads_them():
    data = questionnaire()
    flags = data.assign(q2=data["q2"] == "u")
    fitted = quelmaro.MCA(n_components=2).fit(flags)
    assert list(fitted.categories_.loc[fitted.categories_.question == "q2", "category"]) == \
        ["False", "True"]
    blanks = data.assign(q1=data["q1"].fillna(""))
    np.testing.assert_array_equal(quelmaro.MCA(n_components=2).fit(blanks).eigenvalues_,
                                  quelmaro.MCA(n_components=2).fit(data).eigenvalues_)


@pytest.mark.parametrize("table, message", [
    (np.array([[1, 2], [-1, 3], [2, 2]]), r"row 'R2', column 'C1': -1 is not a count"),
    (np.array([[1, 2], [np.nan, 3], [2, 2]]), r"row 'R2', column 'C1': nan is not a number"),
    (pd.DataFrame([[1, 2], [0, 0], [2, 2]], index=["a", "b", "c"]), r"no counts.*'b'"),
    (sp.csr_matrix(([1.0, 2.0], [0, 5], [0, 1, 2]), shape=(2, 3)), r"column index 5 is outside"),
    (pd.DataFrame({"a": [1, 2], "b": ["x", "y"]}), r"column 'b' holds object values"),
])
def test_bad_tables_are_refused_with_the_reason(table, message):
    with pytest.raises(ValueError, match=message):
        quelmaro.CA().fit(table)


@pytest.mark.parametrize("frame, fit, message", [
    (pd.DataFrame({"a": [[1, 2], [3], "x"], "b": list("uvu")}), {},
     r"question 'a': the answer at row 0 is a list"),
    (pd.DataFrame({"a": list("xxx"), "b": list("uvu")}), {}, r"question 'a' has one answer"),
    (pd.DataFrame({"a": list("xyx"), "b": list("uvu")}), {"supplementary_variables": ["c"]},
     r"supplementary_variables: 'c' is not a column"),
    (pd.DataFrame({"a": list("xyx"), "b": list("uvu"), "n": [1, np.nan, 2]}),
     {"supplementary_quantitative": ["n"]}, r"'n': the value at row 1 is not a finite"),
])
def test_bad_questionnaires_are_refused_with_the_reason(frame, fit, message):
    with pytest.raises(ValueError, match=message):
        quelmaro.MCA().fit(frame, **fit)


def long_table():
    """A table whose analysis on one thread takes seconds."""
    rng = np.random.default_rng(11)
    rows, columns, per_row = 100_000, 50_000, 20
    indices = rng.integers(0, columns, rows * per_row).astype(np.int32)
    indices[:columns] = np.arange(columns)
    return sp.csr_matrix((np.ones(rows * per_row), indices,
                          np.arange(0, rows * per_row + 1, per_row)), shape=(rows, columns))


def test_ctrl_c_stops_a_long_run():
    table = long_table()
    ca = quelmaro.CA(n_components=10, threads=1, tol=1e-14)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt) as raised:
            ca.fit(table)
    finally:
        timer.cancel()
    # Raised from within the library's run, not after it.
    assert raised.traceback[-1].name == "_fit" and not hasattr(ca, "eigenvalues_")
    assert quelmaro.CA(n_components=2).fit(SMALL).n_components_ == 2


def test_out_of_memory_is_memory_error(tmp_path):
    script = textwrap.dedent("""
        import resource, sys
        import numpy as np, scipy.sparse as sp, quelmaro
        rows, columns, per_row = 200_000, 20_000, 20
        indices = np.random.default_rng(1).integers(0, columns, rows * per_row).astype(np.int32)
        indices[:columns] = np.arange(columns)
        table = sp.csr_matrix((np.ones(rows * per_row), indices,
                               np.arange(0, rows * per_row + 1, per_row)), shape=(rows, columns))
        used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + 30_000_000, resource.RLIM_INFINITY))
        try:
            quelmaro.CA(n_components=50, threads=1, solver="lanczos").fit(table)
        except MemoryError:
            sys.exit(3)
        sys.exit(0)
    """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert run.returncode == 3, run.stderr
