#!/usr/bin/env python3
"""Writes cmake/launch-data.ld: the executable's read-only data that a launch
reads, for the link to put side by side (src/app/CMakeLists.txt).

A launch reads a small part of the executable's read-only data (the compiled
QML files of the window's views, a few resources, some tables), spread over
all of it; the kernel maps the 64 KB around each page touched, so a launch
kept nearly all of it resident. Laid out together, it takes a few pages.

Runs the application with a provider and its key (the home bench_desktop
makes) with its read-only data protected, from its start until some seconds
after its first frame, and names the section of the first read of each input
section the link map shows (a small library preloaded into the application
takes the fault, records the address and lets the one instruction read).
Reads that other threads make while a page is open are not seen, so the list
is built in passes: each pass links the sections found so far at the head of
the data, and the next launch shows the ones still read outside it. Strings
and constants follow the list as a whole. Run it after changes to what a
launch shows, in a session with a display, a D-Bus session with the desktop's
services (as scripts/launch-order.py says) and the keyring, from a Ninja build:

  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \\
      scripts/with-keyring.sh scripts/launch-data.py build

Sections named in the list that no longer exist are ignored by the linker,
and new ones are laid out as before: a stale list costs memory, not behaviour.
"""

import bisect
import os
import re
import subprocess
import sys
import tempfile
import time

from profiled_launch import input_sections, link_map, pattern, seeded_launch

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGET = os.path.join(ROOT, "cmake/launch-data.ld")

# Preloaded into the application: protects the executable's read-only data
# segment (the one after its code) and writes the address (from the
# executable's base) of the first read of each input section the link map
# names (LAUNCH_DATA_SECTIONS: "start end" lines, by address). A read opens
# its page for one instruction (the trap flag stops it right after), and the
# page is protected again while some section on it is still unread, up to a
# number of reads; a read outside the named sections opens its page for good.
RECORDER = r"""
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
enum { tries = 255, trapFlag = 0x100 };
static unsigned long lo, hi, base;
static int out = -1;
static unsigned long *starts, *ends;
static unsigned char *seen, *faults;
static long count;
static __thread unsigned long pending[4];
static __thread int npending;
static struct sigaction previousSegv, previousTrap;
static long sectionAt(unsigned long at) /* the last section starting at or before it */
{
    long a = 0, b = count;
    while (a < b) {
        long m = (a + b) / 2;
        if (starts[m] <= at) a = m + 1; else b = m;
    }
    return a - 1;
}
static int unread(unsigned long page) /* a section on the page not read yet */
{
    for (long i = sectionAt(page) < 0 ? 0 : sectionAt(page); i < count && starts[i] < page + 4096; i++)
        if (ends[i] > page && !seen[i])
            return 1;
    return 0;
}
static void segv(int sig, siginfo_t *info, void *context)
{
    unsigned long address = (unsigned long)info->si_addr;
    if (address < lo || address >= hi) {
        sigaction(SIGSEGV, &previousSegv, NULL);
        raise(SIGSEGV);
        return;
    }
    unsigned long at = address - base, page = address & ~4095UL;
    long i = sectionAt(at);
    int named = i >= 0 && at < ends[i];
    if (named && !seen[i]) {
        seen[i] = 1;
        char line[32];
        int n = snprintf(line, sizeof line, "%lx\n", at);
        if (write(out, line, n) != n) {}
    }
    mprotect((void *)page, 4096, PROT_READ);
    unsigned long index = (page - lo) / 4096;
    if (named && unread(page - base) && faults[index] < tries && npending < 4) {
        ++faults[index];
        pending[npending++] = page;
        ((ucontext_t *)context)->uc_mcontext.gregs[REG_EFL] |= trapFlag;
    }
}
static void trap(int sig, siginfo_t *info, void *context)
{
    if (npending == 0) {
        sigaction(SIGTRAP, &previousTrap, NULL);
        raise(SIGTRAP);
        return;
    }
    for (int k = 0; k < npending; k++)
        if (unread(pending[k] - base))
            mprotect((void *)pending[k], 4096, PROT_NONE);
    npending = 0;
    ((ucontext_t *)context)->uc_mcontext.gregs[REG_EFL] &= ~(long long)trapFlag;
}
static int segment(struct dl_phdr_info *info, size_t size, void *data)
{
    int afterCode = 0;
    base = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) *p = &info->dlpi_phdr[i];
        if (p->p_type != PT_LOAD)
            continue;
        if (p->p_flags & PF_X)
            afterCode = 1;
        else if (afterCode && !(p->p_flags & PF_W)) {
            lo = (base + p->p_vaddr) & ~4095UL;
            hi = (base + p->p_vaddr + p->p_memsz + 4095) & ~4095UL;
            break;
        }
    }
    return 1; /* the first object is the executable */
}
__attribute__((constructor(101))) static void start(void)
{
    const char *file = getenv("LAUNCH_DATA_OUT"), *table = getenv("LAUNCH_DATA_SECTIONS");
    if (!file || !table)
        return;
    unsetenv("LD_PRELOAD"); /* not in the helper processes */
    FILE *in = fopen(table, "r");
    if (!in)
        return;
    long capacity = 1024;
    starts = malloc(capacity * sizeof *starts);
    ends = malloc(capacity * sizeof *ends);
    unsigned long a, b;
    while (fscanf(in, "%lx %lx", &a, &b) == 2) {
        if (count == capacity) {
            capacity *= 2;
            starts = realloc(starts, capacity * sizeof *starts);
            ends = realloc(ends, capacity * sizeof *ends);
        }
        starts[count] = a;
        ends[count++] = b;
    }
    fclose(in);
    seen = calloc(count + 1, 1);
    dl_iterate_phdr(segment, NULL);
    if (!lo || (out = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644)) < 0)
        return;
    faults = calloc((hi - lo) / 4096, 1);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    action.sa_sigaction = segv;
    sigaction(SIGSEGV, &action, &previousSegv);
    action.sa_sigaction = trap;
    sigaction(SIGTRAP, &action, &previousTrap);
    mprotect((void *)lo, hi - lo, PROT_NONE);
}
"""


def first_reads(build, recorder, table, folder, seconds_after_frame):
    """The address of the first read of each section, in the order read."""
    os.makedirs(folder)
    app, env = seeded_launch(build, folder)
    reads = os.path.join(folder, "reads")
    run = subprocess.Popen([app], env=dict(env, LD_PRELOAD=recorder, LAUNCH_DATA_OUT=reads, LAUNCH_DATA_SECTIONS=table),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in run.stdout:
        if "first-frame" in line:
            break
    else:
        sys.exit("the application showed no first frame")
    time.sleep(seconds_after_frame)
    run.terminate()
    run.wait()
    return [int(line.split()[0], 16) for line in open(reads)]


# Strings and constants: a few bytes each, read all over a launch, and merged
# with their copies in other objects; they follow the listed sections as a whole.
MERGED = re.compile(r"^\.rodata\.(str|cst)\d|\.(str\d+\.\d+|cst\d+)$")


def write_list(patterns):
    with open(TARGET, "w") as script:
        script.write("/* Written by scripts/launch-data.py: the read-only data of the executable\n"
                     "   that a launch reads, put together before the rest of it. */\n"
                     "SECTIONS\n{\n  .rodata.launch :\n  {\n")
        for p in patterns:
            script.write(f"    {p}\n")
        # The names of the meta types, 16 KB for all of them: the types a
        # launch registers read theirs, from any thread.
        script.write("    *(.rodata._ZN9QtPrivate16QMetaTypeForType*4nameE)\n")
        script.write("    *(.rodata.str* .rodata.*.str1.* .rodata.*.str2.* .rodata.*.str4.* .rodata.cst* .rodata.*.cst*)\n")
        script.write("  }\n}\nINSERT BEFORE .rodata;\n")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    with tempfile.TemporaryDirectory() as folder:
        recorder = os.path.join(folder, "recorder.so")
        source = os.path.join(folder, "recorder.c")
        with open(source, "w") as f:
            f.write(RECORDER)
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", recorder, source], check=True)
        listed = []
        write_list(listed)  # from a link without a list
        for attempt in range(1, 9):
            subprocess.run(["cmake", "--build", build, "--target", "velmora"], check=True, capture_output=True)
            mapped = link_map(build, folder)
            if not mapped:
                sys.exit("relinking the executable with a map gave another executable")
            sections = input_sections(mapped, {".rodata", ".rodata.launch"})
            starts = [s[0] for s in sections]
            names = {}
            for s in sections:
                names[s[2]] = names.get(s[2], 0) + 1
            table = os.path.join(folder, "sections")
            with open(table, "w") as f:
                for start, size, _, _ in sections:
                    f.write(f"{start:x} {start + size:x}\n")
            found = []
            for address in first_reads(build, recorder, table, os.path.join(folder, f"home{attempt}"), 10):
                i = bisect.bisect_right(starts, address) - 1
                if i < 0 or address >= sections[i][0] + sections[i][1]:
                    continue  # another section of the segment (unwinding tables)
                _, _, section, file = sections[i]
                if MERGED.search(section):
                    continue  # placed as a whole (write_list)
                p = pattern(section, file, names[section] == 1)
                if p not in listed and p not in found:
                    found.append(p)
            print(f"pass {attempt}: {len(found)} sections read outside the list")
            if not found:
                break
            listed += found
            write_list(listed)
        subprocess.run(["cmake", "--build", build, "--target", "velmora"], check=True, capture_output=True)
    print(f"{len(listed)} sections in {os.path.relpath(TARGET, ROOT)}")


if __name__ == "__main__":
    main()
