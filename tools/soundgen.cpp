// soundgen: turns a small text description of notes into a 16-bit mono
// PCM WAV file at 44100 Hz. The game's sound effects are made with it at
// build time, so the repository holds readable descriptions instead of
// binary recordings.
//
// Usage:  soundgen INPUT.txt OUTPUT.wav
//
// Description format (one statement per line; '#' starts a comment):
//
//   peak DB          Peak level of the finished sound in dBFS, between -40
//                    and -1 (default -1). The mix is always scaled so that
//                    its loudest sample sits exactly at this level, so a
//                    sound never clips.
//   length TIME      Total length of the sound. Without it the sound lasts
//                    until the last note has died away. Notes that would
//                    ring longer are cut, with a short fade.
//   default K=V ...  Sets note settings for all following note lines.
//   note PITCH K=V ...
//                    One tone. Overlapping notes are mixed, which is how
//                    chords are made.
//
// PITCH is a note name with octave (C4 is middle C, A4 is 440 Hz; sharps
// with '#', flats with 'b', e.g. F#5, Bb3) or a frequency such as 523.25
// or 523.25hz (20 to 20000 Hz).
// TIME is a number of seconds, optionally written 0.25s or 250ms.
//
// Note settings (K=V):
//   at=TIME        start time (default 0)
//   dur=TIME       how long the note is held before its release begins
//                  (default 0.2s)
//   wave=NAME      sine | triangle | square (soft, rounded) | saw (mellow,
//                  band-limited) | bell (sine with fading inharmonic partials)
//                  (default sine)
//   vol=NUMBER     relative loudness 0..1 (default 0.8)
//   attack=TIME decay=TIME release=TIME
//                  envelope times (defaults 5ms, 60ms, 80ms); attack is at
//                  least 2ms so no note starts with a click
//   sustain=NUMBER envelope level 0..1 held after the decay (default 0.7)
//   glide=PITCH    the pitch slides (evenly in musical steps) from PITCH of
//                  the note to this pitch over the held part of the note
//   vibrato=CENTS  vibrato depth (default 0, at most 100), at 5.5 Hz
//
// Errors are reported as "soundgen: FILE:LINE: message" and the program
// exits with status 1 without writing an output file.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kMaxLengthSeconds = 20.0;
constexpr double kFadeInSeconds = 0.004;
constexpr double kFadeOutSeconds = 0.010;
constexpr double kMinAttackSeconds = 0.002;

// Thrown for a problem in the description; the line number is added by the
// caller that knows it.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Triangle, Square, Saw, Bell };

struct NoteSettings {
    double at = 0.0;
    double dur = 0.2;
    Wave wave = Wave::Sine;
    double vol = 0.8;
    double attack = 0.005;
    double decay = 0.060;
    double sustain = 0.7;
    double release = 0.080;
    std::optional<double> glideTo;
    double vibratoCents = 0.0;
};

struct Note {
    double freq = 440.0;
    NoteSettings s;
};

struct Description {
    double peakDb = -1.0;
    std::optional<double> length;
    std::vector<Note> notes;
};

double parseNumber(std::string_view text, std::string_view what)
{
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc{} || ptr != last || !std::isfinite(value))
        throw InputError("bad " + std::string(what) + " '" + std::string(text) + "'");
    return value;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

double parseTime(std::string_view text, std::string_view what)
{
    double scale = 1.0;
    if (endsWith(text, "ms")) {
        text.remove_suffix(2);
        scale = 0.001;
    } else if (endsWith(text, "s")) {
        text.remove_suffix(1);
    }
    double value = parseNumber(text, what) * scale;
    if (value < 0.0)
        throw InputError(std::string(what) + " must not be negative");
    if (value > kMaxLengthSeconds)
        throw InputError(std::string(what) + " is longer than the limit of 20 seconds");
    return value;
}

double parseUnit(std::string_view text, std::string_view what)
{
    double value = parseNumber(text, what);
    if (value < 0.0 || value > 1.0)
        throw InputError(std::string(what) + " must be between 0 and 1");
    return value;
}

double parsePitch(std::string_view text)
{
    if (text.empty())
        throw InputError("missing pitch");
    static const std::map<char, int> semitoneOfLetter{
        {'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    auto letter = semitoneOfLetter.find(text[0]);
    if (letter == semitoneOfLetter.end()) {
        std::string_view number = text;
        if (endsWith(number, "hz") || endsWith(number, "Hz"))
            number.remove_suffix(2);
        double freq = 0.0;
        try {
            freq = parseNumber(number, "pitch");
        } catch (const InputError&) {
            throw InputError("bad pitch '" + std::string(text) +
                             "' (use a note name like C5 or F#4, or a frequency like 440hz)");
        }
        if (freq < 20.0 || freq > 20000.0)
            throw InputError("frequency " + std::string(text) + " is outside 20..20000 Hz");
        return freq;
    }
    int semitone = letter->second;
    std::size_t pos = 1;
    if (pos < text.size() && text[pos] == '#') {
        ++semitone;
        ++pos;
    } else if (pos < text.size() && text[pos] == 'b') {
        --semitone;
        ++pos;
    }
    if (pos + 1 != text.size() || text[pos] < '0' || text[pos] > '9')
        throw InputError("bad note name '" + std::string(text) + "' (expected e.g. C4, F#5, Bb3)");
    int octave = text[pos] - '0';
    int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Wave parseWave(std::string_view text)
{
    if (text == "sine") return Wave::Sine;
    if (text == "triangle") return Wave::Triangle;
    if (text == "square") return Wave::Square;
    if (text == "saw") return Wave::Saw;
    if (text == "bell") return Wave::Bell;
    throw InputError("unknown wave '" + std::string(text) + "' (use sine, triangle, square, saw or bell)");
}

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

void applySetting(NoteSettings& s, const std::string& word)
{
    auto eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
        throw InputError("expected key=value, got '" + word + "'");
    std::string key = word.substr(0, eq);
    std::string_view value = std::string_view(word).substr(eq + 1);
    if (key == "at") s.at = parseTime(value, "at");
    else if (key == "dur") s.dur = parseTime(value, "dur");
    else if (key == "wave") s.wave = parseWave(value);
    else if (key == "vol") s.vol = parseUnit(value, "vol");
    else if (key == "attack") s.attack = parseTime(value, "attack");
    else if (key == "decay") s.decay = parseTime(value, "decay");
    else if (key == "sustain") s.sustain = parseUnit(value, "sustain");
    else if (key == "release") s.release = parseTime(value, "release");
    else if (key == "glide") s.glideTo = parsePitch(value);
    else if (key == "vibrato") {
        double cents = parseNumber(value, "vibrato");
        if (cents < 0.0 || cents > 100.0)
            throw InputError("vibrato must be between 0 and 100 cents");
        s.vibratoCents = cents;
    } else {
        throw InputError("unknown note setting '" + key +
                         "' (known: at, dur, wave, vol, attack, decay, sustain, release, glide, vibrato)");
    }
}

NoteSettings applySettings(NoteSettings base, const std::vector<std::string>& words, std::size_t from)
{
    std::vector<std::string> seen;
    for (std::size_t i = from; i < words.size(); ++i) {
        std::string key = words[i].substr(0, words[i].find('='));
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            throw InputError("setting '" + key + "' given twice");
        seen.push_back(key);
        applySetting(base, words[i]);
    }
    return base;
}

// Parses the whole description; on error throws with "FILE:LINE: message".
Description parseDescription(std::istream& in, const std::string& fileName)
{
    Description desc;
    NoteSettings defaults;
    bool peakSeen = false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        try {
            if (auto hash = line.find('#'); hash != std::string::npos)
                line.erase(hash);
            auto words = splitWords(line);
            if (words.empty())
                continue;
            const std::string& cmd = words[0];
            if (cmd == "note") {
                if (words.size() < 2)
                    throw InputError("'note' needs a pitch");
                Note note;
                note.freq = parsePitch(words[1]);
                note.s = applySettings(defaults, words, 2);
                if (note.s.at + note.s.dur + note.s.release > kMaxLengthSeconds)
                    throw InputError("note ends after the limit of 20 seconds");
                desc.notes.push_back(note);
            } else if (cmd == "default") {
                if (words.size() < 2)
                    throw InputError("'default' needs at least one key=value setting");
                defaults = applySettings(defaults, words, 1);
            } else if (cmd == "peak") {
                if (words.size() != 2)
                    throw InputError("'peak' takes one value in dBFS, e.g. peak -3");
                if (peakSeen)
                    throw InputError("'peak' given twice");
                std::string_view value = words[1];
                if (endsWith(value, "dB") || endsWith(value, "db"))
                    value.remove_suffix(2);
                double db = parseNumber(value, "peak");
                if (db < -40.0 || db > -1.0)
                    throw InputError("peak must be between -40 and -1 dBFS");
                desc.peakDb = db;
                peakSeen = true;
            } else if (cmd == "length") {
                if (words.size() != 2)
                    throw InputError("'length' takes one time, e.g. length 0.3s");
                if (desc.length)
                    throw InputError("'length' given twice");
                double len = parseTime(words[1], "length");
                if (len < 0.01)
                    throw InputError("length must be at least 10ms");
                desc.length = len;
            } else {
                throw InputError("unknown statement '" + cmd + "' (expected note, default, peak or length)");
            }
        } catch (const InputError& e) {
            throw InputError(fileName + ":" + std::to_string(lineNo) + ": " + e.what());
        }
    }
    if (in.bad())
        throw InputError(fileName + ": read error");
    if (desc.notes.empty())
        throw InputError(fileName + ":" + std::to_string(std::max(lineNo, 1)) + ": the description has no notes");
    return desc;
}

// Envelope level at time t after the note start (t >= 0).
double envelope(const NoteSettings& s, double t)
{
    const double attack = std::max(s.attack, kMinAttackSeconds);
    auto held = [&](double u) {
        if (u < attack)
            return u / attack;
        u -= attack;
        if (u < s.decay)
            return 1.0 + (s.sustain - 1.0) * (u / s.decay);
        return s.sustain;
    };
    if (t < s.dur)
        return held(t);
    const double fromLevel = held(s.dur);
    const double u = t - s.dur;
    if (s.release <= 0.0 || u >= s.release)
        return 0.0;
    const double left = 1.0 - u / s.release;
    return fromLevel * left * left;  // curved release sounds more natural than a straight ramp
}

double noteEnd(const Note& n)
{
    // A note without release still gets a tiny tail so it does not click.
    return n.s.at + n.s.dur + std::max(n.s.release, kMinAttackSeconds);
}

void renderNote(const Note& n, std::vector<double>& mix)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    NoteSettings s = n.s;
    if (s.release <= 0.0)
        s.release = kMinAttackSeconds;
    const auto first = static_cast<std::size_t>(std::llround(s.at * kSampleRate));
    const auto count = static_cast<std::size_t>(std::llround((s.dur + s.release) * kSampleRate));
    const double f0 = n.freq;
    const double f1 = s.glideTo.value_or(f0);
    double phase = 0.0;  // in cycles, so the pitch can change without jumps
    double vibPhase = 0.0;
    for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double freq = f0;
        if (f1 != f0) {
            const double progress = s.dur > 0.0 ? std::min(t / s.dur, 1.0) : 1.0;
            freq = f0 * std::pow(f1 / f0, progress);
        }
        if (s.vibratoCents > 0.0)
            freq *= std::pow(2.0, s.vibratoCents / 1200.0 * std::sin(twoPi * vibPhase));
        const double p = phase - std::floor(phase);
        double v = 0.0;
        switch (s.wave) {
        case Wave::Sine:
            v = std::sin(twoPi * p);
            break;
        case Wave::Triangle:
            v = 1.0 - 4.0 * std::abs(p - 0.5);
            break;
        case Wave::Square:
            // A softly clipped sine: hollow like a square wave, without the harsh edges.
            v = std::tanh(3.0 * std::sin(twoPi * p)) / std::tanh(3.0);
            break;
        case Wave::Saw: {
            // Only partials well below the Nyquist limit, so high notes do not alias.
            const int partials = std::clamp(static_cast<int>(12000.0 / freq), 1, 12);
            for (int k = 1; k <= partials; ++k)
                v += std::sin(twoPi * k * p) / k;
            v *= 0.55;
            break;
        }
        case Wave::Bell: {
            // Inharmonic partials that fade faster than the fundamental give a struck, bell-like tone.
            v = std::sin(twoPi * p) + 0.45 * std::exp(-t * 14.0) * std::sin(twoPi * 2.76 * phase) +
                0.25 * std::exp(-t * 24.0) * std::sin(twoPi * 5.40 * phase) +
                0.12 * std::exp(-t * 40.0) * std::sin(twoPi * 8.93 * phase);
            v /= 1.4;
            break;
        }
        }
        mix[first + i] += v * s.vol * envelope(s, t);
        phase += freq / kSampleRate;
        vibPhase += 5.5 / kSampleRate;
    }
}

std::vector<double> render(const Description& desc)
{
    double end = 0.0;
    for (const auto& n : desc.notes)
        end = std::max(end, noteEnd(n));
    const double length = desc.length.value_or(end);
    const auto total = static_cast<std::size_t>(std::llround(length * kSampleRate));
    std::vector<double> mix(total, 0.0);
    for (const auto& n : desc.notes)
        renderNote(n, mix);

    // Short fades at both ends remove clicks, also where 'length' cuts a note.
    // They follow a raised cosine, which leaves the first and last half
    // millisecond far below the peak (a straight ramp over the fade-in is at
    // a quarter of full level by then, and a bright note clicks).
    auto rise = [](std::size_t i, std::size_t n) {
        return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    };
    const auto fadeIn = std::min(total, static_cast<std::size_t>(kFadeInSeconds * kSampleRate));
    for (std::size_t i = 0; i < fadeIn; ++i)
        mix[i] *= rise(i, fadeIn);
    const auto fadeOut = std::min(total, static_cast<std::size_t>(kFadeOutSeconds * kSampleRate));
    for (std::size_t i = 0; i < fadeOut; ++i)
        mix[total - 1 - i] *= rise(i, fadeOut);
    return mix;
}

std::vector<std::int16_t> normalise(const std::vector<double>& mix, double peakDb)
{
    double peak = 0.0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    std::vector<std::int16_t> out(mix.size(), 0);
    if (peak <= 1e-12)
        return out;  // silence stays silence
    const double target = std::pow(10.0, peakDb / 20.0);
    const double scale = target / peak * 32767.0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const long s = std::lround(mix[i] * scale);
        out[i] = static_cast<std::int16_t>(std::clamp<long>(s, -32767, 32767));
    }
    return out;
}

void putLe(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string wavBytes(const std::vector<std::int16_t>& samples)
{
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string b;
    b.reserve(44 + dataSize);
    b += "RIFF";
    putLe(b, 36 + dataSize, 4);
    b += "WAVE";
    b += "fmt ";
    putLe(b, 16, 4);                 // fmt chunk size
    putLe(b, 1, 2);                  // PCM
    putLe(b, 1, 2);                  // mono
    putLe(b, kSampleRate, 4);
    putLe(b, kSampleRate * 2, 4);    // bytes per second
    putLe(b, 2, 2);                  // block align
    putLe(b, 16, 2);                 // bits per sample
    b += "data";
    putLe(b, dataSize, 4);
    for (std::int16_t s : samples)
        putLe(b, static_cast<std::uint16_t>(s), 2);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: soundgen INPUT.txt OUTPUT.wav\n";
        return 1;
    }
    const std::string inName = argv[1];
    const std::string outName = argv[2];
    std::string bytes;
    try {
        std::ifstream in(inName);
        if (!in)
            throw InputError(inName + ": cannot open: " + std::strerror(errno));
        const Description desc = parseDescription(in, inName);
        bytes = wavBytes(normalise(render(desc), desc.peakDb));
    } catch (const InputError& e) {
        std::cerr << "soundgen: " << e.what() << "\n";
        return 1;
    }

    // Write next to the target and rename, so a failed write never leaves a
    // half-written sound where the build expects a good one.
    const std::string tmpName = outName + ".tmp";
    {
        std::ofstream out(tmpName, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out || !out.flush()) {
            std::cerr << "soundgen: " << outName << ": cannot write\n";
            out.close();
            std::remove(tmpName.c_str());
            return 1;
        }
    }
    if (std::rename(tmpName.c_str(), outName.c_str()) != 0) {
        std::cerr << "soundgen: " << outName << ": cannot write: " << std::strerror(errno) << "\n";
        std::remove(tmpName.c_str());
        return 1;
    }
    return 0;
}
