#!/usr/bin/env bash
# Desktop window figures beside a bare GTK + WebKitGTK window, measured in one run on one
# virtual display: cold start (launch until the sign-in form is in the page) and idle memory
# (proportional set size of the program and every process it started, from
# /proc/<pid>/smaps_rollup, read while the page sits idle). The application runs in its smoke
# mode with a scenario of this script's own that reports when the form appeared (no host change);
# the bare window prints when its page has loaded. Each run starts on a fresh data folder.
#
# With a seeded folder (build/bench/seed), each round also runs the application on a copy of it,
# opens every list screen once (signed in with the seed's account), goes back to the dashboard
# and reads the memory once that sits idle: set beside the application's idle figure of the
# same round.
#
# Usage: bench/desktop_figures.sh [runs] [seeded-folder]   (after scripts/build; needs Xvfb)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-7}
seeded=${2:-}
app=${PLOVERLY_BIN:-build/host/ploverly}
bare=${BARE_WINDOW:-build/bench/bare_window}
idle_seconds=22 # how long each window stays up once ready
sample_ms=18000 # memory is read this long after launch, both windows idle by then
visits_sample_ms=75000 # the same after the visits to every list screen

for program in "$app" "$bare"; do
  [ -x "$program" ] || { echo "desktop_figures: $program is missing; build first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "desktop_figures: Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ploverly-desktop.XXXXXX")
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display
unset WAYLAND_DISPLAY
export WEBKIT_DISABLE_DMABUF_RENDERER=1

# Reports, to the page's time, when the sign-in form is in the document; then stays idle.
cat >"$work/ready.js" <<SCENARIO
for (;;) {
  if (document.querySelector('form[aria-label="Sign In"]')) break;
  await new Promise((resolve) => setTimeout(resolve, 5));
}
const ready = Date.now();
await new Promise((resolve) => setTimeout(resolve, ${idle_seconds} * 1000));
return 'ok ' + ready;
SCENARIO

# The same without the idle time, for the back-to-back start runs.
sed 's/^await new Promise((resolve) => setTimeout(resolve, [0-9]* \* 1000));$//' "$work/ready.js" >"$work/ready-now.js"

# Signs in on the seeded folder, opens every list screen once, comes back to the dashboard and
# stays there.
cat >"$work/visits.js" <<SCENARIO
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const settled = async () => {
  await pause(300);
  for (let waited = 0; waited < 30000; waited += 50) {
    const main = document.querySelector('main');
    if (main && !main.querySelector('[aria-busy="true"], .animate-spin')) break;
    await pause(50);
  }
  await pause(700);
};
for (let waited = 0; location.pathname !== '/dashboard'; waited += 50) {
  const form = document.querySelector('form[aria-label="Sign In"]');
  if (form && waited > 3000) {
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    for (const [field, value] of [['email', 'farmer@ofori.farm'], ['password', 'ten-years-of-records']]) {
      const input = form.querySelector('input[type="' + field + '"]');
      set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    form.requestSubmit();
    waited = -60000;
  }
  if (waited > 60000) return 'never reached the dashboard';
  await pause(50);
}
// An account seeded before recovery codes existed is shown its new code once after signing in.
for (let waited = 0; waited < 3000; waited += 50) {
  const saved = [...document.querySelectorAll('button')].find(
    (button) => button.textContent.trim() === 'I have saved my recovery code');
  if (saved) { saved.click(); break; }
  if (document.querySelector('main')) break;
  await pause(50);
}
await settled();
const screens = ['/farms', '/inventory', '/sales', '/expenses', '/tasks', '/workers', '/livestock',
  '/equipment', '/crops', '/settings', '/dashboard'];
for (const path of screens) {
  history.pushState(null, '', path);
  window.dispatchEvent(new PopStateEvent('popstate'));
  await settled();
}
const ready = Date.now();
// Idle until after the memory reading (LAUNCHED is the launch time of the run, in ms).
await pause(Math.max(0, LAUNCHED + ${visits_sample_ms} + 5000 - Date.now()));
return 'ok ' + ready;
SCENARIO

now_ms() { date +%s%3N; }

# PSS in KiB of a process and all its descendants.
tree_pss() {
  local pids=("$1") all=() pid child total=0 pss
  while [ ${#pids[@]} -gt 0 ]; do
    pid=${pids[0]}
    pids=("${pids[@]:1}")
    all+=("$pid")
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do pids+=("$child"); done
  done
  for pid in "${all[@]}"; do
    pss=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}

# Runs one window; prints "<ms from launch to ready> <PSS KiB at sample_ms after launch>".
one_run() {
  local kind=$1
  local out="$work/$kind.out" started pid ready memory=""
  started=$(now_ms)
  local sample=$sample_ms
  if [ "$kind" = app ]; then
    local data="$work/data-$RANDOM$RANDOM"
    mkdir -p "$data"
    PLOVERLY_SMOKE=1 PLOVERLY_SMOKE_SCRIPT="$work/ready.js" "$app" --data-dir "$data" >"$out" 2>/dev/null &
  elif [ "$kind" = visits ]; then
    sample=$visits_sample_ms
    local data="$work/seeded"
    rm -rf "$data"
    cp -r "$seeded" "$data"
    rm -rf "$data/webview"
    sed "s/LAUNCHED/$started/" "$work/visits.js" >"$work/visits-run.js"
    PLOVERLY_SMOKE=1 PLOVERLY_SMOKE_TIMEOUT=300 PLOVERLY_SMOKE_SCRIPT="$work/visits-run.js" "$app" --data-dir "$data" >"$out" 2>/dev/null &
  else
    "$bare" "$idle_seconds" >"$out" 2>/dev/null &
  fi
  pid=$!
  # One sleep, not a polling loop: forking every few milliseconds would slow the window down.
  sleep "$(awk -v ms="$((sample - ($(now_ms) - started)))" 'BEGIN { print (ms > 0 ? ms : 0) / 1000 }')"
  kill -0 "$pid" 2>/dev/null && memory=$(tree_pss "$pid")
  wait "$pid" 2>/dev/null || true
  if [ "$kind" != bare ]; then
    ready=$(sed -n 's/^smoke: scenario says ok //p' "$out")
  else
    ready=$(sed -n 's/^loaded //p' "$out")
  fi
  if [ -z "$ready" ] || [ -z "$memory" ] || [ "$((ready - started))" -gt "$((sample - 1000))" ]; then
    echo "desktop_figures: $kind was not ready and idle by the memory reading (ready after $((${ready:-0} - started)) ms, PSS ${memory:-none}); its output:" >&2
    cat "$out" >&2
    exit 1
  fi
  echo "$((ready - started)) $memory"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Launch to the sign-in form only, the window closing at once: prints the milliseconds.
quick_start() {
  local ready started=$(now_ms)
  if [ "$1" = app ]; then
    local data="$work/quick-$RANDOM$RANDOM"
    mkdir -p "$data"
    ready=$(PLOVERLY_SMOKE=1 PLOVERLY_SMOKE_SCRIPT="$work/ready-now.js" "$app" --data-dir "$data" 2>/dev/null |
      sed -n 's/^smoke: scenario says ok //p')
    rm -rf "$data"
  else
    ready=$("$bare" 0 2>/dev/null | sed -n 's/^loaded //p')
  fi
  [ -n "$ready" ] || { echo "desktop_figures: $1 did not show the form" >&2; exit 1; }
  echo "$((ready - started))"
}

# One warm-up of each (page cache), not counted.
one_run app >/dev/null
one_run bare >/dev/null

: >"$work/app.txt"
: >"$work/bare.txt"
: >"$work/visits.txt"
for _ in $(seq "$runs"); do
  one_run app >>"$work/app.txt"
  one_run bare >>"$work/bare.txt"
  if [ -n "$seeded" ]; then one_run visits >>"$work/visits.txt"; fi
done

# Back-to-back starts, alternating, twice as many as the rounds: the rounds above leave each
# start behind a long idle or visiting run, which moves single starts by more than the goal.
: >"$work/quick-app.txt"
: >"$work/quick-bare.txt"
for _ in $(seq $((runs * 2))); do
  quick_start app >>"$work/quick-app.txt"
  quick_start bare >>"$work/quick-bare.txt"
done
quick_app=$(median <"$work/quick-app.txt")
quick_bare=$(median <"$work/quick-bare.txt")
echo "back-to-back starts to the sign-in form over $((runs * 2)) pairs: app median ${quick_app} ms," \
  "bare window ${quick_bare} ms, ratio $(awk -v a="$quick_app" -v b="$quick_bare" 'BEGIN { printf "%.2f", a / b }')x"

for kind in app bare; do
  start=$(cut -d' ' -f1 "$work/$kind.txt" | median)
  start_max=$(cut -d' ' -f1 "$work/$kind.txt" | sort -n | tail -n 1)
  memory=$(cut -d' ' -f2 "$work/$kind.txt" | median)
  printf -v "${kind}_start" '%s' "$start"
  printf -v "${kind}_memory" '%s' "$memory"
  echo "$kind: cold start to sign-in form median ${start} ms (max ${start_max}), idle PSS median $((memory / 1024)) MiB over $runs runs"
done
awk -v a="$app_start" -v b="$bare_start" -v am="$app_memory" -v bm="$bare_memory" 'BEGIN {
  printf "ratio app / bare window: cold start %.2fx, idle memory %.2fx\n", a / b, am / bm }'
if [ -n "$seeded" ]; then
  visits_memory=$(cut -d' ' -f2 "$work/visits.txt" | median)
  paste -d' ' <(cut -d' ' -f2 "$work/visits.txt") <(cut -d' ' -f2 "$work/app.txt") |
    awk '{ printf "%.2f\n", $1 / $2 }' | median >"$work/visit_ratio"
  echo "after every list screen on the seeded folder: idle PSS median $((visits_memory / 1024)) MiB;" \
    "ratio to the application's idle figure of the same round, median $(cat "$work/visit_ratio")x"
fi
