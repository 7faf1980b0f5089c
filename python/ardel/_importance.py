"""The picture of where a forest's (or a tree's) shapelets match, class by class: the picture
ardel_importance_svg draws, from the compiled extension's drawing."""
from sklearn.utils.validation import column_or_1d

from . import _ardel
from ._classifier import _cases, _check_channels, _class_numbers


def importance_svg(estimator, text, view, X, y, title):
    """SVG text for `estimator` (fitted, its trees in `text`, a forest's text or a tree's read
    in `view`) and the series X of the labels y, as ardel_importance_svg draws it for a file
    of them: the classes named by their labels and the class numbers of the saved file."""
    channels, _ = _cases(X)
    _check_channels(estimator, channels)
    if len(channels) > 1:
        raise ValueError("importance_svg draws series of one channel")
    y = column_or_1d(y)
    if len(y) != len(channels[0]):
        raise ValueError(f"X has {len(channels[0])} series but y has {len(y)} labels")
    labels = estimator.classes_.tolist()
    numbers = _class_numbers(estimator.classes_)
    position = {label: k if numbers is None else numbers[k] for k, label in enumerate(labels)}
    unknown = [label for label in y.tolist() if label not in position]
    if unknown:
        raise ValueError(f"the label {unknown[0]!r} of y is none of the classes {labels!r}")
    names = [""] * (len(labels) if numbers is None else max(numbers) + 1)
    for k, label in enumerate(labels):
        names[k if numbers is None else numbers[k]] = str(label)
    if title is None:
        title = f"Shapelet matches, {len(y)} series"
    return _ardel.draw_importance(text, channels[0], [position[label] for label in y.tolist()], title, names, view)
