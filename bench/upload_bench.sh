#!/usr/bin/env bash
# Times quorvel-publish --upload-only against lftp's mirror -R, both over plain FTP to the same
# loopback pyftpdlib server (tests/support/ftp_server.py), in the same run: a first upload of the
# published site into an empty folder, then a re-upload after one page changed
# (lftp: mirror -R --only-newer).
#
#   bench/upload_bench.sh [PROGRAM] [PAGES] [RUNS]
#
# PROGRAM  the quorvel-publish to time (default: build/bin/quorvel-publish; use a Release build)
# PAGES    pages of the site made by bench/make_site.sh (default 2000)
# RUNS     timed runs of each command; the best is reported (default 3)
set -euo pipefail

program=${1:-build/bin/quorvel-publish}
pages=${2:-2000}
runs=${3:-3}
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 2; }
command -v lftp > /dev/null || { echo "lftp is not installed" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-upload-bench.XXXXXX")
server_pid=
cleanup() {
    [[ -z $server_pid ]] || kill "$server_pid" 2> /dev/null || true
    [[ -n ${KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
"$here/make_site.sh" "$work" "$pages"
project=$work/bench.Quorvel
"$program" --quiet --config "$work/Quorvel.cfg" "$project" > /dev/null

mkdir -p "$work/server"
password=bench-pass
/usr/bin/python3 "$here/../tests/support/ftp_server.py" --root "$work/server" --user bench \
    --password "$password" > "$work/server.out" 2> "$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q '^PORT ' "$work/server.out" 2> /dev/null && break; sleep 0.1; done
port=$(sed -n 's/^PORT //p' "$work/server.out")
[[ -n $port ]] || { echo "the FTP server did not start: $(cat "$work/server.log")" >&2; exit 1; }
printf '[FTP]\nHost=ftp://127.0.0.1\nPort=%s\nDirectory=/quorvel\nUsername=bench\n' "$port" >> "$project"
export QUORVEL_FTP_PASSWORD=$password
# The record of what was sent lies in the per-user data folder: the bench's own.
export XDG_DATA_HOME=$work/data

source "$here/timing.sh"
lftp_run() { lftp -u "bench,$password" -p "$port" -e "set ftp:ssl-allow no; $1; quit" 127.0.0.1; }
quorvel_run() { "$program" --upload-only --quiet "$project"; }
# The published files' times are older than any upload by more than a clock tick, as after a
# real publish, so the re-upload judges them by size and time alone.
sleep 3

changed=$work/out/dir07/page00007.html
qf=() qc=() lf=() lc=() qw=() lw=()
for ((r = 0; r < runs; r++)); do
    rm -rf "$work/server/quorvel" "$work/server/lftp" "$work/data/Quorvel/Uploads"
    mkdir -p "$work/server/lftp"
    read -r wall cpu < <(timed quorvel_run)
    qf+=("$wall") qc+=("$cpu")
    read -r wall cpu < <(timed lftp_run "mirror -R $work/out/ /lftp/")
    lf+=("$wall") lc+=("$cpu")
    sleep 1
    printf '<!-- changed in run %d -->\n' "$r" >> "$changed"
    read -r wall cpu < <(timed quorvel_run)
    qw+=("$wall")
    read -r wall cpu < <(timed lftp_run "mirror -R --only-newer $work/out/ /lftp/")
    lw+=("$wall")
    cmp -s "$changed" "$work/server/quorvel/dir07/page00007.html" || { echo "quorvel: change not uploaded" >&2; exit 1; }
    cmp -s "$changed" "$work/server/lftp/dir07/page00007.html" || { echo "lftp: change not uploaded" >&2; exit 1; }
done
diff -rq -x '.quorvel*' "$work/out" "$work/server/quorvel" > /dev/null || { echo "quorvel: trees differ" >&2; exit 1; }

files=$(find "$work/out" -type f ! -name '.quorvel*' | wc -l)
printf 'pages %d, files %d, %d MB, plain FTP to pyftpdlib on 127.0.0.1, best of %d runs\n' "$pages" "$files" \
    "$(du -sm "$work/out" | cut -f1)" "$runs"
printf '%-40s %8s %8s   %s\n' "" "wall ms" "cpu ms" "(wall of each run)"
printf '%-40s %8d %8d   %s\n' "quorvel-publish --upload-only (first)" "$(printf '%s\n' "${qf[@]}" | best)" \
    "$(printf '%s\n' "${qc[@]}" | best)" "${qf[*]}"
printf '%-40s %8d %8d   %s\n' "lftp mirror -R (first)" "$(printf '%s\n' "${lf[@]}" | best)" \
    "$(printf '%s\n' "${lc[@]}" | best)" "${lf[*]}"
printf '%-40s %8d %8s   %s\n' "quorvel-publish --upload-only (1 change)" "$(printf '%s\n' "${qw[@]}" | best)" "" "${qw[*]}"
printf '%-40s %8d %8s   %s\n' "lftp mirror -R --only-newer (1 change)" "$(printf '%s\n' "${lw[@]}" | best)" "" "${lw[*]}"
