"""Builds the compiled extension with the project's own CMake build (the libraries beside this
folder), so that `pip install --no-build-isolation ./python` needs nothing but CMake, a C++20
compiler, pybind11 and numpy from the system."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

PROJECT = Path(__file__).resolve().parent.parent


def project_version():
    """The project() VERSION of the top CMakeLists.txt: the one version of the programs and the
    package, which the extension also reports as ardel.__version__."""
    text = (PROJECT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9][0-9A-Za-z.]*)", text)
    if not found:
        raise RuntimeError("the project() of the top CMakeLists.txt names no VERSION")
    return found.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (PROJECT / "CMakeLists.txt").exists():
            raise RuntimeError(f"the project's CMakeLists.txt is not at {PROJECT}: install from the checkout's python folder")
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(PROJECT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DARDEL_BUILD_TESTS=OFF", "-DARDEL_REQUIRE_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        subprocess.run(configure, check=True)
        jobs = str(len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 2))
        subprocess.run(["cmake", "--build", str(build), "--target", "_ardel", "-j", jobs], check=True)
        built = sorted((build / "python" / "ardel").glob("_ardel*.so"))
        if not built:
            raise RuntimeError("the CMake build made no _ardel extension")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(version=project_version(), ext_modules=[CMakeExtension("ardel._ardel")], cmdclass={"build_ext": CMakeBuild})
