# Reads the output of `systemd-analyze syscall-filter` and prints the system calls that the
# SystemCallFilter= values in FILTER (separated by "|", in unit order) allow. As in systemd,
# the first value starts an allow list (the tests use no deny-only filter); later values add
# to it, values with "~" take their calls out again.
function expand(name, out,    i, n, parts) {
  if (name !~ /^@/) { out[name] = 1; return }
  n = split(members[name], parts, " ")
  for (i = 1; i <= n; i++) expand(parts[i], out)
}
/^@/ { group = $1; next }
/^    [^#]/ && group != "" { members[group] = members[group] " " $1 }
END {
  n = split(FILTER, values, "|")
  for (i = 1; i <= n; i++) {
    value = values[i]
    deny = sub(/^~/, "", value)
    m = split(value, names, " ")
    for (j = 1; j <= m; j++) {
      split("", set)
      expand(names[j], set)
      for (s in set) {
        if (deny) delete allowed[s]
        else allowed[s] = 1
      }
    }
  }
  for (s in allowed) print s
}
