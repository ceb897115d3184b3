"""The launch that scripts/launch-order.py and scripts/launch-data.py profile:
the application with a provider and its key (the home bench_desktop makes)."""

import os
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
