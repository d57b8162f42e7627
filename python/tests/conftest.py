"""Fixtures of the package's tests: R's FactoMineR reference figures and the
command quelmaro-export, each skipped when missing, unless
QUELMARO_TESTS_STRICT is set (as .ci/run sets it), where a missing one fails."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
REPOSITORY = HERE.parent.parent


def missing(what):
    if os.environ.get("QUELMARO_TESTS_STRICT"):
        pytest.fail("%s is missing (QUELMARO_TESTS_STRICT is set)" % what)
    pytest.skip("%s is missing" % what)


def read_reference(path):
    """{figure: {key: [values]}} of a file written by factominer_reference.R."""
    ref = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            figure, key, *values = line.rstrip("\n").split("\t")
            ref.setdefault(figure, {})[key] = [float(v) for v in values]
    return ref


@pytest.fixture(scope="session")
def factominer(tmp_path_factory):
    """The folder of FactoMineR's tables and reference figures."""
    if shutil.which("Rscript") is None:
        missing("Rscript")
    if subprocess.run(["Rscript", "-e", "library(FactoMineR)"], capture_output=True).returncode:
        missing("R's FactoMineR")
    out = tmp_path_factory.mktemp("factominer")
    subprocess.run(["Rscript", str(HERE / "factominer_reference.R"), str(out)], check=True)
    return out


@pytest.fixture(scope="session")
def quelmaro_export():
    """The command quelmaro-export: $QUELMARO_EXPORT, else the repository's
    build/quelmaro-export."""
    exe = os.environ.get("QUELMARO_EXPORT") or str(REPOSITORY / "build" / "quelmaro-export")
    if not os.access(exe, os.X_OK):
        missing("quelmaro-export (%s)" % exe)
    return exe
