#!/usr/bin/env python3
"""The real program against the demo backend under Xvfb, walked as a person would, in one
language: sign in, the update offer, home, a connect, the drawer and every entry of it and of the
settings, the servers, protocols, fast connect, DNS, notifications, devices, plans, change
password, about and log out. Clicks and keys go in through xdotool; the program's view dump
(ORVANTA_UI_DUMP_FILE) says where each view is. At each screen the window probe takes a picture
and measures every text seen against what the picture shows behind it: a text under 4.5:1 fails
the walk. Pictures go to ORVANTA_SCREENSHOT_DIR when it is set.

  program_walk_e2e.py <program> <backend server> <window probe> <en|fa>
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

program, backend, probe, language = sys.argv[1:5]

for tool in ("Xvfb", "xdotool"):
    if not shutil.which(tool):
        print(f"SKIPPED: {tool} is not installed (scripts/setup)")
        sys.exit(0)

work = tempfile.mkdtemp(prefix="orvanta-walk-")
dump_path = os.path.join(work, "ui.txt")
shots = os.environ.get("ORVANTA_SCREENSHOT_DIR") or os.path.join(work, "shots")
os.makedirs(shots, exist_ok=True)
processes = []
low_contrast = []
pictures = []


class Failed(Exception):
    pass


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
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if program_process and program_process.poll() is not None:
            raise Failed(f"the program ended while waiting: {what}")
        if time.monotonic() > deadline:
            raise Failed(what)
        time.sleep(0.05)


class View:
    def __init__(self, fields):
        self.name, self.geometry, self.text = fields[0], fields[1], fields[2]
        self.color = fields[3] if len(fields) > 3 else "-"
        shown = fields[4] if len(fields) > 4 else "-"
        self.shown = None if shown == "-" else [int(v) for v in shown.split(",")]


def views():
    try:
        with open(dump_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    return [View(line.split("\t")) for line in lines if line]


def translation(key):
    """The program's own text of `key` in the walk's language."""
    table = os.path.join(os.path.dirname(program), "data", "assets", "languages",
                         language + ".json")
    with open(table, encoding="utf-8") as f:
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


def click_at(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def click(what, **match):
    view = wait_for(what, **match)
    x, y, w, h = view.shown
    click_at(x + w // 2, y + h // 2)
    return view


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def settle():
    """Waits until the dump has not changed for a while: the screen has stopped moving."""
    quiet_since = time.monotonic()
    last = None
    deadline = quiet_since + 5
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


def shot(name):
    """A picture of the screen now, with its texts measured."""
    settle()
    path = os.path.join(shots, f"walk_{language}_{len(pictures) + 1:02d}_{name}.png")
    probe_env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "")
                     + ":detect_leaks=0:strict_string_checks=0")
    result = subprocess.run([probe, "--title", "Orvanta", "--wait-ms", "5000", "--settle-ms", "0",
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
    print(f"  {os.path.basename(path)}: {result.stdout.splitlines()[-1]}", flush=True)


def tap_above_sheet():
    """A tap near the top of the window, outside a bottom sheet."""
    x, y, w, h = wait_for("the window", name="hostWindow").shown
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
        x, y, w, h = wait_for("the window", name="hostWindow").shown
        click_at(x + w - 20, y + h // 2)
    wait_for("home", name="connectButton")


def drawer_entry(key_name):
    open_drawer()
    click(f"the drawer's {key_name}", name="drawerRow_" + key_name)


def walk():
    global program_process
    start([backend, "--port", "0", "--ca-file", os.path.join(work, "ca.pem"),
           "--update", "optional"],
          stdout=open(os.path.join(work, "backend.log"), "w"), stderr=subprocess.STDOUT)
    display_r, display_w = os.pipe()
    start(["Xvfb", "-displayfd", str(display_w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
          pass_fds=(display_w,), stderr=subprocess.DEVNULL)
    os.close(display_w)
    with os.fdopen(display_r) as f:
        display = f.readline().strip()
    origin = wait_until_backend()
    os.environ["DISPLAY"] = ":" + display
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    # The single-instance name lives in the temporary folder: walks may run side by side.
    os.makedirs(os.path.join(work, "tmp"))
    env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local",
               XDG_RUNTIME_DIR=runtime, TMPDIR=os.path.join(work, "tmp"), ORVANTA_EXTRA_CA_FILE=os.path.join(work, "ca.pem"),
               ORVANTA_CONFIG_HOST=origin, ORVANTA_UI_DUMP_FILE=dump_path,
               ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":strict_string_checks=0")
    program_process = start([program], env=env, stdout=open(os.path.join(work, "program.log"), "w"),
                            stderr=subprocess.STDOUT)

    print(f"walk in {language}", flush=True)
    wait_for("the sign-in screen", name="signInUsername")
    shot("sign_in")
    click("the user name", name="signInUsername")
    type_text("demo")
    click("the password", name="signInPassword")
    type_text("demo")
    click("the sign-in button", name="signInButton")

    # The demo offers an update the user may skip; it opens after signing in.
    wait_for("the update offer", name="updateSkipButton")
    shot("update_offer")
    click("skip", name="updateSkipButton")
    wait_for("home", name="connectButton")

    if language != "fa":
        drawer_entry("settings")
        click("the language row", name="settingsLanguageRow")
        click("the language", name="language_" + language)
        wait_gone("the language sheet", name="languageSheet")
        back()
        to_home()
    shot("home")

    click("connect", name="connectButton")
    wait_until(lambda: status() == "FAILED", "the connect did not end failed")
    # The message says why: only the Windows program has the tunnel engines.
    wait_for("the failure message", name="toastText", text=translation("tunnelEnginesMissing"))
    shot("connect_failed")
    wait_gone("the failure message", name="toastText")

    open_drawer()
    shot("drawer")
    click("the user name's copy button", name="copyUserName")
    shot("drawer_copied")

    # Plans: the dashboard's account renewal.
    click("the renewal entry", name="drawerRow_drawerRenewAccount")
    wait_for("the plans", name="planCheckBox")
    shot("plans")
    click("a plan", name="planCheckBox")
    wait_for("the payment button", name="planPaymentButton")
    shot("plans_chosen")
    back()
    to_home()

    drawer_entry("changePassword")
    wait_for("the password form", name="changePasswordCurrent")
    shot("change_password")
    back()
    to_home()

    drawer_entry("settings")
    wait_for("the settings", name="settingsLanguageRow")
    shot("settings")
    click("the language row", name="settingsLanguageRow")
    wait_for("the language sheet", name="language_en")
    shot("settings_language")
    click("the language", name="language_" + language)
    wait_gone("the language sheet", name="languageSheet")
    click("the adapter row", name="settingsAdapterRow")
    wait_for("the adapter sheet", name="adapterSheet")
    shot("settings_adapter")
    tap_above_sheet()
    wait_gone("the adapter sheet", name="adapterSheet")
    click("the devices row", name="settingsDevicesRow")
    wait_for("the devices", prefix="deviceName")
    shot("devices")
    back()
    click("the share row", name="settingsShareVpnRow")
    wait_for("the share screen", name="shareVpnSwitch")
    shot("share_vpn")
    back()
    click("the domain rules row", name="settingsDomainRulesRow")
    wait_for("the domain rules", name="domainInput")
    shot("domain_rules")
    click("the domain field", name="domainInput")
    type_text("example.com")
    click("add", name="domainAddButton")
    wait_for("the new rule", name="rule:example.com")
    shot("domain_rules_added")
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
    shot("update")
    click("skip", name="updateSkipButton")
    to_home()

    drawer_entry("aboutUS")
    wait_for("about", name="aboutName")
    shot("about")
    back()
    to_home()

    # The inbox and a message.
    click("the bell", name="NotificationButton")
    wait_for("the inbox", name="notificationTitle")
    shot("notifications")
    click("a message", name="notificationTitle")
    wait_for("the message", name="messageBody")
    shot("notification_message")
    back()
    back()

    # Protocols, servers, fast connect and DNS.
    click("the protocol tile", name="selectedProtocolName")
    wait_for("the protocols", name="ProtocolScreen")
    shot("protocols")
    back()
    click("the server tile", name="selectedServerName")
    wait_for("the servers", name="serverName")
    shot("servers")
    click("fast connect", name="fastestTitle")
    wait_for("the providers", name="providerName")
    shot("fast_connect")
    back()
    x, y, w, h = wait_until(lambda: seen(name="groupTitle")[1:], "no second country")[0].shown
    click_at(x + w // 2, y + h // 2)
    click("Amsterdam", name="serverRow_s2")
    wait_for("home", name="connectButton")
    click("the DNS tile", name="selectedDnsName")
    wait_for("the DNS screen", name="DnsScreen")
    shot("dns")
    back()
    wait_for("home", name="connectButton")
    shot("home_dns")

    drawer_entry("logout")
    wait_for("the question", name="confirmationDialog")
    shot("logout_question")
    click("yes", name="dialogPositiveButton")
    wait_for("the sign-in screen", name="signInUsername")
    shot("signed_out")


program_process = None


def wait_until_backend():
    log = os.path.join(work, "backend.log")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with open(log) as f:
            for word in f.read().split():
                if word.startswith("https://127.0.0.1:"):
                    return word.rstrip(".,")
        time.sleep(0.05)
    raise Failed("the demo backend did not start")


def ended_from_outside(number, _):
    raise Failed(f"ended by signal {signal.Signals(number).name}")


def main():
    code = 0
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
    finally:
        stop_all()
    if code:
        for log in ("backend.log", "program.log"):
            path = os.path.join(work, log)
            if os.path.exists(path):
                print(f"--- {log}")
                print(open(path, errors="replace").read()[-4000:])
        if os.path.exists(dump_path + ".last"):
            print("--- last dump")
            print(open(dump_path + ".last", encoding="utf-8").read())
    if low_contrast:
        print("FAILED: texts too close to their background (contrast under 4.5:1):")
        for line in low_contrast:
            print("  " + line)
        code = 1
    shutil.rmtree(work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
