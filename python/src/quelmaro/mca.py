"""quelmaro.MCA: the multiple correspondence analysis of a questionnaire (a
DataFrame of respondents by questions), as a scikit-learn estimator, over
the library's engine, which never forms the indicator table."""
import numpy as np
import pandas as pd
from sklearn.base import BaseEstimator, TransformerMixin
from sklearn.utils.validation import check_is_fitted

from . import _quelmaro
from ._frames import by_factor, eigenvalue_frame, split, sum_by_factor, warn_all
from ._outputs import ModelOutputs
from ._questionnaires import codes_among, question_of, quantitative_of
from ._tables import positions
from .ca import _threads


def _names(choice, columns, what):
    if choice is None:
        return []
    if isinstance(choice, str) or not hasattr(choice, "__iter__"):
        choice = [choice]
    choice = list(choice)
    for name in choice:
        if name not in columns:
            raise ValueError("%s: %r is not a column of the questionnaire" % (what, name))
    return choice


class MCA(ModelOutputs, TransformerMixin, BaseEstimator):
    """Multiple correspondence analysis of a questionnaire.

    X is a pandas DataFrame, one row a respondent and one column a question
    (a 2-D array is taken as one). Categorical columns are read by their
    integer codes as they are (unused categories left out); boolean columns
    as their bytes; other columns (texts, numbers) are coded with their
    answers in byte order of their texts, as quelmaro-export orders a CSV's.
    A missing answer (NaN, None, "" or "NA") is the category ``Q=NA``.

    Parameters
    ----------
    n_components : int or None, default 5
        The factors to report (FactoMineR's ``ncp``), lowered with a
        ``QuelmaroWarning`` to J - Q (the active categories less the active
        questions). None: the smaller of 5 and J - Q, without a warning.
    threads : int or None, default None
        Threads of the passes over the respondents (None: every core); the
        same bits on any number.
    respondents : bool, default True
        Whether the respondents' figures are computed (``row_*``); False
        saves their memory (three arrays of respondents x factors) on
        millions of respondents.

    Attributes (after ``fit``; FactoMineR's ``MCA`` names in brackets)
    -------------------------------------------------------------------
    n_components_ : int, the factors reported.
    eigenvalues_ : DataFrame indexed by factor: every non-trivial
        eigenvalue's ``value``, ``percent``, ``cumulative_percent``
        [``eig``] and ``residual`` (|G v - lambda v|).
    total_inertia_ : float, (J - Q) / Q.
    adjusted_eigenvalues_ : DataFrame indexed by factor, the eigenvalues
        above 1 / Q: ``benzecri``, ``benzecri_percent``, ``greenacre``,
        ``greenacre_percent`` (Benzecri's and Greenacre's adjusted
        inertias and their percents of their sums).
    categories_ : DataFrame indexed by ``question=answer``: ``question``,
        ``category``, ``supplementary``, ``count``, ``mass``, ``distance2``,
        ``inertia``, ``inertia_percent`` (NaN mass and inertias when
        supplementary) and ``quality`` (the sum of the cos2 on the factors).
    category_coordinates_, category_contributions_, category_cos2_,
    v_test_ : the active categories [``var$coord``, ``var$contrib``,
        ``var$cos2``, ``var$v.test``].
    category_sup_coordinates_, category_sup_cos2_, v_test_sup_ : the
        supplementary questions' categories [``quali.sup$coord``,
        ``quali.sup$cos2``, ``quali.sup$v.test``].
    eta2_, eta2_sup_ : DataFrames of the active and supplementary questions,
        the squared correlation ratios [``var$eta2``, ``quali.sup$eta2``].
    variable_inertia_ : Series of the active questions' inertias, (J_q - 1) / Q.
    quantitative_correlations_ : DataFrame of the numeric columns'
        correlations with the factors [``quanti.sup$coord``].
    row_coordinates_, row_contributions_, row_cos2_ : the active
        respondents [``ind$coord``, ``ind$contrib``, ``ind$cos2``], with
        row_mass_, row_distance2_, row_inertia_, row_quality_ (Series);
        row_sup_coordinates_, row_sup_cos2_, row_sup_distance2_,
        row_sup_quality_ the supplementary ones [``ind.sup$coord``,
        ``ind.sup$cos2``]. Only with ``respondents``.

    Outputs: ``to_json()`` gives quelmaro-export's JSON document of the
    fit, ``quelmaro.plot.map(mca, 1, 2)`` the categories' maps (and with
    ``respondents=True`` the respondents'). The respondents are named there
    by X's index when it is unique and not a RangeIndex, else R1, R2, ...
    (as the command numbers them without identifiers).
    """

    _default_input = "questionnaire"

    def __init__(self, n_components=5, threads=None, respondents=True):
        self.n_components = n_components
        self.threads = threads
        self.respondents = respondents

    def fit(self, X, y=None, *, supplementary_variables=None, supplementary_quantitative=None,
            supplementary_rows=None):
        """Analyses the questionnaire X. ``supplementary_variables`` names
        questions projected instead of analysed [``quali.sup``],
        ``supplementary_quantitative`` numeric columns correlated with the
        factors [``quanti.sup``], ``supplementary_rows`` respondents
        projected [``ind.sup``]: index labels or a boolean mask."""
        self._fit(X, supplementary_variables, supplementary_quantitative, supplementary_rows)
        return self

    def fit_transform(self, X, y=None, **fit_params):
        """Fits X and returns every respondent's coordinates, active and
        supplementary, in the table's order (respondents x factors)."""
        self._fit(X, fit_params.get("supplementary_variables"),
                  fit_params.get("supplementary_quantitative"),
                  fit_params.get("supplementary_rows"), need_respondents=True)
        return self._all_row_coordinates

    def transform(self, X):
        """The coordinates of new respondents, projected as supplementary
        ones from their answers to the active questions (each the mean of
        its answers' standard coordinates): respondents x factors."""
        check_is_fitted(self, "eigenvalues_")
        X = X if isinstance(X, pd.DataFrame) else pd.DataFrame(X, columns=self._columns)
        out = np.zeros((len(X), self.n_components_))
        for name, categories, standard in self._transform_questions:
            if name not in X.columns:
                raise ValueError("X has no question %r" % (name,))
            codes = codes_among(name, X[name], categories)
            out += standard[codes]
        return out / len(self._transform_questions)

    def to_json(self, input=None):
        """The JSON document ``quelmaro-export mca`` writes of this analysis,
        the same bytes as the command's on the same questionnaire and
        options (a str). ``input`` is the document's "input", the
        questionnaire's name, as the command gives its file's name (None:
        "questionnaire")."""
        return _quelmaro.mca_json(self._fitted_model(), self._input_name(input))

    # ---- the fit ----------------------------------------------------------

    def _fit(self, X, supplementary_variables, supplementary_quantitative, supplementary_rows,
             need_respondents=False):
        if not isinstance(X, pd.DataFrame):
            X = pd.DataFrame(X)
        columns = list(X.columns)
        if len(set(columns)) != len(columns):
            raise ValueError("the questionnaire has two columns of one name")
        sup = set(_names(supplementary_variables, columns, "supplementary_variables"))
        quanti = _names(supplementary_quantitative, columns, "supplementary_quantitative")
        questions = []
        for name in columns:
            if name in quanti:
                continue
            codes, categories = question_of(name, X[name])
            questions.append((str(name), codes, categories, name in sup, 0))
        quantitative = [(str(name), quantitative_of(name, X[name])) for name in quanti]
        n = len(X)
        # The results are indexed by X.index by position; the library is
        # given the labels for its outputs (to_json, the maps) only where
        # they name the respondents: a RangeIndex's memory is not spent and
        # the library numbers them R1, R2, ..., as the command does.
        index = X.index
        named = not isinstance(index, pd.RangeIndex) and index.is_unique
        labels = [str(label) for label in index] if named else []
        rows = positions(supplementary_rows, X.index, n, "supplementary_rows")
        keep = bool(self.respondents) or need_respondents
        r = _quelmaro.analyse_mca(questions, quantitative, labels, n, rows, self.n_components,
                                  keep, _threads(self.threads))
        warn_all(r["warnings"])
        self.n_features_in_ = len(columns)
        self.feature_names_in_ = np.asarray([str(c) for c in columns], dtype=object)
        self._columns = columns
        self._results(r, X.index, quanti, [name for name in columns if name not in quanti])

    def _results(self, r, index, quanti, question_columns):
        self._model = r.pop("model")
        K = r["factors"]
        self.n_components_ = K
        value = np.asarray(r["eigenvalue"])
        total = r["total_inertia"]
        self.total_inertia_ = total
        # The percents as quelmaro-export writes them, the same bits.
        percent = 100 * value / total
        self.eigenvalues_ = eigenvalue_frame(value, percent, np.cumsum(percent), r["residual"])
        b, g = r["benzecri"], r["greenacre"]
        self.adjusted_eigenvalues_ = pd.DataFrame(
            {"benzecri": b["value"], "benzecri_percent": b["percent"],
             "greenacre": g["value"], "greenacre_percent": g["percent"]},
            index=pd.Index(b["factor"].astype(int), name="factor"))
        names, cats = r["question_names"], r["question_categories"]
        c = r["categories"]
        question = [names[q] for q in c["question"]]
        category = [cats[q][k] for q, k in zip(c["question"], c["code"])]
        labels = pd.Index(["%s=%s" % qc for qc in zip(question, category)])
        sup = np.asarray(c["supplementary"], dtype=bool)
        self.categories_ = pd.DataFrame(
            {"question": question, "category": category, "supplementary": sup,
             "count": c["count"].astype(np.int64), "mass": c["mass"],
             "distance2": c["distance2"], "inertia": c["inertia"],
             "inertia_percent": 100 * c["inertia"] / total,
             "quality": sum_by_factor(c["cos2"])}, index=labels)
        self.category_coordinates_ = by_factor(c["coordinates"][~sup], labels[~sup])
        self.category_contributions_ = by_factor(c["contributions"][~sup], labels[~sup])
        self.category_cos2_ = by_factor(c["cos2"][~sup], labels[~sup])
        self.v_test_ = by_factor(c["v_test"][~sup], labels[~sup])
        self.category_sup_coordinates_ = by_factor(c["coordinates"][sup], labels[sup])
        self.category_sup_cos2_ = by_factor(c["cos2"][sup], labels[sup])
        self.v_test_sup_ = by_factor(c["v_test"][sup], labels[sup])
        qsup = np.asarray(r["question_supplementary"], dtype=bool)
        eta_names = pd.Index([names[q] for q in r["eta2_question"]])
        eta_sup = qsup[np.asarray(r["eta2_question"], dtype=int)]
        self.eta2_ = by_factor(r["eta2"][~eta_sup], eta_names[~eta_sup])
        self.eta2_sup_ = by_factor(r["eta2"][eta_sup], eta_names[eta_sup])
        active = self.categories_[~sup]
        self.variable_inertia_ = active.groupby("question", sort=False)["inertia"].sum()
        self.variable_inertia_.name = "inertia"
        self.quantitative_correlations_ = by_factor(
            r["correlations"].reshape(len(r["quantitative_names"]), K),
            pd.Index(quanti))
        lam = value[:K]
        standard = c["coordinates"] / np.sqrt(lam)
        self._transform_questions = []
        for q, name in enumerate(question_columns):
            if qsup[q]:
                continue
            rows = np.flatnonzero(np.asarray(c["question"]) == q)
            order = np.asarray(c["code"])[rows]
            table = np.empty((len(cats[q]), K))
            table[order] = standard[rows]
            self._transform_questions.append((name, cats[q], table))
        self._all_row_coordinates = None
        p = r.pop("respondents")
        if p is not None:
            self._respondents(p, index)

    def _respondents(self, p, index):
        sup = np.asarray(p.pop("supplementary"), dtype=bool)
        active, passive = split(index, sup)
        self._all_row_coordinates = p["coordinates"]
        for name in ("coordinates", "contributions", "cos2"):
            mine, theirs = split(p.pop(name), sup)
            setattr(self, "row_%s_" % name, by_factor(mine, active))
            if name != "contributions":
                setattr(self, "row_sup_%s_" % name, by_factor(theirs, passive))
        for name in ("mass", "distance2", "inertia", "quality"):
            mine, theirs = split(p.pop(name), sup)
            setattr(self, "row_%s_" % name, pd.Series(mine, index=active, name=name))
            if name in ("distance2", "quality"):
                setattr(self, "row_sup_%s_" % name, pd.Series(theirs, index=passive, name=name))
