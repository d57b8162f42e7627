# Keeps the JSON documents that a test script's runs of quelmaro-export
# wrote, for the test json_schema, as tests/support/program.h does for the
# test programs: each document (text that opens an object and names the
# program) is copied into the folder named by the environment variable
# QUELMARO_JSON_SAMPLES under a name of its own. Without that variable
# nothing is kept. Documents of any size are kept.
import os
import tempfile


def _is_document(text):
    return text.lstrip().startswith("{") and '"program": "quelmaro-export"' in text


def keep(text):
    """Keeps one document given as text (bytes or str); anything else is
    left alone."""
    folder = os.environ.get("QUELMARO_JSON_SAMPLES")
    if not folder:
        return
    if isinstance(text, bytes):
        text = text.decode("utf-8", "replace")
    if not _is_document(text):
        return
    os.makedirs(folder, exist_ok=True)
    fd, _ = tempfile.mkstemp(prefix="script-", suffix=".json", dir=folder)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)


def keep_file(path):
    """Keeps the document in the file `path`."""
    if os.environ.get("QUELMARO_JSON_SAMPLES"):
        with open(path, encoding="utf-8", errors="replace") as f:
            keep(f.read())


def keep_files(folder):
    """Keeps every regular *.json file below `folder` that is a document
    (symbolic links and other nodes are skipped)."""
    if not os.environ.get("QUELMARO_JSON_SAMPLES"):
        return
    for top, folders, files in os.walk(folder):
        for name in sorted(files):
            path = os.path.join(top, name)
            if name.endswith(".json") and os.path.isfile(path) and not os.path.islink(path):
                keep_file(path)
