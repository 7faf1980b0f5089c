"""Exact shapelet decision trees for time-series classification.

Every internal node of the tree tests the z-normalised Euclidean distance of a series to one
shapelet, a window cut from a training series (or, by choice, the plain Euclidean distance of
the values as they are); the search over every window of every length is exact, and the tree
is the one the command-line learners build. A forest of such trees, each on its own draw of
the series, votes.
"""
from ._ardel import __version__
from ._classifier import ShapeletTreeClassifier
from ._files import load_series
from ._forest import ShapeletForestClassifier

__all__ = ["ShapeletTreeClassifier", "ShapeletForestClassifier", "load_series", "__version__"]
