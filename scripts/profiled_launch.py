"""The launch that scripts/launch-order.py and scripts/launch-data.py profile:
the application with a provider and its key (the home bench_desktop makes)."""

import os
import re
import shlex
import subprocess
import time


def seeded_launch(build, folder):
    """The application and its environment, with the home made in folder, once
    a first launch of its own has run: the one profiled is a user's every
    launch after it."""
    app = os.path.join(build, "src/app/velmora")
    home = subprocess.run([os.path.join(build, "bench/bench_desktop"), "--home", folder],
                          check=True, capture_output=True, text=True).stdout.strip()
    env = dict(os.environ, QT_QUICK_BACKEND="software", VELMORA_STARTUP_REPORT="1",
               VELMORA_MODEL_CATALOGUE_URL="http://127.0.0.1:9/")
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(home, name)
    first = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(3)
    first.terminate()
    first.wait()
    return app, env


def link_map(build, folder):
    """The link map of the executable as the build links it now (relinked
    with the same command and a map); None if the result differs from it."""
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", "src/app/velmora"],
                              check=True, capture_output=True, text=True).stdout.strip().splitlines()
    link = commands[-1]
    link = re.sub(r"^:\s*&&\s*", "", link)
    link = re.sub(r"\s*&&\s*:\s*$", "", link)
    relinked = os.path.join(folder, "velmora")
    mapped = os.path.join(folder, "velmora.map")
    words = shlex.split(link)
    at = words.index("-o")
    words[at + 1] = relinked
    words.insert(at, "-Wl,-Map," + mapped)
    subprocess.run(words, cwd=build, check=True)
    with open(relinked, "rb") as a, open(os.path.join(build, "src/app/velmora"), "rb") as b:
        if a.read() != b.read():
            return None
    return mapped


def input_sections(mapped, outputs):
    """(address, size, section, file) of the input sections of the output
    sections named in outputs, by address."""
    sections = []
    inside = False
    pending = None
    head = re.compile(r"^(\.\S+)")
    whole = re.compile(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    name_only = re.compile(r"^ (\.\S+)$")
    place = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    for line in open(mapped):
        line = line.rstrip("\n")
        m = head.match(line)
        if m:
            inside = m.group(1) in outputs
            pending = None
            continue
        if not inside:
            continue
        m = whole.match(line)
        if m:
            sections.append((int(m.group(2), 16), int(m.group(3), 16), m.group(1), m.group(4)))
            pending = None
            continue
        m = name_only.match(line)
        if m:
            pending = m.group(1)
            continue
        m = place.match(line)
        if m and pending:
            sections.append((int(m.group(1), 16), int(m.group(2), 16), pending, m.group(3)))
        pending = None
    return sorted(s for s in sections if s[1] > 0)


def pattern(section, file, unique):
    """The section as a linker script names it: by name alone where no other
    object has a section of that name, else with its object."""
    if unique:
        return f"*({section})"
    m = re.match(r"^(.*)\((.*)\)$", file)  # archive(member)
    if m:
        return f"*{os.path.basename(m.group(1))}:{m.group(2)}({section})"
    return f"*/{os.path.basename(file)}({section})"
