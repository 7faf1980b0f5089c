"""The forest estimator: scikit-learn's checks, the program's forest file, votes, files."""
import json
import os
import pickle
import re
import shutil
import stat
import subprocess

import numpy as np
import pytest
from sklearn.utils.estimator_checks import check_estimator

from ardel import ShapeletForestClassifier, ShapeletTreeClassifier, load_series
from conftest import FIXTURES, load_ucr, program, run_program, shared_file
from test_estimator import bumps
from test_same_as_programs import cli_predictions


def test_passes_scikit_learns_checks():
    check_estimator(ShapeletForestClassifier())


def test_forest_file_and_predictions_are_the_programs(tmp_path):
    train, test = shared_file("ArrowHead_TRAIN.txt"), shared_file("ArrowHead_TEST.txt")
    X, y = load_ucr(train, 3)  # labels 0, 1, 2: the class numbers the programs read
    model = ShapeletForestClassifier(n_estimators=8, random_state=4, n_jobs=-1).fit(X, y)
    saved = tmp_path / "saved_forest"
    model.save_forest(saved)
    shutil.copyfile(train, tmp_path / train.name)
    run_program("ARDEL_FOREST_PROGRAM", train.name, len(X), 3, "--trees=8", "--seed=4", cwd=tmp_path)
    assert saved.read_bytes() == (tmp_path / (train.name + "_forest")).read_bytes()
    # ArrowHead's series are z-normalised: the forest of shapes alone, as the program settles it.
    assert model.raw_share_ == 0.0 and b"\ndistance " not in saved.read_bytes()

    X_test, y_test = load_ucr(test, 3)
    expected = cli_predictions(tmp_path, saved, test, len(X_test), 3)
    np.testing.assert_array_equal(model.predict(X_test), expected)
    assert model.score(X_test, y_test) == pytest.approx(np.mean(expected == y_test))


@pytest.mark.parametrize("raw_draw", ["tree", "node", "candidate"])
def test_a_forest_with_a_raw_share_is_the_programs(tmp_path, raw_draw):
    # Half the trees, nodes or candidate series of each node compare by the raw distance; the
    # forest file says so per tree, and is the program's, whoever writes or reads it.
    train, test = shared_file("Levels4_TRAIN.txt"), shared_file("Levels4_TEST.txt")
    X, y = load_series(train)  # labels 1 to 4: the classes 1, 2, 3 and 0 of the file (C = 4)
    X_test, _ = load_series(test)
    model = ShapeletForestClassifier(n_estimators=6, random_state=7, raw_share=0.5, raw_draw=raw_draw).fit(X, y)
    kinds = {node["distance"] for tree in model.estimators_ for node in tree.tree_ if not node["leaf"]}
    assert kinds == {"raw", "normalised"}
    model.save_forest(tmp_path / "saved")
    shutil.copyfile(train, tmp_path / train.name)
    run_program("ARDEL_FOREST_PROGRAM", train.name, len(X), 4, "--trees=6", "--seed=7", "--raw-share=0.5",
                f"--raw-draw={raw_draw}", cwd=tmp_path)
    written = (tmp_path / (train.name + "_forest")).read_bytes()
    assert b"\ndistance " in written and (tmp_path / "saved").read_bytes() == written
    expected = cli_predictions(tmp_path, train.name + "_forest", test, len(X_test), 4)
    loaded = ShapeletForestClassifier.load_forest(tmp_path / (train.name + "_forest"), [1, 2, 3, 4])
    for forest in (model, loaded):
        np.testing.assert_array_equal(forest.predict(X_test) % 4, expected)
    loaded.save_forest(tmp_path / "again")
    assert (tmp_path / "again").read_bytes() == written


def test_the_default_raw_share_is_the_training_sets_own(tmp_path):
    # Levels4's series keep their levels: by default half of each node's candidate series are
    # raw, in the program's forest too.
    train = shared_file("Levels4_TRAIN.txt")
    X, y = load_series(train)
    model = ShapeletForestClassifier(n_estimators=4, random_state=2).fit(X, y)
    assert model.raw_share_ == 0.5
    model.save_forest(tmp_path / "saved")
    shutil.copyfile(train, tmp_path / train.name)
    run_program("ARDEL_FOREST_PROGRAM", train.name, len(X), 4, "--trees=4", "--seed=2", cwd=tmp_path)
    written = (tmp_path / (train.name + "_forest")).read_bytes()
    assert b"\ndistance candidate 0.5 seed " in written and (tmp_path / "saved").read_bytes() == written


# The forest of earlier releases (ardel_forest --classic).
CLASSIC = {"max_samples": 0.75, "bootstrap": True, "candidates": 1.0, "dilations": (1,)}


def test_votes_trees_threads_and_round_trips(tmp_path):
    X, y = bumps(count=30)
    labels = np.where(y == 1, "bump", "flat")
    model = ShapeletForestClassifier(n_estimators=7, step=8, random_state=2, **CLASSIC).fit(X, labels)
    assert model.seed_ == 2 and len(model.estimators_) == 7
    assert [tree.view_ for tree in model.estimators_] == ["values", "differences"] * 3 + ["values"]
    # The vote shares are the trees' own predictions, each on the series as it reads them.
    own = np.array([tree.predict(X) for tree in model.estimators_])
    shares = np.array([[np.mean(own[:, k] == label) for label in model.classes_] for k in range(len(X))])
    np.testing.assert_array_equal(model.predict_proba(X), shares)
    np.testing.assert_array_equal(model.predict(X), model.classes_[shares.argmax(axis=1)])
    assert model.score(X, labels) > 0.9
    assert "<svg" in model.estimators_[1].to_svg(X, labels)
    assert ">Shapelet tree, 30 test series, on the first differences<" in model.estimators_[1].to_svg(X, labels)
    assert ">Shapelet tree, 30 test series<" in model.estimators_[0].to_svg(X, labels)
    for tree in model.estimators_:
        assert len(tree.sample_) == 23 and np.all(np.diff(tree.sample_) >= 0)  # 22.5 rounded up

    threaded = ShapeletForestClassifier(n_estimators=7, step=8, random_state=2, n_jobs=-1, **CLASSIC).fit(X, labels)
    assert threaded._forest_text == model._forest_text
    assert pickle.loads(pickle.dumps(model))._forest_text == model._forest_text

    path = tmp_path / "forest"
    model.save_forest(path)
    loaded = ShapeletForestClassifier.load_forest(path, model.classes_)
    np.testing.assert_array_equal(loaded.predict_proba(X), model.predict_proba(X))
    loaded.save_forest(tmp_path / "again")
    assert (tmp_path / "again").read_bytes() == path.read_bytes()
    # Another seed or draw, another forest; without replacement no series twice.
    assert ShapeletForestClassifier(n_estimators=7, step=8, random_state=3, **CLASSIC).fit(X, labels)._forest_text \
        != model._forest_text
    drawn = ShapeletForestClassifier(n_estimators=3, bootstrap=False, max_samples=0.5, max_depth=1,
                                     random_state=2).fit(X, labels)
    for tree in drawn.estimators_:
        assert len(set(tree.sample_)) == len(tree.sample_) == 15
        assert len(tree.tree_) <= 3  # one level: a root and two leaves


def test_default_trees_read_every_few_values_and_search_a_draw_of_candidates(tmp_path):
    # The defaults: every series in each tree (30, fewer than 100), the views in turn of every
    # value and every 2nd, 4th, 8th, 16th (a series of 60 values leaves out 8 and 16), each
    # record saying its draw; the program's forest, whatever the threads.
    X, y = bumps(count=30)
    model = ShapeletForestClassifier(n_estimators=8, random_state=5).fit(X, y)
    views = [tree.view_ for tree in model.estimators_]
    assert views[:2] == ["values", "differences"]
    assert [view.split(" phase")[0] for view in views[2:]] == [
        "values dilation 2", "differences dilation 2", "values dilation 4", "differences dilation 4"] * 1 + \
        ["values", "differences"]
    for tree in model.estimators_:
        assert tree.sample_.tolist() == list(range(30))
    assert model._forest_text.count("\ncandidates 0.02 seed ") == 8
    assert ShapeletForestClassifier(n_estimators=8, random_state=5, n_jobs=-1).fit(X, y)._forest_text \
        == model._forest_text
    train = tmp_path / "bumps.txt"
    train.write_text("".join(f"{label} " + " ".join(f"{v:.17g}" for v in x) + "\n" for label, x in zip(y, X)))
    run_program("ARDEL_FOREST_PROGRAM", train.name, len(X), 2, "--trees=8", "--seed=5", cwd=tmp_path)
    model.save_forest(tmp_path / "saved")
    assert (tmp_path / "saved").read_bytes() == (tmp_path / "bumps.txt_forest").read_bytes()
    expected = cli_predictions(tmp_path, tmp_path / "saved", train, len(X), 2)
    np.testing.assert_array_equal(model.predict(X), expected)


def test_a_thinned_trees_shapelets_are_shown_at_their_times():
    # Trees of every third value: tree_ says the dilation, and the values of x at the times
    # explain names give the very distance it reports against the node's shapelet.
    X, y = bumps(count=24)
    model = ShapeletForestClassifier(n_estimators=4, dilations=(3,), random_state=6).fit(X, y)
    normalised = lambda a: (a - a.mean()) / a.std()
    for tree in model.estimators_:
        every, phase = 3, int(tree.view_.split()[-1])
        nodes = {n["node"]: n for n in tree.tree_}
        assert all(n["dilation"] == every and n["phase"] == phase for n in tree.tree_ if not n["leaf"])
        for x in X[:5]:
            for step in tree.explain(x)[:-1]:
                times = np.array(step["times"])
                assert step["dilation"] == every and len(times) == step["length"]
                assert np.all(np.diff(times) == every) and times[0] % every == phase
                seen = x[times] if tree.view_.startswith("values") else x[times] - x[times - every]
                shapelet = np.array(nodes[step["node"]]["shapelet"])
                form = (lambda a: a) if nodes[step["node"]]["distance"] == "raw" else normalised
                distance = np.sqrt(((form(seen) - form(shapelet)) ** 2).sum())
                # near 0 the two ways of computing a distance differ by rounding of order 1e-9
                assert step["distance"] == pytest.approx(distance, rel=1e-11, abs=1e-7)
            first = tree.explain(x)[0]
            begins = first["times"][0] - (every if tree.view_.startswith("differences") else 0)
            assert f"best match at {first['start']} (value {begins}, then every 3)" in tree.explain_svg(x)
        # The picture's title says what the tree reads; a title of one's own stays as it is.
        reads = ("Shapelet tree" + (", on the first differences" if tree.view_.startswith("differences") else "") +
                 f", every 3rd value from value {phase}")
        assert f">{reads}<" in tree.to_svg()
        assert ">mine<" in tree.to_svg(title="mine") and reads not in tree.to_svg(title="mine")


def test_tied_votes_go_to_the_lowest_class_number_in_python_and_the_program(tmp_path):
    # Labels 1 and 2 are classes 1 and 0 of the forest file (modulo C = 2): of two trees'
    # equal votes, predict and ardel_classify on the saved forest both give class 0, label 2.
    X, y = bumps(count=30)
    X_test, y_test = bumps(count=60, seed=1)
    model = ShapeletForestClassifier(n_estimators=2, random_state=0).fit(X, y + 1)
    tied = model.predict_proba(X_test)[:, 0] == 0.5
    assert 0 < tied.sum() < len(X_test)
    saved, test = tmp_path / "forest", tmp_path / "test.txt"
    model.save_forest(saved)
    test.write_text("".join(f"{label} " + " ".join(f"{v:.17g}" for v in x) + "\n"
                            for label, x in zip(y_test + 1, X_test)))
    expected = cli_predictions(tmp_path, saved, test, len(X_test), 2)
    for forest in (model, ShapeletForestClassifier.load_forest(saved, [2, 1])):
        predicted = forest.predict(X_test)
        assert predicted[tied].tolist() == [2] * tied.sum()
        np.testing.assert_array_equal(predicted % 2, expected)


def test_save_forest_keeps_the_earlier_file_whole(tmp_path, monkeypatch):
    X, y = bumps(count=20)
    model = ShapeletForestClassifier(n_estimators=2, random_state=0).fit(X, y)
    path = tmp_path / "forest"
    path.write_text("earlier")
    os.chmod(path, 0o640)
    model.save_forest(path)
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o640
    assert path.read_text() == model._forest_text
    # A write that fails (a full disk): the error, the earlier file as it was, nothing beside.
    path.write_text("earlier")

    def full_disk(_):
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(os, "fsync", full_disk)
    with pytest.raises(OSError, match="No space"):
        model.save_forest(path)
    assert path.read_text() == "earlier"
    assert os.listdir(tmp_path) == ["forest"]


@pytest.mark.parametrize("parameters, message", [
    ({"n_estimators": 0}, "n_estimators must be an integer from 1"),
    ({"max_samples": 0.0}, "max_samples must be None or a number above 0"),
    ({"max_samples": 1.5}, "max_samples must be None or a number above 0"),
    ({"candidates": 0}, "candidates must be a number above 0"),
    ({"dilations": (1, 0)}, "dilations must be 1 to 8 integers"),
    ({"dilations": ()}, "dilations must be 1 to 8 integers"),
    ({"bootstrap": "yes"}, "bootstrap must be True or False"),
    ({"max_depth": -1}, "max_depth must be None or an integer from 0"),
    ({"step": 0}, "step must be an integer of at least 1"),
    ({"random_state": -1}, "random_state must be from 0"),
    ({"raw_share": -0.1}, "raw_share must be None or a number from 0 to 1"),
    ({"raw_share": 1.5}, "raw_share must be None or a number from 0 to 1"),
    ({"raw_share": True}, "raw_share must be None or a number from 0 to 1"),
    ({"raw_draw": "series"}, "raw_draw must be one of"),
    ({"verbose": 2}, "verbose must be 0 or 1"),
])
def test_bad_parameters_are_value_errors(parameters, message):
    X, y = bumps(count=10)
    with pytest.raises(ValueError, match=message):
        ShapeletForestClassifier(**parameters).fit(X, y)


def test_broken_forest_files_are_value_errors(tmp_path):
    X, y = bumps(count=20)
    path = tmp_path / "forest"
    ShapeletForestClassifier(n_estimators=2, random_state=0).fit(X, y).save_forest(path)
    text = path.read_text()
    cut = tmp_path / "cut"
    cut.write_text(text[:len(text) // 2])
    with pytest.raises(ValueError, match="forest file"):
        ShapeletForestClassifier.load_forest(cut, [0, 1])
    with pytest.raises(ValueError, match="class"):
        ShapeletForestClassifier.load_forest(path, [0])  # a leaf of class 1 with one class
    tree = tmp_path / "tree"
    tree.write_text("1\n1\n0\n")
    with pytest.raises(ValueError, match="not a forest file"):
        ShapeletForestClassifier.load_forest(tree, [0, 1])
    # and the other way round
    with pytest.raises(ValueError) as told:
        ShapeletTreeClassifier.load_tree(path, [0, 1])
    assert str(told.value) == (
        f"ERROR : the tree file {path} is a forest file (written by ardel_forest): "
        "ardel.ShapeletTreeClassifier.load_tree reads one tree; "
        "ardel.ShapeletForestClassifier.load_forest reads forests")


# One forest file written in other ways, or broken: each is the forest ardel_classify reads, or
# its refusal, word for word (the C classes the file is read with last).
FOREST_VARIANTS = [
    ("as written", lambda text: text, 3),
    ("a blank line after the tree count", lambda text: text.replace("trees 6\n", "trees 6\n\n", 1), 3),
    ("a blank line between trees", lambda text: text.replace("\ntree 2\n", "\n\ntree 2\n", 1), 3),
    ("a sample over two lines", lambda text: text.replace("sample 30 0 1 2 ", "sample 30 0 1\n2 ", 1), 3),
    ("the words of a tree's first line apart", lambda text: text.replace("\ntree 2\n", "\ntree\n  2\n", 1), 3),
    ("CRLF line ends", lambda text: text.replace("\n", "\r\n"), 3),
    ("a dilation no series holds",
     lambda text: text.replace("view values\n", "view values dilation 2147483647 phase 5\n", 1), 3),
    ("a phase past its dilation", lambda text: text.replace("view values\n", "view values dilation 4 phase 4\n", 1), 3),
    ("a negative sample index", lambda text: text.replace("sample 30 0 1 ", "sample 30 -1 1 ", 1), 3),
    ("a sample index past 32 bits", lambda text: text.replace("sample 30 0 1 ", "sample 30 4294967296 1 ", 1), 3),
    ("records cut short", lambda text: text[:text.index("\ntree 2\n") - 2], 3),
    ("leaves past C", lambda text: text, 2),
]


@pytest.mark.parametrize("name, change, classes", FOREST_VARIANTS, ids=[v[0] for v in FOREST_VARIANTS])
def test_a_forest_file_is_read_as_ardel_classify_reads_it(tmp_path, name, change, classes):
    examples = FIXTURES.parents[2] / "examples"
    shutil.copyfile(examples / "cbf_train.txt", tmp_path / "train.txt")
    run_program("ARDEL_FOREST_PROGRAM", "train.txt", 30, 3, "--trees=6", cwd=tmp_path)
    written = (tmp_path / "train.txt_forest").read_bytes().decode("ascii")
    path = tmp_path / "forest"
    path.write_bytes(change(written).encode("ascii"))
    test = examples / "cbf_test.txt"
    run = subprocess.run([program("ARDEL_CLASSIFY_PROGRAM"), str(path), str(test), "90", str(classes)],
                         capture_output=True, text=True)
    labels = [1, 2, 3][:classes]
    if run.returncode != 0:
        assert run.stdout.startswith("ERROR") and run.stdout.count("\n") == 1
        with pytest.raises(ValueError) as told:
            ShapeletForestClassifier.load_forest(path, labels)
        assert str(told.value) == run.stdout.rstrip("\n")
        return
    expected = np.array([int(line.split()[2]) for line in run.stdout.splitlines()[:90]])
    X_test, _ = load_series(test)
    model = ShapeletForestClassifier.load_forest(path, labels)
    assert len(model.estimators_) == 6
    np.testing.assert_array_equal(model.predict(X_test) % 3, expected)
    # Saved again, the forest is the file as ardel_forest wrote it.
    model.save_forest(tmp_path / "saved")
    assert (tmp_path / "saved").read_bytes().decode("ascii") == written


def _channels_ts(path, seed):
    """A .ts file of 8 cases of 3 channels of 40 values, noise everywhere: class b's cases have
    a bump of 4 in channel 2, each at its own place. Returns its series as the programs read them."""
    rng = np.random.default_rng(seed)
    text = "@problemName channels\n@univariate false\n@dimensions 3\n@equalLength true\n@seriesLength 40\n"
    text += "@classLabel true a b\n@data\n"
    for k in range(8):
        values = np.round(rng.normal(size=(3, 40)), 2)
        if k % 2 == 1:
            values[1, 5 + 3 * k:13 + 3 * k] += 4
        text += ":".join(",".join(str(v) for v in channel) for channel in values) + (":b\n" if k % 2 else ":a\n")
    path.write_text(text)
    return load_series(path)


def test_a_forest_of_several_channels_is_the_programs(tmp_path):
    X, y = _channels_ts(tmp_path / "train.ts", 1)
    X_test, _ = _channels_ts(tmp_path / "test.ts", 2)
    assert X.shape == (8, 3, 40)
    # Dilations 1 and 2 on values and differences: each tree reads every channel in four views.
    options = dict(n_estimators=6, random_state=3, min_length=4, max_length=20, step=3, dilations=(1, 2))
    model = ShapeletForestClassifier(**options).fit(X, y)
    assert model.n_channels_ == 3
    assert {tree.view_ for tree in model.estimators_} >= {"values", "differences"}
    assert any("dilation 2" in tree.view_ for tree in model.estimators_)
    for tree in model.estimators_:
        assert tree.n_channels_ == 3
        assert all(1 <= node["channel"] <= 3 for node in tree.tree_ if not node["leaf"])
    model.save_forest(tmp_path / "saved")
    run_program("ARDEL_FOREST_PROGRAM", "train.ts", 8, 2, 20, 4, 3, "--trees=6", "--seed=3", "--dilations=1,2",
                cwd=tmp_path)
    saved = (tmp_path / "saved").read_bytes()
    assert saved.startswith(b"ardel forest 1\nchannels 3\ntrees 6\n")
    assert saved == (tmp_path / "train.ts_forest").read_bytes()

    # The program's classes are the .ts list's positions: a is 0, b is 1.
    loaded = ShapeletForestClassifier.load_forest(tmp_path / "saved", ["a", "b"])
    assert loaded.n_channels_ == 3
    for source, cases in (("train.ts", X), ("test.ts", X_test)):
        expected = np.array(["a", "b"])[cli_predictions(tmp_path, "saved", tmp_path / source, 8, 2)]
        np.testing.assert_array_equal(model.predict(cases), expected)
        np.testing.assert_array_equal(loaded.predict(cases), expected)
        np.testing.assert_array_equal(loaded.predict_proba(cases), model.predict_proba(cases))
        # A list of (d, m) arrays is the same series.
        np.testing.assert_array_equal(model.predict(list(cases)), expected)
    # Each tree explains and counts the cases in its own view of every channel, as it routes them.
    for tree in model.estimators_:
        assert [tree.explain(case)[-1]["label"] for case in X_test] == list(tree.predict(X_test))
        assert "series" in tree.to_svg(X_test, np.array(["a", "b"] * 4))


def test_a_channel_count_unlike_the_training_sets_is_refused_naming_both():
    X = np.zeros((4, 3, 20))
    X[1::2, 1, 5:9] = 5.0
    several = ShapeletForestClassifier(n_estimators=2, min_length=3, step=1, random_state=1).fit(X, [0, 1, 0, 1])
    one = ShapeletForestClassifier(n_estimators=2, min_length=3, step=1, random_state=1).fit(X[:, 1], [0, 1, 0, 1])
    for model, cases, message in (
            (several, X[:, :2], "X has 2 channels per series, but this ShapeletForestClassifier was fitted on "
                                "series of 3 channels"),
            (several, X[:, 1], "X has 1 channel per series, but this ShapeletForestClassifier was fitted on "
                               "series of 3 channels"),
            (one, X, "X has 3 channels per series, but this ShapeletForestClassifier was fitted on series of "
                     "1 channel")):
        with pytest.raises(ValueError, match=message):
            model.predict(cases)


_COUNT = re.compile(r"(node [0-9]+: candidate series|trees grown:) ([0-9]+) of ([0-9]+), [0-9]+\.[0-9] s"
                    r"(, about [0-9]+\.[0-9] s left)?\n")


def _counts(err):
    """The counts of standard error's progress lines, which it holds alone, each complete and
    telling what is left until all is done."""
    lines = [_COUNT.fullmatch(line) for line in err.splitlines(keepends=True)]
    assert lines and all(lines), err
    for line in lines:
        assert bool(line[4]) == (line[2] != line[3]), line[0]
    return [(line[1], int(line[2]), int(line[3])) for line in lines]


# verbose=1 writes the programs' progress lines to standard error: at most one a period (5
# seconds; ARDEL_PROGRESS_SECONDS=0, every count), then the last count, so that a fit shorter
# than the period writes that alone; the same forest or tree as verbose=0, which writes nothing.
@pytest.mark.parametrize("period", ["0", "100000"])
def test_verbose_writes_the_progress_lines_and_0_nothing(capfd, monkeypatch, period):
    monkeypatch.setenv("ARDEL_PROGRESS_SECONDS", period)
    X, y = bumps(count=12)
    forest = {"n_estimators": 3, "random_state": 1}
    for make, text in [(lambda **v: ShapeletForestClassifier(**forest, **v), "_forest_text"),
                       (lambda **v: ShapeletTreeClassifier(min_length=20, step=20, **v), "_tree_text")]:
        assert make().get_params()["verbose"] == 0
        quiet = make().fit(X, y)
        assert capfd.readouterr() == ("", "")
        loud = make(verbose=1).fit(X, y)
        out, err = capfd.readouterr()
        assert out == ""
        counts = _counts(err)
        assert counts[-1][1] == counts[-1][2]
        if text == "_forest_text":
            assert counts == [("trees grown:", k, 3) for k in ([1, 2, 3] if period == "0" else [3])]
        else:
            assert len(counts) > 1 if period == "0" else len(counts) == 1
        assert getattr(loud, text) == getattr(quiet, text)
def test_explain_gives_the_votes_and_every_trees_path_as_predict_and_the_program(tmp_path):
    # Labels 1 and 2 are classes 1 and 0 of the forest file: a tied vote goes to label 2, in
    # explain as in predict; each tree's path is its own explain in its own view, and
    # ardel_classify --explain on the saved forest names the same leaves and class.
    X, y = bumps(count=30)
    X_test, y_test = bumps(count=12, seed=1)
    model = ShapeletForestClassifier(n_estimators=4, random_state=0).fit(X, y + 1)
    proba, predicted = model.predict_proba(X_test), model.predict(X_test)
    assert {tree.view_ for tree in model.estimators_} == {"values", "differences", "values dilation 2 phase 1",
                                                          "differences dilation 2 phase 1"}
    saved, test = tmp_path / "forest", tmp_path / "test.txt"
    model.save_forest(saved)
    test.write_text("".join(f"{label} " + " ".join(f"{v:.17g}" for v in x) + "\n"
                            for label, x in zip(y_test + 1, X_test)))
    ties = 0
    for k, x in enumerate(X_test):
        explained = model.explain(x)
        json.dumps(explained)
        assert list(explained["votes"]) == [1, 2]
        np.testing.assert_array_equal(np.array(list(explained["votes"].values())) / 4, proba[k])
        assert explained["prediction"] == predicted[k]
        ties += proba[k][0] == 0.5
        assert [t["path"] for t in explained["trees"]] == [tree.explain(x) for tree in model.estimators_]
        assert [t["view"] for t in explained["trees"]] == [tree.view_ for tree in model.estimators_]
        assert [t["label"] for t in explained["trees"]] == [t["path"][-1]["label"] for t in explained["trees"]]
        if k < 3:
            text = run_program("ARDEL_CLASSIFY_PROGRAM", saved, test, len(X_test), 2, f"--explain={k + 1}",
                               cwd=tmp_path)
            leaves = [line.split()[3] for line in text.splitlines() if line.startswith("tree ") and " leaf " in line]
            assert leaves == [str(t["path"][-1]["node"]) for t in explained["trees"]]
            assert f"forest : predicted class {explained['prediction'] % 2} ," in text
    assert ties > 0
