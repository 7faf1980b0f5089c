import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

SHARED = Path(os.environ.get("ARDEL_SHARED", Path(__file__).resolve().parents[2] / ".." / "shared"))
FIXTURES = Path(__file__).resolve().parents[2] / "tests" / "e2e" / "fixtures"


def shared_file(name):
    """A file of the shared datasets; the test skips without them, except under CI."""
    path = SHARED / "data" / name
    if not path.exists():
        if os.environ.get("CI") == "true":
            pytest.fail(f"{path} is missing under CI")
        pytest.skip(f"{path} is absent (the shared datasets are not beside this checkout)")
    return path


def program(variable):
    path = os.environ.get(variable)
    if not path:
        if os.environ.get("CI") == "true":
            pytest.fail(f"{variable} is not set under CI")
        pytest.skip(f"{variable} is not set: run the tests through ctest to compare with the programs")
    return path


def run_program(variable, *arguments, cwd):
    return subprocess.run([program(variable), *map(str, arguments)], cwd=cwd,
                          capture_output=True, text=True, check=True).stdout


def load_ucr(path, classes):
    """A classic UCR file as X and the programs' class numbers (label modulo C)."""
    data = np.loadtxt(path)
    return data[:, 1:], data[:, 0].astype(int) % classes


@pytest.fixture
def gun_point():
    return load_ucr(shared_file("GunPoint_TRAIN.txt"), 2)


def channel_bumps_ts(channels=(1, 2, 3)):
    """A .ts file of 6 cases of 3 channels of 12 values (or of the channels named, one alone
    as a file of one channel): class b's cases have a bump of 5 in channel 2, a step later in
    each; nothing else tells the classes apart."""
    plain = [0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2]
    head = "@univariate false\n@dimensions 3\n" if len(channels) > 1 else "@univariate true\n"
    text = "@problemName bumps\n" + head + "@equalLength true\n@seriesLength 12\n@classLabel true a b\n@data\n"
    for k in range(6):
        for d in channels:
            values = list(plain)
            if d == 2 and k % 2 == 1:
                for t in range(3 + k // 2, 6 + k // 2):
                    values[t] += 5
            text += ",".join(str(v) for v in values) + ":"
        text += "a\n" if k % 2 == 0 else "b\n"
    return text
