"""Every form a table of counts comes in gives the same analysis, bit for
bit: NumPy arrays of each dtype in C and Fortran order and strided, a
DataFrame, SciPy's CSR, CSC and COO matrices and arrays with 32- and 64-bit
indices, unsorted and repeated indices, a sparse DataFrame; and a SciPy CSR
is analysed without a copy of itself."""
import subprocess
import sys
import textwrap

import numpy as np
import pandas as pd
import pytest
import scipy.sparse as sp

import quelmaro

COUNTS = np.random.default_rng(3).integers(0, 9, size=(30, 14))
COUNTS[COUNTS < 4] = 0
COUNTS[np.arange(14), np.arange(14)] = 5  # no empty column


def csr_with(indices_dtype):
    m = sp.csr_matrix(COUNTS)
    return sp.csr_matrix((m.data, m.indices.astype(indices_dtype), m.indptr.astype(indices_dtype)),
                         shape=m.shape)


def unsorted_and_repeated():
    """Each cell split in two entries, the row's entries reversed."""
    m = sp.csr_matrix(COUNTS.astype(float))
    rows, data, indices, indptr = [], [], [], [0]
    for i in range(m.shape[0]):
        cols = m.indices[m.indptr[i]:m.indptr[i + 1]][::-1]
        vals = m.data[m.indptr[i]:m.indptr[i + 1]][::-1]
        indices += list(np.repeat(cols, 2))
        data += list(np.repeat(vals / 2, 2))
        indptr.append(len(indices))
    out = sp.csr_matrix(m.shape)
    out.data, out.indices, out.indptr = np.array(data), np.array(indices, dtype=np.int32), \
        np.array(indptr, dtype=np.int32)
    assert not out.has_sorted_indices
    return out


FORMS = {
    "int64 C": lambda: COUNTS.astype(np.int64),
    "int64 Fortran": lambda: np.asfortranarray(COUNTS),
    "float32": lambda: COUNTS.astype(np.float32),
    "float16": lambda: COUNTS.astype(np.float16),
    "uint8": lambda: COUNTS.astype(np.uint8),
    "int16 Fortran": lambda: np.asfortranarray(COUNTS.astype(np.int16)),
    "big-endian": lambda: COUNTS.astype(">f8"),
    "strided": lambda: np.repeat(COUNTS, 2, axis=1)[:, ::2],
    "DataFrame": lambda: pd.DataFrame(COUNTS),
    "DataFrame of two dtypes": lambda: pd.DataFrame(COUNTS).astype({0: np.float32}),
    "sparse DataFrame": lambda: pd.DataFrame.sparse.from_spmatrix(sp.csr_matrix(COUNTS)),
    "CSR int32": lambda: csr_with(np.int32),
    "CSR int64": lambda: csr_with(np.int64),
    "CSR array": lambda: sp.csr_array(COUNTS),
    "CSC": lambda: sp.csc_matrix(COUNTS),
    "CSC int64 array": lambda: sp.csc_array(csr_with(np.int64)),
    "COO": lambda: sp.coo_matrix(COUNTS),
    "unsorted and repeated": unsorted_and_repeated,
    "uint8 CSR": lambda: sp.csr_matrix(COUNTS.astype(np.uint8)),
}


@pytest.fixture(scope="module")
def reference():
    return quelmaro.CA(n_components=4).fit(sp.csr_matrix(COUNTS.astype(float)))


@pytest.mark.parametrize("form", FORMS)
def test_every_form_gives_the_same_bits(form, reference):
    ca = quelmaro.CA(n_components=4).fit(FORMS[form]())
    for name in ("eigenvalues_", "row_coordinates_", "column_coordinates_",
                 "row_contributions_", "column_cos2_", "row_quality_"):
        np.testing.assert_array_equal(getattr(ca, name).to_numpy(),
                                      getattr(reference, name).to_numpy(), err_msg=name)


def test_labels_and_supplementary_choices():
    frame = pd.DataFrame(COUNTS, index=["r%d" % i for i in range(30)],
                         columns=["c%d" % j for j in range(14)])
    mask = np.zeros(30, dtype=bool)
    mask[[2, 9]] = True
    by_mask = quelmaro.CA(n_components=3).fit(frame, supplementary_rows=mask,
                                              supplementary_columns="c4")
    by_label = quelmaro.CA(n_components=3).fit(frame, supplementary_rows=["r9", "r2"],
                                               supplementary_columns=["c4"])
    by_position = quelmaro.CA(n_components=3).fit(COUNTS, supplementary_rows=[2, 9],
                                                  supplementary_columns=[4])
    assert list(by_mask.row_sup_coordinates_.index) == ["r2", "r9"]
    assert list(by_mask.column_sup_cos2_.index) == ["c4"]
    assert "r2" not in by_mask.row_coordinates_.index
    for other in (by_label, by_position):
        np.testing.assert_array_equal(by_mask.row_sup_coordinates_, other.row_sup_coordinates_)
        np.testing.assert_array_equal(by_mask.column_coordinates_, other.column_coordinates_)
    for choice, message in ((["r99"], "'r99' is not a label"), (np.ones(3, dtype=bool), "mask"),
                            (["r2", "r2"], "named twice")):
        with pytest.raises(ValueError, match=message):
            quelmaro.CA().fit(frame, supplementary_rows=choice)


def test_a_sparse_table_is_not_copied():
    """A CSR of 10^6 nonzeros in SciPy's canonical form (indices sorted, no
    duplicates), 200 a row so that the nonzeros and not the points' figures
    fill the memory: the library reads it in place, and the fit's peak
    memory grows by less than 1.5 times the matrix's own size (12 MB): the
    engine's one transposed copy and the vectors (1.32 times when written).
    A copy of the matrix and its transpose take more than twice it (2.24
    times for the same matrix out of order, which is copied)."""
    script = textwrap.dedent("""
        import numpy as np, scipy.sparse as sp, quelmaro
        rows, columns, nnz = 5_000, 2_000, 1_000_000
        indices = np.random.default_rng(2).integers(0, columns, nnz).astype(np.int32)
        indices[:columns] = np.arange(columns)
        table = sp.csr_matrix((np.ones(nnz), indices, np.arange(0, nnz + 1, nnz // rows)),
                              shape=(rows, columns))
        table.sum_duplicates()
        size = table.data.nbytes + table.indices.nbytes + table.indptr.nbytes
        def status(key):
            for line in open("/proc/self/status"):
                if line.startswith(key):
                    return int(line.split()[1]) * 1024
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")  # the peak from here
        before = status("VmRSS")
        quelmaro.CA(n_components=5, threads=1, solver="lanczos").fit(table)
        print(size, status("VmHWM") - before)
    """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    size, growth = map(int, run.stdout.split())
    assert growth < 1.5 * size, "the fit grew the peak memory by %d bytes, the matrix is %d" % (
        growth, size)
