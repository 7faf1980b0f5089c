"""The scikit-learn estimator around the compiled learner."""
import errno
import math
import numbers
import os
import stat
import tempfile

import numpy as np
from sklearn.base import BaseEstimator, ClassifierMixin
from sklearn.utils import check_array
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_is_fitted, column_or_1d

from . import _ardel

_METHODS = ("matrix", "direct")
_DISTANCES = ("normalised", "raw", "both")
_MAX_THREADS = 1024

# Checks of scikit-learn's suite that assume features are interchangeable columns; here they
# are time points, and a shapelet is a window of at least `min_length` of them.
_TWO_COLUMN_BLOBS = (
    "the check's data are two-column blobs: a series of 2 values holds no window of the "
    "default minimum shapelet length 10, so the tree is one leaf (and z-normalised windows of "
    "2 values carry no shape)"
)
_XFAIL_CHECKS = {
    "check_classifiers_train": _TWO_COLUMN_BLOBS,
    "check_classifiers_classes": _TWO_COLUMN_BLOBS,
}


def _series_list(X, name="X"):
    """X as a list of 1-D float64 arrays: a 2-D array (one series per row), a 3-D array of one
    dimension per series (aeon's and sktime's `(n, 1, m)`), or a sequence of 1-D or `(1, m)`
    arrays of any lengths. Trailing NaNs (the padding of tslearn and the 2018 archive) end a
    series there. Raises ValueError on a NaN followed by a number, infinity, empty series,
    several dimensions per series or other shapes; returns the list and the common length
    (None when the lengths differ)."""
    if hasattr(X, "shape") and getattr(X, "dtype", None) != object or _is_rectangular(X):
        array = X if hasattr(X, "shape") else np.asarray(X)
        if getattr(array, "ndim", 0) == 3:
            array = _one_dimension(np.asarray(array), name)
        array = check_array(array, dtype=np.float64, ensure_min_samples=1, input_name=name,
                            force_all_finite="allow-nan")
        rows = [row for row in np.ascontiguousarray(array)]
        if not np.isnan(array).any():
            return rows, array.shape[1]
        series = [_padding_cut(row, k, name) for k, row in enumerate(rows)]
        return series, array.shape[1] if all(len(row) == array.shape[1] for row in series) else None
    if isinstance(X, (str, bytes)) or not hasattr(X, "__len__"):
        raise ValueError(f"Expected a 2-D array or a sequence of 1-D arrays for {name}, got {type(X).__name__}")
    series = []
    for k, row in enumerate(X):
        values = np.asarray(row, dtype=np.float64)
        if values.ndim == 2 and values.shape[0] == 1:  # aeon's (1, m) for one series
            values = values[0]
        elif values.ndim == 2:
            raise ValueError(f"series {k} of {name} has {values.shape[0]} dimensions: multivariate series "
                             "are not supported")
        if values.ndim != 1:
            raise ValueError(f"series {k} of {name} must be 1-D, its shape is {values.shape}")
        series.append(_padding_cut(np.ascontiguousarray(values), k, name))
    if not series:
        raise ValueError(f"Found array with 0 sample(s) in {name} while a minimum of 1 is required.")
    return series, None


def _cases(X, name="X"):
    """X as its channels: a list of one list of series per channel, series k's channel c at
    [c][k], and the common length (or None). Series of one channel are those of
    `_series_list`; series of several are a 3-D array `(n, d, m)` with d > 1 or a sequence of
    `(d, m_i)` arrays, every series of the same d channels, each channel of its series' length
    (trailing NaNs cut as for one channel)."""
    if hasattr(X, "shape") and getattr(X, "dtype", None) != object or _is_rectangular(X):
        array = X if hasattr(X, "shape") else np.asarray(X)
        if getattr(array, "ndim", 0) == 3 and array.shape[1] > 1:
            array = np.asarray(array)
            channels = [_series_list(array[:, c, :], name)[0] for c in range(array.shape[1])]
            return channels, _common_length(channels, name, array.shape[2])
        return _channels_of_one(*_series_list(X, name))
    if isinstance(X, (str, bytes)) or not hasattr(X, "__len__"):
        return _channels_of_one(*_series_list(X, name))
    arrays = [np.asarray(row, dtype=np.float64) for row in X]
    if not any(values.ndim == 2 and values.shape[0] > 1 for values in arrays):
        return _channels_of_one(*_series_list(X, name))
    count = arrays[0].shape[0] if arrays[0].ndim == 2 else 1
    for k, values in enumerate(arrays):
        if values.ndim != 2 or values.shape[0] != count:
            have = values.shape[0] if values.ndim == 2 else 1
            raise ValueError(f"series {k} of {name} has {have} channel{'s' if have > 1 else ''}, series 0 "
                             f"{count}: every series needs the same channels")
    channels = [[_padding_cut(np.ascontiguousarray(values[c]), k, f"{name} (channel {c + 1})")
                 for k, values in enumerate(arrays)] for c in range(count)]
    return channels, _common_length(channels, name, None)


def _channels_of_one(series, width):
    return [series], width


def _common_length(channels, name, width):
    """`width` when every series has it in every channel, else None; a series whose channels
    differ in length is a ValueError."""
    for k in range(len(channels[0])):
        lengths = {len(channel[k]) for channel in channels}
        if len(lengths) > 1:
            raise ValueError(f"series {k} of {name} has channels of different lengths {sorted(lengths)}: the "
                             "channels of a series must have one length")
    if width is not None and all(len(series) == width for series in channels[0]):
        return width
    return None


def _check_channels(estimator, channels, name="X"):
    """The series given have the channels of the series the tree was learned from."""
    expected = getattr(estimator, "n_channels_", 1)
    if len(channels) != expected:
        raise ValueError(f"{name} has {len(channels)} channel{'s' if len(channels) > 1 else ''} per series, but "
                         f"this {type(estimator).__name__} was fitted on series of {expected} "
                         f"channel{'s' if expected > 1 else ''}")


def _one_dimension(array, name):
    """A 3-D array `(n, 1, m)` as `(n, m)`."""
    if array.shape[1] != 1:
        raise ValueError(f"{name} has {array.shape[1]} dimensions per series (shape {array.shape}): "
                         "multivariate series are not supported")
    return array[:, 0, :]


def _padding_cut(values, k, name):
    """A series up to its trailing NaNs; checked for what no series may hold."""
    missing = np.isnan(values)
    if missing.any():
        first = int(np.argmax(missing))
        if not missing[first:].all():
            raise ValueError(f"series {k} of {name} has a NaN followed by a number: missing values inside a "
                             "series are not supported")
        values = values[:first]
    if values.size < 1:
        raise ValueError(f"series {k} of {name} has no values; a series needs at least 1")
    if not np.all(np.isfinite(values)):
        raise ValueError(f"series {k} of {name} contains NaN or infinity")
    return np.ascontiguousarray(values)


def _is_rectangular(X):
    """Whether a sequence converts to a regular (not ragged) array."""
    if hasattr(X, "shape") and getattr(X, "dtype", None) != object:
        return True
    try:
        array = np.asarray(X)
    except ValueError:  # ragged
        return False
    return array.dtype != object or array.ndim != 1


def _thread_count(n_jobs):
    if n_jobs is None:
        return 1
    if not isinstance(n_jobs, numbers.Integral) or isinstance(n_jobs, bool) or n_jobs == 0:
        raise ValueError(f"n_jobs must be None or a non-zero integer, not {n_jobs!r}")
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    threads = n_jobs if n_jobs > 0 else max(1, cores + 1 + n_jobs)
    if threads > _MAX_THREADS:
        raise ValueError(f"n_jobs must be at most {_MAX_THREADS}, not {n_jobs}")
    return int(threads)


def _partial_beside(path, text):
    """Writes `text` to a new file beside the file `path` names (through a symbolic link, the
    file it leads to), flushed and synced, with the earlier file's permissions or the usual
    ones: (the new file, the file it is to replace). A device or the like is written in place:
    (None, its name). A name the file system cannot hold, or a folder's, fails here, before
    anything is written."""
    target = os.path.realpath(os.fspath(path))
    try:
        earlier = os.stat(target)
    except FileNotFoundError:
        earlier = None
    if earlier is not None and not stat.S_ISREG(earlier.st_mode):
        with open(target, "w", encoding="latin-1", newline="\n") as out:
            out.write(text)
        return None, target
    if earlier is not None:
        mode = earlier.st_mode & 0o7777
    else:
        mask = os.umask(0)
        os.umask(mask)
        mode = 0o666 & ~mask
    handle, partial = tempfile.mkstemp(prefix=".ardel-", suffix=".partial", dir=os.path.dirname(target))
    try:
        with os.fdopen(handle, "w", encoding="latin-1", newline="\n") as out:
            out.write(text)
            out.flush()
            os.fsync(out.fileno())
        os.chmod(partial, mode)
    except BaseException:
        _remove(partial)
        raise
    return partial, target


def _remove(path):
    if path is not None:
        try:
            os.unlink(path)
        except OSError:
            pass


def _second_name(name, move):
    """A fresh name beside `name` for the file it names, by a hard link, or by moving the file
    there (`move`, which raises on failure); None where no link can be made."""
    handle, kept = tempfile.mkstemp(prefix=".ardel-", suffix=".partial", dir=os.path.dirname(os.path.abspath(name)))
    os.close(handle)
    try:
        if move:
            os.replace(name, kept)
        else:
            os.unlink(kept)
            os.link(name, kept, follow_symlinks=False)
        return kept
    except OSError:
        _remove(kept)
        if move:
            raise
        return None


def _put_in_place(partial, target, labels_partial, labels_target, labels):
    """Puts the new labels file (or, `labels_target` None, the absence of one) and then the new
    tree in place, the earlier labels file kept under a second name until the tree is: should
    the tree's rename fail, it is put back."""
    kept = placed = None
    had_labels = False
    if labels_partial is not None:
        had_labels = os.path.lexists(labels_target)
        # Without a hard link (a file system that has none) the earlier labels file is replaced
        # all the same, and cannot be put back.
        kept = _second_name(labels_target, move=False) if had_labels else None
        try:
            os.replace(labels_partial, labels_target)
        except BaseException:
            _remove(kept)
            raise
        placed = labels_target
    elif labels_target is None and os.path.lexists(labels) and not os.path.isdir(labels):
        had_labels = True
        kept = _second_name(labels, move=True)
        placed = labels
    try:
        if partial is not None:
            os.replace(partial, target)
    except BaseException:
        if kept is not None:
            os.replace(kept, placed)
        elif placed is not None and not had_labels:
            _remove(placed)
        raise
    _remove(kept)


def _save_pair(path, text, classes):
    """Writes a tree or forest file and the labels file beside it as one result (see
    `_saved_words` for what the labels file holds). Both are written beside their names first,
    the labels first, so that a labels file that cannot be written fails before the tree is;
    then both are put in place, the labels first and the tree last. Any failure leaves the
    earlier pair as it was; a crash between the two renames, which plain renames cannot make
    one step, leaves the new labels file beside the earlier tree."""
    words = _saved_words(classes)
    labels = _labels_beside(path)
    labels_partial = labels_target = None
    if words is not None:
        labels_partial, labels_target = _partial_beside(labels, _LABELS_HEAD + "\n" + "".join(f"{w}\n" for w in words))
    try:
        partial, target = _partial_beside(path, text)
    except BaseException:
        _remove(labels_partial)
        raise
    try:
        _put_in_place(partial, target, labels_partial, labels_target, labels)
    except BaseException:
        _remove(partial)
        _remove(labels_partial)
        raise


def _training_set(estimator, X, y):
    """X and y checked for fitting: the series, their common length (or None) and each one's
    class code; sets the estimator's `classes_` (the labels, sorted)."""
    if y is None:
        raise ValueError(f"{type(estimator).__name__} requires y to be passed, but the target y is None")
    channels, width = _cases(X)
    series = channels[0]
    y = column_or_1d(y, warn=True)
    if len(y) != len(series):
        raise ValueError(f"X has {len(series)} series but y has {len(y)} labels")
    if len(series) < 2:
        raise ValueError(f"Found array with {len(series)} sample(s) while a minimum of 2 is required.")
    check_classification_targets(y)
    estimator.classes_, codes = np.unique(y, return_inverse=True)
    return channels, width, codes.astype(np.int32).tolist()


def _set_width(estimator, width):
    """n_features_in_ for a fit on a 2-D array of equal-length series; none otherwise."""
    if width is not None:
        estimator.n_features_in_ = width
    elif hasattr(estimator, "n_features_in_"):
        del estimator.n_features_in_


def _label_number(label):
    """A label's value when it is a number, or a string that is one; else None."""
    if isinstance(label, (bool, np.bool_)):
        return None
    if isinstance(label, numbers.Real):
        value = float(label)
    elif isinstance(label, str):
        text = label.strip()
        if not text or "_" in text or not all(c in "0123456789+-.eE" for c in text):
            return None
        try:
            value = float(text)
        except ValueError:
            return None
    else:
        return None
    return value if math.isfinite(value) and value < 2**31 else None


def _program_classes(classes):
    """Each label's class number by the programs' rule when every label is a number (two may
    share one), else None."""
    count = len(classes)
    values = [_label_number(label) for label in classes.tolist()]
    if any(value is None for value in values):
        return None
    return [int(value) % count if value > 0 else 0 for value in values]


def _class_numbers(classes):
    """Each label's class number in a tree file, when every label is a number: the programs'
    rule (truncated toward zero, negative as 0, modulo C, the number of labels), so that
    ardel_classify given C reads the tree's classes as the labels of its own files. None for
    word labels, whose class numbers are their positions in `classes`. Two labels of one
    class are a ValueError naming them."""
    count = len(classes)
    codes = _program_classes(classes)
    if codes is None:
        return None
    first = {}
    for label, code in zip(classes.tolist(), codes):
        if code in first:
            raise ValueError(f"the labels {first[code]!r} and {label!r} are both class {code} with C = {count}: "
                             "each label must be a class of its own in a tree file")
        first[code] = label
    return codes


def _relabel(data, name, mapping, class_count):
    """A tree file's text (bytes or str) with each leaf's class c, below `class_count`, written
    as mapping[c], by the tree reader of the programs: the file's problems, or a class the
    mapping lacks, are a ValueError. Its lines end in a line feed alone."""
    classes = [mapping.get(code, -1) for code in range(class_count)]
    return _ardel.relabel_tree(data, name, classes).decode("latin-1")


_LABELS_HEAD = "ardel labels 1"


def _labels_beside(path):
    return os.fspath(path) + ".labels"


def _read_words(path):
    """The words of the labels file beside a tree or forest file (class k's at k), or None."""
    try:
        with open(_labels_beside(path), encoding="latin-1") as source:
            lines = source.read().split("\n")
    except FileNotFoundError:
        return None
    except OSError as failure:
        if failure.errno == errno.ENAMETOOLONG:  # a tree of the longest names has none beside it
            return None
        raise
    if lines[0] != _LABELS_HEAD or len(lines) < 3 or lines[-1] != "":
        raise ValueError(f"bad labels file {_labels_beside(path)}: \"{_LABELS_HEAD}\" and a class per line were expected")
    return lines[1:-1]


def _saved_words(classes):
    """The words of the labels file beside a saved tree or forest, in class order; None for
    numeric labels, which have no labels file (an earlier one is removed)."""
    if _class_numbers(classes) is not None:
        return None
    words = [str(label) for label in classes.tolist()]
    if any("\n" in word or not word.strip() for word in words):
        raise ValueError("word labels saved with a tree must be non-blank and hold no line break")
    return words


def _file_classes(classes, path):
    """For a tree file's classes and the labels given for them: the labels as the estimator
    holds them (sorted) and, per class number in the file, its position there. Numbers are
    their own classes; words are matched by the labels file beside the tree, when there is one,
    else taken in the order given."""
    classes = _label_array(classes)
    if len(np.unique(classes)) != len(classes):
        raise ValueError("classes lists a label twice")
    if _class_numbers(classes) is not None:
        classes = np.unique(classes)
        return classes, {code: position for position, code in enumerate(_class_numbers(classes))}
    words = _read_words(path)
    if words is None:
        return classes, {code: code for code in range(len(classes))}
    given = [str(label) for label in classes.tolist()]
    if sorted(given) != sorted(words):
        raise ValueError(f"the tree's classes are {words} (its labels file {_labels_beside(path)}), "
                         f"not the labels given, {given}")
    classes = np.unique(classes)
    position = {str(label): k for k, label in enumerate(classes.tolist())}
    return classes, {code: position[word] for code, word in enumerate(words)}


def _plain(value):
    """A NumPy scalar as the Python number or string it holds, so that `json.dumps` takes it."""
    return value.item() if isinstance(value, np.generic) else value


def _label_array(classes):
    classes = np.asarray(classes)
    if classes.ndim != 1 or len(classes) < 1:
        raise ValueError("classes must be a non-empty 1-D sequence of labels")
    return classes


_DEEPEST = 62  # node numbers of a tree of this depth still fit 64 bits


def _check_depth(value):
    """max_depth as the native code takes it: -1 for None (no limit)."""
    if value is None:
        return -1
    if not isinstance(value, numbers.Integral) or isinstance(value, bool) or not 0 <= value <= _DEEPEST:
        raise ValueError(f"max_depth must be None or an integer from 0 to {_DEEPEST}, not {value!r}")
    return int(value)


def _check_verbose(value):
    """verbose as the native code takes it: whether to write the progress lines."""
    if value not in (0, 1) or isinstance(value, float):
        raise ValueError(f"verbose must be 0 or 1, not {value!r}")
    return bool(value)


def _check_length(value, name, allow_none=False):
    if allow_none and value is None:
        return -1
    if not isinstance(value, numbers.Integral) or isinstance(value, bool) or value < 1 or value >= 2**31:
        raise ValueError(f"{name} must be an integer of at least 1{' or None' if allow_none else ''}, not {value!r}")
    return int(value)


def _view_words(view):
    """What a tree reads, for a picture's title: nothing for the values themselves, else
    ", on the first differences" and ", every E-th value from value F" as its view says."""
    words = view.split()
    text = ", on the first differences" if words and words[0] == "differences" else ""
    if "dilation" in words:
        every = words[words.index("dilation") + 1]
        phase = words[words.index("phase") + 1] if "phase" in words else "0"
        suffix = "th" if int(every) % 100 in (11, 12, 13) else {1: "st", 2: "nd", 3: "rd"}.get(int(every) % 10, "th")
        text += f", every {every}{suffix} value from value {phase}"
    return text


class ShapeletTreeClassifier(ClassifierMixin, BaseEstimator):
    """A binary decision tree of shapelets, found by exact search.

    At every node each window of each length from `min_length` to `max_length` (in steps of
    `step`) of every series in the node is tried as a shapelet; the one whose distances (the
    z-normalised ones, or as `distance` says) split the node's series with the highest
    information gain wins, the separation gap breaking ties. A series whose best-matching
    window is at most the split distance goes to the lower child, the others to the upper child.

    Parameters
    ----------
    min_length : int, default=10
        Shortest shapelet length tried.
    max_length : int or None, default=None
        Longest shapelet length tried; None is the longest training series.
    step : int, default=10
        Step between shapelet lengths.
    method : {"matrix", "direct"}, default="matrix"
        "matrix" reads window dot products from running sums along diagonals; "direct" sums
        them directly and also counts, per node, optimistic gain bound violations against five
        reference candidates (the "bhool_count" of `node_reports_`). Both build the same tree.
    n_jobs : int or None, default=None
        Threads of the search: None is 1, -1 every core, -2 all but one, and so on. The tree
        is the same for every value.
    max_depth : int or None, default=None
        No leaf deeper than this (the root's depth is 0; 0 makes the root the only leaf); a node
        at the limit is a leaf of its majority class (the first in `classes_` of a tie). None
        is no limit.
    verbose : {0, 1}, default=0
        1 writes the programs' progress lines to standard error, as off a terminal: at most
        one every 5 seconds (the node, its candidate series done of all, the time so far and
        an estimate of the time left), then the last count.
    distance : {"normalised", "raw", "both"}, default="normalised"
        How a shapelet meets a window, the programs' `--distance`: "normalised" z-normalises
        both (shapes alone count), "raw" takes the Euclidean distance of the values as they
        are (levels and amplitudes count too), "both" tries every candidate with each; every
        internal node of `tree_` says its own.

    Attributes
    ----------
    classes_ : ndarray
        The labels, in the order of `np.unique(y)`; a label's class code is its position.
    tree_ : list of dict
        Every node in pre-order (lower child first). An internal node: "node" (its number; the
        children of a are 2a and 2a+1), "leaf" False, "shapelet" (the values, a list), "length",
        "distance" ("normalised" or "raw", the distance it routes by), "series" and "start"
        (where the shapelet was cut from X), "split_distance", "gain", "gap", "n_series"; of a
        tree of several channels also "channel" (the shapelet's, from 1, as in the tree file).
        A leaf: "node", "leaf" True, "class" (a label of `classes_`), "n_series". The shapelet
        and split distance are the model's: the values of the tree file (six significant
        digits of X's window and of the distance), which `predict`, `explain` and the saved
        tree route with, so a distance computed from them is the one `explain` reports. Plain
        Python values throughout: `json.dumps` takes it.
    node_reports_ : list of dict
        Per internal node the figures of the learners' console report: "node", "entropy",
        "gain", "gap", "split_distance", "split_position", "total_candidates",
        "pruned_candidates", "bhool_count", "bound_seconds", "seconds".
    n_candidates_ : int
        Candidates tried over all nodes.
    n_features_in_ : int
        The series length when X was a 2-D (or 3-D) array.
    n_channels_ : int
        The channels per series of the training set: 1, or d of series of several channels,
        whose every node searches each channel's windows (ties go to the lower channel). Series
        given to predict, explain and the like must have as many.
    """

    def __init__(self, min_length=_ardel.DEFAULT_MIN_LENGTH, max_length=None, step=_ardel.DEFAULT_STEP,
                 method="matrix", n_jobs=None, max_depth=None, verbose=0, distance="normalised"):
        self.min_length = min_length
        self.max_length = max_length
        self.step = step
        self.method = method
        self.n_jobs = n_jobs
        self.max_depth = max_depth
        self.verbose = verbose
        self.distance = distance

    def _more_tags(self):
        return {"_xfail_checks": dict(_XFAIL_CHECKS)}

    def fit(self, X, y):
        """Grows the tree on the series of X (a 2-D array or a list of 1-D arrays; series of
        d > 1 channels as a 3-D array `(n, d, m)` or a list of `(d, m_i)` arrays) with labels
        y. Ctrl-C interrupts it with KeyboardInterrupt."""
        min_length = _check_length(self.min_length, "min_length")
        max_length = _check_length(self.max_length, "max_length", allow_none=True)
        step = _check_length(self.step, "step")
        if self.method not in _METHODS:
            raise ValueError(f"method must be one of {_METHODS}, not {self.method!r}")
        if not isinstance(self.distance, str) or self.distance not in _DISTANCES:
            raise ValueError(f"distance must be one of {_DISTANCES}, not {self.distance!r}")
        threads = _thread_count(self.n_jobs)
        depth = _check_depth(self.max_depth)
        verbose = _check_verbose(self.verbose)
        channels, width, codes = _training_set(self, X, y)
        grown = _ardel.grow(channels[0], codes, min_length, max_length, step, self.method, threads, depth,
                            verbose, channels[1:], str(self.distance))
        self.n_channels_ = len(channels)
        self._tree_text = grown["tree"]
        self._set_nodes(grown["nodes"])
        _set_width(self, width)
        return self

    def _set_nodes(self, nodes):
        # The shapelets and split distances as the tree text holds them (six significant
        # digits), which predict, explain and the saved tree route with.
        stored = {record["node"]: record for record in _ardel.read_tree(self._tree_text, "tree", 0)}
        self.tree_ = []
        self.node_reports_ = []
        self._leaf_shares = {}
        for node in nodes:
            if node["leaf"]:
                shares = np.zeros(len(self.classes_))
                for code, count in node["class_counts"].items():
                    shares[code] = count
                self._leaf_shares[node["node"]] = shares / shares.sum()
                self.tree_.append({"node": node["node"], "leaf": True,
                                   "class": _plain(self.classes_[node["class_code"]]),
                                   "n_series": node["n_series"]})
                continue
            record = stored[node["node"]]
            self.tree_.append({
                "node": node["node"], "leaf": False, "shapelet": record["shapelet"].tolist(),
                "distance": record["distance"], "length": node["length"], "series": node["series"],
                "start": node["start"], "split_distance": record["split_distance"], "gain": node["gain"],
                "gap": node["gap"], "n_series": node["n_series"]})
            if "channel" in record:
                self.tree_[-1]["channel"] = record["channel"]
            self.node_reports_.append({key: node[key] for key in (
                "node", "entropy", "gain", "gap", "split_distance", "split_position",
                "total_candidates", "pruned_candidates", "bhool_count", "bound_seconds", "seconds")})
        self.n_candidates_ = sum(report["total_candidates"] for report in self.node_reports_)

    def _route(self, X):
        check_is_fitted(self, "_tree_text")
        channels, _ = _cases(X)
        _check_channels(self, channels)
        return _ardel.route(self._tree_text, channels[0], self._view(), channels[1:])

    def _view(self):
        """What the tree reads of each series: a forest's tree may read their first
        differences, and of every value or every E-th (its `view_`)."""
        return getattr(self, "view_", "values")

    def _dilation(self):
        """(E, F) of a tree that reads every E-th value from value F; (1, 0) of every value."""
        words = self._view().split()
        return (int(words[2]), int(words[4])) if len(words) == 5 else (1, 0)

    def _times(self, start, length):
        """The indices of the values of a series that a window of the tree's view reads, the
        later of each pair for first differences."""
        every, phase = self._dilation()
        later = 1 if self._view().startswith("differences") else 0
        return [phase + every * (start + i + later) for i in range(length)]

    def predict(self, X):
        """The label of each series' leaf."""
        codes, _ = self._route(X)
        return self.classes_[codes]

    def predict_proba(self, X):
        """Per series the class shares of the training series that reached its leaf (of a
        tree grown to the end, 1 for the leaf's class; of a loaded tree, whose file holds no
        counts, too); columns in the order of `classes_`."""
        codes, leaves = self._route(X)
        shares = getattr(self, "_leaf_shares", None)
        if shares:
            return np.array([shares[leaf] for leaf in leaves.tolist()]).reshape(len(codes), len(self.classes_))
        proba = np.zeros((len(codes), len(self.classes_)))
        proba[np.arange(len(codes)), codes] = 1.0
        return proba

    def explain(self, x):
        """The path of one series `x` (a 1-D array, or `(1, m)`; of a tree of d > 1 channels,
        `(d, m)`) through the tree, as `predict` takes it: per internal node from the root
        {"node", "leaf": False, ("channel", of a tree of several channels: the shapelet's, from
        1, whose values the step matches), "length", "start"
        (of the best-matching window, the earliest of equal distances), "distance",
        "distance_kind" (which distance that is: "normalised" or "raw", the node's),
        "split_distance", "side" ("lower" when the distance is at most the split distance, else
        "upper")}, then {"node", "leaf": True, "label"} with the label `predict` gives. Where
        the series is shorter than the node's shapelet no window matches: that step's "start"
        and "distance" are None and, as `predict` routes it, its "side" is "upper" (the
        classifier's no-match distance, 9999999999999.99, is above any split distance between
        two real distances). A forest's tree that reads every E-th value (its `view_`) gives
        "start" within those thinned values and adds "dilation" E and "times", the indices in x
        of the values the match reads (the later of each pair for first differences). Plain
        Python values: `json.dumps` takes it."""
        check_is_fitted(self, "_tree_text")
        channels, _ = _cases([x], name="x")
        _check_channels(self, channels, name="x")
        steps = _ardel.explain(self._tree_text, [channel[0] for channel in channels], self._view())
        leaf = steps.pop()
        every, _ = self._dilation()
        if every > 1:
            for step in steps:
                step["dilation"] = every
                step["times"] = None if step["start"] is None else self._times(step["start"], step["length"])
        steps.append({"node": leaf["node"], "leaf": True, "label": _plain(self.classes_[leaf["class_code"]])})
        return steps

    def explain_svg(self, x, y=None, title=None):
        """The drawing of `explain(x)` that `ardel_tree_svg --explain` makes, as SVG text: per
        node of the path the series with the shapelet over its best match and the distance
        at every start, the split distance marked (a node whose shapelet is longer than the
        series says so and draws no match); then the leaf, with its label and the class number
        the saved tree holds ("label 2 (class 0)", as `to_svg`), and, given the series' label y,
        it too and whether the leaf is right. `title` heads
        it. Of a tree of several channels, each node's panel draws x's channel of the node's
        shapelet, and names it."""
        check_is_fitted(self, "_tree_text")
        channels, _ = _cases([x], name="x")
        _check_channels(self, channels, name="x")
        label_class = -1
        if y is not None:
            positions = [k for k, label in enumerate(self.classes_.tolist()) if label == y]
            if not positions:
                raise ValueError(f"y, {y!r}, is none of the labels of classes_")
            numbers = _class_numbers(self.classes_)
            label_class = positions[0] if numbers is None else numbers[positions[0]]
        return _ardel.draw_path(self._saved_text(), [channel[0] for channel in channels], self._view(), 1,
                                "Why this series gets its class" if title is None else str(title), label_class,
                                self._class_labels())

    def importance_svg(self, X, y, title=None):
        """Where the tree's shapelets match, class by class, as SVG text: the picture of
        `ardel_importance_svg` (see `ShapeletForestClassifier.importance_svg`) for this tree,
        reading the series in its view."""
        check_is_fitted(self, "_tree_text")
        from ._importance import importance_svg  # it builds on this module
        return importance_svg(self, self._tree_text, self._view(), X, y, title)

    def apply(self, X):
        """The node number of each series' leaf."""
        _, leaves = self._route(X)
        return leaves

    def save_tree(self, path):
        """Writes the tree file the command-line learners write, beside the target first and
        then renamed over it, so that a failed write leaves an earlier file whole; with word
        labels, the labels file `path.labels` with it, the two put in place together. With labels
        that are numbers, each leaf holds its label's class by the programs' rule (truncated
        toward zero, negative as 0, modulo the number of classes C), so that `ardel_classify`
        given C reads it as it reads its test files; with word labels, its position in
        `classes_`."""
        check_is_fitted(self, "_tree_text")
        _save_pair(path, self._saved_text(), self.classes_)

    def _class_labels(self):
        """The labels the drawings name the saved tree's classes by, class c's text at c: the
        labels of `classes_` as `str` writes them."""
        numbers = _class_numbers(self.classes_)
        labels = [""] * (len(self.classes_) if numbers is None else max(numbers) + 1)
        for k, label in enumerate(self.classes_.tolist()):
            labels[k if numbers is None else numbers[k]] = str(label)
        return labels

    def _saved_text(self):
        codes = _class_numbers(self.classes_)
        if codes is None:
            return self._tree_text
        return _relabel(self._tree_text, "tree", dict(enumerate(codes)), len(codes))

    @classmethod
    def load_tree(cls, path, classes):
        """A classifier from a tree file the learners (or `save_tree`) wrote; `classes` are its
        labels: numbers, in any order (each leaf's class is its label's by the programs' rule,
        with C the number of labels), or words, in the order of the class numbers 0, 1, ...
        that its leaves hold. It predicts, draws and saves; the search figures (gain, gap,
        source series, reports) are not in the file and are None."""
        classes, positions = _file_classes(classes, path)
        with open(path, "rb") as source:
            data = source.read()
        text = _relabel(data, os.fspath(path), positions, len(classes))
        return cls._from_records(text.encode("latin-1"), os.fspath(path), classes)

    @classmethod
    def _from_records(cls, data, name, classes):
        """A classifier of a tree's records (bytes of a tree file), its leaves' class codes
        positions in `classes`."""
        records = _ardel.read_tree(data, name, len(classes))
        text = data.decode("latin-1")  # a well-formed tree is ASCII; this never fails
        model = cls()
        model.classes_ = classes
        model._tree_text = text
        model.n_channels_ = _ardel.tree_channels(data)
        model.tree_ = []
        by_number = {record["node"]: record for record in records}
        pending = [1]
        while pending:  # pre-order, lower child first
            number = pending.pop()
            record = by_number[number]
            if record["leaf"]:
                model.tree_.append({"node": number, "leaf": True,
                                    "class": _plain(classes[record["class_code"]]), "n_series": None})
                continue
            model.tree_.append({"node": number, "leaf": False, "shapelet": record["shapelet"].tolist(),
                                "distance": record["distance"], "length": record["length"], "series": None,
                                "start": None, "split_distance": record["split_distance"], "gain": None,
                                "gap": None, "n_series": None})
            if "channel" in record:
                model.tree_[-1]["channel"] = record["channel"]
            pending += [2 * number + 1, 2 * number]
        model.node_reports_ = []
        model.n_candidates_ = None
        return model

    def to_svg(self, X=None, y=None, title=None):
        """The drawing of ardel_tree_svg as SVG text; with test series X and labels y, every
        edge shows how many series take it and every leaf how many it classifies correctly.
        `title` heads the picture (by default "Shapelet tree", with the test series' count). A
        tree of several channels names each shapelet's channel. Each leaf names its label and
        the class number the saved tree holds, "label 2 (class 0)" ("label 1" where the two are
        one number), as ardel_tree_svg draws it given a file of these labels."""
        check_is_fitted(self, "_tree_text")
        # The default title says what a forest's tree reads when it is not the values themselves.
        given_title = title is not None
        series, codes, others = [], [], []
        if X is not None:
            if y is None:
                raise ValueError("to_svg needs the labels y of the test series X")
            channels, _ = _cases(X)
            _check_channels(self, channels)
            series, others = channels[0], channels[1:]
            y = column_or_1d(y)
            if len(y) != len(series):
                raise ValueError(f"X has {len(series)} series but y has {len(y)} labels")
            # The saved tree's class numbers, which the drawing names by their labels.
            numbers = _class_numbers(self.classes_)
            position = {label: k if numbers is None else numbers[k] for k, label in enumerate(self.classes_.tolist())}
            codes = [position.get(label, -1) for label in y.tolist()]
            if title is None:
                title = f"Shapelet tree, {len(series)} test series"
        if title is None:
            title = "Shapelet tree"
        if not given_title:
            title += _view_words(self._view())
        return _ardel.draw(self._saved_text(), title, series, codes, self._view(), others, self._class_labels())
