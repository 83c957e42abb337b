"""Every file of ours, in the compile database of a build, compiles with the tree's warnings (and
as errors when the build asks for that), and no option of a target or a source turns any of them
off again, other than those cmake/OrvantaWarnings.cmake leaves out on purpose. A unity file lies
in the build folder; each source of ours it includes is judged by the unity file's command.
  check_compile_flags.py <compile_commands.json> <source folder> <build folder>
                         <OrvantaWarnings.cmake> <ORVANTA_WERROR: ON or OFF>
"""
import json
import os
import re
import shlex
import sys

C_AND_CXX = (".c", ".cc", ".cpp", ".cxx")


def inside(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def is_unity_file(path):
    """CMake's name for a unity file: <target>.dir/Unity/unity_<n>_<language>.<extension>."""
    return (os.path.basename(os.path.dirname(path)) == "Unity"
            and re.fullmatch(r"unity_[0-9]+_(c|cxx)\.(c|cxx)", os.path.basename(path)) is not None)


def unity_members(path):
    """The real paths of the sources a unity file includes ('#include "<path>"' lines, as CMake
    writes them)."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read(1 << 20)
    members = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('#include "') and line.endswith('"'):
            included = os.path.join(os.path.dirname(path), line[len('#include "'):-1])
            members.append(os.path.realpath(included))
    return members


def compiled_sources(entry, source, build):
    """The C and C++ files of ours an entry compiles: its own file, or a unity file's members
    (other generated files of the build folder are not ours)."""
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    # Resource scripts and the like go to other tools.
    if not path.endswith(C_AND_CXX):
        return []
    if not inside(path, build):
        return [path] if inside(path, source) else []
    if not is_unity_file(path):
        return []
    try:
        members = unity_members(path)
    except OSError as error:
        sys.exit(f"cannot read the unity file {path}, so its sources go unjudged: {error}")
    return [m for m in members
            if m.endswith(C_AND_CXX) and inside(m, source) and not inside(m, build)]


def main():
    database, source, build, warnings_file, werror = sys.argv[1:6]
    source, build = os.path.realpath(source), os.path.realpath(build)
    with open(warnings_file) as f:
        # The warnings the tree turns off on purpose, as its warnings function spells them.
        allowed = set(re.findall(r"-Wno-[A-Za-z0-9-]+", f.read()))
    required = ["-Wall", "-Wextra"]
    if werror.upper() in ("ON", "1", "TRUE", "YES"):
        required.append("-Werror")
    with open(database) as f:
        entries = json.load(f)

    faults, ours = [], 0
    for entry in entries:
        paths = compiled_sources(entry, source, build)
        if not paths:
            continue
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        missing = [flag for flag in required if flag not in words]
        silencing = [w for w in words
                     if w == "-w" or (w.startswith("-Wno-") and w not in allowed)]
        for path in paths:
            ours += 1
            if missing or silencing:
                faults.append(f"  {os.path.relpath(path, source)}:"
                              + (f" without {' '.join(missing)}" if missing else "")
                              + (f" with {' '.join(silencing)}" if silencing else ""))
    if not ours:
        sys.exit(f"no file of {source} in {database}: nothing was checked")
    if faults:
        print(f"{len(faults)} of our {ours} compiled files do not get the warnings:", file=sys.stderr)
        print("\n".join(faults), file=sys.stderr)
        return 1
    print(f"all {ours} compiled files of ours get {' '.join(required)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
