#!/usr/bin/env bash
# tools/ensure-deps.sh on a machine where nothing is installed yet, through stand-ins for dpkg,
# apt-get, id and sudo that record what they were asked: root installs the packages itself
# without their recommends, and the line a user is told to run is root's own command, through
# sudo where the system has it and as root where it has not.
# Usage: ensure-deps-test.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# dpkg knows no package and no foreign architecture; apt-get and dpkg --add-architecture only
# write down their arguments.
stand_ins() {  # DIR UID [sudo]
  mkdir -p "$1"
  for tool in bash grep; do ln -s "$(command -v $tool)" "$1/$tool"; done
  cat >"$1/dpkg" <<EOF
#!$(command -v bash)
case "\$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) ;;
  --add-architecture) echo "dpkg \$*" >>"$work/ran" ;;
  *) exit 1 ;;
esac
EOF
  printf '#!%s\necho "apt-get $*" >>"%s/ran"\n' "$(command -v bash)" "$work" >"$1/apt-get"
  printf '#!%s\necho %s\n' "$(command -v bash)" "$2" >"$1/id"
  [ "${3-}" != sudo ] || printf '#!%s\nexit 99\n' "$(command -v bash)" >"$1/sudo"
  chmod +x "$1"/*
}
stand_ins "$work/root" 0
stand_ins "$work/user" 1000 sudo
stand_ins "$work/bare" 1000

ensure() {  # PATH_DIR GROUP...: runs it, its messages in $work/said
  local dir=$1
  shift
  : >"$work/ran"
  set +e
  env -i PATH="$dir" bash "$src/tools/ensure-deps.sh" "$@" >"$work/said" 2>&1
  status=$?
  set -e
}

for groups in "check" "check chroot" "windows32"; do
  # shellcheck disable=SC2086
  ensure "$work/root" $groups
  [ $status -eq 0 ] || { cat "$work/said"; fail "root's ensure-deps.sh $groups exit status $status"; }
  root_install=$(grep '^apt-get install' "$work/ran" | tail -n 1)
  case "$root_install" in
    "apt-get install -y --no-install-recommends "?*) ;;
    *) cat "$work/ran"; fail "root's install for $groups: $root_install" ;;
  esac
  root_first=$(grep -v '^apt-get install' "$work/ran" | paste -s -d '&' - | sed 's/&/ \&\& /g')

  # shellcheck disable=SC2086
  ensure "$work/user" $groups
  [ $status -eq 1 ] || fail "a user's ensure-deps.sh $groups exit status $status"
  [ ! -s "$work/ran" ] || fail "a user's ensure-deps.sh $groups ran: $(cat "$work/ran")"
  grep -qxF "install them with: sudo $root_install" "$work/said" \
    || { cat "$work/said"; fail "the user's line for $groups is not root's install through sudo"; }
  if [ -n "$root_first" ]; then
    grep -qxF "first: $(sed 's/\(^\|&& \)/\1sudo /g' <<<"$root_first")" "$work/said" \
      || { cat "$work/said"; fail "the user's first step for $groups is not root's ($root_first)"; }
  fi

  # shellcheck disable=SC2086
  ensure "$work/bare" $groups
  [ $status -eq 1 ] || fail "ensure-deps.sh $groups without sudo: exit status $status"
  ! grep -q sudo "$work/said" || { cat "$work/said"; fail "a system without sudo is told to use it"; }
  grep -qxF "install them as root with: $root_install" "$work/said" \
    || { cat "$work/said"; fail "without sudo the line for $groups is not root's install"; }
  if [ -n "$root_first" ]; then
    grep -qxF "first, as root: $root_first" "$work/said" \
      || { cat "$work/said"; fail "without sudo the first step for $groups is not root's ($root_first)"; }
  fi
  echo "$groups: $root_install"
done
