#!/usr/bin/env bash
# The speech benchmarks, side by side in one run: whisper.cpp inside Velmora
# against whisper.cpp's own whisper-cli built from the same source and
# options (scripts/build-whisper.sh --bench), on the same model file (random
# weights in the base shape, scripts/make-whisper-model.py), the same 10 s
# clip (espeak-ng speech) and thread count; then how far partial results
# trail live audio, and how soon the system voice starts speaking (on a
# private PulseAudio null sink).
#
#   scripts/bench-speech.sh [BUILD] [THREADS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
threads=${2:-4}
work=$(mktemp -d)
trap 'kill "${pulse:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

./scripts/build-whisper.sh --bench >/dev/null
cli=$(cat third_party/whisper.cpp/.root)/build/bin/whisper-cli
model=$work/whisper-base-random.bin
/usr/bin/python3 scripts/make-whisper-model.py "$model" --shape base

# 10 s: speech, padded with silence.
espeak-ng -v en -s 150 -w "$work/speech.wav" \
  "This is a recording of ten seconds for the speech benchmark. It says a few sentences, so that the recognizer has real audio to hear."
python3 - "$work/speech.wav" "$work/clip.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1]) as w:
    rate, frames = w.getframerate(), w.readframes(w.getnframes())
want = rate * 10 * 2
frames = (frames + b"\0" * want)[:want]
with wave.open(sys.argv[2], "wb") as o:
    o.setnchannels(1); o.setsampwidth(2); o.setframerate(rate); o.writeframes(frames)
PY
# Both read the very same 16 kHz samples (no resampler of either side in play).
python3 - "$work/clip.wav" "$work/clip16.wav" <<'PY'
import sys, wave, array
with wave.open(sys.argv[1]) as w:
    rate = w.getframerate(); data = array.array("h", w.readframes(w.getnframes()))
n = int(len(data) * 16000 / rate)
out = array.array("h", (data[min(len(data) - 1, int(i * rate / 16000))] for i in range(n)))
with wave.open(sys.argv[2], "wb") as o:
    o.setnchannels(1); o.setsampwidth(2); o.setframerate(16000); o.writeframes(out.tobytes())
PY

runs=5
echo "== transcription of a 10 s clip, base shape, $threads threads (best of $runs, taken in turns)"
velmora=
best=
for _ in $(seq $runs); do
  v=$("$build/bench/bench_speech" transcribe "$model" "$work/clip16.wav" "$threads" 1 2>/dev/null | awk '/velmora_transcribe_ms/ {print $2}')
  if [[ -z "$velmora" || "$v" -lt "$velmora" ]]; then velmora=$v; fi
  # The CLI's own timings: its total less the model load, i.e. the same work.
  t=$("$cli" -m "$model" -f "$work/clip16.wav" -t "$threads" -bs 1 -l en 2>&1 |
      awk '/load time/ {load=$5} /total time/ {total=$5} END {printf "%d", total - load}')
  if [[ -z "$best" || "$t" -lt "$best" ]]; then best=$t; fi
done
echo "velmora: $velmora ms   whisper-cli: $best ms   Velmora's speed relative to whisper-cli: $(python3 -c "print(f'{$best / $velmora * 100:.1f} %')")"

echo "== partial results while dictating (base shape, $threads threads, audio in real time)"
"$build/bench/bench_speech" partials "$model" "$work/clip16.wav" "$threads"

echo "== the system voice: from the text to speaking"
HOME=$work XDG_RUNTIME_DIR=$work PULSE_RUNTIME_PATH=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disable-shm=yes --use-pid-file=no -F /dev/null \
  --load="module-native-protocol-unix socket=$work/native auth-anonymous=1" \
  --load="module-null-sink sink_name=speakers" >/dev/null 2>&1 &
pulse=$!
sleep 1
PULSE_SERVER=unix:$work/native "$build/bench/bench_speech" voice
