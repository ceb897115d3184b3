#!/usr/bin/env python3
"""Writes cmake/launch-order.ld: the executable's functions that a launch runs,
for the link to put side by side (src/app/CMakeLists.txt).

The code a launch runs is a small part of the executable, spread over all of
it; the kernel maps the pages around each one touched, so a launch kept most
of the executable's code resident. Laid out together, it takes a few pages.

Runs the application under valgrind's callgrind with a provider and its key
(the home bench_desktop makes), from its start until a few seconds after its
first frame (the launch's services run then), and names every function of the
executable that ran. Run it after changes to what a launch does, in a session
with a display, a D-Bus session and the keyring, e.g.

  xvfb-run -a -s "-screen 0 1920x1080x24" scripts/private-bus.sh \
      scripts/with-keyring.sh scripts/launch-order.py build

Functions named in the list that no longer exist are ignored by the linker,
and new ones are laid out as before: a stale list costs memory, not behaviour.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

from profiled_launch import seeded_launch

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


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    names = launch_functions(build, seconds_after_frame=15)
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
        for name in names:
            script.write(f"    *({section_of(name)})\n")
        script.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"{len(names)} functions in {os.path.relpath(target, ROOT)}")


if __name__ == "__main__":
    main()
