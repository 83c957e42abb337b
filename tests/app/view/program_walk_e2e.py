#!/usr/bin/env python3
"""The real program against the demo backend under Xvfb, walked as a person would, in one
language: the sign-in's retry sheet and device limit, the QR page and the scanner, sign in, the
update offer, home, home again after a start at a scale of two, a connect (under wine also
AmneziaWG's, refused for the files it lacks, and the tray icon's menu, whose texts must stand by
its edge), the drawer and every entry of it and of the settings, the hotspot dialog, the servers,
protocols, fast connect and its progress (under wine its refusal too), DNS, notifications,
devices, plans, change password,
about, log out, an expired account's home with its renewal, after a new start the retry sheet
and the device limit, and after another the required update. Clicks and keys go in through xdotool; the
program's view dump (ORVANTA_UI_DUMP_FILE) says where each view is. At each screen the window
probe takes a picture and measures every text seen, those the views draw themselves too, against
what the picture shows behind it: a text under 4.5:1 fails the walk. A text is judged where
enough of it shows to be read (the window probe's bound: three quarters of its height, half of
its width), and a picture waits for the screen's network pictures to load; one still loading or
failed then is named in the findings of that picture. Each screen's own texts,
read from the program's translation tables in the walk's language, must be seen there, and its
title must not be empty. Large text (18 pt, or 14 pt bold) needs 3:1. Every text seen has the box
its strokes take as its view draws it, and may not leave its view's box; a name's Latin letters
and digits stand on the screen in the name's own order from left to right. No toast may lie
over a view the screen marks for toasts to keep clear of, no text may be cut short with an ellipsis, be a raw translation key or be smaller
than 10 px, and no screen shows another language's text of a key its own table writes
otherwise. At most one
toast shows at a time, and none of a moment that has
passed; home's parts stand clear of each other and its title whole in its bar. Escape closes the
scanner, the drawer and a retry sheet, and Return confirms the hotspot dialog. Pictures go to
ORVANTA_SCREENSHOT_DIR when it is set.

  program_walk_e2e.py <program> <backend server> <window probe> <en|fa> [launcher options]

The launcher options (walk_launchers.py) walk the Windows program under wine instead.
"""
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
import zlib

import walk_launchers

program, backend, probe, language = sys.argv[1:5]

for tool in ("Xvfb", "xdotool"):
    if not shutil.which(tool):
        print(f"SKIPPED: {tool} is not installed (scripts/setup)")
        sys.exit(0)
for tool in (backend, probe):
    if not os.access(tool, os.X_OK):
        print(f"SKIPPED: {tool} is not built (the native build's orvanta_test_backend_server and"
              " window_probe)")
        sys.exit(0)

walk_launchers.enter_namespace(sys.argv[5:])
work = tempfile.mkdtemp(prefix="orvanta-walk-")
launcher = walk_launchers.make(program, work, sys.argv[5:])
if launcher.missing():
    print(f"SKIPPED: {launcher.missing()}")
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(0)
dump_path = os.path.join(work, "ui.txt")
shots = os.environ.get("ORVANTA_SCREENSHOT_DIR") or os.path.join(work, "shots")
os.makedirs(shots, exist_ok=True)
processes = []
low_contrast = []
missing_texts = []
clipped_texts = []
covered_controls = []
# Menu entries whose text stands away from the menu's edge, beside an empty column.
menu_gaps = []
foreign_texts = []
overlapping_home = []
stale_toasts = []
pictures = []
tables = os.path.join(launcher.folder, "data", "assets", "languages")
# The language the program shows: Persian at its first start, the walk's once chosen.
shown_language = "fa"


class Failed(Exception):
    pass


class NotStarted(Failed):
    """A start of the program that never showed its first screen."""


def start(args, **kwargs):
    process = subprocess.Popen(args, **kwargs)
    processes.append(process)
    return process


def stop_all():
    for process in reversed(processes):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def wait_until(condition, what, seconds=15):
    deadline = time.monotonic() + seconds * launcher.slowness
    while True:
        value = condition()
        if value:
            return value
        if program_process and program_process.poll() is not None:
            raise Failed(f"the program ended (exit code {program_process.returncode}) while"
                         f" waiting: {what}")
        if time.monotonic() > deadline:
            raise Failed(what)
        time.sleep(0.05)


def area(field):
    """A dump's "<x>,<y>,<width>,<height>", or None for "-"."""
    parts = field.split(",")
    return [int(v) for v in parts] if len(parts) == 4 else None


class View:
    def __init__(self, fields):
        self.name, self.geometry, self.text = fields[0], fields[1], fields[2]
        self.color = fields[3] if len(fields) > 3 else "-"
        self.shown = area(fields[4]) if len(fields) > 4 else None
        # Where the text's font metrics place it in the window (outside the box when it does
        # not fit), for a text whose layout the dump knows.
        self.box = area(self.geometry)
        self.extent = area(fields[5]) if len(fields) > 5 else None
        # The font's pixel size, where the dump knows it.
        font = fields[6].split(",") if len(fields) > 6 else []
        self.pixels = int(font[0]) if len(font) == 2 and font[0].isdigit() else None
        # For a view that shows a name: its letters and digits as they stand from left to right.
        self.reading = fields[7] if len(fields) > 7 else None


def views():
    try:
        with open(dump_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    return [View(line.split("\t")) for line in lines if line]


def translation(key):
    """The program's own text of `key` in the walk's language."""
    with open(os.path.join(tables, language + ".json"), encoding="utf-8") as f:
        return json.load(f)[key]


def status():
    for line in views():
        if line.name == "vpnStatus":
            return line.text
    return ""


def seen(name=None, text=None, prefix=None):
    """The views seen on the screen with that name (or name prefix) and text."""
    return [v for v in views()
            if v.shown and (name is None or v.name == name)
            and (prefix is None or v.name.startswith(prefix))
            and (text is None or v.text == text)]


def wait_for(what, **match):
    return wait_until(lambda: seen(**match), f"{what} did not show ({match})")[0]


def wait_gone(what, **match):
    wait_until(lambda: not seen(**match), f"{what} did not go ({match})")


def resting(what, seconds=0.5, **match):
    """The place of a view once it has not moved for `seconds`."""
    last, since = None, time.monotonic()

    def rested():
        nonlocal last, since
        now = [v.shown for v in seen(**match)][:1]
        if now != last:
            last, since = now, time.monotonic()
        return now and time.monotonic() - since >= seconds * launcher.slowness

    wait_until(rested, f"{what} did not come to rest ({match})")
    return last[0]


def click_at(x, y):
    """A click at a point of the dump's screen, whose units are the program's own: at a scale of
    two each is two of the display's pixels."""
    x, y = round(x * scale), round(y * scale)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def click(what, **match):
    view = wait_for(what, **match)
    x, y, w, h = view.shown
    click_at(x + w // 2, y + h // 2)
    return view


def screen_name():
    """The name of the screen the navigator shows (the view the dump lists right after it)."""
    names = [v.name for v in views()]
    return names[names.index("navigator") + 1] if "navigator" in names[:-1] else None


def tap(what, opens, **match):
    """Taps a view and waits for what the tap opens (`opens`: a match for a view it brings). A
    tap that brings nothing of it fails naming the screen shown instead: a row tapped where
    another row lay is a fault to see, never one to tap again."""
    view = click(what, **match)
    try:
        wait_until(lambda: seen(**opens), "")
    except Failed:
        raise Failed(f"the tap on {what} at {view.shown} did not open {opens}; the screen"
                     f" shown is {screen_name()}") from None
    return view


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def settle():
    """Waits until the dump has not changed for a while: the screen has stopped moving."""
    quiet_since = time.monotonic()
    last = None
    deadline = quiet_since + 5 * launcher.slowness
    while time.monotonic() < deadline:
        try:
            now = os.stat(dump_path).st_mtime_ns
        except FileNotFoundError:
            now = None
        if now != last:
            last, quiet_since = now, time.monotonic()
        elif time.monotonic() - quiet_since > 0.4:
            return
        time.sleep(0.05)


def load_table(code):
    with open(os.path.join(tables, code + ".json"), encoding="utf-8") as f:
        return json.load(f)


def plural_category(count, language):
    """The CLDR category of a whole number in a language."""
    n = abs(count)
    if language == "zh":
        return "other"
    if language == "ar":
        if n in (0, 1, 2):
            return ("zero", "one", "two")[n]
        return "few" if 3 <= n % 100 <= 10 else "many" if 11 <= n % 100 <= 99 else "other"
    if language == "fa":
        return "one" if n <= 1 else "other"
    if language == "es" and n and n % 1000000 == 0:
        return "many"
    return "one" if n == 1 else "other"


def normalized(text):
    """A text as it is compared: no isolates, no mnemonic marks, one kind of space, in lower
    case whatever the language's capitals."""
    for mark in ("\u2068", "\u2069", "\u200e", "\u200f", "&"):
        text = text.replace(mark, "")
    text = text.replace("\u00a0", " ").casefold().replace("\u0307", "")
    return " ".join(text.split())


def needle(key, count=None):
    """What of a key's text must be seen: its longest run between placeholders (a view may cut a
    long text, so its first 60 characters)."""
    table = load_table(shown_language)
    text = table.get(key if count is None else f"{key}.{plural_category(count, shown_language)}")
    if text is None and count is not None:
        text = table.get(f"{key}.other")
    if text is None:
        raise Failed(f"the {shown_language} table has no text for {key}")
    part = max(re.split(r"\{[^}]*\}", text), key=len)
    return normalized(part)[:60].strip()


def check_texts(name, expect, filled):
    """Each expected text is seen, drawn in a colour, and each named view shows a text."""
    shown = [v for v in views() if v.shown and v.color != "-"]
    for entry in expect:
        key, count = entry if isinstance(entry, tuple) else (entry, None)
        wanted = needle(key, count)
        if not any(wanted in normalized(v.text) for v in shown):
            missing_texts.append(f"{name}: {key} ({wanted!r}) is not seen")
    for view_name in ("appScaffoldTitle", *filled):
        for v in views():
            if v.name == view_name and v.shown and not v.text.strip():
                missing_texts.append(f"{name}: {view_name} shows no text")
        if view_name != "appScaffoldTitle" and not seen(name=view_name):
            missing_texts.append(f"{name}: {view_name} is not seen")


def clipped(view):
    """Whether the text's painted extent leaves its view's box (a pixel of rounding aside)."""
    if not view.extent or not view.box or not view.text.strip():
        return False
    x, y, w, h = view.box
    ex, ey, ew, eh = view.extent
    return ex < x - 1 or ey < y - 1 or ex + ew > x + w + 1 or ey + eh > y + h + 1


# The smallest text a reader reads at a glance, in the program's units (a pixel at a scale of
# one): the design's own smallest text is 10 sp; below it the capitals of the program's fonts are
# under 7 px high.
TEXT_FLOOR_PX = 10


def name_letters(text):
    """A name's left-to-right letters and its digits, in the order given: a Latin name with a
    number ("Frankfurt 1") reads from left to right in every language."""
    return "".join(c for c in text
                   if unicodedata.category(c) == "Nd"
                   or (c.isalpha() and unicodedata.bidirectional(c) == "L"))


def without_extent(v):
    return v.shown and v.color != "-" and v.text.strip() and not v.extent


def check_clipped(name):
    # A view that draws its own text knows its box once it has painted: on a loaded machine the
    # dump may name it a moment before that, so the judgement waits for its paint (as the
    # picture waits for every text to show), within the same bound.
    deadline = time.monotonic() + 5 * launcher.slowness
    while any(without_extent(v) for v in views()) and time.monotonic() < deadline:
        time.sleep(0.05)
    for v in views():
        # Every text judged here has the box its strokes take as the view draws it: a text
        # without one could be cut at its box's edge unseen.
        if without_extent(v):
            clipped_texts.append(f"{name}: {v.name} {v.text[:60]!r} has no painted extent")
        # A name's number stands where its own reading puts it, whatever the line's direction.
        if v.shown and v.reading is not None and \
                name_letters(v.reading) != name_letters(v.text):
            clipped_texts.append(f"{name}: {v.name} {v.text[:60]!r} stands as"
                                 f" {v.reading!r} from left to right")
        if v.shown and clipped(v):
            clipped_texts.append(f"{name}: {v.name} {v.text[:60]!r} needs {v.extent}, its box is"
                                 f" {v.box}")
        # A view cuts a text that does not fit with an ellipsis; no table's text has one.
        if v.shown and "\u2026" in v.text:
            clipped_texts.append(f"{name}: {v.name} {v.text[:60]!r} is cut short")
        if v.shown and v.color != "-" and v.text.strip() and v.pixels and v.pixels < TEXT_FLOOR_PX:
            clipped_texts.append(f"{name}: {v.name} {v.text[:60]!r} is {v.pixels} px high, under"
                                 f" the floor of {TEXT_FLOOR_PX} px")


def overlap(a, b):
    return (min(a[0] + a[2], b[0] + b[2]) > max(a[0], b[0])
            and min(a[1] + a[3], b[1] + b[3]) > max(a[1], b[1]))


def check_toast_count(name, gone):
    """One toast at a time: a new one replaces the one showing. None shows a text of `gone`, the
    messages of a moment that has passed."""
    toasts = [v for v in views() if v.name == "toastText" and v.text.strip()]
    if len(toasts) > 1:
        stale_toasts.append(f"{name}: {len(toasts)} toasts at once:"
                            f" {', '.join(repr(v.text[:40]) for v in toasts)}")
    for text in gone:
        for v in toasts:
            if normalized(v.text) == normalized(text):
                stale_toasts.append(f"{name}: the toast {text!r} of an earlier moment still"
                                    " shows")


def check_toasts(name):
    """No toast seen lies over a view the screen marks for toasts to keep clear of, where that
    view would be seen but for the toast (the dump looks through toasts for these views)."""
    now = views()
    toasts = [v for v in now if v.name in ("errorToast", "successToast") and v.shown and v.box]
    marked = [v for v in now if v.name.endswith(":keepClear") and v.shown and v.box]
    for toast in toasts:
        for view in marked:
            finding = (f"{name}: the toast at {toast.box} lies over"
                       f" {view.name[:-len(':keepClear')] or 'a marked view'} at {view.box}")
            # A screen may be judged twice at one place (as its toast shows, then in its picture).
            if overlap(toast.box, view.box) and finding not in covered_controls:
                covered_controls.append(finding)


# Home's parts a reader tells apart, each of which must stand clear of the others at any scale,
# with whether it counts only while it shows a text (a label left empty takes no room one sees).
# The connect button's own box is not among them: it holds the circle, the refresh row and the
# status texts, and its empty lower end may reach into the plan panel.
HOME_PARTS = {
    "appScaffoldTopBar": (False, "the title's bar"),
    "VpnControlPanel": (False, "the protocol and server tiles"),
    "lastUpdateRow": (False, "the server list's refresh button and its text"),
    "connectButton": (False, "the connect circle"),
    "connectionStatusText": (True, "the state under the circle"),
    "connectedTimeText": (True, "the connected time"),
    "expiredDescription": (True, "the expired plan's text"),
    "renewButton": (False, "the renewal"),
    "AccountPlanInformation": (False, "the plan panel"),
    "trafficRow": (False, "the traffic cards"),
    "versionText": (True, "the version line"),
}


def home_overlaps(name):
    """What of home lies over another of its parts in the dump now, or leaves the title's bar."""
    now = views()
    found = []
    parts = [v for v in now if v.name in HOME_PARTS and v.box
             and (v.text.strip() or not HOME_PARTS[v.name][0])]
    for i, a in enumerate(parts):
        for b in parts[i + 1:]:
            if overlap(a.box, b.box):
                found.append(f"{name}: {HOME_PARTS[a.name][1]} ({a.name} at {a.box}) overlaps"
                             f" {HOME_PARTS[b.name][1]} ({b.name} at {b.box})")
    if not [v for v in now if v.name == "HomeScreen" and v.shown]:
        return found
    bars = [v.box for v in now if v.name == "appScaffoldTopBar" and v.shown and v.box]
    for title in (v for v in now if v.name == "appScaffoldTitle" and v.shown and v.box):
        x, y, w, h = title.box
        if not any(bx <= x and by <= y and x + w <= bx + bw and y + h <= by + bh
                   for bx, by, bw, bh in bars):
            found.append(f"{name}: the title at {title.box} leaves its bar {bars}")
    return found


def check_home(name):
    """On home, none of its parts lies over another once they rest, and the title stands whole
    in its bar. As the connection changes, home's lower panel rises into place and the plan
    panel fades under it: a program that has not moved for a while (wine's, on a loaded machine)
    may still be on its way there, so parts over each other are looked at again until they
    rest, for a few seconds."""
    found = home_overlaps(name)
    deadline = time.monotonic() + 5 * launcher.slowness
    while found and time.monotonic() < deadline:
        time.sleep(0.1)
        found = home_overlaps(name)
    overlapping_home.extend(found)


# Texts that may read as in English on a Persian, Arabic or Chinese screen, with the reason.
LATIN_ALLOWED = {
    "English": "the language list names each language in its own tongue",
    "Demo User": "the demo account's name, as the backend gives it",
    "Phone": "a device's name, as the backend gives it",
}


def template(text):
    """A table's text as a pattern its filled-in form matches, or None for one with fewer than
    three letters outside its placeholders (a unit, a lone number)."""
    parts = re.split(r"\{[^}]*\}", normalized(text))
    if sum(1 for part in parts for c in part if c.isalpha()) < 3:
        return None
    return re.compile("^" + ".+".join(re.escape(part) for part in parts) + "$")


LANGUAGES = ("en", "fa", "ar", "tr", "zh", "es")
# The language list names each language in its own tongue, whatever the shown one.
OWN_TONGUE_KEYS = {"settingsLanguageName"}
_foreign = {}


def foreign_patterns(shown):
    """(language, key, pattern) of every other language's texts of the keys the shown language's
    table writes otherwise."""
    if shown not in _foreign:
        own = load_table(shown)
        _foreign[shown] = [
            (code, key, pattern) for code in LANGUAGES if code != shown
            for key, text in load_table(code).items()
            if key not in OWN_TONGUE_KEYS and normalized(own.get(key, "")) != normalized(text)
            for pattern in (template(text),) if pattern]
    return _foreign[shown]


def check_language(name):
    """No text seen is a raw translation key, nor the text another language's table gives a key
    where the shown language's table has another (English left in Turkish, Persian in Arabic)."""
    english, own = load_table("en"), load_table(shown_language)
    own_texts = {normalized(v) for v in own.values()}
    patterns = foreign_patterns(shown_language)
    for v in views():
        if not v.shown or not v.text.strip():
            continue
        bare = normalized(v.text)
        if v.text.strip() in english and bare not in own_texts:
            foreign_texts.append(f"{name}: {v.name} shows the raw key {v.text.strip()!r}")
            continue
        if bare in own_texts or v.text.strip() in LATIN_ALLOWED:
            continue
        for code, key, pattern in patterns:
            if pattern.match(bare):
                foreign_texts.append(f"{name}: {v.name} shows {v.text[:60]!r}, the {code}"
                                     f" text of {key}")
                break


def pictures_shown(name):
    """Waits, as long as the picture cache's own fetch may take, until no network picture of the
    screen is still loading; returns the note a finding of this picture carries when one is
    still loading then or has failed ("" when all are shown): such a picture shows its progress
    circle or its missing-picture disc, and what the walk found there may follow from that."""
    def loading():
        return [v for v in views() if v.shown and v.name.endswith(":loading")]
    try:
        wait_until(lambda: not loading(), "", seconds=25)
    except Failed:
        pass
    left = {"still loading": len(loading()),
            "failed": len([v for v in views() if v.shown and v.name.endswith(":failed")])}
    left = [f"{count} {state}" for state, count in left.items() if count]
    return f" (pictures {', '.join(left)})" if left else ""


def shot(name, expect=(), filled=(), still=True, steady=None, gone=()):
    """A picture of the screen now, with its texts measured; `expect` names the keys (or a key
    and a count) whose texts must be seen, `filled` the views that must show a text, `gone` the
    texts no toast may show any more (at most one toast shows at any picture). A screen
    that moves on by itself (`still` false) is taken at once, not once it has stopped moving.
    `steady` true waits for a steady, painted picture even where the launcher does not need it
    (a program held still)."""
    if still:
        name += pictures_shown(name)
        settle()
    steady_ms = launcher.steady_ms if still else 0
    if steady:
        steady_ms = max(steady_ms, 100)
    path = os.path.join(shots, f"walk_{language}_{len(pictures) + 1:02d}_{name.split()[0]}.png")
    probe_env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "")
                     + ":detect_leaks=0:strict_string_checks=0")
    # A still screen waits until the picture shows every text of the dump: wine may rest a
    # while before it paints a new screen over the old one.
    painted_ms = 5000 * launcher.slowness if steady_ms else 0
    result = subprocess.run([probe, "--title", "Orvanta", "--wait-ms", "5000", "--settle-ms", "0",
                             "--steady-ms", str(steady_ms),
                             "--painted-ms", str(painted_ms), "--scale", str(scale),
                             "--labels", dump_path, "--out", path],
                            capture_output=True, text=True, env=probe_env)
    if result.returncode not in (0, 3):
        raise Failed(f"no picture of {name}: {result.stderr.strip()}")
    pictures.append(path)
    if os.environ.get("ORVANTA_SCREENSHOT_DIR"):
        shutil.copyfile(dump_path, path[:-4] + ".txt")
    for line in result.stdout.splitlines():
        if line.startswith("LOW CONTRAST"):
            low_contrast.append(f"{name}: {line}")
        elif line.startswith("NOT PAINTED"):
            _, view, text = (line.split("\t", 2) + ["", ""])[:3]
            missing_texts.append(f"{name}: {view} {text!r} is in the dump but never painted")
    print(f"  {os.path.basename(path)}: {result.stdout.splitlines()[-1]}", flush=True)
    check_texts(name, expect, filled)
    check_clipped(name)
    check_toasts(name)
    check_toast_count(name, gone)
    check_language(name)
    if still:
        check_home(name)


def findings():
    """The lists of what the checks after each picture found."""
    return clipped_texts, covered_controls, foreign_texts, overlapping_home, stale_toasts


def progress_shot(last, held, stopped=False):
    """The picture of the search's progress, measured against the dump of the same moment; False
    when the search had ended first: what was seen or measured then is not counted, but on the
    `last` try. A `held` search is one the launcher keeps on its progress screen: its picture
    waits for a still, painted screen as any other. A program `stopped` as its dump showed the
    progress may have painted home before the stop, while its dump still named the progress: a
    text of the dump not seen then counts as a search that ended first."""
    missed, faint = len(missing_texts), len(low_contrast)
    counts = [len(found) for found in findings()]
    shot("fast_connect_progress", expect=["selectedInternet"], filled=["progressText"],
         still=held, steady=held)
    ended_first = len(missing_texts) > missed and (stopped or not seen(name="progressText"))
    if ended_first and not last:
        # The picture may still show the progress while the dump already names home's
        # texts: they were measured against the wrong screen.
        del missing_texts[missed:]
        del low_contrast[faint:]
        for found, count in zip(findings(), counts):
            del found[count:]
    return not ended_first


def wait_for_request():
    """A request's wait covers the screen for a moment while the dump may still say it is
    hidden; it is gone from the dump once the request has ended."""
    wait_until(lambda: not [v for v in views() if v.name == "loadingOverlay"],
               "a request's wait did not end")


def window_area():
    """Where the program's window lies on the screen: the Linux host window says so in the dump;
    another is found by its title."""
    for host in seen(name="hostWindow"):
        return host.shown
    area = walk_launchers.window_of("Orvanta")
    if not area:
        raise Failed("no window titled Orvanta")
    return area


def tap_above_sheet():
    """A tap near the top of the window, outside a bottom sheet."""
    x, y, w, h = window_area()
    click_at(x + w // 2, y + 60)


def back():
    click("the back button", name="appScaffoldBack")


def drawer_open():
    return bool(seen(name="drawerRow_settings"))


def open_drawer():
    if not drawer_open():
        click("the drawer button", name="appScaffoldDrawerButton")
    wait_for("the drawer", prefix="drawerRow_settings")
    settle()


def to_home():
    """Back on home with the drawer closed (a screen opened from the drawer returns to it)."""
    wait_until(lambda: drawer_open() or seen(name="connectButton"), "neither home nor the drawer")
    if drawer_open():
        x, y, w, h = window_area()
        # A tap beside the drawer, which lies on the right in a right-to-left language.
        row = seen(name="drawerRow_settings")[0].shown
        click_at(x + 20 if row[0] + row[2] // 2 > x + w // 2 else x + w - 20, y + h // 2)
    wait_for("home", name="connectButton")


def drawer_entry(key_name):
    open_drawer()
    click(f"the drawer's {key_name}", name="drawerRow_" + key_name)


def start_backend(update):
    """The demo backend offering `update`; its origin."""
    log = os.path.join(work, "backend.log")
    if os.path.exists(log):
        os.remove(log)
    process = start([backend, "--port", "0", "--ca-file", os.path.join(work, "ca.pem"),
                     "--update", update],
                    stdout=open(log, "w"), stderr=subprocess.STDOUT)
    return process, wait_until_backend(process)


def stop(process):
    """Ends a process and waits for it: the bound is generous, since a process killed before it
    has ended what it started (wine's processes of the prefix) leaves them running."""
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(60)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def start_program(origin, at_scale=1):
    """The program started against the backend at `origin`; at a scale of two (`at_scale`) it
    draws each of its units with two of the display's pixels, as on a screen of twice the usual
    density."""
    global program_process, scale
    if os.path.exists(dump_path):
        os.remove(dump_path)
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    launcher.at_scale(env, at_scale)
    scale = at_scale
    env.update(ORVANTA_EXTRA_CA_FILE=launcher.path_for_program(os.path.join(work, "ca.pem")),
               ORVANTA_CONFIG_HOST=origin,
               ORVANTA_UI_DUMP_FILE=launcher.path_for_program(dump_path))
    args, env = launcher.start(env)
    program_process = start(args, env=env, stdout=open(os.path.join(work, "program.log"), "a"),
                            stderr=subprocess.STDOUT)


def wait_for_start(first=("signInUsername",)):
    """The first screen of a program just started: the sign-in screen, or another one whose
    view is named in `first`."""
    try:
        wait_until(lambda: any(seen(name=name) for name in first),
                   "the sign-in screen did not show",
                   seconds=launcher.start_seconds / launcher.slowness)
    except Failed as failure:
        raise NotStarted(str(failure)) from None


def restart(server, update, first=("signInUsername",), at_scale=1):
    """The program started anew (at `at_scale`) against a new backend offering `update`; returns
    the backend."""
    stop(program_process)
    # The next start must not find the old one still running: it would hand over to it and end.
    launcher.stopped()
    stop(server)
    server, origin = start_backend(update)
    start_program(origin, at_scale)
    wait_for_start(first)
    return server


def home_twice_as_dense(server):
    """Home on a screen of twice the density, where the window holds fewer of the program's
    units: its parts stand clear of each other and its title whole (checked at each picture of
    home); then the usual scale again. Returns the backend the program now uses."""
    if launcher.left_out("scale 2"):
        print(f"  home at a scale of two is left out: {launcher.left_out('scale 2')}")
        return server
    # A backend that offers no update: the session the program keeps brings it straight to
    # home, and nothing comes over it.
    server = restart(server, "none", first=("connectButton",), at_scale=2)
    wait_for_request()
    # The plan panel lies below the fold there: home scrolls.
    shot("home_2x", expect=["homeConnection", "homeProtocol"],
         filled=["selectedServerName", "lastUpdateText"])
    # The update offer comes again, over home, and is skipped as before.
    server = restart(server, "optional", first=("updateSkipButton",))
    click("skip", name="updateSkipButton")
    wait_for("home", name="connectButton")
    wait_for_request()
    return server


def retry_sheet(step, by_escape=False):
    """A sign-in of "busy", which the server fails: the retry sheet, its picture, and its retry,
    which the server refuses; returns the refusal's text. `by_escape`: the sheet is closed with
    Escape instead, and nothing is retried."""
    sign_in_as("busy")
    wait_for("the retry sheet", name="retryButton")
    shot(step, expect=["unableToConnectToServer", "retry", "exit"], filled=["retryMessage"])
    if by_escape:
        key("Escape")
        wait_gone("the retry sheet", name="retrySheet")
        return None
    click("retry", name="retryButton")
    wait_gone("the retry sheet", name="retrySheet")
    refusal = load_table(shown_language)["emailOrPassInvalid"]
    wait_for("the refusal", name="toastText", text=refusal)
    return refusal


def sign_in_as(user):
    """The user name and password typed anew into the sign-in screen, and the button pressed."""
    for field, text in (("signInUsername", user), ("signInPassword", "demo")):
        click("a sign-in field", name=field)
        key("ctrl+a")
        key("BackSpace")
        type_text(text)
    click("the sign-in button", name="signInButton")


def choose_protocol(name):
    """The protocol of that name chosen from home (with its first server); home again."""
    click("the protocol tile", name="selectedProtocolName")
    wait_for("the protocols", name="ProtocolScreen")
    click(f"the protocol {name}", name="protocolName", text=name)
    wait_for(f"home with {name}", name="selectedProtocolName", text=name.upper())


def toast_reading(what, template, argument=None):
    """The toast whose text is `template` filled with `argument`, or with any text when
    `argument` is None; returns what fills it."""
    before, filled, after = normalized(template).partition("{}")
    pattern = re.compile(re.escape(before) + ("(.+)" if filled else "()") + re.escape(after) + "$")

    def found():
        for v in seen(name="toastText"):
            match = pattern.match(normalized(v.text))
            if match and (argument is None or match.group(1) == normalized(argument)):
                return [match.group(1)]
        return None

    return wait_until(found, f"{what} did not show ({template!r}, {argument!r})")[0]


def provider_refused():
    """A fast connect for the provider no server is marked for: refused on the providers'
    screen with a toast naming the provider as the list does, clear of the list."""
    names = wait_until(lambda: (lambda shown: shown if len(shown) > 2 else None)(
        seen(name="providerName")), "no third provider")
    names.sort(key=lambda v: v.box[1])
    click("the third provider", name="providerRow_2")
    click("the bolt", name="boltButton")
    toast_reading("the refusal naming the provider", translation("noCompatibleConnectionFound"),
                  names[2].text)
    check_toasts("fast_connect_provider_refused")
    shot("fast_connect_provider_refused")
    wait_gone("the refusal", name="toastText")


def other_protocol_refused():
    """The AmneziaWG protocol from the folder as shipped: its connect is refused at once and names
    every file it lacks. Then the first protocol again."""
    choose_protocol("AmneziaWG")
    wait_gone("an earlier message", name="toastText")
    click("connect", name="connectButton")
    toast_reading("the refusal", translation("componentsMissing"), "tunnel.dll, wintun.dll")
    shot("connect_refused_awg")
    wait_gone("the refusal", name="toastText")
    choose_protocol("V2Ray")


def screen_picture(path):
    """A picture the probe saved (an 8-bit PNG, RGB or RGBA, not interlaced) as its width,
    height and rows of (r, g, b) bytes."""
    with open(path, "rb") as f:
        data = f.read()
    at, packed, header = 8, b"", None
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data[at + 8:at + 21])
        elif kind == b"IDAT":
            packed += data[at + 8:at + 8 + size]
        at += 12 + size
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failed(f"{path}: a PNG of a kind the walk does not read")
    step = 3 if colour == 2 else 4
    stride = width * step
    raw = zlib.decompress(packed)
    rows, last = [], bytearray(stride)
    for y in range(height):
        begin = y * (stride + 1)
        kind, line = raw[begin], bytearray(raw[begin + 1:begin + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = last[i], last[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))[2]
                line[i] = (line[i] + near) & 255
        rows.append(bytes(line) if step == 3 else
                    bytes(b for x in range(width) for b in line[x * 4:x * 4 + 3]))
        last = line
    return width, height, b"".join(rows)


def text_side_gaps(path, name):
    """For each entry of the menu `name` in the picture at `path`: how far its text stays from
    the menu's edge on the language's reading side (its right in Persian and Arabic)."""
    now = views()
    window = window_area()
    shown = [v.shown for v in now if v.shown] + [list(window)]
    # The probe's picture is the part of the screen with the window and every view seen.
    ox, oy = max(0, min(a[0] for a in shown)), max(0, min(a[1] for a in shown))
    width, height, pixels = screen_picture(path)
    rtl = shown_language in ("fa", "ar")
    gaps = []
    for v in now:
        if v.name != name + ":entry" or not v.shown or v.color == "-":
            continue
        ink = [int(v.color[i:i + 2], 16) for i in (3, 5, 7)]
        x, y, w, h = v.shown
        rows = range(max(0, y - oy + 2), min(height, y - oy + h - 2))
        columns = []
        for column in range(max(0, x - ox), min(width, x - ox + w)):
            inked = sum(1 for row in rows
                        if max(abs(pixels[(row * width + column) * 3 + i] - ink[i])
                               for i in range(3)) < 80)
            # A column inked from top to bottom is a line, as a style draws beside its
            # column for check marks; a letter's ink leaves some of the entry's height clear.
            if inked and inked < 0.9 * len(rows):
                columns.append(column)
        if not columns:
            gaps.append((v.text, None))
        else:
            gaps.append((v.text, x - ox + w - 1 - max(columns) if rtl else min(columns) - x + ox))
    return gaps


# The most room a menu's text may leave beside it on its reading side: the entry's padding and
# a glyph's bearing (15 px under wine). The style's empty column for check marks left 28 px.
MENU_TEXT_MARGIN = 20


def tray_menu():
    """The tray icon's menu, opened with a right click: each entry's text stands by the menu's
    edge on the reading side, with no empty column beside it."""
    launcher.open_tray_menu(sys.modules[__name__])
    wait_for("the tray menu", name="trayMenu:entry")
    shot("tray_menu", expect=["clearCache", "show", "hide", "exit"])
    for text, gap in text_side_gaps(pictures[-1], "trayMenu"):
        if gap is None:
            missing_texts.append(f"tray_menu: the entry {text!r} is not seen in the picture")
        elif gap > MENU_TEXT_MARGIN:
            menu_gaps.append(f"tray_menu: the entry {text!r} stands {gap} px from the menu's"
                             f" edge (at most {MENU_TEXT_MARGIN})")
        else:
            print(f"  tray menu entry {text!r}: {gap} px from the edge", flush=True)
    key("Escape")
    wait_gone("the tray menu", name="trayMenu:entry")


def expired_home():
    """An expired account: home offers the renewal in place of the connect; then signed out."""
    sign_in_as("expired")
    wait_until(lambda: seen(name="renewButton") or seen(name="updateSkipButton"),
               "neither the expired home nor the update offer showed")
    if seen(name="updateSkipButton"):
        click("skip", name="updateSkipButton")
    wait_for("the renew button", name="renewButton")
    wait_for_request()
    shot("home_expired", expect=["homePlanExpiredDescription", "renew"],
         filled=["expiredDescription"])
    drawer_entry("logout")
    wait_for("the question", name="confirmationDialog")
    click("yes", name="dialogPositiveButton")
    wait_for("the sign-in screen", name="signInUsername")
    wait_for_request()


def walk():
    global shown_language
    display_r, display_w = os.pipe()
    start(["Xvfb", "-displayfd", str(display_w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
          pass_fds=(display_w,), stderr=subprocess.DEVNULL)
    os.close(display_w)
    with os.fdopen(display_r) as f:
        display = f.readline().strip()
    os.environ["DISPLAY"] = ":" + display
    launcher.enter()
    server, origin = start_backend("optional")
    start_program(origin)

    print(f"walk of the {launcher.kind} program in {language}", flush=True)
    wait_for_start()
    shot("sign_in", expect=["loginTitle", "loginLoginButton"], filled=["signInTitle"])

    # The QR page and its scanner.
    click("the QR card", name="signInQrCard")
    wait_for("the QR page", name="qrPicture")
    shot("qr_page", expect=["qrCode", "qrCodeDes"])
    click("the QR picture", name="qrPicture")
    wait_for("the scanner", name="scannerCloseButton")
    shot("scanner", expect=["scanQr"])
    key("Escape")
    wait_for("the QR page", name="qrPicture")
    click("the password card", name="qrPasswordCard")
    wait_for("the sign-in screen", name="signInUsername")

    # The server fails the first sign-in of "busy": the retry sheet; its retry is refused.
    refusal = retry_sheet("retry_sheet")

    # Signed in while the refusal shows: the accepted sign-in takes its toast away.
    sign_in_as("demo")

    # The demo offers an update the user may skip; it opens after signing in.
    wait_for("the update offer", name="updateSkipButton")
    shot("update_offer", expect=["newUpdate", "updateSkip"], filled=["updateHeading"],
         gone=[refusal])
    click("skip", name="updateSkipButton")
    wait_for("home", name="connectButton")

    if language != "fa":
        drawer_entry("settings")
        # The rows show where they stay (the settings layout test). The wait for rest stays for
        # wine, where it is not measured; the tap must bring the language sheet and fails
        # naming the screen it brought otherwise.
        resting("the settings", name="settingsLanguageRow")
        tap("the language row", {"name": "language_" + language}, name="settingsLanguageRow")
        click("the language", name="language_" + language)
        wait_gone("the language sheet", name="languageSheet")
        shown_language = language
        back()
        to_home()
    shot("home", expect=["homeConnection", "homeProtocol", "homeTimeCredit"])
    server = home_twice_as_dense(server)

    launcher.connect(sys.modules[__name__])
    if launcher.left_out("other protocols"):
        print(f"  the other protocols' refusals are left out: {launcher.left_out('other protocols')}")
    else:
        other_protocol_refused()
    if launcher.left_out("tray menu"):
        print(f"  the tray menu is left out: {launcher.left_out('tray menu')}")
    else:
        tray_menu()

    open_drawer()
    shot("drawer", expect=["drawerRenewAccount", "changePassword", "settings", "aboutUS", "logout"])
    click("the user name's copy button", name="copyUserName")
    shot("drawer_copied")
    copied = load_table(shown_language)["copied"]
    key("Escape")
    wait_until(lambda: not drawer_open(), "Escape did not close the drawer")
    # The connect's refusal comes while "Copied" still shows: it takes its place.
    wait_for("home", name="connectButton")
    click("connect", name="connectButton")
    wait_for("the refusal", name="errorToast")
    shot("home_toast_replaced", gone=[copied])
    wait_gone("the refusal", name="toastText")
    open_drawer()

    # Plans: the dashboard's account renewal.
    click("the renewal entry", name="drawerRow_drawerRenewAccount")
    wait_for("the plans", name="planCheckBox")
    shot("plans", expect=["planPrice", "planTime", "planTraffic"])
    click("a plan", name="planCheckBox")
    wait_for("the payment button", name="planPaymentButton")
    shot("plans_chosen")
    back()
    to_home()

    drawer_entry("changePassword")
    wait_for("the password form", name="changePasswordCurrent")
    shot("change_password", expect=["resetPassTitle", "resetPassDes"])
    back()
    to_home()

    drawer_entry("settings")
    wait_for("the settings", name="settingsLanguageRow")
    # The rows' places once at rest, to find them there again after the language is picked.
    rest = resting("the settings", name="settingsAdapterRow")
    shot("settings", expect=["settingsTitle", "settingsAppLanguage", "adapterInterfaceTitle", "settingsManageDevices"])
    # The language set anew lays the settings out again, and their rows may stop elsewhere for a
    # while (a second under wine): the next row is tapped once they are back where they were.
    tap("the language row", {"name": "language_en"}, name="settingsLanguageRow")
    shot("settings_language")
    click("the language", name="language_" + language)
    wait_gone("the language sheet", name="languageSheet")
    wait_until(lambda: [v for v in seen(name="settingsAdapterRow") if v.shown == rest],
               "the settings did not come back to their places after the language was picked")
    tap("the adapter row", {"name": "adapterSheet"}, name="settingsAdapterRow")
    shot("settings_adapter", expect=["adapterInterfaceTitle", "adapterInterfaceDes", "tunnel", "proxy"])
    tap_above_sheet()
    wait_gone("the adapter sheet", name="adapterSheet")
    tap("the devices row", {"prefix": "deviceName"}, name="settingsDevicesRow")
    shot("devices", expect=["devicesTitle", "devicesCurrentLabel"])
    back()
    tap("the share row", {"name": "shareVpnSwitch"}, name="settingsShareVpnRow")
    shot("share_vpn", expect=["shareVpn", "shareVpnDescriptionNormal2", "hotspotEditBtnTxt"])
    click("the hotspot's edit button", name="hotspotEditButton")
    wait_for("the hotspot dialog", name="hotspotNameInput")
    shot("hotspot_dialog", expect=["hotspotEditBtnTxt", "hotspotWifiNameTxt",
                                   "hotspotWifiPasswordTxt", "submit"])
    # Typing starts in the name; Return in the password submits.
    key("ctrl+a")
    type_text("Orvanta Walk")
    click("the password field", name="hotspotPasswordInput")
    key("ctrl+a")
    type_text("walking123")
    key("Return")
    wait_gone("the hotspot dialog", name="hotspotEditDialog")
    back()
    tap("the domain rules row", {"name": "domainInput"}, name="settingsDomainRulesRow")
    shot("domain_rules", expect=["domainRuleSet"])
    click("the domain field", name="domainInput")
    type_text("example.com")
    click("add", name="domainAddButton")
    wait_for("the new rule", name="rule:example.com")
    shot("domain_rules_added")
    if launcher.left_out("popup menus"):
        print(f"  the site rules' menus are left out: {launcher.left_out('popup menus')}")
    else:
        click("the mode button", name="domainModeButton")
        wait_for("the mode menu", name="domainModeMenu")
        shot("domain_rules_mode_menu")
        key("Escape")
        wait_gone("the mode menu", name="domainModeMenu")
        click("the more button", name="domainMoreButton")
        wait_for("the more menu", name="domainMoreMenu")
        shot("domain_rules_more_menu")
        key("Escape")
        wait_gone("the more menu", name="domainMoreMenu")
    back()
    back()
    to_home()

    drawer_entry("drawerUpdate")
    wait_for("the update screen", name="updateHeading")
    shot("update", expect=["newUpdate", "optionalUpdateDes"], filled=["updateHeading"])
    click("skip", name="updateSkipButton")
    to_home()

    drawer_entry("aboutUS")
    wait_for("about", name="aboutName")
    shot("about", expect=["aboutUS", "aboutDes"], filled=["aboutName"])
    back()
    to_home()

    # The inbox and a message.
    click("the bell", name="NotificationButton")
    wait_for("the inbox", name="notificationTitle")
    shot("notifications", expect=["inbox"])
    click("a message", name="notificationTitle")
    wait_for("the message", name="messageBody")
    shot("notification_message")
    back()
    back()

    # Protocols, servers, fast connect and DNS.
    click("the protocol tile", name="selectedProtocolName")
    wait_for("the protocols", name="ProtocolScreen")
    shot("protocols", expect=["protocolTitle"])
    back()
    click("the server tile", name="selectedServerName")
    wait_for("the servers", name="serverName")
    shot("servers", expect=["serverTitle", "fastestConnection"])
    click("fast connect", name="fastestTitle")
    wait_for("the providers", name="providerName")
    shot("fast_connect", expect=["fastestConnection", "selectYourInternet"])
    back()
    x, y, w, h = wait_until(lambda: seen(name="groupTitle")[1:], "no second country")[0].shown
    click_at(x + w // 2, y + h // 2)
    click("Amsterdam", name="serverRow_s2")
    wait_for("home", name="connectButton")
    click("the DNS tile", name="selectedDnsName")
    wait_for("the DNS screen", name="DnsScreen")
    shot("dns", expect=["changeDns"])
    back()
    wait_for("home", name="connectButton")
    shot("home_dns")

    # The fast-connect search from home: its progress, held by the launcher while its picture is
    # taken (the search would end by itself within a moment), then home again however it ends.
    # Where the launcher cannot hold it, a search that ended before its picture runs again.
    for attempt in range(3):
        click("the server tile", name="selectedServerName")
        click("fast connect", name="fastestTitle")
        if attempt == 0:
            provider_refused()
        click("a provider", name="providerRow_0")
        caught = launcher.search_progress(sys.modules[__name__], last=attempt == 2)
        while not seen(name="connectButton"):
            # A toast over the back button hides it for a few seconds. The back button sits
            # where home has its drawer button: a back pressed as the search returns home by
            # itself opens the drawer over home.
            wait_until(lambda: seen(name="connectButton") or seen(name="appScaffoldBack")
                       or drawer_open(), "lost after the progress", seconds=40)
            if drawer_open():
                to_home()
            elif not seen(name="connectButton"):
                back()
                settle()
        if caught:
            break

    drawer_entry("logout")
    wait_for("the question", name="confirmationDialog")
    shot("logout_question", expect=["logoutMessage", "ok", "cancel"])
    click("yes", name="dialogPositiveButton")
    wait_for("the sign-in screen", name="signInUsername")
    wait_for_request()
    shot("signed_out", expect=["loginTitle"])
    expired_home()

    # A new start: the retry sheet in the language chosen, which stays; then "full" meets the
    # device limit.
    server = restart(server, "none")
    retry_sheet("retry_sheet_chosen_language", by_escape=True)
    wait_for_request()
    sign_in_as("full")
    wait_for("the device limit", name="connectionLimited")
    wait_for_request()
    shot("device_limit", expect=["connectionLimited", ("connectionLimitedDes", 2)],
         filled=["connectionLimited", "connectionLimitedDes"])

    # Another start, against a backend that requires the update. The device-limit session kept
    # from the last start opens home for a moment, and home's first frame may ask for updates
    # before the refused session brings the sign-in back. So the update screen may show before
    # the sign-in, which then mostly comes over it, or after it, even while it is filled. Once
    # signed in (or with no sign-in left to show) the update screen stays, with no way past it.
    server = restart(server, "forced", first=("signInUsername", "updateHeading"))
    try:
        wait_until(lambda: seen(name="signInUsername"), "the sign-in did not come back",
                   seconds=10)
        sign_in_as("demo")
    except Failed:
        if not seen(name="updateHeading"):
            raise
    wait_for("the required update", name="updateHeading")
    wait_for_request()
    settle()
    shot("update_required", expect=["newForceUpdate", "requiredUpdateDes"],
         filled=["updateHeading", "updateDescription"])
    if seen(name="connectButton") or not seen(name="updateHeading"):
        raise Failed("the required update gave way to home")
    if [v for v in views() if v.name == "updateSkipButton"]:
        raise Failed("the required update can be skipped")


program_process = None
# The scale the program runs at: its dump counts in its own units, the display in pixels.
scale = 1


def wait_until_backend(process):
    """The backend's origin once it has written it; the bound is generous for a loaded machine,
    and a backend that ended does not keep the walk waiting."""
    log = os.path.join(work, "backend.log")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        with open(log) as f:
            for word in f.read().split():
                if word.startswith("https://127.0.0.1:"):
                    return word.rstrip(".,")
        if process.poll() is not None:
            raise Failed(f"the demo backend ended (exit code {process.returncode}) as it started")
        time.sleep(0.05)
    raise Failed("the demo backend did not start")


def windows_on_display():
    """The display's named or sized windows as the window system stacks them: a window of
    another program over the walked one shows here."""
    if "DISPLAY" not in os.environ or not shutil.which("xwininfo"):
        return ""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                          errors="replace").stdout
    return "\n".join(line for line in tree.splitlines()
                     if line.startswith("     0x") and " 1x1+" not in line)


def ended_from_outside(number, _):
    raise Failed(f"ended by signal {signal.Signals(number).name}")


def main():
    code = 0
    windows = ""
    hang = None
    # Ended from outside, the walk fails and still stops what it started.
    for ending in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(ending, ended_from_outside)
    try:
        walk()
    except Failed as failure:
        print(f"FAILED: {failure}")
        code = 1
        if os.path.exists(dump_path):
            shutil.copyfile(dump_path, dump_path + ".last")
        windows = windows_on_display()
        if isinstance(failure, NotStarted):
            hang = launcher.hang_report(program_process)
    finally:
        stop_all()
    if code:
        for log in ("backend.log", "program.log"):
            path = os.path.join(work, log)
            if os.path.exists(path):
                print(f"--- {log}")
                print(open(path, errors="replace").read()[-4000:])
        crash = launcher.crash_report()
        if crash:
            print("--- the program's crash")
            print(crash)
        if hang:
            print("--- the program's threads, still running")
            print(hang)
        if windows:
            print("--- the display's windows, topmost first")
            print(windows)
        if os.path.exists(dump_path + ".last"):
            print("--- last dump")
            print(open(dump_path + ".last", encoding="utf-8").read())
    if missing_texts:
        print("FAILED: texts a screen must show are not seen:")
        for line in missing_texts:
            print("  " + line)
        code = 1
    if low_contrast:
        print("FAILED: texts too close to their background (contrast under 4.5:1, or 3:1 for"
              " large text):")
        for line in low_contrast:
            print("  " + line)
        code = 1
    for found, what in ((clipped_texts, "texts without a box, out of it, out of order or too small"),
                        (covered_controls, "toasts over a control they must keep clear of"),
                        (menu_gaps, "menu texts beside an empty column"),
                        (foreign_texts, "raw keys or English texts"),
                        (overlapping_home, "home's parts over each other"),
                        (stale_toasts, "toasts stacked or left from an earlier moment")):
        if found:
            print(f"FAILED: {what}:")
            for line in found:
                print("  " + line)
            code = 1
    shutil.rmtree(work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
