#!/usr/bin/env python3
"""Measures a game's captured sound against the game's audio trace.

Usage: audio_check.py [--no-speech] AUDIO.raw GAME.err SOUNDS_DIR

AUDIO.raw is what SDL's disk driver wrote (signed 16-bit, interleaved, at the
rate and channel count the trace reports). GAME.err holds the lines of
MEMGAME_TRACE_AUDIO: the mix settings, then "<frame> play <id> <frames>" and
"<frame> speech <frames>" for each start, frames counted in the output
stream. SOUNDS_DIR holds the built effect files (NAME.wav).

Checks, each printed with its figures:
  speech   every spoken clip's voiced RMS is at least the median RMS of the
           effects, each effect measured in the capture where it played alone;
  press    where a spoken pattern overlaps the press sound, the words stand at
           least 6 dB above it. The press sound's part of the capture is
           rebuilt from its file, the effect volume and the lowering ramp the
           program reports; during the silent lead of the speech clip the
           capture must match that rebuild, so the rebuild is what was played,
           and the speech is the capture minus the rebuild;
  clipping no sample of the whole capture is at full scale;
  edges    every sound starts and stops with a fade: next to each run of at
           least 20 ms of digital silence, the 0.5 ms of sound on either side
           peaks under -40 dBFS (a sound that starts or stops at a higher
           level clicks).
With --no-speech (a game shown in colour) only the effects, clipping and edges.
Exits 1 when a check fails or there is too little to measure.
"""
import array
import math
import os
import re
import statistics
import sys
import wave

PRESS_ID = 178  # the press sound
NAMES = {168: "Block1", 169: "Block2", 170: "Block3", 171: "Block4", 173: "sWrongAnswer",
         174: "sGameOver", 175: "sNewGame", 176: "sNewRound", 177: "sPoints", 178: "sShowMe", 179: "sRepeat"}
MARGIN_DB = 6.0
SILENCE_S = 0.020  # a run of digital silence at least this long has edges
EDGE_S = 0.0005    # the sound next to it, on either side
EDGE_DB = -40.0    # at most this loud there


def db(x):
    return 20 * math.log10(x) if x > 0 else -200.0


def played(v, vol, gain=1.0):
    """One sample of an effect file as the program mixes it: converted to the
    device's 16 bits, lowered by gain, scaled by the channel volume."""
    return int(round(round(v * 32767 / 32768) * gain) * vol)


def effect(sounds_dir, sid):
    with wave.open(os.path.join(sounds_dir, NAMES[sid] + ".wav")) as w:
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def read_trace(path):
    settings, events = {}, []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"memgame: audio mix (.*)", line)
            if m:
                settings = {k: float(v) for k, v in (kv.split("=") for kv in m.group(1).split())}
                continue
            m = re.match(r"memgame: audio (\d+) (play|speech) (\d+)(?: (\d+))?$", line.rstrip("\n"))
            if m:
                if m.group(2) == "play":
                    events.append(("play", int(m.group(1)), int(m.group(3)), int(m.group(4))))
                else:
                    events.append(("speech", int(m.group(1)), None, int(m.group(3))))
    return settings, events


def main():
    args = sys.argv[1:]
    with_speech = "--no-speech" not in args
    audio_path, trace_path, sounds_dir = [a for a in args if a != "--no-speech"]
    settings, events = read_trace(trace_path)
    if not settings or not events:
        print("audio: FAIL: no audio trace")
        return 1
    ch = int(settings["channels"])
    vol, duck, ramp, lead = settings["effects"] / 128, settings["duck"], int(settings["ramp"]), int(settings["lead"])
    rate = int(settings["rate"])
    raw = array.array("h")
    with open(audio_path, "rb") as f:
        raw.frombytes(f.read())
    if sys.byteorder == "big":
        raw.byteswap()
    left = raw[0::ch]  # every channel carries the same mono sounds
    frames = len(left)

    # Trace frames count from when the mixer's hook was installed; where that
    # is in the file is found by matching the first sound against the capture.
    first = next((e for e in events if e[0] == "play"), None)
    onset = next((i for i, v in enumerate(left) if v != 0), None)
    if first is None or onset is None:
        print("audio: FAIL: no sound in the capture")
        return 1
    known = effect(sounds_dir, first[2])
    probe = [played(v, vol) for v in known[:4000]]

    def mismatch(at):
        return sum(abs(left[at + i] - probe[i]) for i in range(len(probe)) if at + i < frames)

    start = min(range(max(0, onset - 64), onset + 8), key=mismatch)
    if mismatch(start) > 2 * len(probe):
        print("audio: FAIL: the first sound in the capture is not the first one traced")
        return 1
    shift = start - first[1]
    spans = [(e[0], e[1] + shift, e[1] + shift + e[3], e[2]) for e in events]

    def rms(seq):
        return math.sqrt(sum(v * v for v in seq) / len(seq)) / 32768 if seq else 0.0

    ok = True
    # --- clipping
    full = sum(1 for v in raw if v >= 32767 or v <= -32768)
    peak = max(abs(v) for v in raw)
    print(f"audio: {len(raw)} samples, peak {db(peak / 32768):.2f} dBFS, {full} at full scale")
    if full:
        ok = False
        print("audio: FAIL: samples at full scale")

    # --- edges between sound and silence
    frame_peak = [max(abs(v) for v in raw[i:i + ch]) for i in range(0, len(raw) - ch + 1, ch)]
    min_run, edge = int(SILENCE_S * rate), max(1, int(round(EDGE_S * rate)))
    edges, bad, worst = 0, [], None
    i = 0
    n = len(frame_peak)
    while i < n:
        if frame_peak[i]:
            i += 1
            continue
        j = i
        while j < n and not frame_peak[j]:
            j += 1
        if j - i >= min_run:
            # Before the run (unless it opens the capture), after it (unless it ends it).
            for lo, hi in ((i - edge, i), (j, j + edge)):
                if lo < 0 or hi > n:
                    continue
                level = db(max(frame_peak[lo:hi]) / 32768)
                edges += 1
                if worst is None or level > worst[0]:
                    worst = (level, lo)
                if level >= EDGE_DB:
                    bad.append((lo / rate, level))
        i = j
    if worst is None:
        print("audio: FAIL: no silence between the sounds")
        return 1
    print(f"audio: {edges} edges between sound and silence, {len(bad)} louder than {EDGE_DB:.0f} dBFS; "
          f"loudest {worst[0]:.1f} dBFS at {worst[1] / rate:.3f} s")
    for at, level in bad[:20]:
        print(f"audio: FAIL: sound starts or stops at {level:.1f} dBFS at {at:.3f} s")
    if bad:
        ok = False

    # --- effects alone
    alone = {}
    for i, (kind, start, end, sid) in enumerate(spans):
        if kind != "play" or end > frames:
            continue
        if any(j != i and s < end and start < e for j, (_, s, e, _) in enumerate(spans)):
            continue
        seg = left[start:end]
        alone.setdefault(sid, []).append((rms(seg), max(abs(v) for v in seg) / 32768))
    # An effect never heard alone is taken from its file at the effect
    # volume; those heard alone show how closely the file predicts the capture.
    effect_rms = {}
    for sid in sorted(NAMES):
        known = effect(sounds_dir, sid)
        computed = rms([played(v, vol) for v in known])
        if sid in alone:
            r = statistics.median(x[0] for x in alone[sid])
            p = max(x[1] for x in alone[sid])
            print(f"audio: effect {NAMES[sid]} alone x{len(alone[sid])}: RMS {db(r):.1f} dBFS "
                  f"(file {db(computed):.1f}), peak {db(p):.1f} dBFS")
            if abs(db(r) - db(computed)) > 0.5:
                print("audio: FAIL: the effect is not played at the effect volume")
                ok = False
        else:
            r = computed
            print(f"audio: effect {NAMES[sid]} never alone: RMS {db(r):.1f} dBFS from its file")
        effect_rms[sid] = r
    if len(alone) < 4:
        print("audio: FAIL: fewer than 4 effects were heard alone")
        return 1
    median_effect = statistics.median(effect_rms.values())
    print(f"audio: median effect RMS {db(median_effect):.1f} dBFS")
    if not with_speech:
        print("audio: PASS" if ok else "audio: FAIL")
        return 0 if ok else 1

    # --- speech level
    clips = [(s, e) for kind, s, e, _ in spans if kind == "speech" and e <= frames]
    if not clips:
        print("audio: FAIL: no speech was captured")
        return 1
    tenth = rate // 100

    def voiced_frames(seq):
        ms = [sum(v * v for v in seq[i:i + tenth]) / tenth for i in range(0, len(seq) - tenth + 1, tenth)]
        loudest = max(ms) if ms else 0
        return [i for i, m in enumerate(ms) if m > 0 and m >= loudest * 1e-3]

    def level_of(seq, idx):  # RMS over these 10 ms frames, full scale 1
        return math.sqrt(sum(v * v for i in idx for v in seq[i * tenth:(i + 1) * tenth]) / (len(idx) * tenth)) / 32768

    for s, e in clips:
        # A clip cut short by the next one ends where the next starts.
        nxt = min([s2 for s2, _ in clips if s2 > s] + [e])
        seg = left[s + lead:nxt]
        idx = voiced_frames(seg)
        level = level_of(seg, idx) if idx else 0
        verdict = "ok" if level >= median_effect else "FAIL"
        print(f"audio: speech at {s / rate:.2f} s: voiced RMS {db(level):.1f} dBFS ({verdict})")
        if level < median_effect:
            ok = False

    # --- the first word over the press sound
    press = effect(sounds_dir, PRESS_ID)
    checked = 0
    for kind, ps, pe, sid in spans:
        if kind != "play" or sid != PRESS_ID:
            continue
        follow = [(s, e) for s, e in clips if ps <= s < pe]
        if not follow or pe > frames:
            continue
        s, e = follow[0]
        others = [x for x in spans if x[0] == "play" and x[1] != ps and x[1] < pe and ps < x[2]]
        if others:
            print(f"audio: press at {ps / rate:.2f} s overlaps other effects; not measured")
            continue
        # The press sound as played: full volume until the clip starts, then lowered along the ramp.
        model = []
        gain = 1.0
        step = (1 - duck) / ramp
        for t in range(ps, pe):
            if t >= s:
                gain = max(duck, gain - step)
            model.append(played(press[t - ps], vol, gain))
        lead_err = max(abs(left[t] - model[t - ps]) for t in range(s, min(s + lead, pe)))
        window = range(s + lead, pe)
        speech = [left[t] - model[t - ps] for t in window]
        pressed = [model[t - ps] for t in window]
        idx = voiced_frames(speech)
        if not idx:
            print(f"audio: press at {ps / rate:.2f} s: no voice in the overlap")
            ok = False
            continue
        sp, pr = level_of(speech, idx), level_of(pressed, idx)
        margin = db(sp / pr) if pr > 0 else 200.0
        undocked = rms([press[t - ps] * vol for t in window])
        print(f"audio: press at {ps / rate:.2f} s, words {(s + lead - ps) / rate * 1000:.0f} ms later: "
              f"words {db(sp):.1f} dBFS over {len(idx) * 10} ms, press sound {db(pr):.1f} dBFS "
              f"({db(undocked):.1f} unlowered), margin {margin:.1f} dB; capture vs rebuild in the lead: "
              f"{lead_err} at most")
        checked += 1
        if lead_err > 4:
            print("audio: FAIL: the press sound in the capture is not the lowered press sound")
            ok = False
        if margin < MARGIN_DB:
            print("audio: FAIL: the words do not stand 6 dB above the press sound")
            ok = False
    if not checked:
        print("audio: FAIL: no spoken pattern over a press sound was measured")
        ok = False
    print("audio: PASS" if ok else "audio: FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
