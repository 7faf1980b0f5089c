"""The picture of where the shapelets match: the program's picture, well formed, darker where
the fixture forest's known matches fall."""
import shutil
import xml.etree.ElementTree as ElementTree

import numpy as np
import pytest

from ardel import ShapeletForestClassifier, ShapeletTreeClassifier
from conftest import FIXTURES, run_program

EXAMPLES = FIXTURES.parents[2] / "examples"
SVG = "{http://www.w3.org/2000/svg}"


def test_a_forests_picture_is_the_programs(tmp_path):
    train = EXAMPLES / "cbf_train.txt"
    data = np.loadtxt(train)
    X, y = data[:, 1:], data[:, 0].astype(int)
    model = ShapeletForestClassifier(n_estimators=12, random_state=3).fit(X, y)
    model.save_forest(tmp_path / "saved")
    shutil.copyfile(train, tmp_path / train.name)
    assert run_program("ARDEL_IMPORTANCE_SVG_PROGRAM", "saved", train.name, len(X), 3,
                       cwd=tmp_path) == "saved_importance.svg\n"
    title = f"Shapelet matches of saved, {len(X)} series of {train.name}"
    assert model.importance_svg(X, y, title=title) == (tmp_path / "saved_importance.svg").read_text()
    # A tree of the forest alone, in its own view, as the program draws the tree's records.
    tree = model.estimators_[1]
    assert tree.view_ != "values"
    svg = ElementTree.fromstring(tree.importance_svg(X, y))
    assert len([g for g in svg.iter(SVG + "g") if g.get("class") == "class-panel"]) == 3


def test_the_band_is_darkest_where_the_known_matches_fall():
    model = ShapeletForestClassifier.load_forest(FIXTURES / "importance" / "forest", [0, 1])
    rows = [line.split() for line in (FIXTURES / "importance" / "train.txt").read_text().splitlines()]
    X = np.array([[float(v) for v in row[1:]] for row in rows])
    y = np.array([int(row[0]) for row in rows])
    svg = ElementTree.fromstring(model.importance_svg(X, y))
    panels = [g for g in svg.iter(SVG + "g") if g.get("class") == "class-panel"]
    assert [g.get("data-class") for g in panels] == ["0", "1"]
    for panel, (first, middle, last) in zip(panels, [(8, 9, 10), (4, 5, 6)]):
        cells = [r for r in panel.iter(SVG + "rect") if r.get("class") == "cell"]
        assert [int(c.get("data-position")) for c in cells] == list(range(12))
        weights = [float(c.get("data-weight")) for c in cells]
        assert weights[middle] == pytest.approx(np.log(2), abs=1e-5)
        assert weights[first] == weights[last] == pytest.approx(2 * np.log(2) / 3, abs=1e-5)
        assert all(w == 0 for p, w in enumerate(weights) if not first <= p <= last)
        assert float(cells[middle].get("data-darkness")) > float(cells[first].get("data-darkness")) > 0
        assert cells[middle].get("fill") != cells[first].get("fill")
    with pytest.raises(ValueError, match="the label 7 of y is none of the classes"):
        model.importance_svg(X, [0, 1, 7, 0])


def test_a_trees_picture_reads_its_series():
    X = np.zeros((4, 12))
    X[:2, 4:7] = [1, 5, 1]
    model = ShapeletTreeClassifier(min_length=3, max_length=3).fit(X + np.arange(12) * 0.01, [1, 1, 0, 0])
    svg = ElementTree.fromstring(model.importance_svg(X, [1, 1, 0, 0]))
    assert len([r for r in svg.iter(SVG + "rect") if r.get("class") == "cell"]) == 24
