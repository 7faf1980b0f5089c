"""ardel_classify's --predictions file gives the votes `predict_proba` gives, and `ardel.__version__`
is the project's version."""
import csv
import re
import shutil
from pathlib import Path

import numpy as np
import pytest

import ardel
from ardel import ShapeletForestClassifier, load_series
from conftest import FIXTURES, run_program

PROJECT = Path(__file__).resolve().parents[2]


def classified(tmp_path, forest, test, count, classes):
    """The rows of the predictions file of ardel_classify on `forest` and `test`."""
    run_program("ARDEL_CLASSIFY_PROGRAM", forest, test, count, classes, "--predictions=p.csv", cwd=tmp_path)
    with open(tmp_path / "p.csv", newline="") as source:
        return list(csv.DictReader(source))


def check_votes(model, X, rows):
    shares = model.predict_proba(X)
    assert len(rows) == len(X)
    for k, row in enumerate(rows):
        assert int(row["index"]) == k
        assert row["predicted_label"] == str(model.predict(X[k:k + 1])[0])
        # Every class of the forest has its column, the share written exactly.
        for c, label in enumerate(model.classes_):
            assert float(row[f"votes_{label}"]) == shares[k, c], (k, label)


def test_a_forest_saved_in_python_votes_as_predict_proba(tmp_path):
    # Word labels: the labels file beside the forest names the columns.
    source = FIXTURES / "forms" / "words.ts"
    X, y = load_series(source)
    model = ShapeletForestClassifier(n_estimators=7, random_state=1, min_length=3, max_length=6, step=1).fit(X, y)
    model.save_forest(tmp_path / "forest")
    shutil.copyfile(source, tmp_path / "words.ts")
    rows = classified(tmp_path, "forest", "words.ts", len(X), 2)
    check_votes(model, X, rows)
    assert [row["label"] for row in rows] == [str(label) for label in y]


def test_a_forest_of_ardel_forest_loaded_in_python_votes_as_predict_proba(tmp_path):
    # CBF's labels 1, 2 and 3 are the classes 1, 2 and 0 with C = 3.
    for name in ("cbf_train.txt", "cbf_test.txt"):
        shutil.copyfile(PROJECT / "examples" / name, tmp_path / name)
    run_program("ARDEL_FOREST_PROGRAM", "cbf_train.txt", 30, 3, "--trees=9", "--seed=4", "--threads=2", cwd=tmp_path)
    X, y = load_series(tmp_path / "cbf_test.txt")
    X, y = X[:40], y[:40]
    model = ShapeletForestClassifier.load_forest(tmp_path / "cbf_train.txt_forest", [1, 2, 3])
    rows = classified(tmp_path, "cbf_train.txt_forest", "cbf_test.txt", len(X), 3)
    check_votes(model, X, rows)
    assert list(rows[0])[5:] == ["votes_3", "votes_1", "votes_2"]


def test_the_version_is_the_projects():
    found = re.search(r"project\(\s*\w+\s+VERSION\s+(\S+)", (PROJECT / "CMakeLists.txt").read_text())
    assert found is not None
    assert ardel.__version__ == found.group(1)
    assert ardel.__version__ == ardel._ardel.__version__
