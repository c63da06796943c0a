#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for the given number of seconds (default 30), starting from seeds made from the
# test fixtures. A crash, sanitizer report, leak or time-out fails the run and leaves the
# input in $build/artifacts.
#
#   bash fuzz/run.sh [SECONDS] [TARGET...]      (targets: fuzz_package fuzz_descriptor
#                                                fuzz_json_records fuzz_frame_reader fuzz_binding
#                                                fuzz_commands)
# YARL_FUZZ_BUILD_DIR chooses the build folder (default: build-fuzz); its corpus/ folder
# keeps what the fuzzers found, so later runs start further.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${YARL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_package fuzz_descriptor fuzz_json_records fuzz_frame_reader fuzz_binding fuzz_commands)

flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$root" -B "$build" -DYARL_FUZZ=ON -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Seeds: the fixture packages zipped, packages in every compression method Python and
# 7-Zip write, the fixture descriptors, and a few requests, records and bindings.
fixtures=$root/src/common/package/tests/fixtures
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{fuzz_package,fuzz_descriptor,fuzz_json_records,fuzz_frame_reader,fuzz_binding,fuzz_commands}
for dir in "$fixtures"/*/; do
  name=$(basename "$dir")
  (cd "$dir" && zip -q -r -X "$seeds/fuzz_package/$name.zip" .)
  [ -f "$dir/package_descriptor.xml" ] && cp "$dir/package_descriptor.xml" "$seeds/fuzz_descriptor/$name.xml"
done
python3 - "$seeds/fuzz_package" "$fixtures/full" <<'PY'
import os, sys, zipfile
out, tree = sys.argv[1], sys.argv[2]
for method in ('ZIP_BZIP2', 'ZIP_LZMA', 'ZIP_STORED'):
    with zipfile.ZipFile(os.path.join(out, method.lower() + '.zip'), 'w', getattr(zipfile, method)) as z:
        for base, _, files in os.walk(tree):
            for f in files:
                path = os.path.join(base, f)
                z.write(path, os.path.relpath(path, tree))
PY
seven_zip=$(command -v 7zz || command -v 7z)
(cd "$fixtures/full" && "$seven_zip" a -tzip -mm=Deflate64 "$seeds/fuzz_package/deflate64.zip" . >/dev/null)
printf '%s' '{"cmd":"stage","packagePath":"/tmp/p.zip","yarlParams":{"baseUrl":"/shop"},"userParams":{"a":"1"}}' > "$seeds/fuzz_json_records/stage.json"
printf '%s' '{"cmd":"getProductById","productId":"/shop@1.0","list":["a","b"],"n":-12}' > "$seeds/fuzz_json_records/product.json"
printf '%s' '["Shop","/shop"]' > "$seeds/fuzz_json_records/application.json"
printf '%s' 'a;#*1;#*b;#*;#*' > "$seeds/fuzz_json_records/parameters.txt"
printf '\003%s' '22:{"cmd":"getProducts"}' > "$seeds/fuzz_frame_reader/request"
printf '\000%s' '0:' > "$seeds/fuzz_frame_reader/empty"
printf '\007%s' '99999999999:x' > "$seeds/fuzz_frame_reader/huge"
for binding in 'unix://yarl_deployment.sock' 'unix:///run/yarl.sock' 'tcp://127.0.0.1:0' 'tcp://[::1]:8080' 'tcp://localhost:65535'; do
  printf '%s' "$binding" > "$seeds/fuzz_binding/$(printf '%s' "$binding" | md5sum | cut -c1-8)"
done

# Command sequences; @1 and @2 are two versions of Shop, @3 is Blog with a parameter.
stage() { printf '{"cmd":"stage","packagePath":"@%s","yarlParams":{"baseUrl":"%s"},"userParams":{%s}}' "$1" "$2" "${3:-}"; }
id() { printf '{"cmd":"%s","productId":"%s"}' "$1" "$2"; }
printf '%s\n' "$(stage 1 /shop)" "$(id activate /shop@1.0)" "$(stage 2 /shop)" "$(id activate /shop@1.1)" \
  "$(id rollback /shop)" "$(id remove /shop)" '{"cmd":"getProducts"}' > "$seeds/fuzz_commands/lifecycle"
printf '%s\n' "$(stage 3 /blog '"admin_email":"b@example.com"')" "$(id getProductById /blog)" \
  '{"cmd":"activate","productId":"/blog@2.0","execRunOnceScripts":1}' "$(stage 3 /blog)" '{"cmd":"getStatus"}' \
  > "$seeds/fuzz_commands/parameters"
printf '%s\n' "$(stage 1 /a)" "$(stage 1 /a/b)" "$(stage 2 /a)" "$(id remove /a)" "$(id rollback /a/b)" \
  "$(id activate /a/b@1.0)" '{"cmd":"getProducts"}' > "$seeds/fuzz_commands/nested"

status=0
# Inputs kept from fixed faults (fuzz/regressions/<target>/) run once each before the smoke runs.
for target in "${targets[@]}"; do
  kept=("$root/fuzz/regressions/$target"/*)
  [ -f "${kept[0]}" ] || continue
  if ! "$build/fuzz/$target" -runs=1 "${kept[@]}" 2>"$build/$target-regressions.log"; then
    status=1
    tail -n 60 "$build/$target-regressions.log"
    echo "== $target FAILED on a kept regression input (its name is above)"
  fi
done

for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/artifacts"
  echo "== $target: $seconds s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" "$corpus" "$seeds/$target" 2>"$build/$target.log"; then
    status=1
    tail -n 60 "$build/$target.log"
    echo "== $target FAILED; the input is in $build/artifacts"
  fi
  grep -aE '^#[0-9]+[[:space:]]+DONE' "$build/$target.log" || true
done
exit $status
