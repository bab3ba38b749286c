#!/usr/bin/env bash
# The udev rule against what the program looks for: the vendor and product of the adapter as
# the code has them, in lower-case hex, a "usb" and a "hidraw" line each tagged "uaccess", and
# a number below 73 (73-seat-late.rules turns the tag into the user's access).
#
# usage: check_rule.sh RULE-FILE ATTACHMENT-HEADER
set -euo pipefail
rule="$1"
header="$2"
fail() {
  echo "FAILED: $*"
  exit 1
}

id_of() {
  local v
  v="$(sed -n "s/.*$1 = 0x\([0-9A-Fa-f]\{4\}\);.*/\1/p" "$header")"
  [ -n "$v" ] || fail "no $1 in $header"
  tr A-F a-f <<<"$v"
}
vendor="$(id_of kAdapterVendor)"
product="$(id_of kAdapterProduct)"

number="$(basename "$rule" | sed -n 's/^\([0-9][0-9]*\)-.*\.rules$/\1/p')"
[ -n "$number" ] || fail "$(basename "$rule") is not named NN-name.rules"
[ "$number" -lt 73 ] || fail "the rule's number $number is not below 73"

rules="$(grep -v '^[[:space:]]*\(#\|$\)' "$rule")"
want_usb="SUBSYSTEM==\"usb\", ATTR{idVendor}==\"$vendor\", ATTR{idProduct}==\"$product\", TAG+=\"uaccess\""
want_hidraw="SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"$vendor\", ATTRS{idProduct}==\"$product\", TAG+=\"uaccess\""
[ "$(grep -cxF "$want_usb" <<<"$rules")" = 1 ] || fail "no line: $want_usb"
[ "$(grep -cxF "$want_hidraw" <<<"$rules")" = 1 ] || fail "no line: $want_hidraw"
[ "$(wc -l <<<"$rules")" = 2 ] || fail "the rule has lines besides the usb and hidraw ones"
echo "udev rule: $vendor:$product, usb and hidraw, uaccess, number $number"
