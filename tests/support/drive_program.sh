# Sourced by the tests that drive the real program from outside as a person would, through the
# texts it writes to its dump file (ORVANTA_UI_DUMP_FILE, one view a line: name, geometry, text)
# and xdotool. The caller sets `work` (the dump is $work/ui.txt), `program_pid`, and may set
# `wait_seconds` (default 30); it defines `shot <name>`, which takes a picture of a step.

fail() { echo "FAILED: $*"; exit 1; }

# Polls the command given after $1 until it succeeds, for up to `wait_seconds`; fails with $1.
wait_until() {
  what=$1; shift
  i=0
  until "$@"; do
    i=$((i + 1)); [ $i -lt $((${wait_seconds:-30} * 10)) ] || fail "$what"
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting: $what"
    sleep 0.1
  done
}
# Whether a line of the dump matches the extended regular expression $1.
dump_has() { [ -f "$work/ui.txt" ] && grep -Eq "$1" "$work/ui.txt"; }
# Whether a request's wait (the loading overlay) is gone from the dump.
overlay_gone() { ! dump_has '^loadingOverlay	'; }
# Waits until a line of the dump matches the extended regular expression $1; fails with $2.
wait_for() { wait_until "$2" dump_has "$1"; }
# The text the dump shows for a named view.
text_of() { awk -F '\t' -v n="$1" '$1 == n { print $3; exit }' "$work/ui.txt"; }
# Clicks the middle of a named view of the program's window (`window`), once the view is there:
# a screen just opened may still be laying out its views.
click() {
  wait_for "^$1	" "no view named $1"
  geometry=$(awk -F '\t' -v n="$1" '$1 == n { print $2; exit }' "$work/ui.txt")
  x=$(echo "$geometry" | cut -d, -f1) y=$(echo "$geometry" | cut -d, -f2)
  w=$(echo "$geometry" | cut -d, -f3) h=$(echo "$geometry" | cut -d, -f4)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
}

# Waits for the sign-in screen, finds the window (sets `window`), types "demo"/"demo" into it,
# taps the sign-in button and waits for home. Pictures: 1_sign_in, 2_sign_in_filled, 3_home.
sign_in_by_typing() {
  wait_for '^SignInScreen	' "the sign-in screen did not open"
  wait_for '^signInUsername	' "no user-name field"
  window=$(xdotool search --sync --name '^Orvanta$' | tail -n1)
  [ -n "$window" ] || fail "no window named Orvanta"
  shot 1_sign_in

  click signInUsername
  xdotool type --delay 30 demo
  click signInPassword
  xdotool type --delay 30 demo
  wait_for '^signInPassword	[^	]*	\*\*\*\*(	|$)' "the password was not typed (masked)"
  [ "$(text_of signInUsername)" = "demo" ] || fail "the user name was not typed"
  shot 2_sign_in_filled
  click signInButton
  wait_for '^(HomeScreen|placeholder:/HOME_ROUTE)	' "home did not open after signing in"
  # The sign-in's wait still covers home while it shrinks away: the picture follows its end.
  wait_until "the sign-in's wait did not end" overlay_gone
  shot 3_home
}
