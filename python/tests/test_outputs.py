"""The package's outputs are the command's: to_json() the bytes of
quelmaro-export's JSON and quelmaro.plot.map the bytes of its map files, for
a CSV table with supplementary points read by quelmaro.read_table and for
the bundled questionnaire; read_table reads the command's formats and
options as it does, and refuses what it refuses with its message."""
import pickle
import shutil
import subprocess
import warnings

import numpy as np
import pandas as pd
import pytest
import scipy.sparse as sp

import quelmaro
from conftest import REPOSITORY
from test_command import random_counts


def run_command(exe, folder, *args):
    run = subprocess.run([exe, *map(str, args)], cwd=folder, capture_output=True)
    assert run.returncode == 0, run.stderr.decode()
    return run


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.fixture
def labelled_table(tmp_path):
    counts = random_counts(40, 12, 0.4, 7).toarray()
    table = pd.DataFrame(counts, index=["r%d" % i for i in range(40)],
                         columns=["c%d" % j for j in range(12)])
    table.to_csv(tmp_path / "table.csv", index_label="label")
    return tmp_path


# The command's map options and the same as keyword arguments.
MAP_CASES = [
    ([], {}),
    (["--labels", "5", "--map", "colgreen", "--width", "600"],
     {"labels": 5, "kind": "colgreen", "width": 600}),
    (["--labels", "all", "--colour-by", "contribution", "--font-size", "10"],
     {"labels": "all", "color_by": "contribution", "font_size": 10}),
    (["--labels", "0", "--map", "rowprincipal"], {"labels": 0, "kind": "rowprincipal"}),
]


@pytest.mark.parametrize("args, options", MAP_CASES)
def test_a_csv_table_with_supplementary_points_gives_the_commands_bytes(
        labelled_table, quelmaro_export, args, options):
    run_command(quelmaro_export, labelled_table, "ca", "table.csv", "-k", 3, "--row-sup", "r3,r30",
                "--col-sup", "c0,c7", "-o", "out.json", "--svg", "maps", *args)
    t = quelmaro.read_table(labelled_table / "table.csv")
    ca = quelmaro.CA(n_components=3).fit(t, supplementary_rows=["r3", "r30"],
                                         supplementary_columns=["c0", "c7"])
    assert ca.to_json(input="table.csv").encode() == read_bytes(labelled_table / "out.json")
    assert ca.to_json(input="table.csv", threads=3) == ca.to_json(input="table.csv")
    for h, v in ((1, 2), (1, 3), (2, 3)):
        picture = quelmaro.plot.map(ca, h, v, input="table.csv", **options)
        assert picture.svg.encode() == read_bytes(labelled_table / "maps" / ("map-%d-%d.svg" % (h, v)))
    # Unnamed, the outputs name the file read, as the command names its input.
    named = '"input": "%s"' % (labelled_table / "table.csv")
    assert named in ca.to_json()
    assert "<title>%s: " % (labelled_table / "table.csv") in quelmaro.plot.map(ca).svg
    saved = labelled_table / "saved.svg"
    picture.save(saved)
    assert read_bytes(saved) == read_bytes(labelled_table / "maps" / "map-2-3.svg")
    assert picture._repr_svg_() == picture.svg


def test_the_bundled_questionnaire_gives_the_commands_bytes(tmp_path, quelmaro_export):
    shutil.copy(REPOSITORY / "examples" / "questionnaire.csv", tmp_path / "q.csv")
    run_command(quelmaro_export, tmp_path, "mca", "q.csv", "-k", 3, "--quali-sup", "region",
                "--quanti-sup", "age", "--exclude", "comment", "-o", "out.json", "--svg", "maps",
                "--category-labels", "full", "--labels", "8")
    data = pd.read_csv(tmp_path / "q.csv", index_col=0, dtype=str, keep_default_na=False)
    data["age"] = pd.to_numeric(data["age"])
    mca = quelmaro.MCA(n_components=3).fit(data.drop(columns="comment"),
                                           supplementary_variables=["region"],
                                           supplementary_quantitative=["age"])
    assert mca.to_json(input="q.csv").encode() == read_bytes(tmp_path / "out.json")
    assert '"input": "questionnaire"' in mca.to_json()
    for respondents, name in ((False, "map-1-3.svg"), (True, "respondents-1-3.svg")):
        picture = quelmaro.plot.map(mca, 1, 3, input="q.csv", category_labels="full", labels=8,
                                    respondents=respondents)
        assert picture.svg.encode() == read_bytes(tmp_path / "maps" / name), name


def test_respondents_without_identifiers_are_numbered_as_the_command_numbers_them(
        tmp_path, quelmaro_export):
    data = pd.read_csv(REPOSITORY / "examples" / "questionnaire.csv", dtype=str,
                       keep_default_na=False).iloc[:, 1:6]
    data.to_csv(tmp_path / "q.csv", index=False)
    run_command(quelmaro_export, tmp_path, "mca", "q.csv", "--no-id", "-k", 2, "-o", "out.json")
    mca = quelmaro.MCA(n_components=2).fit(data)
    assert isinstance(data.index, pd.RangeIndex)
    assert mca.to_json(input="q.csv").encode() == read_bytes(tmp_path / "out.json")


def test_the_map_and_the_json_refuse_what_the_library_refuses(labelled_table):
    ca = quelmaro.CA(n_components=2).fit(quelmaro.read_table(labelled_table / "table.csv"))
    for h, v, options, says in ((1, 3, {}, "factors"), (2, 1, {}, "factors"),
                                (1, 2, {"width": 100}, "width"),
                                (1, 2, {"font_size": 60}, "font size"),
                                (1, 2, {"kind": "biplot"}, "rowprincipal"),
                                (1, 2, {"colour_by": "size"}, "cos2"),
                                (1, 2, {"labels": "most"}, "labels"),
                                (1, 2, {"labels": -1}, "labels"),
                                (1, 2, {"respondents": True}, "quelmaro.MCA")):
        with pytest.raises(ValueError, match=says):
            quelmaro.plot.map(ca, h, v, **options)
    with pytest.raises(TypeError):
        quelmaro.plot.map(object(), 1, 2)
    with pytest.raises(Exception, match="fitted|fit"):
        quelmaro.CA().to_json()
    mca = quelmaro.MCA(n_components=2, respondents=False).fit(
        pd.DataFrame({"a": list("xyzxyz"), "b": list("ppqqrr")}))
    with pytest.raises(ValueError, match="respondents"):
        quelmaro.plot.map(mca, 1, 2, respondents=True)


def test_a_pickled_estimator_keeps_its_figures_and_asks_for_a_fit_for_its_outputs(labelled_table):
    ca = quelmaro.CA(n_components=2).fit(quelmaro.read_table(labelled_table / "table.csv"))
    again = pickle.loads(pickle.dumps(ca))
    pd.testing.assert_frame_equal(again.row_coordinates_, ca.row_coordinates_)
    with pytest.raises(ValueError, match="fit it again"):
        again.to_json()


def test_read_table_reads_the_commands_formats_and_options(tmp_path):
    (tmp_path / "semi.csv").write_text('"";"a";"b"\n"x";1,5;2\n"y";0;3,25\n')
    (tmp_path / "bare.tsv").write_text("1\t2\t0\n4\t0\t6\n")
    (tmp_path / "long.csv").write_text("row,column,count\nx,b,2\ny,a,1\nx,b,3\nz,c,4\n")
    (tmp_path / "t.mtx").write_text("%%MatrixMarket matrix coordinate integer general\n"
                                    "2 3 3\n2 1 4\n1 2 2\n2 3 6\n")
    (tmp_path / "rows.txt").write_text("top\nbottom\n")
    cases = [
        ("semi.csv", {"separator": ";"}, [[1.5, 2], [0, 3.25]], ["x", "y"], ["a", "b"]),
        ("bare.tsv", {"header": False, "row_labels": False}, [[1, 2, 0], [4, 0, 6]],
         ["R1", "R2"], ["C1", "C2", "C3"]),
        # Rows and columns in the order their labels first appear, pairs summed.
        ("long.csv", {"long": True}, [[5, 0, 0], [0, 1, 0], [0, 0, 4]], ["x", "y", "z"],
         ["b", "a", "c"]),
        ("t.mtx", {"row_labels_file": tmp_path / "rows.txt", "threads": 2},
         [[0, 2, 0], [4, 0, 6]], ["top", "bottom"], ["C1", "C2", "C3"]),
    ]
    for name, options, cells, rows, columns in cases:
        t = quelmaro.read_table(tmp_path / name, **options)
        matrix, got_rows, got_columns = t
        assert isinstance(matrix, sp.csr_matrix), name
        assert matrix.dtype == np.float64
        np.testing.assert_array_equal(matrix.toarray(), cells, err_msg=name)
        assert (got_rows, got_columns) == (rows, columns), name
        assert matrix.nnz == np.count_nonzero(cells), "zeros are not stored"


def test_the_matrix_is_the_readers_own_arrays(tmp_path):
    scipy_io = pytest.importorskip("scipy.io")
    path = tmp_path / "t.mtx"
    scipy_io.mmwrite(str(path), random_counts(300, 200, 0.05, 3), field="integer")
    matrix, _, _ = quelmaro.read_table(path)
    # The values and indices are views of the reader's arrays, no copy.
    assert matrix.data.base is not None and not matrix.data.flags.owndata
    assert matrix.indices.base is not None and not matrix.indices.flags.owndata
    expected = scipy_io.mmread(str(path)).tocsr()
    expected.sort_indices()
    np.testing.assert_array_equal(matrix.toarray(), expected.toarray())
    del matrix  # the arrays' owner goes with the last of them
    ca = quelmaro.CA(n_components=2).fit(quelmaro.read_table(path))
    assert ca.n_components_ == 2


def test_read_table_refuses_what_the_command_refuses(tmp_path):
    (tmp_path / "na.csv").write_text(",a,b,c\nx,1,NA,2\ny,2,3,4\nz,5,6,\n")
    (tmp_path / "negative.csv").write_text(",a,b\nx,1,2\ny,-2,3\n")
    for path, options, says in (
            (tmp_path / "missing.csv", {}, "missing.csv"),
            (tmp_path / "na.csv", {}, "na.csv: line 2"),
            (tmp_path / "negative.csv", {}, "negative.csv: line 3"),
            (tmp_path / "na.csv", {"long": True, "format": "mtx"}, "long"),
            (tmp_path / "na.csv", {"row_labels_file": "rows.txt"}, "Matrix Market"),
            (tmp_path / "na.csv", {"decimal": ";"}, "decimal"),
            (tmp_path / "na.csv", {"separator": ";;"}, "separator"),
            (tmp_path / "na.csv", {"format": "xlsx"}, "format"),
            (tmp_path / "na.csv", {"missing": "drop"}, "missing")):
        with pytest.raises(ValueError, match=says):
            quelmaro.read_table(path, **options)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        matrix, rows, columns = quelmaro.read_table(tmp_path / "na.csv", missing="zero")
    assert [str(w.message) for w in caught] == [
        "%s: 2 cells empty or NA read as 0, the first on line 2 (row 'x', column 'b')"
        % (tmp_path / "na.csv")]
    assert all(issubclass(w.category, quelmaro.QuelmaroWarning) for w in caught)
    np.testing.assert_array_equal(matrix.toarray(), [[1, 0, 2], [2, 3, 4], [5, 6, 0]])
