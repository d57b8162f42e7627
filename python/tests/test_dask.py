"""quelmaro.dask.CA on a LocalCluster of worker processes on 127.0.0.1: the
same bits on 1, 2 and 4 workers, quelmaro.CA's figures on the same table,
a worker killed while the solver runs, and bad blocks named."""
import os
import signal

import numpy as np
import pytest
import scipy.io
import scipy.sparse as sp

import quelmaro
import quelmaro.dask as qd

try:
    import dask.array as da
    import distributed
except ImportError:  # a failure where the checks are strict (.ci/run)
    if os.environ.get("QUELMARO_TESTS_STRICT"):
        raise
    pytest.skip("Dask and Distributed are missing", allow_module_level=True)

ROWS, COLUMNS, BLOCK = 1200, 60, 150


def counts():
    """A table with a structure (rows drawn around a few column profiles) so
    that its first factors are well apart, every row and column used."""
    rng = np.random.default_rng(7)
    profiles = rng.gamma(0.6, size=(4, COLUMNS))
    kind = rng.integers(0, 4, size=ROWS)
    cells = rng.poisson(profiles[kind] * rng.uniform(0.5, 3.0, size=(ROWS, 1)))
    cells[np.arange(ROWS), np.arange(ROWS) % COLUMNS] += 1
    return sp.csr_matrix(cells.astype(np.float64))


def in_blocks(m, dense=False):
    """The table as a dask array of row chunks of BLOCK rows."""
    chunks = [m[i:i + BLOCK] for i in range(0, m.shape[0], BLOCK)]
    if dense:
        chunks = [p.toarray() for p in chunks]
    return da.concatenate([da.from_array(p, chunks=p.shape, asarray=False) for p in chunks])


def cluster(workers):
    return distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                    host="127.0.0.1", dashboard_address=None,
                                    silence_logs=40)


def fitted(X, workers, **fit):
    with cluster(workers) as c, distributed.Client(c, timeout=60) as client:
        f = qd.CA(n_components=4).fit(X, client=client, **fit)
        return f, f.row_figures_.compute(scheduler=client.get)


def bits(fit):
    f, rows = fit
    return (f.eigenvalues_.to_numpy().tobytes(), f.column_coordinates_.to_numpy().tobytes(),
            f.column_contributions_.to_numpy().tobytes(), rows.to_numpy().tobytes(),
            f.total_inertia_)


@pytest.fixture(scope="module")
def table():
    return counts()


@pytest.fixture(scope="module")
def reference(table):
    return fitted(in_blocks(table), 1)


@pytest.mark.parametrize("workers,dense", [(2, False), (4, False), (4, True)])
def test_the_same_bits_on_any_number_of_workers(table, reference, workers, dense):
    assert bits(fitted(in_blocks(table, dense), workers)) == bits(reference)


def test_quelmaro_ca_figures_on_the_same_table(table, reference):
    one = quelmaro.CA(n_components=4, solver="lanczos").fit(table)
    f, rows = reference
    np.testing.assert_allclose(f.eigenvalues_["value"], one.eigenvalues_["value"], rtol=1e-12)
    assert f.total_inertia_ == pytest.approx(one.total_inertia_, rel=1e-14)
    assert f.total_ == one.total_
    assert f.degrees_of_freedom_ == one.degrees_of_freedom_
    for mine, theirs in ((f.column_coordinates_, one.column_coordinates_),
                         (f.column_contributions_, one.column_contributions_),
                         (f.column_cos2_, one.column_cos2_),
                         (rows[["coord Dim %d" % k for k in range(1, 5)]], one.row_coordinates_),
                         (rows[["contrib Dim %d" % k for k in range(1, 5)]],
                          one.row_contributions_),
                         (rows[["cos2 Dim %d" % k for k in range(1, 5)]], one.row_cos2_)):
        np.testing.assert_allclose(np.asarray(mine), np.asarray(theirs), rtol=0, atol=1e-10)
    for name in ("mass", "distance2", "inertia", "quality"):
        np.testing.assert_allclose(rows[name], getattr(one, "row_%s_" % name), rtol=1e-12)
        np.testing.assert_allclose(getattr(f, "column_%s_" % name),
                                   getattr(one, "column_%s_" % name), rtol=1e-12)
    assert list(f.row_coordinates_.columns) == list(one.row_coordinates_.columns)


def test_a_worker_killed_while_the_solver_runs(table, reference):
    with cluster(4) as c, distributed.Client(c, timeout=60) as client:
        pids = client.run(os.getpid)
        killed = []

        def kill_one(message):
            if message == "solving: 20 products" and not killed:
                held = client.has_what()  # the worker holding the most blocks
                victim = max(sorted(held), key=lambda w: len(held[w]))
                assert held[victim]
                os.kill(pids[victim], signal.SIGKILL)
                killed.append(victim)

        f = qd.CA(n_components=4).fit(in_blocks(table), client=client, progress=kill_one)
        rows = f.row_figures_.compute(scheduler=client.get)
        assert killed
        assert pids[killed[0]] not in client.run(os.getpid).values()
    assert bits((f, rows)) == bits(reference)


def write_blocks(m, folder, kind):
    paths = []
    for n, i in enumerate(range(0, m.shape[0], BLOCK)):
        chunk = m[i:i + BLOCK]
        path = folder / ("block%02d.%s" % (n, kind))
        if kind == "mtx":
            scipy.io.mmwrite(str(path), chunk)
        else:
            lines = ["," + ",".join("c%d" % j for j in range(m.shape[1]))]
            for r, row in enumerate(chunk.toarray()):
                lines.append("r%d," % (i + r) + ",".join("%d" % v for v in row))
            path.write_text("\n".join(lines) + "\n")
        paths.append(str(path))
    return paths


@pytest.mark.parametrize("kind", ["mtx", "csv"])
def test_files_read_on_the_workers(table, reference, tmp_path, kind):
    f, rows = fitted(write_blocks(table, tmp_path, kind), 2)
    assert bits((f, rows)) == bits(reference)
    if kind == "csv":
        assert list(f.column_coordinates_.index[:2]) == ["c0", "c1"]
        assert list(rows.index[:2]) == ["r0", "r1"]


def test_bad_blocks_are_named(tmp_path):
    m = counts()[:300]
    negative = m.tolil()
    negative[170, 3] = -2
    paths = write_blocks(negative.tocsr(), tmp_path, "csv")
    narrow = tmp_path / "narrow.mtx"
    scipy.io.mmwrite(str(narrow), m[:10, :COLUMNS - 1])
    empty = m.tolil()
    empty[160, :] = 0
    cases = [
        (in_blocks(negative.tocsr()),
         "block 2: row 'R171', column 'C4': -2 is not a count (0 or more)"),
        (paths, "block 2 (%s, line 22): row 'r170', column 'C4': -2 is not a count "
                "(0 or more)" % paths[1]),
        (write_blocks(m, tmp_path, "mtx")[:1] + [str(narrow)],
         "block 2 (%s): %d columns, the table has %d" % (narrow, COLUMNS - 1, COLUMNS)),
        (in_blocks(empty.tocsr()), "block 2: row 'R161' has no counts"),
    ]
    with cluster(2) as c, distributed.Client(c, timeout=60) as client:
        for X, message in cases:
            with pytest.raises(ValueError) as e:
                qd.CA(n_components=2).fit(X, client=client)
            assert str(e.value) == message


class Stop(Exception):
    pass


def test_the_solver_on_products_python_computes():
    """The binding under quelmaro.dask: the eigenpairs of a known operator,
    and the run stopped by the product's or the progress callable's
    exception (raised as it is) or by progress returning False."""
    from quelmaro._quelmaro import largest_eigenpairs

    n = 40
    diagonal = 1.0 / np.arange(1, n + 1)
    e = largest_eigenpairs(lambda x: diagonal * x, n, 3, None, None, 0, 1, None)
    np.testing.assert_allclose(e["values"], diagonal[:3], rtol=1e-12)
    np.testing.assert_allclose(np.abs(e["vectors"]), np.eye(n)[:3], atol=1e-9)

    def failing(x):
        raise Stop("product")

    def stop(message):
        raise Stop(message)

    def slow(x):  # converging too slowly to end before 20 products
        return np.linspace(1.0, 0.999, n) * x

    for apply, progress, raised in ((failing, None, Stop),
                                    (slow, stop, Stop),
                                    (slow, lambda message: False, RuntimeError),
                                    (lambda x: x[:-1], None, ValueError)):
        with pytest.raises(raised):
            largest_eigenpairs(apply, n, 3, None, 1e-14, 0, 1, progress)
