"""The package builds, saves, routes and draws the very trees of the command-line programs."""
import errno
import json
import os
import re
import shutil

import numpy as np
import pytest

from ardel import ShapeletForestClassifier, ShapeletTreeClassifier, load_series
from conftest import FIXTURES, channel_bumps_ts, load_ucr, run_program, shared_file

PROGRAMS = {"matrix": "ARDEL_MATRIX_PROGRAM", "direct": "ARDEL_BOUND_PROGRAM"}


def cli_tree(tmp_path, train, count, classes, method, *lengths, options=()):
    copy = tmp_path / train.name
    shutil.copyfile(train, copy)
    run_program(PROGRAMS[method], copy.name, count, classes, *lengths, *options, cwd=tmp_path)
    return (tmp_path / (copy.name + "_tree")).read_text()


def cli_predictions(tmp_path, tree, test, count, classes):
    text = run_program("ARDEL_CLASSIFY_PROGRAM", tree, test, count, classes, cwd=tmp_path)
    # One line per series first: its index, true class and predicted class.
    rows = [line.split() for line in text.splitlines()[:count]]
    assert [int(row[0]) for row in rows] == list(range(count))
    return np.array([int(row[2]) for row in rows])


@pytest.mark.parametrize("name, classes, method, n_jobs", [
    ("GunPoint", 2, "matrix", None),
    ("GunPoint", 2, "direct", 3),
    ("ArrowHead", 3, "matrix", -1),
])
def test_tree_file_and_predictions_are_the_programs(tmp_path, name, classes, method, n_jobs):
    train, test = shared_file(f"{name}_TRAIN.txt"), shared_file(f"{name}_TEST.txt")
    X, y = load_ucr(train, classes)
    model = ShapeletTreeClassifier(method=method, n_jobs=n_jobs).fit(X, y)
    saved = tmp_path / "saved_tree"
    model.save_tree(saved)
    assert saved.read_text() == cli_tree(tmp_path, train, len(X), classes, method)

    X_test, y_test = load_ucr(test, classes)
    expected = cli_predictions(tmp_path, saved, test, len(X_test), classes)
    np.testing.assert_array_equal(model.predict(X_test), expected)
    assert model.score(X_test, y_test) == pytest.approx(np.mean(expected == y_test))


@pytest.mark.parametrize("name, classes, distance, method", [
    ("ItalyPowerDemand", 2, "raw", "direct"),
    ("Levels4", 4, "both", "matrix"),
])
def test_raw_distance_trees_are_the_programs(tmp_path, name, classes, distance, method):
    # Levels4's classes differ in level and amplitude alone. The labels, 1 to C, are the
    # classes 1, ..., C - 1, 0 of the tree file, so every leaf is relabelled when saved and loaded.
    train, test = shared_file(f"{name}_TRAIN.txt"), shared_file(f"{name}_TEST.txt")
    X, y = load_series(train)
    X_test, _ = load_series(test)
    model = ShapeletTreeClassifier(method=method, distance=distance, n_jobs=3).fit(X, y)
    model.save_tree(tmp_path / "saved_tree")
    written = cli_tree(tmp_path, train, len(X), classes, method, options=[f"--distance={distance}"])
    assert (tmp_path / "saved_tree").read_text() == written
    kinds = [node["distance"] for node in model.tree_ if not node["leaf"]]
    assert set(kinds) == ({"raw"} if distance == "raw" else {"raw", "normalised"})
    assert written.count("\ndistance raw\n") == kinds.count("raw")
    expected = cli_predictions(tmp_path, "saved_tree", test, len(X_test), classes)
    np.testing.assert_array_equal(model.predict(X_test) % classes, expected)
    # The program's file, as written and with CR LF line ends, loads as the fitted tree and
    # saves as the program wrote it.
    for file, text in (("program_tree", written), ("crlf_tree", written.replace("\n", "\r\n"))):
        (tmp_path / file).write_bytes(text.encode("ascii"))
        loaded = ShapeletTreeClassifier.load_tree(tmp_path / file, list(range(classes, 0, -1)))
        assert [node.get("distance") for node in loaded.tree_] == [node.get("distance") for node in model.tree_]
        np.testing.assert_array_equal(loaded.predict(X_test), model.predict(X_test))
        loaded.save_tree(tmp_path / "again")
        assert (tmp_path / "again").read_text() == written


def test_raw_distance_explanations_and_drawings_are_the_programs(tmp_path):
    # A tree of both distances: its paths cross raw and normalised nodes; ardel_classify
    # --explain says "raw distance" for a raw node, and the pictures are the program's.
    train, test = shared_file("Levels4_TRAIN.txt"), shared_file("Levels4_TEST.txt")
    X, y = load_series(train)
    X_test, y_test = load_series(test)
    model = ShapeletTreeClassifier(distance="both", n_jobs=3).fit(X, y)
    model.save_tree(tmp_path / "tree")
    kinds = set()
    for k in (1, 2, 3):
        path = model.explain(X_test[k - 1])
        assert json.loads(json.dumps(path)) == path
        told = run_program("ARDEL_CLASSIFY_PROGRAM", "tree", test, len(X_test), 4, f"--explain={k}", cwd=tmp_path)
        lines = told[told.index("Path of series"):].splitlines()[1:-1]
        assert len(lines) == len(path) - 1
        for step, line in zip(path[:-1], lines):
            words = "raw distance" if step["distance_kind"] == "raw" else "distance"
            assert f" , start {step['start']} , {words} {step['distance']:f} , " in line
            kinds.add(step["distance_kind"])
        run_program("ARDEL_TREE_SVG_PROGRAM", "tree", test, len(X_test), 4, f"--explain={k}", cwd=tmp_path)
        drawn = (tmp_path / f"tree_explain_{k}.svg").read_text()
        ours = model.explain_svg(X_test[k - 1], y_test[k - 1]).replace("; series 1 is", f"; series {k} is")
        assert ours[ours.index("</text>"):] == drawn[drawn.index("</text>"):]
    assert kinds == {"raw", "normalised"}
    run_program("ARDEL_TREE_SVG_PROGRAM", "tree", test, len(X_test), 4, cwd=tmp_path)
    title = f"Shapelet tree tree, {len(X_test)} series of {test}"
    assert model.to_svg(X_test, y_test, title=title) == (tmp_path / "tree.svg").read_text()
    assert ">raw, length " in model.to_svg()


def test_series_of_different_lengths(tmp_path):
    # The padded fixture: the 2018 archive's NaN padding ends each series.
    source = FIXTURES / "forms" / "padded.tsv"
    rows = [line.split("\t") for line in source.read_text().splitlines()]
    X = [np.array([float(v) for v in row[1:] if v != "NaN"]) for row in rows]
    y = np.array([int(float(row[0])) for row in rows]) % 2
    model = ShapeletTreeClassifier(min_length=3, max_length=8, step=2).fit(X, y)
    saved = tmp_path / "saved_tree"
    model.save_tree(saved)
    assert saved.read_text() == cli_tree(tmp_path, source, len(X), 2, "matrix", 8, 3, 2)
    assert "n_features_in_" not in vars(model)
    np.testing.assert_array_equal(model.predict(X), y)


def test_explain_of_series_shorter_than_a_shapelet_is_the_programs(tmp_path):
    # Series of 6 to 10 values for training, of 1 to 9 for the test: some too short for every
    # shapelet, some for the root's only. Where there is no match, start and distance are None
    # and the series goes to the upper side, as predict and ardel_classify route it.
    train = ["0 1 9 0 3 0 0", "1 3 2 1 0 5 5 0", "2 1 1 1 3 0 0 1 0", "0 2 9 0 3 3 3 3 3 1",
             "1 2 0 0 1 3 1 0 5 5 0", "2 3 2 3 1 2 0", "0 2 9 0 0 1 2 2", "1 0 0 3 3 0 5 5 0",
             "2 1 0 2 3 3 0 0 0 3"]
    test = ["0 1 9 0", "1 0 5 5 0 1", "2 1 1 3 0 0 1", "1 3 1 0 5 5 0", "1 1 3 1 0 5 5 0",
            "0 2 9 0 3 3 3 3 3", "2 4"]
    (tmp_path / "test.txt").write_text("\n".join(test) + "\n")
    as_series = lambda line: np.array([float(v) for v in line.split()[1:]])
    X, y = [as_series(line) for line in train], np.array([int(line.split()[0]) for line in train])
    X_test = [as_series(line) for line in test]
    model = ShapeletTreeClassifier(min_length=3, max_length=12, step=1).fit(X, y)
    model.save_tree(tmp_path / "tree")
    report = cli_predictions(tmp_path, "tree", "test.txt", len(test), 3)
    np.testing.assert_array_equal(model.predict(X_test), report)
    unmatched = 0
    for k, x in enumerate(X_test, start=1):
        path = model.explain(x)
        assert json.loads(json.dumps(path)) == path
        assert path[-1]["leaf"] and path[-1]["label"] == report[k - 1]
        told = run_program("ARDEL_CLASSIFY_PROGRAM", "tree", "test.txt", len(test), 3, f"--explain={k}",
                           cwd=tmp_path)
        lines = told[told.index("Path of series"):].splitlines()[1:-1]
        assert len(lines) == len(path) - 1
        node = 1
        for step, line in zip(path[:-1], lines):
            assert step["node"] == node and line.startswith(f"node {node} : length {step['length']} , ")
            if len(x) < step["length"]:
                assert step["start"] is None and step["distance"] is None and step["side"] == "upper"
                assert " , no match : " in line
                unmatched += 1
            else:
                assert f" , start {step['start']} , distance {step['distance']:f} , " in line
            assert line.endswith(f"split distance {step['split_distance']:f} , {step['side']}")
            node = 2 * node + (step["side"] == "upper")
        assert path[-1]["node"] == node
        # The drawing is the program's but for its title, which names the test file, and the
        # series' number, which explain_svg does not know.
        run_program("ARDEL_TREE_SVG_PROGRAM", "tree", "test.txt", len(test), 3, f"--explain={k}", cwd=tmp_path)
        drawn = (tmp_path / f"tree_explain_{k}.svg").read_text()
        ours = model.explain_svg(x, y=int(test[k - 1].split()[0])).replace("; series 1 is", f"; series {k} is")
        strip = lambda svg: svg[svg.index("</text>"):]
        assert strip(ours) == strip(drawn)
    assert unmatched > 0


def leaf_texts(svg):
    return re.findall(r'<text class="class"[^>]*>([^<]*)</text>', svg)


def test_drawing_is_the_programs(tmp_path):
    # GunPoint's labels as its files write them, 1 and 2: the classes 1 and 0 with C = 2.
    data = np.loadtxt(shared_file("GunPoint_TRAIN.txt"))
    X, y = data[:, 1:], data[:, 0].astype(int)
    model = ShapeletTreeClassifier().fit(X, y)
    tree = tmp_path / "tree"
    model.save_tree(tree)
    # Without test series the program knows the tree's class numbers only; the estimator its
    # labels too. The rest is the same drawing.
    run_program("ARDEL_TREE_SVG_PROGRAM", tree.name, cwd=tmp_path)
    drawn, ours = (tmp_path / "tree.svg").read_text(), model.to_svg(title=f"Shapelet tree {tree.name}")
    assert leaf_texts(drawn) == ["class 0", "class 1"]
    assert leaf_texts(ours) == ["label 2 (class 0)", "label 1"]
    without_leaf_texts = lambda svg: re.sub(r'<text class="class"[^>]*>[^<]*</text>', "", svg)
    assert without_leaf_texts(drawn) == without_leaf_texts(ours)

    # With the test file, whose labels the program reads, the two are one drawing.
    test = shared_file("GunPoint_TEST.txt")
    X_test = np.loadtxt(test)[:, 1:]
    y_test = np.loadtxt(test)[:, 0].astype(int)
    run_program("ARDEL_TREE_SVG_PROGRAM", tree.name, test, len(X_test), 2, cwd=tmp_path)
    title = f"Shapelet tree {tree.name}, {len(X_test)} series of {test}"
    drawn = (tmp_path / "tree.svg").read_text()
    assert leaf_texts(drawn) == ["label 2 (class 0)", "label 1"]
    assert model.to_svg(X_test, y_test, title=title) == drawn
    run_program("ARDEL_TREE_SVG_PROGRAM", tree.name, test, len(X_test), 2, "--explain=3", cwd=tmp_path)
    drawn = (tmp_path / "tree_explain_3.svg").read_text()
    ours = model.explain_svg(X_test[2], y_test[2]).replace("; series 1 is", "; series 3 is")
    assert ours[ours.index("</text>"):] == drawn[drawn.index("</text>"):]
    assert re.search(r">leaf \d+: label (2 \(class 0\)|1); series 3 is of label (2 \(class 0\)|1) \((right|wrong)\)<",
                     drawn)


def test_loaded_tree_predicts_as_the_fitted_one(tmp_path, gun_point):
    X, y = gun_point
    labels = np.where(y == 1, "gun", "point")
    model = ShapeletTreeClassifier().fit(X, labels)
    assert list(model.classes_) == ["gun", "point"]
    model.save_tree(tmp_path / "tree")
    loaded = ShapeletTreeClassifier.load_tree(tmp_path / "tree", model.classes_)
    np.testing.assert_array_equal(loaded.predict(X), model.predict(X))
    np.testing.assert_array_equal(loaded.apply(X), model.apply(X))
    assert [n["node"] for n in loaded.tree_] == [n["node"] for n in model.tree_]
    for fitted, read in zip(model.tree_, loaded.tree_):
        if not fitted["leaf"]:
            np.testing.assert_allclose(read["shapelet"], fitted["shapelet"], rtol=1e-5)
        else:
            assert read["class"] == fitted["class"]
    assert json.loads(json.dumps(loaded.tree_)) == loaded.tree_


def test_a_bad_tree_file_is_a_value_error(tmp_path):
    (tmp_path / "tree").write_text("1\n0\n5\n")
    with pytest.raises(ValueError, match="class"):
        ShapeletTreeClassifier.load_tree(tmp_path / "tree", ["a", "b"])
    for text in (b"2\n0\n1\n", b"1\n0\n\xff\n", b"1\n0\x00\n1\n"):
        (tmp_path / "tree").write_bytes(text)
        with pytest.raises(ValueError):
            ShapeletTreeClassifier.load_tree(tmp_path / "tree", ["a", "b"])


def test_numeric_labels_are_the_programs_classes_in_a_saved_tree(tmp_path):
    # GunPoint's own labels, 1 and 2: the programs read them as classes 1 and 0 (modulo C = 2).
    train, test = shared_file("GunPoint_TRAIN.txt"), shared_file("GunPoint_TEST.txt")
    data, test_data = np.loadtxt(train), np.loadtxt(test)
    X, y = data[:, 1:], data[:, 0]
    X_test, y_test = test_data[:, 1:], test_data[:, 0]
    model = ShapeletTreeClassifier().fit(X, y)
    assert model.classes_.tolist() == [1.0, 2.0]
    saved = tmp_path / "saved_tree"
    model.save_tree(saved)
    # The program's own tree of the file, and ardel_classify's classes of the test file.
    assert saved.read_text() == cli_tree(tmp_path, train, len(X), 2, "matrix")
    expected = cli_predictions(tmp_path, saved, test, len(X_test), 2)
    np.testing.assert_array_equal(model.predict(X_test).astype(int) % 2, expected)
    # Loaded with its labels in either order, or as strings of numbers, it predicts as fitted.
    for classes in ([1, 2], [2, 1], ["2", "1"]):
        loaded = ShapeletTreeClassifier.load_tree(saved, classes)
        np.testing.assert_array_equal(loaded.predict(X_test).astype(float), model.predict(X_test))
        loaded.save_tree(tmp_path / "again")
        assert (tmp_path / "again").read_text() == saved.read_text()


def test_labels_that_would_share_a_class_are_refused(tmp_path):
    X = np.cumsum(np.random.default_rng(1).normal(size=(12, 30)), axis=1)
    model = ShapeletTreeClassifier().fit(X, np.repeat([2, 4], 6))
    with pytest.raises(ValueError, match="the labels 2 and 4 are both class 0 with C = 2"):
        model.save_tree(tmp_path / "tree")
    assert not (tmp_path / "tree").exists()
    # The strings of numbers of an 11-class set sort as '0', '1', '10', '2', ...; saved, each
    # leaf holds its label's number.
    labels = np.array([str(k % 11) for k in range(33)])
    X = np.cumsum(np.random.default_rng(2).normal(size=(33, 30)), axis=1)
    eleven = ShapeletTreeClassifier().fit(X, labels)
    assert eleven.classes_.tolist()[:3] == ["0", "1", "10"]
    eleven.save_tree(tmp_path / "eleven")
    leaves = [r for r in _ardel_records(tmp_path / "eleven") if r["leaf"]]
    fitted = {n["node"]: n["class"] for n in eleven.tree_ if n["leaf"]}
    assert all(int(fitted[r["node"]]) == r["class_code"] for r in leaves)


def _ardel_records(path):
    from ardel import _ardel
    return _ardel.read_tree(path.read_bytes(), str(path), 0)


def test_word_labels_travel_in_the_labels_file(tmp_path):
    # The programs' fixture of word labels: a tree learned in Python, saved, classifies the
    # .ts file in ardel_classify as in Python; loaded with its words in any order, the same.
    source = FIXTURES / "forms" / "words.ts"
    X, y = load_series(source)
    model = ShapeletTreeClassifier(min_length=3, max_length=6, step=1).fit(X, y)
    assert model.classes_.tolist() == ["down", "up"]
    saved = tmp_path / "tree"
    model.save_tree(saved)
    assert (tmp_path / "tree.labels").read_text() == "ardel labels 1\ndown\nup\n"
    shutil.copyfile(source, tmp_path / "words.ts")
    classified = cli_predictions(tmp_path, saved, tmp_path / "words.ts", 6, 2)
    np.testing.assert_array_equal(model.classes_[classified], model.predict(X))
    for classes in (["down", "up"], ["up", "down"]):
        np.testing.assert_array_equal(ShapeletTreeClassifier.load_tree(saved, classes).predict(X), model.predict(X))
    with pytest.raises(ValueError, match="the tree's classes are"):
        ShapeletTreeClassifier.load_tree(saved, ["up", "sideways"])
    # The program's own tree of the file: its classes are @classLabel's order, up then down.
    cli_tree(tmp_path, source, 6, 2, "matrix", 6, 3, 1)
    program_tree = tmp_path / "words.ts_tree"
    loaded = ShapeletTreeClassifier.load_tree(program_tree, ["down", "up"])
    assert loaded.score(X, y) == model.score(X, y)
    # Saved again with numbers, the words go.
    ShapeletTreeClassifier(min_length=3, max_length=6, step=1).fit(X, (y == "up").astype(int)).save_tree(saved)
    assert not (tmp_path / "tree.labels").exists()


def _fitted_on_words(kind):
    """A tree or forest of the programs' fixture of word labels, its save and load methods."""
    X, y = load_series(FIXTURES / "forms" / "words.ts")
    grid = {"min_length": 3, "max_length": 6, "step": 1}
    if kind == "tree":
        return X, ShapeletTreeClassifier(**grid).fit(X, y), "save_tree", ShapeletTreeClassifier.load_tree
    forest = ShapeletForestClassifier(n_estimators=2, random_state=0, **grid).fit(X, y)
    return X, forest, "save_forest", ShapeletForestClassifier.load_forest


@pytest.mark.parametrize("kind", ["tree", "forest"])
def test_a_saved_file_and_its_labels_file_are_one_result(tmp_path, monkeypatch, kind):
    # Whatever fails, the earlier pair stands as it was, and nothing is left beside it.
    X, model, save, load = _fitted_on_words(kind)
    path, labels = tmp_path / "saved", tmp_path / "saved.labels"
    earlier = "ardel labels 1\nearlier\n"

    def save_failing(error):
        path.write_text("earlier\n")
        if not labels.is_dir():
            labels.write_text(earlier)
        with pytest.raises(OSError) as raised:
            getattr(model, save)(path)
        assert raised.value.errno == error
        assert path.read_text() == "earlier\n"
        assert labels.is_dir() or labels.read_text() == earlier
        assert sorted(os.listdir(tmp_path)) == ["saved", "saved.labels"]

    # A full disk when either file is synced.
    real_fsync = os.fsync
    for failing in (1, 2):
        synced = []

        def full_disk(handle):
            synced.append(handle)
            if len(synced) == failing:
                raise OSError(errno.ENOSPC, "No space left on device")
            real_fsync(handle)

        monkeypatch.setattr(os, "fsync", full_disk)
        save_failing(errno.ENOSPC)
        monkeypatch.undo()
    # The last rename, the tree's: the labels file put in place before it is put back.
    real_replace = os.replace

    def tree_not_replaced(source, target):
        if os.fspath(target) == os.path.realpath(path):
            raise OSError(errno.EIO, "Input/output error")
        real_replace(source, target)

    monkeypatch.setattr(os, "replace", tree_not_replaced)
    save_failing(errno.EIO)
    monkeypatch.undo()
    # A folder of the labels file's name.
    labels.unlink()
    labels.mkdir()
    save_failing(errno.EISDIR)
    labels.rmdir()
    # Saved, the two are the new pair.
    getattr(model, save)(path)
    assert labels.read_text() == "ardel labels 1\ndown\nup\n"
    np.testing.assert_array_equal(load(path, ["up", "down"]).predict(X), model.predict(X))


@pytest.mark.parametrize("kind", ["tree", "forest"])
def test_a_name_too_long_for_its_labels_file(tmp_path, kind):
    # Saving words under it fails before any file is written; a file of that name, which has
    # no labels file beside it, loads with its words in the order given.
    X, model, save, load = _fitted_on_words(kind)
    long = tmp_path / ("n" * 250)
    with pytest.raises(OSError) as raised:
        getattr(model, save)(long)
    assert raised.value.errno == errno.ENAMETOOLONG
    assert os.listdir(tmp_path) == []
    getattr(model, save)(tmp_path / "saved")
    shutil.copyfile(tmp_path / "saved", long)
    np.testing.assert_array_equal(load(long, ["down", "up"]).predict(X), model.predict(X))


def _as_ts(classic, target):
    """The classic text file's series as a .ts file, its labels listed out of order."""
    lines = ["@problemName cbf", "@univariate true", "@classLabel true 2 3 1", "@data"]
    for row in classic.read_text().split("\n"):
        if row.strip():
            label, *values = row.split()
            lines.append(",".join(values) + ":" + label)
    target.write_text("\n".join(lines) + "\n")


def test_every_form_and_interface_classifies_alike(tmp_path):
    # Learned by the program or in Python, from the text form or the .ts form; classified by
    # ardel_classify on either form or by predict: one accuracy for every pair.
    examples = FIXTURES.parents[2] / "examples"
    source = tmp_path / "source"
    source.mkdir()
    for name in ("cbf_train", "cbf_test"):
        shutil.copyfile(examples / f"{name}.txt", source / f"{name}.txt")
        _as_ts(source / f"{name}.txt", source / f"{name}.ts")
    X_test, y_test = load_series(source / "cbf_test.txt")
    trees = {}
    for form in ("txt", "ts"):
        trees[f"program {form}"] = tmp_path / f"cbf_train.{form}_tree"
        cli_tree(tmp_path, source / f"cbf_train.{form}", 30, 3, "matrix")
        X, y = load_series(source / f"cbf_train.{form}")
        trees[f"python {form}"] = tmp_path / f"python_{form}_tree"
        ShapeletTreeClassifier().fit(X, y).save_tree(trees[f"python {form}"])
    scores = {}
    for learned, tree in trees.items():
        for form in ("txt", "ts"):
            predicted = cli_predictions(tmp_path, tree, source / f"cbf_test.{form}", 90, 3)
            scores[(learned, f"ardel_classify {form}")] = np.mean(predicted == y_test % 3)
        loaded = ShapeletTreeClassifier.load_tree(tree, [3, 1, 2])
        scores[(learned, "predict")] = loaded.score(X_test, y_test)
    assert len(set(scores.values())) == 1 and min(scores.values()) > 0.5, scores


@pytest.mark.parametrize("method", ["matrix", "direct"])
def test_a_tree_of_several_channels_is_the_programs(tmp_path, method):
    (tmp_path / "source").mkdir()
    source = tmp_path / "source" / "bumps.ts"
    source.write_text(channel_bumps_ts())
    X, y = load_series(source)
    assert X.shape == (6, 3, 12)
    model = ShapeletTreeClassifier(min_length=3, max_length=6, step=1, method=method).fit(X, y)
    model.save_tree(tmp_path / "tree")
    assert (tmp_path / "tree").read_text() == cli_tree(tmp_path, source, 6, 2, method, 6, 3, 1)
    assert (tmp_path / "tree").read_text().startswith("ardel channels 3\n1\nchannel 2\n")
    # The program's classes are the .ts list's positions: a is 0, b is 1.
    expected = cli_predictions(tmp_path, "tree", source, 6, 2)
    np.testing.assert_array_equal(model.predict(X), np.array(["a", "b"])[expected])
    told = run_program("ARDEL_CLASSIFY_PROGRAM", "tree", source, 6, 2, "--explain=2", cwd=tmp_path)
    step = model.explain(X[1])[0]
    assert f"node 1 : channel {step['channel']} , length {step['length']} , start {step['start']} , " in told
    # The drawings are the program's, each shapelet's channel named.
    run_program("ARDEL_TREE_SVG_PROGRAM", "tree", cwd=tmp_path)
    assert model.to_svg(title="Shapelet tree tree") == (tmp_path / "tree.svg").read_text()
    assert ">channel 2, length 6<" in model.to_svg()
    run_program("ARDEL_TREE_SVG_PROGRAM", "tree", source, 6, 2, cwd=tmp_path)
    assert (model.to_svg(X, y, title=f"Shapelet tree tree, 6 series of {source}")
            == (tmp_path / "tree.svg").read_text())
    run_program("ARDEL_TREE_SVG_PROGRAM", "tree", source, 6, 2, "--explain=2", cwd=tmp_path)
    drawn = (tmp_path / "tree_explain_2.svg").read_text()
    ours = model.explain_svg(X[1], y="b").replace("; series 1 is", "; series 2 is")
    assert ours[ours.index("</text>"):] == drawn[drawn.index("</text>"):]
    assert ">node 1: channel 2, shapelet of length 6, " in ours
