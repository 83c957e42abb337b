"""How the program walk starts the program it walks: the program here as it is, or the Windows
program under wine. What differs between the two lives here: how the program is started and
where its home, settings and view dump lie, how much slower it answers, and the connect, which
only the Windows program makes (with the stand-in Xray core, where a network namespace can be
made to hold the adapter it waits for), and how the fast-connect search is held on its progress
screen while the walk takes its picture.

  native:  <program>
  wine:    <Orvanta.exe> --wine <wine-run> [--xray-standin <libxray.dll>]
"""
import os
import shutil
import signal
import subprocess
import sys


class Native:
    """The program here: a home of its own in the walk's folder, kept across its starts."""

    kind = "native"
    # How much longer than the program here each wait may take.
    slowness = 1
    # How long the screen must stay unchanged before its picture is measured.
    steady_ms = 0
    # How long a start may take to show its first screen: on a loaded 2-core machine a start
    # took more than 15 s. The wait ends as soon as the screen shows.
    start_seconds = 60

    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.folder = os.path.dirname(os.path.abspath(program))

    def enter(self):
        """Readies what the program needs before its first start."""

    def left_out(self, step):
        """Why a step of the walk is left out with this program, or None."""
        if step == "tray menu":
            return "the walk's display has no system tray for the program's icon"
        if step == "other protocols":
            return ("the program here has no tunnel engines: its one connect is refused for"
                    " all protocols alike")
        return None

    def missing(self):
        """Why this walk cannot run here, or None."""
        return None

    def at_scale(self, env, scale):
        """Readies the next start to draw each of its units with `scale` of the display's
        pixels."""
        if scale != 1:
            env["QT_SCALE_FACTOR"] = str(scale)

    def path_for_program(self, path):
        return path

    def stopped(self):
        """After the program's process has ended: what it left running is ended too."""

    def crash_report(self):
        """What is known of a crash of the program, or None."""
        return None

    def hang_report(self, process):
        """Where each thread of the program, still running, stands: for a start that never
        showed its first screen. None where that cannot be read."""
        if process.poll() is not None or not shutil.which("gdb"):
            return None
        try:
            stacks = subprocess.run(["gdb", "-p", str(process.pid), "-batch", "-nx",
                                     "-ex", "thread apply all bt 30"],
                                    capture_output=True, text=True, errors="replace", timeout=60)
        except subprocess.TimeoutExpired:
            return "gdb did not read the program's threads in time"
        threads = stacks.stdout[stacks.stdout.find("\nThread "):]
        return threads[-20000:] if threads.strip() else stacks.stderr[-2000:]

    def start(self, env):
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        # The single-instance name lives in the temporary folder: walks may run side by side.
        os.makedirs(os.path.join(self.work, "tmp"), exist_ok=True)
        env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local",
                   XDG_RUNTIME_DIR=runtime, TMPDIR=os.path.join(self.work, "tmp"),
                   ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":strict_string_checks=0")
        return [self.program], env

    def connect(self, walk):
        """The program here has no tunnel engines: its connect fails and says why."""
        walk.click("connect", name="connectButton")
        walk.wait_until(lambda: walk.status() == "FAILED", "the connect did not end failed")
        walk.wait_for("the failure message", name="toastText",
                      text=walk.translation("tunnelEnginesMissing"))
        walk.shot("connect_failed")
        walk.wait_gone("the failure message", name="toastText")

    def search_progress(self, walk, last):
        """The fast-connect search for the provider just picked, and the picture of its progress;
        False when the search ended before the picture (then taken again, but on the `last`
        try). The program here is refused each delay test at once, and its search ends a second
        after it began: the walk stops the program (SIGSTOP) as soon as its dump shows the
        progress, takes the picture of a screen that cannot move on, and lets it go on."""
        walk.click("the bolt", name="boltButton")
        walk.wait_for("the progress", name="progressText")
        pid = walk.program_process.pid
        os.kill(pid, signal.SIGSTOP)
        try:
            walk.wait_until(lambda: stopped(pid), "the program did not stop")
            return walk.progress_shot(last, held=True, stopped=True)
        finally:
            os.kill(pid, signal.SIGCONT)


class Wine(Native):
    """Orvanta.exe under wine, run from a copy of its folder as shipped (none of the outside
    components beside it). One wine prefix, the program's home, serves all its starts in a walk:
    its settings stay as a Windows user's do."""

    kind = "win32"
    slowness = 4
    # Wine's paint may trail the view dump: a screen just shown may not be on the display yet.
    steady_ms = 1000
    # The first start in a new prefix is slow.
    start_seconds = 150

    def __init__(self, program, work, wine_run, standin):
        super().__init__(program, work)
        self.wine_run = wine_run
        self.standin = standin
        self.in_netns = os.environ.get("ORVANTA_WALK_IN_NETNS") == "1"
        self.folder = os.path.join(work, "program")
        self.program = os.path.join(self.folder, os.path.basename(program))
        self.source_folder = os.path.dirname(os.path.abspath(program))
        self.marker = os.path.join(work, "marker")
        self.minidump = os.path.join(work, "crash.mdmp")
        # A new prefix has the usual density.
        self.scale = 1

    def prefix_env(self, env):
        """`env` with the walk's wine prefix, homes and display, as wine-run reads them."""
        return dict(env, TMPDIR=self.work, ORVANTA_WINE_HOMES=self.work,
                    ORVANTA_WINE_PREFIX=os.path.join(self.work, "wine-prefix"),
                    ORVANTA_WINE_DISPLAY=env["DISPLAY"])

    def wine(self, *args, **kwargs):
        """A wine program run in the walk's prefix on the walk's display."""
        return subprocess.run([self.wine_run, *args], env=self.prefix_env(os.environ), **kwargs)

    def enter(self):
        if self.in_netns:
            subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        if self.standin and not os.path.exists(self.standin):
            raise SystemExit(f"FAILED: the stand-in core {self.standin} is not built")
        shutil.copytree(self.source_folder, self.folder, symlinks=True)
        for component in ("libxray.dll", "tunnel.dll", "wintun.dll", "openvpn.exe",
                          "ck-client.exe"):
            if os.path.exists(os.path.join(self.folder, component)):
                raise SystemExit(f"FAILED: the build put {component} beside the program")
        os.makedirs(self.marker, exist_ok=True)
        # Wine's debugger writes a crash's minidump instead of asking on the display: the
        # program ends at once and the walk shows where it crashed.
        made = self.wine("reg", "add",
                         r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug", "/v",
                         "Debugger", "/d",
                         f"winedbg --minidump {self.path_for_program(self.minidump)} %ld %ld",
                         "/f", capture_output=True, text=True, errors="replace")
        if made.returncode != 0:
            raise SystemExit(f"FAILED: the wine prefix was not made: {made.stdout[-2000:]}"
                             f"{made.stderr[-2000:]}")

    def at_scale(self, env, scale):
        """Windows gives a program its scale through the display's density, which wine keeps in
        the prefix: the program follows it as on a screen of that density."""
        if scale == self.scale:
            return
        self.scale = scale
        made = self.wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                         "REG_DWORD", "/d", str(96 * scale), "/f", capture_output=True, text=True,
                         errors="replace")
        if made.returncode != 0:
            raise SystemExit(f"FAILED: the display's density was not set: {made.stderr[-2000:]}")

    def hang_report(self, process):
        """Under wine the threads gdb reads are wine's own, not the program's."""
        return None

    def crash_report(self):
        if not os.path.exists(self.minidump):
            return None
        try:
            read = self.wine("winedbg", self.path_for_program(self.minidump),
                             input="bt\nquit\n", capture_output=True, text=True,
                             errors="replace", timeout=120)
        except subprocess.TimeoutExpired:
            return f"the program crashed: winedbg did not read {self.minidump} in time"
        stack = read.stdout.split("Backtrace:")
        return "Backtrace:" + stack[-1] if len(stack) > 1 else read.stdout[-4000:]

    def missing(self):
        for tool, why in ((self.wine_run, "the wine runner"),
                          (self.source_folder, "the Windows program's folder")):
            if not os.path.exists(tool):
                return f"{why} {tool} is missing"
        if not any(shutil.which(w) or os.path.exists(w)
                   for w in ("/usr/lib/wine/wine64", "wine64", "wine")):
            return "wine is not installed (scripts/setup)"
        return None

    def left_out(self, step):
        if step == "popup menus":
            return ("under wine the site rules' menus (QMenu popups over the embedded view) do"
                    " not show in the view dump after their button is clicked")
        return None

    def open_tray_menu(self, walk):
        """A right click on the program's icon: with no tray of the display's own, wine shows
        the icons in a window of its own, the first icon at its left end."""
        area = walk.wait_until(lambda: window_of("Wine System Tray"),
                               "wine's tray window did not show")
        x, y, w, h = area
        side = min(w, h)
        subprocess.run(["xdotool", "mousemove", str(x + side // 2), str(y + h // 2), "click",
                        "3"], check=True)

    def stopped(self):
        """Every process of the walk's prefix has ended once the server of the prefix has: a
        kill of wine-run before its own ending leaves them running. wineserver -k returns once
        the server is gone (and does nothing when none runs)."""
        env = self.prefix_env(os.environ)
        env["WINEPREFIX"] = env["ORVANTA_WINE_PREFIX"]
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120, check=False)

    def path_for_program(self, path):
        # Drive Z: is the root of the Unix files.
        return "Z:" + path

    def start(self, env):
        env = self.prefix_env(env)
        # The stand-in core answers every delay test as failed: a search finds no server and
        # returns home, as it does without the core.
        env.update(ORVANTA_XRAY_STANDIN_FOLLOW_CONFIG="1", ORVANTA_XRAY_STANDIN_MARKER=self.marker,
                   ORVANTA_XRAY_STANDIN_PING_ANSWER="-1:no answer")
        # wine-run ends wine's processes of the prefix when it is ended.
        return [self.wine_run, self.program], env

    def connect(self, walk):
        """From the folder as shipped, the connect is refused at once and names the file the
        protocol lacks; with the stand-in core beside the program it connects and disconnects."""
        walk.wait_gone("an earlier message", name="toastText")
        walk.click("connect", name="connectButton")
        # The Xray protocol lacks both its core and the tunnel driver's library: both are named.
        refusal = walk.translation("componentsMissing").replace("{}", "libxray.dll, wintun.dll")
        walk.wait_for("the refusal", name="toastText", text=refusal)
        walk.shot("connect_refused")
        walk.wait_gone("the refusal", name="toastText")
        if not self.in_netns:
            print("  the connect through the stand-in core is left out: it needs root, network"
                  " namespaces, ip(8) and the stand-in libxray.dll", flush=True)
            return
        shutil.copyfile(self.standin, os.path.join(self.folder, "libxray.dll"))
        open(os.path.join(self.folder, "wintun.dll"), "w").close()
        walk.click("connect", name="connectButton")
        walk.wait_until(lambda: os.path.exists(os.path.join(self.marker, "waiting")),
                        "the core was not started")
        # This walk plays the tunnel driver: the adapter the program waits for.
        for command in (["link", "add", "Orvanta", "type", "veth", "peer", "name", "orvanta-peer"],
                        ["addr", "add", "10.213.0.1/24", "dev", "Orvanta"],
                        ["link", "set", "orvanta-peer", "up"], ["link", "set", "Orvanta", "up"]):
            subprocess.run(["ip", *command], check=True)
        walk.wait_until(lambda: walk.status() == "SUCCESS", "the connect did not succeed")
        walk.wait_until(lambda: [v for v in walk.seen(name="connectedTimeText") if v.text.strip()],
                        "no connected time shown")
        walk.shot("connected")
        walk.click("disconnect", name="connectButton")
        walk.wait_until(lambda: walk.status() != "SUCCESS", "the disconnect did not end")
        walk.wait_until(lambda: not [v for v in walk.seen(name="connectedTimeText")
                                     if v.text.strip()], "the connected time is still shown")
        subprocess.run(["ip", "link", "del", "Orvanta"], check=False)
        os.remove(os.path.join(self.folder, "libxray.dll"))
        os.remove(os.path.join(self.folder, "wintun.dll"))

    def search_progress(self, walk, last):
        """With the stand-in core beside the program, the search's first delay test is held by
        the core until the walk has taken the picture of its progress: the search cannot end
        first. (The program under wine is not stopped as the program here is: its paint trails
        its dump, and it runs as several processes.)
        Without the stand-in the picture is taken at once, and a search that ended first runs
        again."""
        if not self.standin:
            walk.click("the bolt", name="boltButton")
            walk.wait_for("the progress", name="progressText")
            return walk.progress_shot(last, held=False)
        held = os.path.join(self.marker, "pings-held")
        holding = os.path.join(self.marker, "ping-held")
        core = os.path.join(self.folder, "libxray.dll")
        open(held, "w").close()
        shutil.copyfile(self.standin, core)
        try:
            walk.click("the bolt", name="boltButton")
            walk.wait_for("the progress", name="progressText")
            walk.wait_until(lambda: os.path.exists(holding),
                            "the stand-in core holds no delay test of the search")
            walk.progress_shot(last=True, held=True)
            if not walk.seen(name="progressText"):
                raise walk.Failed("the search's progress went while its delay test was held")
        finally:
            os.remove(held)
        # Every delay test fails: the search is refused on home, its toast clear of the
        # provider's name and the controls there.
        walk.toast_reading("the search's refusal", walk.translation("noFastConnectionFound"))
        # The toast's place is judged on the dump of the moment it shows: under wine on a loaded
        # machine a still picture can come after the toast has gone, and a picture taken at once
        # can catch home still fading in, its panels too light for their texts.
        walk.check_toasts("fast_connect_refused")
        walk.shot("fast_connect_refused")
        if not walk.seen(name="toastText"):
            print("  the search's refusal went before its picture (its place was judged when it"
                  " showed)", flush=True)
        os.remove(core)
        os.remove(holding)
        return True


def window_of(title):
    """The area of the largest shown window with that title, or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                            "getwindowgeometry", "--shell", "%@"],
                           capture_output=True, text=True).stdout
    windows, one = [], {}
    for line in found.splitlines():
        name, _, value = line.partition("=")
        one[name] = int(value)
        if name == "SCREEN":
            windows.append((one["X"], one["Y"], one["WIDTH"], one["HEIGHT"]))
            one = {}
    return max(windows, key=lambda area: area[2] * area[3]) if windows else None


def stopped(pid):
    """Whether the process has stopped (a SIGSTOP is delivered on its own time)."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rpartition(")")[2].split()[0] in ("T", "t")


def enter_namespace(options):
    """The Windows walk with the stand-in core moves, where it can, into a network namespace of
    its own before it starts anything: the connect needs the adapter the walk adds there."""
    if "--xray-standin" not in options or os.environ.get("ORVANTA_WALK_IN_NETNS") == "1":
        return
    if os.geteuid() == 0 and shutil.which("ip") and shutil.which("unshare") and \
            subprocess.run(["unshare", "-n", "true"], stderr=subprocess.DEVNULL).returncode == 0:
        env = dict(os.environ, ORVANTA_WALK_IN_NETNS="1")
        os.execvpe("unshare", ["unshare", "-n", sys.executable, *sys.argv], env)


def make(program, work, options):
    """The launcher the walk's further arguments name."""
    if not options:
        return Native(program, work)
    wine_run = standin = None
    while options:
        option, value, options = options[0], options[1], options[2:]
        if option == "--wine":
            wine_run = value
        elif option == "--xray-standin":
            standin = value
        else:
            raise SystemExit(f"unknown option {option}")
    return Wine(program, work, wine_run, standin)
