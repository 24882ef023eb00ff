# serve's figures (11a-11c), sourced by bench/run (which defines figure, absolute, interleave,
# median, $bin, $cli and $rounds). All against the bench responders on 127.0.0.1 and 127.0.0.2
# at one port.
#   11a: a /probe of a 32-call module (curl's time from connect to the last byte) against
#        ntpprobe-cli check --calls 32 as a process doing the same exchanges;
#   11b: serve's resident memory idle, after 1000 probes and after 2000;
#   11c: 200 scrapes at once of 50 silent servers (127.0.0.3 to .52) with
#        --max-concurrent-probes 4 and a 2 s module: each answered (probe or 503), the slowest
#        within the module's timeout.
serve_bench() {
  local port work servePid i rss0 rss1000 rss2000 codes slowest
  coproc serveResponder { exec "$bin/bench_responder" --same-port; }
  local responderPid=$serveResponder_PID
  read -r port <&"${serveResponder[0]}"
  work=$(mktemp -d)
  printf 'modules:\n  m: {reference: 127.0.0.1, port: %s, calls: 32}\n  silent: {reference: 127.0.0.1, port: %s, calls: 2500, timeout: 2s}\n' \
    "$port" "$port" >"$work/modules.yml"
  "$cli" serve --listen 127.0.0.1:0 --config "$work/modules.yml" 2>"$work/log" &
  servePid=$!
  for i in $(seq 50); do grep -q 'msg="listening"' "$work/log" && break; sleep 0.1; done
  local url
  url="http://$(grep -o 'address=[^ ]*' "$work/log" | head -1 | cut -d= -f2)"
  local probe="$url/probe?target=127.0.0.2&module=m"
  rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$servePid/status"; }

  curl -s -o /dev/null "$probe"  # the first probe sets up what later ones reuse
  a="" b=""
  measure_a() {
    a+=" $("$bin/bench_process_time" 1 "$cli" check 127.0.0.1 127.0.0.2 --port "$port" --calls 32)"
  }
  measure_b() { b+=" $(curl -s -o /dev/null -w '%{time_total}' "$probe" | awk '{ print $1 * 1000 }')"; }
  interleave $((4 * rounds))
  figure "11a /probe of a 32-call module" "check --calls 32 process" "$a" "/probe" "$b" ms 1.0

  rss0=$(rss)
  for i in $(seq 1000); do echo "$probe"; done | xargs -P 4 -n 50 curl -s >/dev/null
  rss1000=$(rss)
  for i in $(seq 1000); do echo "$probe"; done | xargs -P 4 -n 50 curl -s >/dev/null
  rss2000=$(rss)
  ! grep -q 'module=m .* success=0' "$work/log" ||
    echo "  11b: not every one of the 2000 probes succeeded"

  echo "  (serve RSS: idle $rss0 MB, after 1000 probes $rss1000 MB, after 2000 $rss2000 MB)"
  absolute "11b serve RSS after 1000 probes" "serve" "$rss1000" MB 15
  absolute "11b serve RSS growth 1000 -> 2000 probes" "serve" \
    "$(awk -v a="$rss1000" -v b="$rss2000" 'BEGIN { d = b - a; printf "%.1f", d < 0 ? 0 : d }')" MB 0.5

  for i in $(seq 200); do
    curl -s -o /dev/null -w '%{http_code} %{time_total} %{time_pretransfer}\n' \
      "$url/probe?target=127.0.0.$((i % 50 + 3))&module=silent" &
  done >"$work/burst"
  wait $(jobs -p | grep -v -e "$servePid" -e "$responderPid") 2>/dev/null || true
  codes=$(awk '{ print $1 }' "$work/burst" | sort | uniq -c | awk '{ printf "%s%s x %s", s, $1, $2; s = ", " }')
  # From the request sent to the answer: 200 curl processes starting at once on a small machine
  # take a while to connect, which is not serve's time.
  slowest=$(awk '{ d = $2 - $3; if (d > m) m = d } END { printf "%.3f", m }' "$work/burst")
  echo "  (200 scrapes at once: $codes; slowest $slowest s from request to answer," \
    "$(awk '{ if ($2 > m) m = $2 } END { printf "%.3f", m }' "$work/burst") s with curl's start)"
  absolute "11c 200 scrapes at once, slowest answer" "serve" "$slowest" s 2
  [ "$(grep -cE '^(200|503) ' "$work/burst")" -eq 200 ] ||
    echo "  11c: MISSED: not every scrape was answered with 200 or 503"

  kill "$servePid" "$responderPid" 2>/dev/null || true
  wait "$servePid" "$responderPid" 2>/dev/null || true
  rm -rf "$work"
}
serve_bench
