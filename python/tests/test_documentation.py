"""The Python examples of the README and docs/: every ```python block of a
document runs, in the document's order and one namespace, in a folder of its
own holding the project's examples/. (Their console commands are the test
docs_commands' of the C++ build.)"""
import os
import re

import pytest

from conftest import REPOSITORY

BLOCK = re.compile(r"^```python\n(.*?)^```$", re.DOTALL | re.MULTILINE)


def documents_with_python():
    names = [REPOSITORY / "README.md"] + sorted((REPOSITORY / "docs").glob("*.md"))
    return [n for n in names if n.exists() and BLOCK.search(n.read_text(encoding="utf-8"))]


def test_the_documents_show_python():
    assert documents_with_python(), "no ```python block in the README or docs/"


@pytest.mark.parametrize("document", documents_with_python(),
                         ids=lambda p: str(p.relative_to(REPOSITORY)))
def test_a_documents_python_examples_run(document, tmp_path, monkeypatch):
    (tmp_path / "examples").symlink_to(REPOSITORY / "examples")
    monkeypatch.chdir(tmp_path)
    namespace = {"__name__": "__documentation__"}
    for number, block in enumerate(BLOCK.findall(document.read_text(encoding="utf-8")), 1):
        code = compile(block, "%s, python block %d" % (document.name, number), "exec")
        exec(code, namespace)
