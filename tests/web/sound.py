"""The figures that tell two recordings of the game's sound apart: how loud at most, how loud on the
whole, and for how long anything is heard."""
import array
import math
import sys
import wave

# Quieter than this (about -60 dB of full scale) is silence.
SILENCE = 0.001


def figures(samples, rate, channels):
    """`samples` interleaved, each -1..1. Returns seconds, peak, rms and heard_seconds (the length
    of the frames in which any channel is louder than silence)."""
    frames = len(samples) // channels
    peak, squares, heard = 0.0, 0.0, 0
    for frame in range(frames):
        loudest = 0.0
        for value in samples[frame * channels:(frame + 1) * channels]:
            squares += value * value
            loudest = max(loudest, abs(value))
        peak = max(peak, loudest)
        heard += loudest > SILENCE
    return {"seconds": frames / rate, "peak": peak, "rms": math.sqrt(squares / max(1, frames * channels)),
            "heard_seconds": heard / rate}


def wav_figures(path):
    """The figures of a 16-bit PCM WAV file, as the game's --audio-out writes."""
    with wave.open(path) as f:
        if f.getsampwidth() != 2:
            raise ValueError("%s: only 16-bit samples" % path)
        samples = array.array("h", f.readframes(f.getnframes()))
        if sys.byteorder == "big":
            samples.byteswap()
        return figures([s / 32767 for s in samples], f.getframerate(), f.getnchannels())


def describe(measured):
    return "%.2f s, peak %.3f, rms %.4f, heard for %.2f s" % (
        measured["seconds"], measured["peak"], measured["rms"], measured["heard_seconds"])
