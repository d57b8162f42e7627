"""The estimators against R's FactoMineR on the data sets it ships: every
figure of the correspondence analysis of `children` (with its supplementary
rows and columns) and of the multiple correspondence analysis of `tea` (with
its supplementary questions and numeric `age`) within 1e-10, relative to
the figure where it is above 1, each factor's sign aligned."""
import numpy as np
import pandas as pd
import pytest

import quelmaro
from conftest import read_reference

TOLERANCE = 1e-10


def signs(ours, ref):
    """+1 or -1 a factor: the sign that makes our coordinates FactoMineR's."""
    keys = list(ref)
    theirs = np.array([ref[k] for k in keys])
    dots = np.sum(ours.loc[keys].to_numpy() * theirs[:, :ours.shape[1]], axis=0)
    return np.where(dots < 0, -1.0, 1.0)


def assert_near(what, ours, ref, sign=None, key=str):
    """Every row of `ref` ({key: values by factor}) against `ours` (a
    DataFrame or Series indexed by our labels)."""
    assert len(ref) == len(ours), "%s: %d points, FactoMineR %d" % (what, len(ours), len(ref))
    worst = 0.0
    for k, values in ref.items():
        mine = np.atleast_1d(np.asarray(ours.loc[key(k)], dtype=float))
        theirs = np.asarray(values[:mine.size]) * (1.0 if sign is None else sign[:mine.size])
        error = np.abs(mine - theirs) / np.maximum(1.0, np.abs(theirs))
        worst = max(worst, float(error.max()))
    assert worst <= TOLERANCE, "%s: largest difference %.3g" % (what, worst)


def test_children_correspondence_analysis(factominer):
    table = pd.read_csv(factominer / "children.csv", index_col=0)
    ref = read_reference(factominer / "children.ref")
    ca = quelmaro.CA(n_components=None).fit(
        table, supplementary_rows=list(ref["row_sup_coord"]),
        supplementary_columns=list(ref["col_sup_coord"]))
    K = len(ref["eig"])
    assert ca.n_components_ == K and ca.eigenvalues_complete_
    eig = np.array(list(ref["eig"].values()))
    np.testing.assert_allclose(ca.eigenvalues_[["value", "percent", "cumulative_percent"]],
                               eig, rtol=TOLERANCE, atol=0)
    np.testing.assert_allclose(ca.total_inertia_, eig[:, 0].sum(), rtol=TOLERANCE)
    sign = signs(ca.column_coordinates_, ref["col_coord"])
    for side, ours in (("row", "row"), ("col", "column")):
        assert_near(side + " coordinates", getattr(ca, ours + "_coordinates_"),
                    ref[side + "_coord"], sign)
        assert_near(side + " contributions", getattr(ca, ours + "_contributions_"),
                    ref[side + "_contrib"])
        assert_near(side + " cos2", getattr(ca, ours + "_cos2_"), ref[side + "_cos2"])
        assert_near(side + " inertia", getattr(ca, ours + "_inertia_"), ref[side + "_inertia"])
        assert_near(side + " supplementary coordinates", getattr(ca, ours + "_sup_coordinates_"),
                    ref[side + "_sup_coord"], sign)
        assert_near(side + " supplementary cos2", getattr(ca, ours + "_sup_cos2_"),
                    ref[side + "_sup_cos2"])


@pytest.fixture(scope="module")
def tea(factominer):
    data = pd.read_csv(factominer / "tea.csv", dtype=str, keep_default_na=False)
    data["age"] = pd.to_numeric(data["age"])
    return data, read_reference(factominer / "tea.ref")


def test_tea_multiple_correspondence_analysis(tea):
    data, ref = tea
    names = list(data.columns)
    mca = quelmaro.MCA(n_components=5).fit(data, supplementary_quantitative=["age"],
                                           supplementary_variables=names[19:36])
    eig = np.array(list(ref["eig"].values()))
    np.testing.assert_allclose(mca.eigenvalues_[["value", "percent", "cumulative_percent"]],
                               eig, rtol=TOLERANCE, atol=0)
    sign = signs(mca.category_coordinates_, ref["var_coord"])
    respondent = lambda k: int(k) - 1  # R's row names count from 1
    for what, ours, figure, signed, key in (
            ("coordinates", mca.category_coordinates_, "var_coord", True, str),
            ("contributions", mca.category_contributions_, "var_contrib", False, str),
            ("cos2", mca.category_cos2_, "var_cos2", False, str),
            ("v-tests", mca.v_test_, "var_vtest", True, str),
            ("eta2", mca.eta2_, "var_eta2", False, str),
            ("supplementary coordinates", mca.category_sup_coordinates_, "sup_coord", True, str),
            ("supplementary cos2", mca.category_sup_cos2_, "sup_cos2", False, str),
            ("supplementary v-tests", mca.v_test_sup_, "sup_vtest", True, str),
            ("supplementary eta2", mca.eta2_sup_, "sup_eta2", False, str),
            ("correlations", mca.quantitative_correlations_, "quanti_coord", True, str),
            ("respondents' coordinates", mca.row_coordinates_, "ind_coord", True, respondent),
            ("respondents' contributions", mca.row_contributions_, "ind_contrib", False,
             respondent),
            ("respondents' cos2", mca.row_cos2_, "ind_cos2", False, respondent)):
        assert_near(what, ours, ref[figure], sign if signed else None, key)
