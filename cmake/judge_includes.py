"""Compiler launcher of the layer check (cmake/OrvantaLayers.cmake).

  python3 judge_includes.py --table=<file> --digest=<sha> --target=<name> --layer=<layer>
                            -- <compiler command...>

Runs the compile, then reads the dependency record it wrote (-MF) and resolves every path in it,
symbolic links included. A file of the tree it names must lie in a layer that both the target's
layer and the compiled source's layer may use; otherwise the compile fails, its object is
removed, and the message names the file that included the header, the header, its layer and
the layers the includer may use. Files of the build folder and outside the tree are passed
over: whatever they include is in the same record. A unity file of the build folder is judged
as the sources it includes, which must be of one layer.
"""

import os
import sys


def read_table(path):
    root = binary = None
    layers = {}  # name -> (folder, set of layers it may use)
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "root":
                root = fields[1]
            elif fields[0] == "binary":
                binary = fields[1]
            elif fields[0] == "layer":
                layers[fields[1]] = (fields[2], set(fields[3].split()))
    return root, binary, layers


def parse_depfile(text):
    """The prerequisites of a Make rule as GCC and clang write it, in order."""
    words, word, i = [], [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "\n":
                i += 2
                c = " "
            elif n == "\r" and text[i + 2 : i + 3] == "\n":
                i += 3
                c = " "
            elif n in " #\\":
                word.append(n)
                i += 2
                continue
        if c == "$" and text[i + 1 : i + 2] == "$":
            word.append("$")
            i += 2
            continue
        if c in " \t\r\n":
            if word:
                words.append("".join(word))
                word = []
        else:
            word.append(c)
        i += 1
    if word:
        words.append("".join(word))
    # Rule targets end in ":" (or are followed by a lone ":").
    deps = []
    for n, w in enumerate(words):
        if w == ":" or w.endswith(":"):
            continue
        if n + 1 < len(words) and words[n + 1] == ":":
            continue
        deps.append(w)
    return deps


def option_value(cmd, name):
    for n, arg in enumerate(cmd):
        if arg == name and n + 1 < len(cmd):
            return cmd[n + 1]
        if arg.startswith(name) and len(arg) > len(name):
            return arg[len(name) :]
    return None


class Judge:
    def __init__(self, table):
        self.root, self.binary, self.layers = read_table(table)

    def place(self, path):
        """(relative path, layer) of a file of the tree; None for the build folder or outside."""
        real = os.path.realpath(path)
        if self.binary and (real + "/").startswith(self.binary + "/"):
            return None
        if not (real + "/").startswith(self.root + "/"):
            return None
        relative = os.path.relpath(real, self.root)
        best, best_len = "", -1
        for name, (folder, _) in self.layers.items():
            if (relative + "/").startswith(folder) and len(folder) > best_len:
                best, best_len = name, len(folder)
        return relative, best

    def may_use(self, user, used):
        reach = self.layers.get(user, ("", set()))[1]
        return "*" in reach or used in reach

    def reach_text(self, layer):
        reach = self.layers.get(layer, ("", set()))[1]
        if "*" in reach:
            return "every layer"
        return ", ".join(sorted(reach)) if reach else "nothing of the tree"


def run(cmd):
    try:
        status = os.spawnvp(os.P_WAIT, cmd[0], cmd)
    except OSError as e:
        print("layer check: cannot run %s: %s" % (cmd[0], e), file=sys.stderr)
        return 127
    return status if status >= 0 else 128 - status


def include_chains(cmd, wanted):
    """Runs the preprocessor with -H and returns, for each wanted real path, the chain of real
    paths from the source to its first opening."""
    # The compiler itself, without a cache in front of it, writing no object and no record.
    start = 0
    while start < len(cmd) - 1 and os.path.basename(cmd[start]) in ("ccache", "sccache"):
        start += 1
    args, skip = [], False
    for arg in cmd[start:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-MD", "-MMD", "-c"):
            continue
        args.append(arg)
    args += ["-E", "-H", "-o", os.devnull]
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        os.dup2(write_end, 2)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        try:
            os.execvp(args[0], args)
        finally:
            os._exit(127)
    os.close(write_end)
    with os.fdopen(read_end, encoding="utf-8", errors="replace") as f:
        output = f.read()
    os.waitpid(pid, 0)
    chains, stack = {}, []
    for line in output.splitlines():
        dots = len(line) - len(line.lstrip("."))
        if dots == 0 or line[dots : dots + 1] != " ":
            continue
        real = os.path.realpath(line[dots + 1 :])
        del stack[dots - 1 :]
        stack.append(real)
        if real in wanted and real not in chains:
            chains[real] = list(stack)
    return chains


def remove_object(cmd):
    obj = option_value(cmd, "-o")
    if obj:
        try:
            os.remove(obj)
        except OSError:
            pass


def unity_members(judge, path):
    """{real path: layer} of the tree's sources a unity file includes ('#include "<path>"'
    lines, as CMake writes them); empty for any other file of the build folder."""
    members = {}
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read(1 << 20)
    except OSError:
        return members
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("#include \"") or not line.endswith("\""):
            continue
        included = line[len("#include \"") : -1]
        placed = judge.place(os.path.join(os.path.dirname(path), included))
        if placed is not None and included.endswith((".cpp", ".cc", ".cxx", ".c")):
            members[os.path.realpath(os.path.join(os.path.dirname(path), included))] = placed[1]
    return members


def main(argv):
    options, cmd = {}, []
    for n, arg in enumerate(argv):
        if arg == "--":
            cmd = argv[n + 1 :]
            break
        key, _, value = arg.partition("=")
        options[key.lstrip("-")] = value
    if not cmd:
        print("layer check: no compiler command after --", file=sys.stderr)
        return 2
    status = run(cmd)
    if status != 0:
        return status
    depfile = option_value(cmd, "-MF")
    if depfile is None:
        print("layer check: the compile of %s for %s wrote no dependency record (-MF)"
              % (option_value(cmd, "-o"), options["target"]), file=sys.stderr)
        return 1
    with open(depfile, encoding="utf-8", errors="surrogateescape") as f:
        deps = parse_depfile(f.read())
    judge = Judge(options["table"])
    target, target_layer = options["target"], options["layer"]
    source = judge.place(deps[0]) if deps else None
    source_layer = source[1] if source else None
    # A unity file (in the build folder) compiles sources of the tree: each is judged as a
    # compiled source, and since a header opened by one member is not opened again by the next,
    # every header is judged for the members' one layer, which they must share.
    members = unity_members(judge, deps[0]) if deps and source is None else {}
    member_layers = set(members.values())
    if len(member_layers) > 1:
        print("layer check: the unity file %s of %s holds sources of the layers %s; "
              "a unity file may hold sources of one layer only:\n  %s"
              % (deps[0], target, ", ".join(sorted(member_layers)),
                 "\n  ".join("%s (layer %s)" % (judge.place(m)[0], layer)
                             for m, layer in sorted(members.items()))), file=sys.stderr)
        remove_object(cmd)
        return 1
    if member_layers:
        source_layer = member_layers.pop()

    faults = []  # (real path, relative path, its layer, the layer that refuses it)
    for n, dep in enumerate(deps):
        placed = judge.place(dep)
        if placed is None:
            continue
        relative, layer = placed
        refusing = None
        if not judge.may_use(target_layer, layer):
            refusing = target_layer
        elif n > 0 and source_layer is not None and not judge.may_use(source_layer, layer):
            refusing = source_layer
        if refusing is not None:
            faults.append((os.path.realpath(dep), relative, layer, refusing))
    if not faults:
        return 0

    remove_object(cmd)
    chains = include_chains(cmd, {f[0] for f in faults})
    shown_source = source[0] if source else deps[0]

    def shown(real):
        placed = judge.place(real)
        return placed[0] if placed else real

    # In a unity file a header's chain starts at the member source that opened it, which is
    # named as the compiled source.
    member_of = {}
    for real, chain in chains.items():
        if len(chain) >= 2 and chain[0] in members:
            member_of[real] = chain[0]
            chains[real] = chain[1:]

    # Each fault with the file that included it; one whose includer's own layer may use it only
    # follows from another (a header above, reached through one included wrongly) and is named
    # when no other is.
    named = []
    for real, relative, layer, refusing in faults:
        chain = chains.get(real, [])
        includer = chain[-2] if len(chain) >= 2 else None
        compiled_place = judge.place(member_of[real]) if real in member_of else source
        placed = judge.place(includer) if includer else compiled_place
        follows = bool(includer) and placed is not None and judge.may_use(placed[1], layer)
        if placed is not None and not judge.may_use(placed[1], layer):
            refusing = placed[1]
        named.append((follows, real, relative, layer, refusing, chain))
    if not all(entry[0] for entry in named):
        named = [entry for entry in named if not entry[0]]

    def compiled_source(real):
        return shown(member_of[real]) if real in member_of else shown_source

    title_source = compiled_source(named[0][1])
    lines = []
    for _, real, relative, layer, refusing, chain in named:
        layer_name = layer or "no layer"
        compiled = compiled_source(real)
        includer = shown(chain[-2]) if len(chain) >= 2 else compiled
        if real == os.path.realpath(deps[0]) or real in members:
            lines.append("%s (layer %s) is compiled for %s of the %s layer, which may use only %s"
                         % (relative, layer_name, target, refusing, judge.reach_text(refusing)))
            continue
        lines.append("%s includes %s (layer %s): the %s layer may use only %s"
                     % (includer, relative, layer_name, refusing, judge.reach_text(refusing)))
        if len(chain) > 2 or includer != compiled:
            lines.append("    through %s" % " > ".join([compiled] + [shown(c) for c in chain]))
    print("layer check: compiling %s for %s (layer %s):\n  %s"
          % (title_source, target, target_layer, "\n  ".join(lines)), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
