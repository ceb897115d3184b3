#!/usr/bin/env python3
"""Writes cmake/launch-order.ld: the executable's functions that a launch runs,
for the link to put side by side (src/app/CMakeLists.txt).

The code a launch runs is a small part of the executable, spread over all of
it; the kernel maps the pages around each one touched, so a launch kept most
of the executable's code resident. Laid out together, it takes a few pages.

Runs the application under valgrind's callgrind with a provider and its key
(the home bench_desktop makes), from its start until a few seconds after its
first frame (the launch's services run then), and names every function of the
executable that ran. A launch under valgrind runs slower than a user's, and
what depends on timing (a D-Bus answer, a line logged) may take another road:
the list is then completed in passes, each linking what was found so far at
the head of the code, launching the application natively and adding the
sections of code it faulted in outside them (perf's page faults), until a
launch faults none. Run it after changes to what a launch does, in a session
with a display, a D-Bus session with the desktop's services (a launch reads
the colour scheme from the desktop portal, as in a user's session) and the
keyring, from a Ninja build, e.g.

  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \\
      scripts/with-keyring.sh scripts/launch-order.py build

Functions named in the list that no longer exist are ignored by the linker,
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


def launch_functions(build, seconds_after_frame):
    with tempfile.TemporaryDirectory() as folder:
        app, env = seeded_launch(build, folder)
        out = os.path.join(folder, "callgrind.out")
        run = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
                                app], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for line in run.stdout:
            if "first-frame" in line:
                break
        time.sleep(seconds_after_frame)
        subprocess.run(["callgrind_control", "--dump", str(run.pid)], check=True, capture_output=True)
        run.terminate()
        run.wait()
        dumps = [f for f in os.listdir(folder) if f.startswith("callgrind.out.")]
        if not dumps:
            sys.exit("callgrind wrote no profile")
        return functions_of(os.path.join(folder, dumps[0]), app)


def defined_functions(executable):
    """The names of the functions the executable defines, from its symbol table."""
    listing = subprocess.run(["nm", "--defined-only", "--no-demangle", executable],
                             check=True, capture_output=True, text=True).stdout
    return {fields[2] for fields in (line.split() for line in listing.splitlines())
            if len(fields) == 3 and fields[1] in "tTwWiI"}


def functions_of(profile, executable):
    """The functions of `executable` with a cost in a callgrind profile.

    valgrind ties to the executable only the code of its .text section: the
    functions the last list put in .text.launch come under an unnamed object
    ("???"), so a function there counts when the executable defines its name."""
    defined = defined_functions(executable)
    objects, functions, names = {}, {}, set()
    current_object = current_function = None
    after_call = False
    named = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    for line in open(profile):
        line = line.rstrip("\n")
        m = named.match(line)
        if m:
            kind, index, name = m.groups()
            table = objects if kind.endswith("ob") else functions
            if name:
                table[index] = name
            if kind == "ob":
                current_object = objects[index]
            elif kind == "fn":
                current_function = functions[index]
            continue
        if line.startswith("calls="):
            after_call = True  # the next cost line is the call's, not the function's own
            continue
        if line[:1].isdigit() or line[:1] in "+-*":
            if after_call:
                after_call = False
            elif current_object and (current_object == "???"
                                    or os.path.realpath(current_object) == os.path.realpath(executable)):
                name = current_function.split("'")[0]  # "'2": a call cycle's second entry
                if current_object != "???" or name in defined:
                    names.add(name)
    # A complete-object constructor or destructor (C1, D1) is an alias of the
    # base-object one, whose name its section bears.
    for name in list(names):
        for complete, base in (("C1E", "C2E"), ("C1I", "C2I"), ("D1E", "D2E")):
            if complete in name:
                names.add(name.replace(complete, base, 1))
    # A thunk (the adjustment of `this` before a virtual function of a second
    # base) is emitted in the section of the function it adjusts for, named
    # after that function.
    for name in list(names):
        m = re.match(r"_ZT(?:h|v)(?:n?\d+_)+(.*)$", name)
        if m:
            names.add("_Z" + m.group(1))
    return sorted(n for n in names if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n))


def section_of(function):
    """The input section a function is in: the cold part split off a function
    (name.cold) in .text.unlikely.* under the function's own name, the rest in
    .text.* (static initialisers, in .text.startup.*, all go first)."""
    if function.endswith(".cold"):
        return ".text.unlikely." + function[:-len(".cold")]
    return ".text." + function


def write_list(names, extra=()):
    target = os.path.join(ROOT, "cmake/launch-order.ld")
    with open(target, "w") as script:
        script.write("/* Written by scripts/launch-order.py: the functions of the executable that a\n"
                     "   launch runs, put together before the rest of its code. */\n"
                     "SECTIONS\n{\n  .text.launch :\n  {\n")
        # The program's entry, the C runtime's start-up code around it and
        # every static initialiser (the compiler's .text.startup): all run
        # at each start, whatever the profile saw.
        script.write("    *Scrt1.o(.text .text.*)\n    *crtbeginS.o(.text .text.*)\n"
                     "    *(.text.startup .text.startup.*)\n")
        for name in sorted(set(names)):
            script.write(f"    *({section_of(name)})\n")
        # Found by the native launches' page faults (complete_by_faults).
        for p in extra:
            script.write(f"    {p}\n")
        script.write("  }\n}\nINSERT BEFORE .text;\n")
    return target


def text_offset_to_address(executable):
    """What to add to a file offset of the executable's code for its address."""
    for line in subprocess.run(["readelf", "-lW", executable], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0] == "LOAD" and "E" in fields[6:-1]:
            return int(fields[2], 16) - int(fields[1], 16)
    return 0


def faulted_offsets(build, folder, seconds_after_frame):
    """The offsets in the executable's file of the code that a native launch
    faulted in (each first touch of a page of it)."""
    os.makedirs(folder)
    app, env = seeded_launch(build, folder)
    data = os.path.join(folder, "faults.data")
    run = subprocess.Popen(["perf", "record", "-q", "-e", "page-faults", "-c", "1", "-d", "-o", data, "--", app],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in run.stdout:
        if "first-frame" in line:
            break
    else:
        sys.exit("the application showed no first frame")
    time.sleep(seconds_after_frame)
    run.send_signal(2)  # perf passes it on and writes its file
    run.wait()
    script = subprocess.run(["perf", "script", "-i", data, "--show-mmap-events", "-F", "pid,addr"],
                            check=True, capture_output=True, text=True).stdout
    real = os.path.realpath(app)
    pid, code = None, []
    mapping = re.compile(r"^\s*(\d+) PERF_RECORD_MMAP2? \d+/\d+: \[(0x[0-9a-f]+)\((0x[0-9a-f]+)\) @ (0x[0-9a-f]+|\d+)"
                         r".*\]: (\S+) (\S+)$")
    for line in script.splitlines():
        m = mapping.match(line)
        if m:
            if os.path.realpath(m.group(6)) == real and "x" in m.group(5):
                pid = pid or int(m.group(1))
                if int(m.group(1)) == pid:
                    code.append((int(m.group(2), 16), int(m.group(3), 16), int(m.group(4), 0)))
            continue
        fields = line.split()
        if pid and len(fields) == 2 and fields[0] == str(pid):
            address = int(fields[1], 16)
            for start, length, offset in code:
                if start <= address < start + length:
                    yield address - start + offset
                    break


def complete_by_faults(build, names, folder):
    """The sections of code that native launches fault in outside the list,
    found pass by pass (a page faulted in brings the pages around it, whose
    code the next pass sees once the first is listed). By section, from the
    link map: a function the compiler deemed cold as a whole, or a local copy
    of one, is in .text.unlikely.* under its own name."""
    app = os.path.join(build, "src/app/velmora")
    extra = []
    for attempt in range(1, 9):
        write_list(names, extra)
        subprocess.run(["cmake", "--build", build, "--target", "velmora"], check=True, capture_output=True)
        mapped = link_map(build, folder)
        if not mapped:
            sys.exit("relinking the executable with a map gave another executable")
        sections = input_sections(mapped, {".text", ".text.launch"})
        starts = [s[0] for s in sections]
        count = {}
        for s in sections:
            count[s[2]] = count.get(s[2], 0) + 1
        shift = text_offset_to_address(app)
        found = []
        for offset in faulted_offsets(build, os.path.join(folder, f"faults{attempt}"), 10):
            i = bisect.bisect_right(starts, offset + shift) - 1
            if i < 0 or offset + shift >= sections[i][0] + sections[i][1]:
                continue
            _, _, section, file = sections[i]
            if sections[i][0] < text_start(mapped):
                continue  # in .text.launch already
            p = pattern(section, file, count[section] == 1)
            if p not in extra and p not in found:
                found.append(p)
        print(f"pass {attempt}: {len(found)} sections of code run outside the list")
        if not found:
            break
        extra += found
    return extra


def text_start(mapped):
    """The address of the executable's .text output section (after .text.launch)."""
    for line in open(mapped):
        m = re.match(r"^\.text\s+0x([0-9a-f]+)\s", line)
        if m:
            return int(m.group(1), 16)
    return 0


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    names = launch_functions(build, seconds_after_frame=15)
    with tempfile.TemporaryDirectory() as folder:
        extra = complete_by_faults(build, names, folder)
    target = write_list(names, extra)
    subprocess.run(["cmake", "--build", build, "--target", "velmora"], check=True, capture_output=True)
    print(f"{len(set(names))} functions and {len(extra)} more sections in {os.path.relpath(target, ROOT)}")


if __name__ == "__main__":
    main()
