"""The scikit-learn estimator of forests around the compiled forest."""
import numbers
import os

import numpy as np
from sklearn.base import BaseEstimator, ClassifierMixin
from sklearn.utils import check_random_state
from sklearn.utils.validation import check_is_fitted

from . import _ardel
from ._classifier import (_XFAIL_CHECKS, ShapeletTreeClassifier, _check_depth, _check_length,
                          _check_verbose, _cases, _check_channels, _class_numbers, _file_classes, _plain,
                          _program_classes, _save_pair, _set_width, _thread_count, _training_set)
from ._importance import importance_svg

_MOST_TREES = 100000
_RAW_DRAWS = ("tree", "node", "candidate", "both")


def _vote_order(classes):
    """The positions in `classes` from the lowest class number of the forest file up (for word
    labels their own order): of equal votes the first wins, as in ardel_classify."""
    codes = _program_classes(classes)
    return np.arange(len(classes)) if codes is None else np.argsort(codes, kind="stable")


class ShapeletForestClassifier(ClassifierMixin, BaseEstimator):
    """A forest of exact shapelet trees, the trees of the ardel_forest program.

    Each tree is the exact `ShapeletTreeClassifier` tree of its own draw of the training series,
    on its own length grid (the given one started at a random offset below `step`), on the
    series' values (the 1st, 3rd, ... tree) or their first differences (the 2nd, 4th, ...), of
    every value or every `dilations`-th, each node exact over the candidates of the share
    `candidates` of its series that it draws. The trees vote, and the class most trees give wins, the lowest of equally many: the lowest class
    number as `save_forest` writes it (GunPoint's labels 1 and 2 are classes 1 and 0, so label
    2 wins a tie; word labels are their positions in `classes_`), as in `ardel_classify` on
    the saved forest.

    Parameters
    ----------
    n_estimators : int, default=500
        Trees in the forest.
    max_samples : float or None, default=None
        Series per tree, as a share of the training set's (rounded, at least 2); above 0, at
        most 1. None is every series, at most 100.
    bootstrap : bool, default=False
        Draw each tree's series with replacement (True) or without.
    candidates : float, default=0.02
        The share of a node's series (rounded, at least one) whose candidates the node draws and
        searches; 1 is every candidate.
    dilations : sequence of int, default=(1, 2, 4, 8, 16)
        Trees 1 and 2 read every value (dilation 1), 3 and 4 every dilations[1]-th, ... in turn,
        from a phase of their own, on the length grid divided by the dilation; a dilation that
        leaves the longest length fewer than 8 values is left out. The forest of earlier
        releases is n_estimators=100, max_samples=0.75, bootstrap=True, candidates=1,
        dilations=(1,), raw_share=0 (`ardel_forest --classic`).
    min_length : int, default=10
        Shortest shapelet length tried.
    max_length : int or None, default=None
        Longest shapelet length tried; None is the longest training series.
    step : int, default=20
        Step between one tree's shapelet lengths; with their own offsets the trees together
        try every length.
    max_depth : int or None, default=None
        No leaf deeper than this (the root's depth is 0; 0 makes the root the only leaf); None
        is no limit.
    random_state : int, RandomState instance or None, default=None
        An integer is the forest's seed (the same forest as `ardel_forest --seed=S`); None or
        a RandomState draws one.
    n_jobs : int or None, default=None
        Threads: None is 1, -1 every core, -2 all but one, and so on. The forest is the same
        for every value.
    raw_share : float or None, default=None
        The share, from 0 to 1, of the raw distance (the Euclidean distance of the values as
        they are, so levels and amplitudes count) beside the z-normalised one (shapes alone);
        0 is the z-normalised distance throughout (`ardel_forest --raw-share=F`). None is
        the training set's own: 0.5, or 0 where every series has one mean and one deviation
        (z-normalised already), as `ardel_forest` settles it; `raw_share_` is the share used.
    raw_draw : {"tree", "node", "candidate", "both"}, default="candidate"
        How that share is drawn: whole trees, whole nodes, the candidate series within every
        node, or whole trees that try every candidate with each distance (`--raw-draw=W`).
        Each internal node of a tree's `tree_` says its "distance".
    verbose : {0, 1}, default=0
        1 writes `ardel_forest`'s progress lines to standard error, as off a terminal: at most
        one every 5 seconds (the trees grown of all, the time so far and, from the trees grown,
        an estimate of the time left), then the last count.

    Attributes
    ----------
    classes_ : ndarray
        The labels, in the order of `np.unique(y)`.
    estimators_ : list of ShapeletTreeClassifier
        The trees, each predicting, drawing (`to_svg`) and saving on its own; a tree's `view_`
        is "values" or "differences" (it reads the first differences of what it is given), with
        " dilation E phase F" when it reads every E-th value from value F (its `tree_`'s internal
        nodes then hold "dilation" and "phase", their shapelets' values E apart, and `explain`
        gives the times of each match),
        `sample_` the indices of its training series (a series drawn twice is there twice).
        Their search figures are not kept (None), as for a loaded tree; their `tree_` holds the
        shapelets and split distances they route with.
    seed_ : int
        The seed the forest was grown from.
    n_channels_ : int
        The channels per series of the training set (1, or d), as each tree's `n_channels_`;
        the nodes of a tree of several channels hold their shapelet's "channel" (from 1). Series
        given to predict must have as many.
    n_features_in_ : int
        The series length when X was a 2-D array.
    """

    def __init__(self, n_estimators=_ardel.DEFAULT_TREES, max_samples=None, bootstrap=False,
                 candidates=_ardel.DEFAULT_CANDIDATES, dilations=_ardel.DEFAULT_DILATIONS,
                 min_length=_ardel.DEFAULT_MIN_LENGTH, max_length=None, step=_ardel.DEFAULT_FOREST_STEP,
                 max_depth=None, random_state=None, n_jobs=None, raw_share=None,
                 raw_draw=_ardel.DEFAULT_RAW_DRAW, verbose=0):
        self.n_estimators = n_estimators
        self.max_samples = max_samples
        self.bootstrap = bootstrap
        self.candidates = candidates
        self.dilations = dilations
        self.min_length = min_length
        self.max_length = max_length
        self.step = step
        self.max_depth = max_depth
        self.random_state = random_state
        self.n_jobs = n_jobs
        self.raw_share = raw_share
        self.raw_draw = raw_draw
        self.verbose = verbose

    def _more_tags(self):
        return {"_xfail_checks": dict(_XFAIL_CHECKS)}

    def _seed(self):
        state = self.random_state
        if isinstance(state, numbers.Integral) and not isinstance(state, bool):
            if not 0 <= state < 2**64:
                raise ValueError(f"random_state must be from 0 to 2**64 - 1, not {state}")
            return int(state)
        return int(check_random_state(state).randint(0, 2**31 - 1))

    def fit(self, X, y):
        """Grows the forest on the series of X (a 2-D array or a list of 1-D arrays; series of
        d > 1 channels as a 3-D array `(n, d, m)` or a list of `(d, m_i)` arrays, each tree
        reading every channel in its view) with labels y. Ctrl-C interrupts it with
        KeyboardInterrupt."""
        trees = self.n_estimators
        if not isinstance(trees, numbers.Integral) or isinstance(trees, bool) or not 1 <= trees <= _MOST_TREES:
            raise ValueError(f"n_estimators must be an integer from 1 to {_MOST_TREES}, not {trees!r}")
        share = self.max_samples
        if share is not None and (not isinstance(share, numbers.Real) or isinstance(share, bool) or not 0 < share <= 1):
            raise ValueError(f"max_samples must be None or a number above 0 and at most 1, not {share!r}")
        candidates = self.candidates
        if not isinstance(candidates, numbers.Real) or isinstance(candidates, bool) or not 0 < candidates <= 1:
            raise ValueError(f"candidates must be a number above 0 and at most 1, not {candidates!r}")
        dilations = [self.dilations] if isinstance(self.dilations, numbers.Integral) else list(self.dilations)
        if (not 1 <= len(dilations) <= 8 or
                any(not isinstance(d, numbers.Integral) or isinstance(d, bool) or not 1 <= d <= 64 for d in dilations)):
            raise ValueError(f"dilations must be 1 to 8 integers from 1 to 64, not {self.dilations!r}")
        raw_share = self.raw_share
        if raw_share is not None and (not isinstance(raw_share, numbers.Real) or isinstance(raw_share, bool) or
                                      not 0 <= raw_share <= 1):
            raise ValueError(f"raw_share must be None or a number from 0 to 1, not {raw_share!r}")
        if not isinstance(self.raw_draw, str) or self.raw_draw not in _RAW_DRAWS:
            raise ValueError(f"raw_draw must be one of {_RAW_DRAWS}, not {self.raw_draw!r}")
        if not isinstance(self.bootstrap, (bool, np.bool_)):
            raise ValueError(f"bootstrap must be True or False, not {self.bootstrap!r}")
        depth = _check_depth(self.max_depth)
        verbose = _check_verbose(self.verbose)
        min_length = _check_length(self.min_length, "min_length")
        max_length = _check_length(self.max_length, "max_length", allow_none=True)
        step = _check_length(self.step, "step")
        threads = _thread_count(self.n_jobs)
        seed = self._seed()
        channels, width, codes = _training_set(self, X, y)
        grown = _ardel.grow_forest(channels[0], codes, int(trees), seed, 0.0 if share is None else float(share),
                                   bool(self.bootstrap), min_length, max_length, step, int(depth), threads,
                                   float(candidates), [int(d) for d in dilations],
                                   _ardel.RAW_SHARE_OF_THE_SET if raw_share is None else float(raw_share),
                                   str(self.raw_draw), channels[1:], verbose=verbose)
        self.seed_ = seed
        self.raw_share_ = grown["raw_share"]
        self.n_channels_ = len(channels)
        self._set_forest(grown["forest"], grown["trees"])
        _set_width(self, width)
        return self

    def _set_forest(self, text, trees):
        self._forest_text = text
        self.estimators_ = []
        for k, tree in enumerate(trees):
            model = ShapeletTreeClassifier._from_records(tree["records"].encode("latin-1"),
                                                         f"tree {k + 1} of the forest", self.classes_)
            model.min_length, model.max_length, model.step = tree["min_length"], tree["max_length"], tree["step"]
            model.view_ = tree["view"]
            model.sample_ = np.asarray(tree["sample"], dtype=np.int64)
            every, phase = model._dilation()
            if every > 1:  # its shapelets' values lie every E-th value apart
                for node in model.tree_:
                    if not node["leaf"]:
                        node["dilation"], node["phase"] = every, phase
            self.estimators_.append(model)

    def _votes(self, X):
        """Per series and class, the trees that vote for it."""
        check_is_fitted(self, "_forest_text")
        channels, _ = _cases(X)
        _check_channels(self, channels)
        votes = np.zeros((len(channels[0]), len(self.classes_)), dtype=np.int64)
        rows = np.arange(len(channels[0]))
        for tree in self.estimators_:
            # Each tree reads every channel of a case in its own view.
            codes, _ = _ardel.route(tree._tree_text, channels[0], tree.view_, channels[1:])
            np.add.at(votes, (rows, codes), 1)
        return votes

    def predict(self, X):
        """The label most trees give each series; of equal votes, the one of the lowest class
        number in the saved forest file."""
        votes = self._votes(X)
        order = _vote_order(self.classes_)
        return self.classes_[order[votes[:, order].argmax(axis=1)]]

    def predict_proba(self, X):
        """Per series the share of the trees that vote for each class, in the order of
        `classes_`."""
        return self._votes(X) / len(self.estimators_)

    def explain(self, x):
        """Why the forest gives one series `x` (as `predict` takes a series) its label:
        {"votes": {label: trees that give it, for every label of `classes_`, in their order},
        "prediction": the label `predict` gives (the most votes; of equal votes, the lowest
        class number, as `predict`), "trees": per tree in order {"tree" (its number, from 1),
        "view" (its `view_`), "label" (its vote), "path" (its `explain(x)`: each tree reads x
        in its own view)}}. `ardel_classify --explain` prints the same of a saved forest. Plain
        Python values: `json.dumps` takes it."""
        check_is_fitted(self, "_forest_text")
        trees = []
        counts = np.zeros(len(self.classes_), dtype=np.int64)
        positions = {label: k for k, label in enumerate(_plain(c) for c in self.classes_)}
        for k, tree in enumerate(self.estimators_):
            path = tree.explain(x)
            label = path[-1]["label"]
            counts[positions[label]] += 1
            trees.append({"tree": k + 1, "view": tree.view_, "label": label, "path": path})
        order = _vote_order(self.classes_)
        prediction = self.classes_[order[counts[order].argmax()]]
        return {"votes": {_plain(c): int(n) for c, n in zip(self.classes_, counts)}, "prediction": _plain(prediction),
                "trees": trees}

    def importance_svg(self, X, y, title=None):
        """Where the trees' shapelets match, class by class, as SVG text: the picture
        `ardel_importance_svg` draws of the saved forest and a file of the series X with the
        labels y (by default the training series). Per class of y its mean series is a line
        over a band of a cell per position, the darker the more information gain the nodes
        carry whose best matches on the class's series cover the position (each tree reading
        the series in its own view; a node's gain that of its split of the series of X that
        reach it). `title` heads the picture (by default "Shapelet matches", with the count)."""
        check_is_fitted(self, "_forest_text")
        return importance_svg(self, self._forest_text, "values", X, y, title)

    def save_forest(self, path):
        """Writes the forest file ardel_forest writes, beside the target first, so that an
        earlier file stays whole on failure, and its labels file with it as `save_tree` does;
        its leaves hold classes as `save_tree` writes them."""
        check_is_fitted(self, "_forest_text")
        codes = _class_numbers(self.classes_)
        text = self._forest_text if codes is None else _ardel.read_forest(self._forest_text, "forest", codes)["forest"]
        _save_pair(path, text, self.classes_)

    @classmethod
    def load_forest(cls, path, classes):
        """A forest from a file that ardel_forest (or `save_forest`) wrote; `classes` are its
        labels, as `load_tree` takes them. It predicts and saves; its trees draw."""
        classes, positions = _file_classes(classes, path)
        with open(path, "rb") as source:
            data = source.read()
        # The classifier's own reader: the forest ardel_classify reads, its leaves' classes the
        # positions of their labels in `classes`.
        read = _ardel.read_forest(data, os.fspath(path), [positions.get(code, -1) for code in range(len(classes))])
        model = cls()
        model.classes_ = classes
        model.seed_ = None
        model.n_channels_ = read["channels"]
        model._set_forest(read["forest"], read["trees"])
        return model
