#!/usr/bin/env bash
# Long runs of the saver with every tick checked (orvae-headless run
# --check): both characters, several seeds, each seed with its own
# settings, read from a settings file on every tick as the saver does.
# Samples the resident memory as it goes and fails when a run breaks a
# check or its memory grows after warm-up.
#
# Usage: scripts/soak.sh TICKS [SEED...]   (ticks per run; default seeds 11 22 33)
#   72 simulated hours are 12,960,000 ticks. Runs go in parallel, one a core.
# Environment: SOAK_JOBS (parallel runs, default nproc), SOAK_MAX_GROWTH_KB
#   (growth allowed late in a run, default 2048: the GL driver's heap takes
#   one-time steps of up to about 1 MB, while a leak of 256 bytes a tick
#   passes it within 20,000 ticks and one of a byte a tick within a 72-hour
#   run), SOAK_OUT (logs, default
#   build/soak), SOAK_BUILD (0: use the release build as it is), SOAK_HOST
#   (the headless program, default build/release/src/orvae-headless).
set -euo pipefail
cd "$(dirname "$0")/.."

ticks=${1:?usage: scripts/soak.sh TICKS [SEED...]}
shift
seeds=("$@")
[ ${#seeds[@]} -eq 0 ] && seeds=(11 22 33)
jobs=${SOAK_JOBS:-$(nproc)}
max_growth=${SOAK_MAX_GROWTH_KB:-2048}
out=${SOAK_OUT:-build/soak}
host=${SOAK_HOST:-build/release/src/orvae-headless}
# Each run's settings folder is named through the environment, which must
# hold an absolute path.
case $out in /*) ;; *) out=$PWD/$out ;; esac

if [ "${SOAK_BUILD:-1}" != 0 ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target orvae-headless >/dev/null
fi
rm -rf "$out"
mkdir -p "$out"

# Settings of the n-th seed: the defaults; everything fast and switching
# (a new background every 20 ticks, cross-faded, fitted, white); slow with
# no background.
profile() {
  case $(($1 % 3)) in
    0) echo "defaults" ;;
    1) echo "speed=100 interval=1 crossfade=1 fit=1 white=1" ;;
    2) echo "speed=1 background=0 interval=100" ;;
  esac
}

# A settings file as the dialog saves it, with the character and the
# profile's values in it.
settings_file() {
  local file=$1 character=$2 settings=$3
  mkdir -p "$(dirname "$file")"
  {
    printf 'Windows Registry Editor Version 5.00\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Kestavo\\Orvae SS OpenGL Type]\n'
    printf '"Character Type"=dword:%08x\n' "$character"
    for s in $settings; do
      case $s in
        defaults) ;;
        speed=*) printf '"Animation Speed"=dword:%08x\n' "${s#*=}" ;;
        interval=*) printf '"BG Speed"=dword:%08x\n' "${s#*=}" ;;
        crossfade=*) printf '"Cross Fade"=dword:%08x\n' "${s#*=}" ;;
        fit=*) printf '"Adjust BG"=dword:%08x\n' "${s#*=}" ;;
        white=*) printf '"Character Color"=dword:%08x\n' "${s#*=}" ;;
        background=*) printf '"Display BG"=dword:%08x\n' "${s#*=}" ;;
      esac
    done
  } >"$file"
}

# The settings a run of the n-th profile must print: the defaults (as a run
# without the file prints them) with the character and the profile's values.
defaults=$(XDG_CONFIG_HOME=/nonexistent LP_NUM_THREADS=0 "$host" run --no-store --ticks 1 --size 16x16 --report-every 1 \
  2>&1 | sed -n 's/^report: settings //p')
[ -n "$defaults" ] || { echo "soak: $host printed no settings" >&2; exit 1; }
expected_settings() {
  local character=$1 settings=$2 s key result=" $defaults "
  for s in character=$character $settings; do
    [ "$s" = defaults ] && continue
    key=${s%%=*}
    result=$(sed "s/ $key=[^ ]* / $s /" <<<"$result")
  done
  echo $result
}

# One run: its own configuration folder, a memory report every 1/50 of it.
every=$((ticks / 50))
[ $every -lt 100 ] && every=100
run() {
  local name=$1 character=$2 seed=$3 settings=$4
  local config=$out/$name.config
  settings_file "$config/Kestavo/Orvae SS OpenGL Type.reg" "$character" "$settings"
  local start=$SECONDS rc=0
  # llvmpipe's rasterizer threads each grow a malloc arena of their own for
  # many thousands of ticks, which would hide a leak of ours (or look like
  # one); rasterizing on the calling thread its memory is flat after the
  # first frames.
  XDG_CONFIG_HOME="$config" LP_NUM_THREADS=0 \
    "$host" run --check --ticks "$ticks" --size 64x48 --seed "$seed" --report-every "$every" \
    >/dev/null 2>"$out/$name.log" || rc=$?
  echo "$rc $((SECONDS - start))" >"$out/$name.status"
}

names=()
running=0
for character in 1 2; do
  n=0
  for seed in "${seeds[@]}"; do
    settings=$(profile $n)
    name=c$character-s$seed
    names+=("$name")
    echo "$character $seed $settings" >"$out/$name.what"
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
    run "$name" "$character" "$seed" "$settings" &
    running=$((running + 1))
    n=$((n + 1))
  done
done
wait

# After warm-up (the first fifth of the run), the highest memory of the last
# two fifths against the highest of the two before them. The heap may breathe
# and take a step once (a first picture change, a rarer clip's first play),
# but a leak keeps making new highs in every part of the run.
status=0
printf '%-9s %-4s %-45s %9s %6s %7s %9s %9s %9s %9s %7s  %s\n' character seed settings ticks s ticks/s \
  "rss@1 KB" "mid KB" "late KB" "end KB" growth result
for name in "${names[@]}"; do
  read -r character seed settings <"$out/$name.what"
  read -r rc seconds <"$out/$name.status"
  summary=$(awk -v ticks="$ticks" '
    /^report: tick/ {
      t = $3; kb = $5; last = kb
      if (t <= ticks / 5) { if (kb > warm) warm = kb }
      else if (t <= ticks * 3 / 5) { if (kb > middle) middle = kb }
      else if (kb > max) max = kb
    }
    /^check: / { for (i = 1; i < NF; i++) if ($i == "memory") first = $(i + 1) }
    END {
      if (middle == "") middle = warm
      if (max == "") max = last
      printf "%s %s %s %s %d", first + 0, middle + 0, max + 0, last + 0, max - middle
    }
  ' "$out/$name.log")
  read -r first warm max last growth <<<"$summary"
  result=ok
  applied=$(sed -n 's/^report: settings //p' "$out/$name.log" | head -n 1)
  wanted=$(expected_settings "$character" "$settings")
  if [ "$rc" = 3 ]; then
    result="check failed: $(grep -m1 'check failed' "$out/$name.log" | sed 's/^run: //')"
  elif [ "$rc" != 0 ]; then
    result="exit $rc: $(tail -n 1 "$out/$name.log")"
  elif [ "$applied" != "$wanted" ]; then
    result="ran with other settings than its profile's: $applied (wanted $wanted)"
  elif [ "$growth" -gt "$max_growth" ]; then
    result="memory grew by $growth KB late in the run (allowed $max_growth)"
  fi
  [ "$result" = ok ] || status=1
  rate=$((ticks / (seconds > 0 ? seconds : 1)))
  who=$([ "$character" = 1 ] && echo boy || echo girl)
  printf '%-9s %-4s %-45s %9s %6s %7s %9s %9s %9s %9s %7s  %s\n' "$who" "$seed" "$settings" "$ticks" "$seconds" \
    "$rate" "$first" "$warm" "$max" "$last" "$growth" "$result"
done
[ $status = 0 ] && echo "soak: every run held its checks and its memory (logs in $out)"
exit $status
