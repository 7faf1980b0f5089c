"""Reading the programs' files from Python, with their reader."""
import errno
import os

import numpy as np
import pytest

import ardel
from conftest import FIXTURES, channel_bumps_ts
from test_same_as_programs import cli_tree


def test_load_series_reads_every_form_as_the_programs_do(tmp_path):
    forms = FIXTURES / "forms"
    X, y = ardel.load_series(forms / "classic.txt")
    assert y.tolist() == [0, 1, 0, 1, 0, 1]
    for name in ("padded.tsv", "commas.csv", "words.ts"):
        other, labels = ardel.load_series(forms / name)
        assert len(other) == len(X)
        for a, b in zip(other, X):
            np.testing.assert_array_equal(a, b)
        assert labels.tolist() == (["up", "down"] * 3 if name == "words.ts" else y.tolist())
    # Equal lengths: a 2-D array; labels as written; values far from zero as written.
    (tmp_path / "f.txt").write_text("2.5 1700000000.25 1700000001.5\n-1 1 2\n")
    X, y = ardel.load_series(tmp_path / "f.txt")
    assert X.shape == (2, 2) and X[0, 0] == 1700000000.25 and y.tolist() == [2.5, -1.0]
    # What it reads grows the program's tree.
    for name in ("classic.txt", "words.ts"):
        X, y = ardel.load_series(forms / name)
        # The .ts file's classes are its @classLabel positions: up 0, down 1.
        codes = np.array([{"up": 0, "down": 1}[label] for label in y]) if name == "words.ts" else y
        model = ardel.ShapeletTreeClassifier(min_length=3, max_length=6, step=1).fit(X, codes)
        saved = tmp_path / "saved"
        model.save_tree(saved)
        assert saved.read_text() == cli_tree(tmp_path, forms / name, 6, 2, "matrix", 6, 3, 1)


def test_load_series_reads_cases_of_several_channels(tmp_path):
    (tmp_path / "bumps.ts").write_text(channel_bumps_ts())
    X, y = ardel.load_series(tmp_path / "bumps.ts")
    assert X.shape == (6, 3, 12) and y.tolist() == ["a", "b"] * 3
    alone, _ = ardel.load_series(_written(tmp_path / "two.ts", channel_bumps_ts(channels=(2,))))
    np.testing.assert_array_equal(X[:, 1, :], alone)
    # Cases of different lengths: a list of (d, m_i) arrays.
    head = "@univariate false\n@dimensions 2\n@classLabel true a b\n@data\n"
    X, y = ardel.load_series(_written(tmp_path / "f.ts", head + "1,2,3:4,5,6:a\n7,8:9,10:b\n"))
    assert [x.tolist() for x in X] == [[[1, 2, 3], [4, 5, 6]], [[7, 8], [9, 10]]] and y.tolist() == ["a", "b"]


def _written(path, text):
    path.write_text(text)
    return path


@pytest.mark.parametrize("text, message", [
    ("1 2 x\n", "line 1: value 2 \"x\" is not a number"),
    ("", "it holds no series"),
    ("@classLabel true a a\n@data\n1,2:a\n", "listed twice"),
])
def test_load_series_refuses_with_the_readers_message(tmp_path, text, message):
    (tmp_path / "f").write_text(text)
    with pytest.raises(ValueError, match=message):
        ardel.load_series(tmp_path / "f")


@pytest.mark.parametrize("name, error, number", [
    ("missing", FileNotFoundError, errno.ENOENT),
    ("folder", IsADirectoryError, errno.EISDIR),
])
def test_load_series_on_a_file_it_cannot_open_raises_as_open_does(tmp_path, name, error, number):
    (tmp_path / "folder").mkdir()
    path = tmp_path / name
    with pytest.raises(error) as raised:
        ardel.load_series(path)
    assert (raised.value.errno, raised.value.strerror, raised.value.filename) == (number, os.strerror(number), str(path))
