#!/usr/bin/env python3
"""clang-tidy for run-clang-tidy's -clang-tidy-binary, remembering clean units.

A unit that clang-tidy passed once is not checked again while nothing it is
checked on changes: its preprocessed text, its compile flags, every
.clang-tidy above it and the tool's version make the key. Only passes are
remembered; a unit with a finding is checked, and fails, every time.

The cache is the folder VIEWER_TIDY_CACHE names, by default
~/.cache/viewer-clang-tidy. Paths inside the source tree and the build folder
are left out of the key, so that a second clone elsewhere finds the verdicts
of the first.
"""
import hashlib
import json
import os
import pathlib
import shlex
import subprocess
import sys

TIDY = "clang-tidy"


def compile_command(build, unit):
    entries = json.loads((build / "compile_commands.json").read_text())
    for entry in entries:
        path = pathlib.Path(entry["directory"], entry["file"]).resolve()
        if path == unit:
            return entry
    return None


def preprocessed(entry):
    """The unit's text after the preprocessor, without line markers."""
    words = entry.get("arguments") or shlex.split(entry["command"])
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word != "-c":
            kept.append(word)
    result = subprocess.run(kept + ["-E", "-P"], cwd=entry["directory"],
                            capture_output=True, check=True)
    return result.stdout, kept


def tidy_configs(unit):
    texts = []
    for folder in unit.parents:
        config = folder / ".clang-tidy"
        if config.is_file():
            texts.append(config.read_bytes())
    return texts


def key(build, unit, entry):
    text, flags = preprocessed(entry)
    source_root = str(pathlib.Path(__file__).resolve().parent.parent)
    anonymous = [(str(build), "@BUILD@"), (source_root, "@SOURCE@")]

    def without_paths(data):
        for path, name in anonymous:
            data = data.replace(path.encode(), name.encode())
        return data

    digest = hashlib.sha256()
    version = subprocess.run([TIDY, "--version"], capture_output=True, check=True).stdout
    for part in [version, without_paths(" ".join(flags).encode()), without_paths(text),
                 *tidy_configs(unit)]:
        digest.update(len(part).to_bytes(8, "little"))
        digest.update(part)
    return digest.hexdigest()


def main(arguments):
    build = next((pathlib.Path(a[3:]).resolve() for a in arguments if a.startswith("-p=")), None)
    unit = pathlib.Path(arguments[-1]).resolve() if arguments else None
    entry = compile_command(build, unit) if build and unit else None
    if entry is None:
        return subprocess.run([TIDY, *arguments]).returncode

    default_cache = pathlib.Path.home() / ".cache" / "viewer-clang-tidy"
    cache = pathlib.Path(os.environ.get("VIEWER_TIDY_CACHE", default_cache))
    verdict = cache / key(build, unit, entry)
    if verdict.exists():
        return 0
    status = subprocess.run([TIDY, *arguments]).returncode
    if status == 0:
        cache.mkdir(parents=True, exist_ok=True)
        verdict.write_text(str(unit.relative_to(pathlib.Path(__file__).resolve().parent.parent))
                           + "\n")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
