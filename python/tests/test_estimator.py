"""The classifier as scikit-learn sees it: its checks, model selection, validation, Ctrl-C."""
import json
import os
import pickle
import re
import signal
import threading
import time

import numpy as np
import pytest
from sklearn.base import clone
from sklearn.model_selection import GridSearchCV, cross_val_score
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import FunctionTransformer
from sklearn.utils.estimator_checks import check_estimator

from ardel import ShapeletForestClassifier, ShapeletTreeClassifier


def bumps(count=40, length=60, seed=0):
    """Random walks; class 1 carries a bump of width 12 at a random place."""
    rng = np.random.default_rng(seed)
    X = np.cumsum(rng.normal(size=(count, length)), axis=1) * 0.1
    y = np.arange(count) % 2
    for k in np.nonzero(y)[0]:
        at = rng.integers(0, length - 12)
        X[k, at:at + 12] += 3 * np.sin(np.linspace(0, np.pi, 12))
    return X, y


def test_passes_scikit_learns_checks():
    # Checks that assume interchangeable feature columns are listed, with reasons, in the
    # estimator's _xfail_checks tag and are skipped by check_estimator.
    check_estimator(ShapeletTreeClassifier())


def test_model_selection_and_pipelines():
    X, y = bumps()
    assert cross_val_score(ShapeletTreeClassifier(), X, y, cv=3).mean() > 0.8
    search = GridSearchCV(ShapeletTreeClassifier(step=5), {"min_length": [5, 12]}, cv=3).fit(X, y)
    assert search.best_params_["min_length"] in (5, 12)
    pipeline = make_pipeline(FunctionTransformer(lambda a: a * 2.0), ShapeletTreeClassifier())
    assert pipeline.fit(X, y).score(X, y) == 1.0

    model = ShapeletTreeClassifier(max_length=30, method="direct", n_jobs=2)
    copy = clone(model)
    assert copy.get_params() == model.get_params()
    assert copy.set_params(step=3).step == 3


def test_fitted_figures_and_pickling():
    X, y = bumps()
    model = ShapeletTreeClassifier(method="direct").fit(X, np.where(y == 1, "bump", "flat"))
    assert list(model.classes_) == ["bump", "flat"]
    root = model.tree_[0]
    assert root["node"] == 1 and not root["leaf"]
    # The window cut from X, as the tree file writes it: six significant digits.
    window = X[root["series"], root["start"]:root["start"] + root["length"]]
    assert root["shapelet"] == [float(f"{v:g}") for v in window]
    assert json.loads(json.dumps(model.tree_)) == model.tree_  # plain Python values
    assert model.n_candidates_ == sum(r["total_candidates"] for r in model.node_reports_) > 0
    assert {"bhool_count", "gain", "gap", "entropy", "seconds"} <= set(model.node_reports_[0])
    proba = model.predict_proba(X)
    np.testing.assert_array_equal(model.classes_[proba.argmax(axis=1)], model.predict(X))
    leaves = {n["node"] for n in model.tree_ if n["leaf"]}
    assert set(model.apply(X)) <= leaves
    again = pickle.loads(pickle.dumps(model))
    np.testing.assert_array_equal(again.predict(X), model.predict(X))
    assert "<svg" in model.to_svg() and "n = " in model.to_svg(X, model.predict(X))


def test_tree_holds_what_the_model_routes_with(tmp_path):
    # A fitted tree and a forest's trees of either view: their tree_ is the saved file's tree,
    # and each shapelet of tree_ gives the very distances explain reports.
    X, y = bumps()
    forest = ShapeletForestClassifier(n_estimators=2, random_state=1).fit(X, y)
    models = [ShapeletTreeClassifier(step=7).fit(X, y), *forest.estimators_]
    assert [getattr(model, "view_", "values") for model in models] == ["values", "values", "differences"]

    def model_of(nodes):
        return [(n["node"], n["leaf"], n.get("class"), n.get("length"), n.get("shapelet"), n.get("split_distance"))
                for n in nodes]

    def best_distance(shapelet, x, distance):
        # A raw node compares the values as they are; a normalised one z-normalises both first.
        same = lambda a: a
        normalised = lambda a: (a - a.mean(axis=-1, keepdims=True)) / a.std(axis=-1, keepdims=True)
        form = same if distance == "raw" else normalised
        windows = np.lib.stride_tricks.sliding_window_view(x, len(shapelet))
        return np.sqrt(((form(windows) - form(np.array(shapelet))) ** 2).sum(axis=1)).min()

    for model in models:
        model.save_tree(tmp_path / "tree")
        saved = ShapeletTreeClassifier.load_tree(tmp_path / "tree", model.classes_)
        assert model_of(model.tree_) == model_of(saved.tree_)
        nodes = {n["node"]: n for n in model.tree_}
        for x in X[:6]:
            seen = x if getattr(model, "view_", "values") == "values" else np.diff(x)
            for step in model.explain(x)[:-1]:
                node = nodes[step["node"]]
                assert step["split_distance"] == node["split_distance"]
                assert step["distance"] == pytest.approx(best_distance(node["shapelet"], seen, node["distance"]),
                                                         rel=1e-11, abs=1e-7)


def test_threads_change_nothing():
    X, y = bumps(count=30)
    trees = []
    for n_jobs in (None, 1, 4, -1):
        model = ShapeletTreeClassifier(min_length=5, step=7, n_jobs=n_jobs).fit(X, y)
        trees.append(model._tree_text)
    assert all(tree == trees[0] for tree in trees)


@pytest.mark.parametrize("X, y, message", [
    ([[1.0, np.nan, 2.0], [1.0, 2.0, 3.0]], [0, 1], "NaN"),
    ([[1.0, np.inf, 2.0], [1.0, 2.0, 3.0]], [0, 1], "infinity"),
    ([[1.0, 2.0, 3.0]], [0], "minimum of 2"),
    ([np.array([1.0, 2.0]), np.array([])], [0, 1], "no values"),
    ([np.array([1.0, np.nan, 2.0]), np.array([1.0])], [0, 1], "NaN followed by a number"),
    ([np.ones((2, 2)), np.ones(3)], [0, 1], "series 1 of X has 1 channel, series 0 2: every series needs the same"),
    ([np.ones((1, 1, 2)), np.ones(3)], [0, 1], "1-D"),
    ([np.ones((2, 4)), np.array([[1.0, 2.0, np.nan], [1.0, 2.0, 3.0]])], [0, 1],
     r"series 1 of X has channels of different lengths \[2, 3\]"),
    (np.array([[[1.0, 2.0], [1.0, np.inf]]] * 2), [0, 1], "infinity"),
    ([[np.nan, np.nan], [1.0, 2.0]], [0, 1], "no values"),
    (np.ones((3, 4)), [0, 1], "labels"),
    (np.ones((2, 0)), [0, 1], "feature"),
    ([[1e200, 1.0], [1.0, 2.0]], [0, 1], "square"),
    ([[1e-160, 1e-160], [1.0, 2.0]], [0, 1], "vanish"),
])
def test_bad_series_are_value_errors(X, y, message):
    with pytest.raises(ValueError, match=message):
        ShapeletTreeClassifier().fit(X, y)


@pytest.mark.parametrize("parameters, message", [
    ({"min_length": 0}, "min_length"),
    ({"step": 2.5}, "step"),
    ({"max_length": -3}, "max_length"),
    ({"method": "fast"}, "method"),
    ({"distance": "plain"}, "distance must be one of"),
    ({"distance": None}, "distance must be one of"),
    ({"n_jobs": 0}, "n_jobs"),
    ({"n_jobs": 5000}, "n_jobs"),
])
def test_bad_parameters_are_value_errors(parameters, message):
    X, y = bumps(count=4, length=20)
    with pytest.raises(ValueError, match=message):
        ShapeletTreeClassifier(**parameters).fit(X, y)


def test_ctrl_c_interrupts_a_long_fit():
    rng = np.random.default_rng(1)
    X, y = rng.normal(size=(400, 500)), np.arange(400) % 3  # minutes of search
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        ShapeletTreeClassifier(min_length=10, step=1, method="direct", n_jobs=2).fit(X, y)
    assert time.monotonic() - started < 10


def test_save_tree_keeps_the_earlier_file_whole(tmp_path, monkeypatch):
    X, y = bumps(count=20)
    model = ShapeletTreeClassifier().fit(X, y)
    path = tmp_path / "tree"
    path.write_text("earlier")
    # Through a link, the file it leads to is replaced and the link stays.
    link = tmp_path / "link"
    link.symlink_to(path)
    model.save_tree(link)
    assert link.is_symlink() and path.read_text() == model._tree_text
    # A write that fails (a full disk): the error, the earlier file as it was, nothing beside.
    path.write_text("earlier")

    def full_disk(_):
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(os, "fsync", full_disk)
    with pytest.raises(OSError, match="No space"):
        model.save_tree(path)
    assert path.read_text() == "earlier"
    assert sorted(os.listdir(tmp_path)) == ["link", "tree"]
    monkeypatch.undo()
    model.save_tree(os.devnull)  # a device: written in place


def test_max_depth_and_verbose(capfd):
    # The programs' fixture: the root sends class 1 below; its upper child holds classes 0, 0,
    # 2, 2, split further without a limit.
    from conftest import FIXTURES
    data = np.loadtxt(FIXTURES / "one_leaf_then_split.txt")
    X, y = data[:, 1:], data[:, 0].astype(int)
    grid = {"min_length": 3, "max_length": 3, "step": 1}
    full = ShapeletTreeClassifier(**grid).fit(X, y)
    assert [n["node"] for n in full.tree_] == [1, 2, 3, 6, 7]
    np.testing.assert_array_equal(full.predict_proba(X), np.eye(3)[y])

    one = ShapeletTreeClassifier(**grid, max_depth=1, verbose=1).fit(X, y)
    assert [(n["node"], n["leaf"], n.get("class")) for n in one.tree_] == [(1, False, None), (2, True, 1), (3, True, 0)]
    assert one.tree_[0]["split_distance"] == full.tree_[0]["split_distance"]
    np.testing.assert_array_equal(one.predict_proba(X), [[0.5, 0, 0.5]] * 2 + [[0, 1, 0]] * 2 + [[0.5, 0, 0.5]] * 2)
    np.testing.assert_array_equal(one.predict(X), [0, 0, 1, 1, 0, 0])
    assert re.fullmatch(r"node 1: candidate series 6 of 6, [0-9]+\.[0-9] s\n", capfd.readouterr().err)

    root = ShapeletTreeClassifier(**grid, max_depth=0).fit(X, y)
    assert root.tree_ == [{"node": 1, "leaf": True, "class": 0, "n_series": 6}]
    np.testing.assert_allclose(root.predict_proba(X[:1]), [[1 / 3, 1 / 3, 1 / 3]])
    deep = ShapeletTreeClassifier(**grid, max_depth=5).fit(X, y)
    assert deep._tree_text == full._tree_text
    for bad in (-1, 63, 1.5, True):
        with pytest.raises(ValueError, match="max_depth must be None or an integer from 0 to 62"):
            ShapeletTreeClassifier(max_depth=bad).fit(X, y)
    with pytest.raises(ValueError, match="verbose must be 0 or 1"):
        ShapeletTreeClassifier(verbose=2).fit(X, y)


def test_the_shapes_of_aeon_sktime_and_tslearn():
    X, y = bumps(count=20, length=40)
    reference = ShapeletTreeClassifier().fit(X, y)
    # aeon's and sktime's (n, 1, m), and their unequal-length list of (1, m_i) arrays.
    assert ShapeletTreeClassifier().fit(X[:, np.newaxis, :], y)._tree_text == reference._tree_text
    assert ShapeletTreeClassifier().fit([row[np.newaxis, :] for row in X], y)._tree_text == reference._tree_text
    np.testing.assert_array_equal(reference.predict(X[:, np.newaxis, :]), reference.predict(X))
    # tslearn's and the 2018 archive's NaN padding ends each series, as the .tsv reader does.
    lengths = [40 - (k % 5) for k in range(20)]
    padded = X.copy()
    for k, length in enumerate(lengths):
        padded[k, length:] = np.nan
    trimmed = [X[k, :length] for k, length in enumerate(lengths)]
    model = ShapeletTreeClassifier().fit(padded, y)
    assert model._tree_text == ShapeletTreeClassifier().fit(trimmed, y)._tree_text
    assert "n_features_in_" not in vars(model)
    np.testing.assert_array_equal(model.predict(padded), model.predict(trimmed))


@pytest.mark.parametrize("distance", ["normalised", "raw"])
def test_explain_follows_the_classifier_and_a_plain_scan(distance):
    from conftest import FIXTURES
    from ardel import _ardel, load_series
    examples = FIXTURES.parents[2] / "examples"
    X, y = load_series(examples / "cbf_train.txt")
    X_test, _ = load_series(examples / "cbf_test.txt")
    model = ShapeletTreeClassifier(distance=distance).fit(X, y)
    # The shapelets as the tree file holds them: what the classifier routes by.
    shapelets = {r["node"]: r["shapelet"] for r in _ardel.read_tree(model._tree_text, "tree", 0) if not r["leaf"]}
    assert all(node["distance"] == distance for node in model.tree_ if not node["leaf"])

    def normalised(values):
        if distance == "raw":  # the values as they are
            return values
        spread = values.std()
        return (values - values.mean()) / (spread if spread > 0 else 1.0)

    for x, predicted in zip(X_test, model.predict(X_test)):
        path = model.explain(x)
        assert json.loads(json.dumps(path)) == path
        assert path[-1]["leaf"] and path[-1]["label"] == predicted
        node = 1
        for step in path[:-1]:
            assert step["node"] == node and not step["leaf"] and step["distance_kind"] == distance
            shapelet = normalised(shapelets[node])
            length = len(shapelet)
            distances = [np.linalg.norm(normalised(x[k:k + length]) - shapelet) for k in range(len(x) - length + 1)]
            assert step["start"] == int(np.argmin(distances))  # the earliest of equal minima
            assert step["distance"] == pytest.approx(min(distances), rel=1e-9)
            assert step["side"] == ("lower" if step["distance"] <= step["split_distance"] else "upper")
            node = 2 * node + (step["side"] == "upper")
        assert path[-1]["node"] == node
    # Five values match no shapelet: every step says so and takes the upper side, as predict.
    short = model.explain(X_test[0][:5])
    assert all(s["start"] is None and s["distance"] is None and s["side"] == "upper" for s in short[:-1])
    assert short[-1]["label"] == model.predict([X_test[0][:5]])[0]
    with pytest.raises(ValueError, match="NaN"):
        model.explain(np.array([1.0, np.nan, 2.0]))


def test_explain_svg_is_the_programs_drawing(tmp_path):
    import subprocess
    from conftest import FIXTURES, program
    from ardel import load_series
    examples = FIXTURES.parents[2] / "examples"
    X, y = load_series(examples / "cbf_train.txt")
    X_test, y_test = load_series(examples / "cbf_test.txt")
    model = ShapeletTreeClassifier().fit(X, y)
    model.save_tree(tmp_path / "tree")
    title = "Why series 1 of cbf_test.txt gets its class from tree"
    subprocess.run([program("ARDEL_TREE_SVG_PROGRAM"), "tree", str(examples / "cbf_test.txt"), "90", "3",
                    "--explain=1"], cwd=tmp_path, check=True, capture_output=True)
    drawn = (tmp_path / "tree_explain_1.svg").read_text()
    # The same picture but for its title (the program names the test file by its path).
    ours = model.explain_svg(X_test[0], y_test[0], title=title)
    assert ours.count('class="panel"') == len(model.explain(X_test[0])) - 1
    strip = lambda svg: svg[svg.index('</text>'):]
    assert strip(ours) == strip(drawn)
    assert "no match, as the series (5 values) is shorter than the shapelet" in model.explain_svg(X_test[0][:5])


def channel_bumps():
    """The 3-channel bump cases as an array (n, 3, m) and their labels."""
    from conftest import channel_bumps_ts
    import tempfile
    from ardel import load_series
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bumps.ts")
        with open(path, "w") as out:
            out.write(channel_bumps_ts())
        return load_series(path)


def test_series_of_several_channels(tmp_path):
    X, y = channel_bumps()
    model = ShapeletTreeClassifier(min_length=3, max_length=6, step=1).fit(X, y)
    assert model.n_channels_ == 3
    root = model.tree_[0]
    assert root["channel"] == 2 and all("channel" not in node for node in model.tree_ if node["leaf"])
    # The shapelet is the window of channel 2 it was cut from.
    assert root["shapelet"] == list(X[root["series"], 1, root["start"]:root["start"] + root["length"]])
    np.testing.assert_array_equal(model.predict(X), y)
    np.testing.assert_array_equal(model.predict_proba(X)[:, 1], y == "b")
    # A list of (d, m_i) arrays is the same set.
    np.testing.assert_array_equal(model.predict(list(X)), y)
    assert ShapeletTreeClassifier(min_length=3, max_length=6, step=1).fit(list(X), y)._tree_text == model._tree_text
    for k, x in enumerate(X):
        path = model.explain(x)
        assert [step["channel"] for step in path[:-1]] == [2] and path[-1]["label"] == y[k]
        assert json.loads(json.dumps(path)) == path
    model.save_tree(tmp_path / "tree")
    loaded = ShapeletTreeClassifier.load_tree(tmp_path / "tree", ["a", "b"])
    assert loaded.n_channels_ == 3 and loaded.tree_[0]["channel"] == 2
    np.testing.assert_array_equal(loaded.predict(X), y)
    loaded.save_tree(tmp_path / "again")
    assert (tmp_path / "again").read_text() == (tmp_path / "tree").read_text()
    again = pickle.loads(pickle.dumps(model))
    np.testing.assert_array_equal(again.predict(X), y)
    assert again.explain(X[1]) == model.explain(X[1])
    # Cross-validation takes the 3-D array's folds as it takes rows.
    folds = [(np.array([0, 1, 2, 3]), np.array([4, 5])), (np.array([2, 3, 4, 5]), np.array([0, 1]))]
    scores = cross_val_score(ShapeletTreeClassifier(min_length=3, max_length=6, step=1), X, y, cv=folds)
    by_hand = [ShapeletTreeClassifier(min_length=3, max_length=6, step=1).fit(X[fit], y[fit]).score(X[test], y[test])
               for fit, test in folds]
    np.testing.assert_array_equal(scores, by_hand)


@pytest.mark.parametrize("X, name, message", [
    (np.zeros((2, 2, 12)), "X", "X has 2 channels per series, but this ShapeletTreeClassifier was fitted on series "
                                "of 3 channels"),
    (np.zeros((2, 12)), "X", "X has 1 channel per series, but .* of 3 channels"),
    (np.zeros((4, 12)), "x", "x has 4 channels per series, but .* of 3 channels"),
    (np.zeros(12), "x", "x has 1 channel per series, but .* of 3 channels"),
])
def test_series_of_other_channels_are_value_errors(X, name, message):
    X_fit, y = channel_bumps()
    model = ShapeletTreeClassifier(min_length=3, max_length=6, step=1).fit(X_fit, y)
    with pytest.raises(ValueError, match=message):
        model.predict(X) if name == "X" else model.explain(X)


def test_a_tree_of_one_channel_refuses_several():
    X, y = bumps(count=10, length=20)
    model = ShapeletTreeClassifier().fit(X, y)
    with pytest.raises(ValueError, match="X has 2 channels per series, but .* of 1 channel$"):
        model.predict(np.stack([X, X], axis=1))
