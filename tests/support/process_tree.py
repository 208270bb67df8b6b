"""Memory of a process together with all its descendants (a web view's program runs its web and
network processes as children), read from /proc. Shared by the benchmarks."""

import os


def tree_total_kib(pid, proc_file, field):
    """The sum over `pid` and its descendants of the `field` line ("Pss:", "VmRSS:", ...) of
    /proc/<pid>/<proc_file>, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    total, pending = 0, [pid]
    while pending:
        current = pending.pop()
        pending.extend(children.get(current, []))
        try:
            with open("/proc/%d/%s" % (current, proc_file)) as values:
                for line in values:
                    if line.startswith(field):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total
