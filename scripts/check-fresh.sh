#!/usr/bin/env bash
# Checks the README's two commands on a fresh Debian: builds a minbase chroot of
# RELEASE (bookworm or 12, trixie or 13), clones REF (default: main) of this
# repository into it and runs, as root in a clean environment, scripts/setup.sh,
# ./test.sh and ./run.sh (under xvfb-run, until the editor's window is up).
# A developer's check that takes minutes; not part of ./test.sh. Run as root.
#
#   scripts/check-fresh.sh RELEASE [REF]
#
# Environment:
#   CHECK_FRESH_DIR    where the chroot is made (default /var/tmp); never inside the repository
#   CHECK_FRESH_CACHE  a folder that keeps a tarball of the bootstrapped base, so later runs
#                      skip debootstrap; each run still starts from a pristine copy of it
#   CHECK_FRESH_KEEP=1 keeps the chroot afterwards (its path is printed)
#
# debootstrap checks the release's signature against this machine's debian-archive-keyring,
# which must know the release's keys (on Debian 12, 2023.3+deb12u1 and later know Debian 13's).
#
# Only the package installs reach the network. test.sh and run.sh run in a network namespace
# of their own: an X server listens on an abstract socket, which a chroot shares with the host, so a
# virtual server in the chroot could otherwise meet one of the host's.
set -euo pipefail

usage() { echo "usage: $0 bookworm|12|trixie|13 [REF]" >&2; exit 2; }

[[ $# -ge 1 && $# -le 2 ]] || usage
case $1 in
  12 | bookworm) release=bookworm ;;
  13 | trixie) release=trixie ;;
  *) usage ;;
esac
ref=${2:-main}
[[ $(id -u) -eq 0 ]] || { echo "$0: run as root (debootstrap and chroot need it)" >&2; exit 2; }

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse --verify --quiet "$ref^{commit}") || { echo "$0: no ref $ref" >&2; exit 2; }

# The Debian mirror that this machine's apt sources name.
debian_mirror() {
  local uri
  uri=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 'Created-By: Packages' 2>/dev/null | head -1)
  echo "${uri:-http://deb.debian.org/debian/}"
}

command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

parent=${CHECK_FRESH_DIR:-/var/tmp}
mkdir -p "$parent"
root=$(mktemp -d "$(realpath "$parent")/fresh-$release.XXXXXX")
chmod 755 "$root"  # a root folder that apt's own user can enter
case $root/ in
  "$repo"/*) echo "$0: $parent lies inside the repository" >&2; rmdir "$root"; exit 2 ;;
esac

mounted=()
cleanup() {
  local index
  for ((index = ${#mounted[@]} - 1; index >= 0; index--)); do
    umount "${mounted[index]}" 2>/dev/null || umount --lazy "${mounted[index]}"
  done
  if [[ ${CHECK_FRESH_KEEP:-0} == 1 ]]; then
    echo "Kept: $root"
  elif grep -q " $root[/ ]" /proc/mounts; then
    echo "Left $root: something is still mounted below it" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

mount_in_root() {  # mount arguments..., the mount point under the chroot last
  local point=$root${*: -1}
  mount "${@:1:$#-1}" "$point"
  mounted+=("$point")
}

seconds_since() { echo $((SECONDS - $1)); }

echo "== $release: base system"
started=$SECONDS
base=${CHECK_FRESH_CACHE:+$CHECK_FRESH_CACHE/debian-$release-minbase.tar}
if [[ -n $base && -f $base ]]; then
  tar -xpf "$base" -C "$root" --no-overwrite-dir
else
  log=$parent/debootstrap-$release.log
  debootstrap --variant=minbase "$release" "$root" "$(debian_mirror)" >"$log" 2>&1 ||
    { tail -20 "$log"; rm -f "$log"; exit 1; }
  rm -f "$log"
  if [[ -n $base ]]; then
    mkdir -p "$CHECK_FRESH_CACHE"
    tar -cpf "$base.part" -C "$root" . && mv "$base.part" "$base"
  fi
fi
echo "base system: $(seconds_since "$started") s"

# Any commit, not only a branch or tag: a local clone has all of the repository's objects.
git clone --quiet --no-checkout "$repo" "$root/root/garvel"
git -C "$root/root/garvel" checkout --quiet --detach "$commit"
echo "Checked out: $(git -C "$root/root/garvel" log -1 --format='%h %s')"

mount_in_root -t sysfs sysfs /sys
mount_in_root --bind /dev /dev
mount --make-private "$root/dev"  # what is mounted below it stays out of the host's /dev
mount_in_root -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts
mount_in_root -t tmpfs tmpfs /dev/shm

# Runs a command in the chroot's checkout as root with a clean environment; "offline" as the
# first argument gives it a network namespace without outside links. Whatever it starts ends
# with it: it has a process namespace of its own, whose /proc (which the sanitizers read)
# lives in a mount namespace of its own and goes with it. The shell stays that namespace's
# first process, for an X server tells its parent that it is ready only when the parent is
# not process 1.
in_root() {
  local network=()
  if [[ $1 == offline ]]; then
    network=(--net)
    shift
  fi
  unshare --pid --fork --kill-child --mount-proc="$root/proc" "${network[@]}" -- \
    sh -c 'ip link set lo up 2>/dev/null; chroot "$@"; exit $?' sh "$root" \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb \
    LANG=C.UTF-8 bash -c 'cd /root/garvel && "$@"' bash "$@"
}

status=0
step() {  # name, command...: runs one step in the chroot and times it
  local name=$1 began=$SECONDS result=0
  shift
  echo "== $release: $name"
  "$@" || result=$?
  echo "$name: exit $result, $(seconds_since "$began") s"
  [[ $result -eq 0 ]] || status=1
  return "$result"
}

# The editor must show its main window and stay up.
run_editor() {
  in_root offline xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    ./run.sh >/tmp/run.log 2>&1 &
    editor=$!
    for ((waited = 0; waited < 120; waited++)); do
      xwininfo -root -tree 2>/dev/null | grep -q "\"Garvel 2007.4\"" && break
      kill -0 $editor 2>/dev/null || break
      sleep 1
    done
    sleep 5
    if kill -0 $editor 2>/dev/null && xwininfo -root -tree | grep -q "\"Garvel 2007.4\""; then
      echo "The editor window is up."
      kill $editor
    else
      echo "The editor did not come up:"
      tail -20 /tmp/run.log
      exit 1
    fi'
}

step "scripts/setup.sh" in_root scripts/setup.sh &&
  step "./test.sh" in_root offline bash -c 'set -o pipefail; ./test.sh 2>&1 | tee /root/test.log' || true
summary=$(grep -E '^Summary:' "$root/root/test.log" 2>/dev/null | tail -1)
# xwininfo serves the check only: it comes after the tests, so it cannot stand in for a package
# that the list lacks.
step "x11-utils for the window check" in_root bash -c 'apt-get install -y -qq x11-utils >/dev/null' &&
  step "./run.sh" run_editor || true

echo "== $release: ${summary:-no test summary}; $(seconds_since "$started") s in all"
[[ $status -eq 0 && $summary == *" 0 failed" ]]
