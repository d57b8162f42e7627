"""Builds the extension quelmaro._quelmaro through CMake (CMakeLists.txt
beside this file), from the repository holding this folder, or from the
one QUELMARO_SOURCE_DIR names. QUELMARO_BUILD_JOBS sets the build's jobs
(default: the cores this process may run on, at most 6)."""
import os
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        source = Path(os.environ.get("QUELMARO_SOURCE_DIR", HERE.parent)).resolve()
        if not (source / "include" / "quelmaro").is_dir():
            sys.exit("quelmaro: %s holds no include/quelmaro: set QUELMARO_SOURCE_DIR to the "
                     "repository's top folder" % source)
        output = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = Path(self.build_temp).resolve() / "cmake"
        cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
        jobs = os.environ.get("QUELMARO_BUILD_JOBS", str(min(6, cores or 1)))
        subprocess.run(["cmake", "-S", str(HERE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DQUELMARO_SOURCE_DIR=%s" % source,
                        "-DQUELMARO_PYTHON_OUTPUT=%s" % output,
                        "-DPython_EXECUTABLE=%s" % sys.executable], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_quelmaro", "-j", jobs],
                       check=True)


setup(ext_modules=[Extension("quelmaro._quelmaro", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
