"""Reading the files the programs read."""
import os

import numpy as np

from . import _ardel


def load_series(path):
    """Every series of a file in any form the programs read (the classic text form, the 2018
    archive's .tsv with its NaN padding, comma-separated, .ts), by the programs' own reader.

    Returns X, a 2-D array when every series has the same length, else a list of 1-D arrays
    (of a .ts file of d > 1 channels, "@dimensions d": a 3-D array `(n, d, m)`, else a list of
    `(d, m_i)` arrays), and y, the labels as the file writes them: numbers when every label is one (integers when
    every one is whole), else strings. A problem is a ValueError with the reader's message,
    naming the line; a file that cannot be opened raises what open raises for it
    (FileNotFoundError, IsADirectoryError, PermissionError).
    """
    series, labels = _ardel.load_series(os.fspath(path))
    lengths = {s.shape for s in series}
    X = (np.stack(series) if series[0].ndim == 2 else np.vstack(series)) if len(lengths) == 1 else series
    return X, np.asarray(labels)
