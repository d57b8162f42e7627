"""The estimators give the same bits as quelmaro-export on the same table:
a labelled CSV table with supplementary rows and columns (the dense path),
the same through the exact engine, a Matrix Market table large enough for
the Lanczos iterations, read by SciPy (and the same bits on any number of
threads), and the bundled questionnaire. Every document the command writes
here is valid against its JSON Schema."""
import json
import pathlib
import subprocess

import jsonschema

import numpy as np
import pandas as pd
import pytest
import scipy.io
import scipy.sparse as sp

import quelmaro
from conftest import REPOSITORY


SCHEMA = json.loads((pathlib.Path(REPOSITORY) / "schema" / "quelmaro-export.schema.json")
                    .read_text())


def command_json(exe, *args):
    run = subprocess.run([exe, *map(str, args)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    doc = json.loads(run.stdout)
    jsonschema.Draft202012Validator(SCHEMA).validate(doc)
    return doc


def column(records, name):
    """One figure of every record (a number or a list a record), None as NaN."""
    values = [r[name] for r in records]
    array = np.array(values, dtype=float)
    return array.reshape(len(values), -1) if values and isinstance(values[0], list) else array


def figures(points, name, active=True):
    """One figure of the active (or supplementary) points."""
    return column([p for p in points if p["supplementary"] != active], name)


# The exact engine's eigenvalues, percents and coordinates are floats; the
# JSON writes every figure of its lines with a float's shortest digits, so
# all are compared as floats.
FLOATS = {"value", "percent", "coordinates"}


def assert_same(ours, theirs, name, exact):
    if exact and name in FLOATS:
        np.testing.assert_array_equal(ours, ours.astype(np.float32), err_msg=name)
    if exact:
        ours, theirs = ours.astype(np.float32), theirs.astype(np.float32)
    np.testing.assert_array_equal(ours, theirs, err_msg=name)


def assert_same_points(ca, side, points, exact):
    for name in ("coordinates", "contributions", "cos2", "mass", "distance2", "inertia",
                 "inertia_percent", "quality"):
        assert_same(getattr(ca, "%s_%s_" % (side, name)).to_numpy(), figures(points, name),
                    name, exact)
    for name in ("coordinates", "cos2", "distance2", "quality"):
        ours = getattr(ca, "%s_sup_%s_" % (side, name)).to_numpy()
        theirs = figures(points, name, active=False)
        assert len(ours) == len(theirs)
        if len(ours):
            assert_same(ours, theirs, name, exact)


def assert_same_analysis(ca, doc):
    exact = doc["engine"] == "exact"
    assert ca.n_components_ == doc["factors"]
    assert_same(np.array([ca.total_inertia_, ca.chi_square_]),
                np.array([doc["total_inertia"], doc["chi_square"]]), "totals", exact)
    for name in ("value", "percent", "cumulative_percent", "residual"):
        assert_same(ca.eigenvalues_[name].to_numpy(), column(doc["eigenvalues"], name), name,
                    exact)
    assert_same_points(ca, "row", doc["row_points"], exact)
    assert_same_points(ca, "column", doc["column_points"], exact)


def random_counts(rows, columns, density, seed):
    """A random table of counts with no empty row or column."""
    rng = np.random.default_rng(seed)
    m = sp.random(rows, columns, density=density, random_state=rng,
                  data_rvs=lambda n: rng.integers(1, 20, n))
    ones = sp.coo_matrix((np.ones(rows + columns),
                          (np.r_[np.arange(rows), rng.integers(0, rows, columns)],
                           np.r_[rng.integers(0, columns, rows), np.arange(columns)])),
                         shape=(rows, columns))
    return (m + ones).tocsr()


def test_labelled_table_with_supplementary_points(tmp_path, quelmaro_export):
    counts = random_counts(60, 25, 0.3, 1).toarray()
    table = pd.DataFrame(counts, index=["r%d" % i for i in range(60)],
                         columns=["c%d" % j for j in range(25)])
    path = tmp_path / "table.csv"
    table.to_csv(path, index_label="label")
    doc = command_json(quelmaro_export, path, "--engine", "double", "-k", 4,
                       "--supplementary-individuals", "r3,r40",
                       "--supplementary-attributes", "c0,c7,c9")
    ca = quelmaro.CA(n_components=4).fit(table, supplementary_rows=["r3", "r40"],
                                         supplementary_columns=["c0", "c7", "c9"])
    assert_same_analysis(ca, doc)
    assert list(ca.row_sup_coordinates_.index) == ["r3", "r40"]


def test_exact_engine(tmp_path, quelmaro_export):
    table = pd.DataFrame(random_counts(30, 12, 0.5, 4).toarray(),
                         index=["i%d" % i for i in range(30)],
                         columns=["a%d" % j for j in range(12)])
    path = tmp_path / "small.csv"
    table.to_csv(path, index_label="label")
    doc = command_json(quelmaro_export, path, "--engine", "exact", "-k", 3,
                       "--supplementary-individuals", "i5")
    ca = quelmaro.CA(n_components=3, engine="exact").fit(table, supplementary_rows=["i5"])
    assert doc["engine"] == ca.engine_ == "exact"
    assert_same_analysis(ca, doc)


def test_matrix_market_table_on_the_lanczos_path(tmp_path, quelmaro_export):
    path = tmp_path / "table.mtx"
    scipy.io.mmwrite(str(path), random_counts(3000, 1500, 0.01, 2), field="integer")
    doc = command_json(quelmaro_export, path, "-k", 6)
    assert doc["eigenvalues_complete"] is False
    table = scipy.io.mmread(str(path)).tocsr()
    ca = quelmaro.CA(n_components=6).fit(table)
    assert_same_analysis(ca, doc)
    for threads in (1, 3):
        again = quelmaro.CA(n_components=6, threads=threads).fit(table)
        np.testing.assert_array_equal(again.row_coordinates_, ca.row_coordinates_)
        np.testing.assert_array_equal(again.eigenvalues_, ca.eigenvalues_)
    assert list(ca.row_coordinates_.index[:2]) == ["R1", "R2"]


def test_questionnaire(quelmaro_export):
    path = REPOSITORY / "examples" / "questionnaire.csv"
    doc = command_json(quelmaro_export, "--mca", path, "-k", 2, "--supplementary-variables",
                       "region", "--supplementary-quantitative", "age", "--ignore", "comment")
    data = pd.read_csv(path, index_col=0, dtype=str, keep_default_na=False)
    data["age"] = pd.to_numeric(data["age"])
    mca = quelmaro.MCA(n_components=2).fit(data.drop(columns="comment"),
                                           supplementary_variables=["region"],
                                           supplementary_quantitative=["age"])
    assert mca.total_inertia_ == doc["total_inertia"]
    for name in ("value", "percent", "cumulative_percent", "residual"):
        np.testing.assert_array_equal(mca.eigenvalues_[name].to_numpy(),
                                      column(doc["eigenvalues"], name), err_msg=name)
    categories = doc["category_points"]
    assert list(mca.categories_.index) == [c["label"] for c in categories]
    for name in ("count", "distance2", "quality"):
        np.testing.assert_array_equal(mca.categories_[name], [c[name] for c in categories])
    for name, ours, theirs in (("coordinates", mca.category_coordinates_,
                                mca.category_sup_coordinates_),
                               ("cos2", mca.category_cos2_, mca.category_sup_cos2_),
                               ("v_test", mca.v_test_, mca.v_test_sup_)):
        np.testing.assert_array_equal(ours, figures(categories, name), err_msg=name)
        np.testing.assert_array_equal(theirs, figures(categories, name, active=False))
    np.testing.assert_array_equal(mca.category_contributions_,
                                  figures(categories, "contributions"))
    for name in ("mass", "inertia", "inertia_percent"):
        np.testing.assert_array_equal(mca.categories_[name][~mca.categories_.supplementary],
                                      figures(categories, name), err_msg=name)
    summaries = {v["name"]: v["eta2"] for v in doc["variable_summaries"]}
    for name, row in pd.concat([mca.eta2_, mca.eta2_sup_]).iterrows():
        np.testing.assert_array_equal(row, summaries[name])
    np.testing.assert_array_equal(mca.quantitative_correlations_.loc["age"],
                                  doc["quantitative_variables"][0]["correlations"])
    people = doc["individual_points"]
    assert list(mca.row_coordinates_.index) == [p["label"] for p in people]
    for name in ("coordinates", "contributions", "cos2"):
        np.testing.assert_array_equal(getattr(mca, "row_%s_" % name), figures(people, name))
    for name in ("mass", "distance2", "inertia", "quality"):
        np.testing.assert_array_equal(getattr(mca, "row_%s_" % name), figures(people, name))
    b = doc["adjusted_eigenvalues"]["benzecri"]
    np.testing.assert_array_equal(mca.adjusted_eigenvalues_["benzecri"], [x["value"] for x in b])
