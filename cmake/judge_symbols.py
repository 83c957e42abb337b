"""The layer check on the symbols of the tree's libraries (cmake/OrvantaLayers.cmake).

  python3 judge_symbols.py --table=<layers table> --libraries=<file> --nm=<nm> --stamp=<file>

A function declared by hand (`extern void f();`) opens no header of the layer that defines it,
so the include judge cannot see it, and a static library's undefined symbol is only resolved
in the final link. Here each static library of the tree (one line of <file>: its layer, a tab,
its path) is read with nm: every symbol it uses and does not define itself must either be
defined by a static library of a layer it may use, or by none outside the tests' (the system's,
Qt's). Otherwise the build fails, naming the library, the symbol and the libraries that define
it. Linked programs and shared libraries are left out: the linker defines symbols of its own in
each. Writes the stamp file when all pass.
"""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# nm's letters for a symbol used but not defined here; a weak reference (w, v) may stay unset.
UNDEFINED = {"U"}
NOT_DEFINED = {"U", "w", "v"}


def read_table(path):
    layers = {}  # name -> the layers it may use
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "layer":
                layers[fields[1]] = set(fields[3].split())
    return layers


def symbols(nm, path):
    """(defined, undefined) names of a library, over all its members."""
    out = subprocess.run([nm, "-P", "-g", path], capture_output=True, text=True, errors="replace")
    if out.returncode != 0:
        sys.exit(f"judge_symbols: {nm} cannot read {path}: {out.stderr.strip()}")
    defined, used = set(), set()
    for line in out.stdout.splitlines():
        fields = line.split()
        # "name type [value size]"; an archive's member starts with its own "name[member]:" line.
        if len(fields) < 2 or len(fields[1]) != 1 or line.endswith(":"):
            continue
        name, kind = fields[0], fields[1]
        if kind in UNDEFINED:
            used.add(name)
        elif kind not in NOT_DEFINED:
            defined.add(name)
    return defined, used - defined


def demangled(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                             text=True, check=True)
        return out.stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return names


def main():
    args = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    layers = read_table(args["table"])
    libraries = []
    with open(args["libraries"], encoding="utf-8") as f:
        for line in f:
            layer, path = line.rstrip("\n").split("\t", 1)
            libraries.append((layer, path))

    # nm runs as a process of its own: a few side by side.
    with ThreadPoolExecutor(max_workers=4) as pool:
        paths = [path for _, path in libraries]
        read = dict(zip(paths, pool.map(lambda path: symbols(args["nm"], path), paths)))
    owners = {}  # symbol -> the libraries that define it
    for layer, path in libraries:
        # A test library may stand in for a function of the system; and as no program of ours
        # links one, a use of its own functions fails the program's link anyway.
        if "*" in layers.get(layer, set()):
            continue
        for name in read[path][0]:
            owners.setdefault(name, []).append((layer, path))

    faults = []
    for layer, path in libraries:
        reach = layers.get(layer, set())
        if "*" in reach:
            continue
        for name in sorted(read[path][1]):
            defining = owners.get(name)
            if defining and not any(owner in reach for owner, _ in defining):
                faults.append((path, layer, name, defining, reach))
    if faults:
        lines = ["Layer check: libraries use symbols defined only in layers they may not use:"]
        for (path, layer, _, defining, reach), shown in zip(
                faults, demangled([fault[2] for fault in faults])):
            where = ", ".join(f"{os.path.basename(p)} (layer {owner})" for owner, p in defining)
            lines.append(f"  {os.path.basename(path)} (layer {layer}) uses {shown}, defined in "
                         f"{where}: the {layer} layer may use only {', '.join(sorted(reach))}")
        print("\n".join(lines), file=sys.stderr)
        return 1
    with open(args["stamp"], "w") as f:
        f.write("")
    return 0


if __name__ == "__main__":
    sys.exit(main())
