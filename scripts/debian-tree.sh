#!/usr/bin/env bash
# Shared helpers for the scripts that build and test inside a Debian tree made by debootstrap
# (sourced, not run). The trees live outside the checkout, so runs from fresh clones on the
# same machine reuse them; a tree is complete once its marker file exists.

# The URI of the machine's own Debian package source (deb822 or one-line format).
debian_mirror() {
  local uri
  uri=$(grep -h -m1 -o '^URIs:[[:space:]]*[^[:space:]]*' /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | grep -v security | head -n1 | awk '{print $2}') || true
  [ -n "$uri" ] || uri=$(grep -h -o '^deb[[:space:]]\+[^[:space:]]*' /etc/apt/sources.list 2>/dev/null \
        | grep -v security | head -n1 | awk '{print $2}') || true
  echo "${uri:-http://deb.debian.org/debian}"
}

# ensure_debian_tree SUITE DIR: makes a minimal Debian tree of SUITE in DIR unless DIR is complete.
# Runs that start together wait for the one that makes the tree.
ensure_debian_tree() {
  local suite=$1 dir=$2
  mkdir -p "$(dirname "$dir")"
  exec {lock}>"$dir.lock"
  flock "$lock"
  [ -e "$dir/.yarl-tree-complete" ] && { exec {lock}>&-; return 0; }
  local partial="$dir.partial"
  rm -rf "$partial"
  echo "== Making a Debian $suite tree in $dir"
  debootstrap --variant=minbase "$suite" "$partial" "$(debian_mirror)" >"$partial.log" 2>&1 \
    || { tail -n 30 "$partial.log" >&2; return 1; }
  rm -f "$partial.log"
  rm -rf "$dir"
  mv "$partial" "$dir"
  touch "$dir/.yarl-tree-complete"
  exec {lock}>&-
}

# Mounts what builds and tests need in the tree DIR: /proc, and a /dev/shm of its own for
# POSIX shared memory (the tree has its own device nodes from debootstrap). Records the
# mount points for unmount_tree.
mounted_points=()
mount_tree() {
  local dir=$1
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  mount -t proc proc "$dir/proc"
  mounted_points=("$dir/proc" "${mounted_points[@]}")
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$dir/dev/shm"
  mounted_points=("$dir/dev/shm" "${mounted_points[@]}")
}

# Unmounts, innermost first, everything mount_tree mounted (for an EXIT trap).
unmount_tree() {
  local point
  for point in "${mounted_points[@]}"; do
    umount "$point" 2>/dev/null || umount -l "$point" || echo "could not unmount $point" >&2
  done
  mounted_points=()
}

# in_tree DIR COMMAND...: runs a command in the tree with a clean environment.
in_tree() {
  local dir=$1; shift
  chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# copy_checkout SOURCE TARGET: makes TARGET hold the files of the checkout SOURCE that git
# tracks or would track (committed or not, deletions included). A file whose bytes differ
# from TARGET's copy is written anew with the time of copying, so the tree's build folder
# rebuilds it whichever checkout (and whichever file times) built it last; an unchanged
# file keeps its time and is not rebuilt.
copy_checkout() {
  local source=$1 target=$2 staging file
  staging=$(mktemp -d)
  (cd "$source" && git ls-files -z --cached --others --exclude-standard \
     | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
     | tar --null --files-from=- -cf -) | tar -xf - -C "$staging"
  mkdir -p "$target"
  while IFS= read -r -d '' file; do
    if ! cmp -s "$staging/$file" "$target/$file"; then
      mkdir -p "$(dirname "$target/$file")"
      rm -f "$target/$file"
      cp --no-dereference --preserve=mode "$staging/$file" "$target/$file"
    fi
  done < <(cd "$staging" && find . \( -type f -o -type l \) -print0)
  while IFS= read -r -d '' file; do
    [ -e "$staging/$file" ] || [ -L "$staging/$file" ] || rm -f "$target/$file"
  done < <(cd "$target" && find . \( -type f -o -type l \) -print0)
  rm -rf "$staging"
}
