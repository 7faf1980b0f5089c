"""Runs the package's tests with pytest; skipped (status 77) when numpy, scikit-learn or pytest
is missing, except under CI, where that is a failure."""
import os
import sys

try:
    import numpy  # noqa: F401
    import sklearn  # noqa: F401
    import pytest
except ImportError as missing:
    print(f"python package tests skipped: {missing}")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", sys.argv[1]]))
