#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Canvas.h"
#include "Speech.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One instrument: how a voice sounds, from its wave through its envelope and filter to its place
// in the stereo field.
struct Voice {
    std::string wave = "sine"; // sine, triangle, square, saw, noise
    double gain = 0.3;
    double attack = 5, decay = 100, sustain = 0.7, release = 80; // ms, level
    double lowpass = 0, highpass = 0, resonance = 0.7;           // Hz; 0 = off
    double filterEnv = 0;                     // how far the envelope opens the low-pass, as a multiple of it
    double pan = 0;                           // -1 left .. 1 right
    double vibratoRate = 0, vibratoDepth = 0; // Hz, fraction of the pitch
    double detune = 0;                        // fraction between the voices of a unison
    int unison = 1;
    double drop = 0, dropMs = 60; // pitch starts drop times higher and falls to it (drums)
    double freqEnd = 0;           // a glide to this pitch over the note (tones)
    uint32_t seed = 1;
};

// Topology-preserving state-variable filter: stable at any cut-off.
struct Filter {
    double ic1 = 0, ic2 = 0;
    void Run(double in, double cutoff, double q, double& low, double& high)
    {
        cutoff = std::clamp(cutoff, 10.0, kSynthRate * 0.45);
        const double g = std::tan(kPi * cutoff / kSynthRate), k = 1 / q;
        const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const double v3 = in - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        high = in - k * v1 - v2;
    }
};

// Smooths the jump of a saw or square wave over the sample it falls in, so that the jump's
// overtones above half the sample rate do not fold back as harsh whistles.
double Blep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

class Synth {
  public:
    Synth(const Recipe& recipe, SoundHeader& header) : recipe_(recipe), header_(header) {}
    bool Run(std::vector<int16_t>& samples, std::string& error);

  private:
    using Words = std::vector<std::string>;
    bool Line(const RecipeLine& line);
    bool Fail(const std::string& what)
    {
        if (error_.empty())
            error_ = where_ + ": " + what;
        return false;
    }
    double Num(const std::string& word);
    bool Options(const Words& w, size_t from, Voice& voice, double* at, double* dur, double* freq);
    bool Notes(const Words& w);
    void Render(const Voice& voice, double startSec, double durSec, double freq, double velocity);
    void Reverb(double mix, double size);
    bool Ensure();

    const Recipe& recipe_;
    SoundHeader& header_;
    std::map<std::string, Voice> instruments_;
    std::vector<double> left_, right_;
    double tempo_ = 120;
    uint32_t noteCount_ = 0;
    double normalise_ = 0;
    double fadeOutMs_ = 0;
    std::string where_, error_;
};

double Synth::Num(const std::string& word)
{
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0') {
        Fail("not a number: " + word);
        return 0;
    }
    // Lengths, pitches and counts alike stay far inside what the synthesis's arithmetic holds.
    if (!(std::fabs(v) <= 1.0e6)) {
        Fail("a number beyond a million: " + word);
        return 0;
    }
    return v;
}

bool Synth::Ensure()
{
    if (!left_.empty())
        return true;
    if (header_.lengthMs <= 0)
        return Fail("length must come before the first voice");
    const size_t frames = static_cast<size_t>(std::llround(header_.lengthMs * kSynthRate / 1000.0));
    left_.assign(frames, 0.0);
    right_.assign(frames, 0.0);
    return true;
}

bool Synth::Options(const Words& w, size_t from, Voice& v, double* at, double* dur, double* freq)
{
    for (size_t i = from; i < w.size(); i += 2) {
        const std::string& key = w[i];
        if (i + 1 >= w.size())
            return Fail(key + " has no value");
        const std::string& value = w[i + 1];
        if (key == "wave") {
            v.wave = value;
            if (value != "sine" && value != "triangle" && value != "square" && value != "saw" &&
                value != "noise")
                return Fail("unknown wave " + value);
            continue;
        }
        const double n = Num(value);
        if (key == "gain")
            v.gain = n;
        else if (key == "attack")
            v.attack = n;
        else if (key == "decay")
            v.decay = n;
        else if (key == "sustain")
            v.sustain = n;
        else if (key == "release")
            v.release = n;
        else if (key == "lowpass")
            v.lowpass = n;
        else if (key == "highpass")
            v.highpass = n;
        else if (key == "resonance")
            v.resonance = n;
        else if (key == "filterenv")
            v.filterEnv = n;
        else if (key == "pan")
            v.pan = n;
        else if (key == "vibrato")
            v.vibratoRate = n;
        else if (key == "vibdepth")
            v.vibratoDepth = n;
        else if (key == "detune")
            v.detune = n;
        else if (key == "unison")
            v.unison = std::clamp(static_cast<int>(n), 1, 8);
        else if (key == "drop")
            v.drop = n;
        else if (key == "dropms")
            v.dropMs = n;
        else if (key == "to")
            v.freqEnd = n;
        else if (key == "seed")
            v.seed = static_cast<uint32_t>(n);
        else if (key == "at" && at)
            *at = n;
        else if (key == "dur" && dur)
            *dur = n;
        else if (key == "freq" && freq)
            *freq = n;
        else
            return Fail("unknown option " + key);
    }
    return error_.empty();
}

// Semitones from A4 of a note name such as C4, F#3 or Bb2; false when it is not one.
bool NotePitch(const std::string& name, double& freq)
{
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return false;
    int semis = kSteps[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semis;
        ++i;
    } else if (name[i] == 'b') {
        --semis;
        ++i;
    }
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
        return false;
    const int octave = name[i] - '0';
    const int midi = (octave + 1) * 12 + semis;
    freq = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

void Synth::Render(const Voice& v, double startSec, double durSec, double freq, double velocity)
{
    const size_t length = left_.size();
    const long start = std::lround(startSec * kSynthRate);
    const long held = std::lround(durSec * kSynthRate);
    const long total = held + std::lround(v.release * kSynthRate / 1000.0);
    const double angle = (v.pan + 1) * kPi / 4;
    const double gl = std::cos(angle) * v.gain * velocity, gr = std::sin(angle) * v.gain * velocity;
    const uint32_t noteSeed = v.seed * 7919u + ++noteCount_;
    std::vector<double> phase(static_cast<size_t>(v.unison), 0.0);
    for (int u = 0; u < v.unison; ++u)
        phase[static_cast<size_t>(u)] = HashUnit(static_cast<uint32_t>(u), 9, noteSeed);
    Filter low, high;
    double releaseFrom = 0;
    for (long i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kSynthRate, ms = t * 1000;
        double env;
        if (i < held) {
            env = ms < v.attack
                      ? ms / v.attack
                      : v.sustain + (1 - v.sustain) * std::exp(-(ms - v.attack) / std::max(1.0, v.decay));
            if (v.attack > 0 && ms < v.attack)
                env = std::min(env, 1.0);
            releaseFrom = env;
        } else {
            env = releaseFrom * std::exp(-(ms - held * 1000.0 / kSynthRate) / std::max(1.0, v.release) * 4.6);
        }
        double f = freq;
        if (v.freqEnd > 0)
            f = freq * std::pow(v.freqEnd / freq, std::min(1.0, t / std::max(1e-3, durSec)));
        if (v.drop > 0)
            f *= 1 + v.drop * std::exp(-ms / std::max(1.0, v.dropMs));
        if (v.vibratoRate > 0)
            f *= 1 + v.vibratoDepth * std::sin(2 * kPi * v.vibratoRate * t) * std::min(1.0, t * 3);
        double s = 0;
        for (int u = 0; u < v.unison; ++u) {
            const double spread = v.unison > 1 ? (u / (v.unison - 1.0) - 0.5) * 2 : 0;
            double& p = phase[static_cast<size_t>(u)];
            const double step = f * (1 + v.detune * spread) / kSynthRate;
            p += step;
            p -= std::floor(p);
            if (v.wave == "sine")
                s += std::sin(2 * kPi * p);
            else if (v.wave == "triangle")
                s += 1 - 4 * std::fabs(p - 0.5);
            else if (v.wave == "square")
                s += (p < 0.5 ? 0.7 : -0.7) + 0.7 * (Blep(p, step) - Blep(std::fmod(p + 0.5, 1.0), step));
            else if (v.wave == "saw")
                s += 2 * p - 1 - Blep(p, step);
            else
                s += HashUnit(static_cast<uint32_t>(i), static_cast<uint32_t>(u), noteSeed) * 2 - 1;
        }
        s /= std::sqrt(static_cast<double>(v.unison));
        double lo, hi;
        if (v.lowpass > 0) {
            low.Run(s, v.lowpass * (1 + v.filterEnv * env), v.resonance, lo, hi);
            s = lo;
        }
        if (v.highpass > 0) {
            high.Run(s, v.highpass, 0.7, lo, hi);
            s = hi;
        }
        s *= env;
        long at = start + i;
        if (header_.loop)
            at %= static_cast<long>(length);
        else if (at >= static_cast<long>(length))
            break;
        if (at < 0)
            continue;
        left_[static_cast<size_t>(at)] += s * gl;
        right_[static_cast<size_t>(at)] += s * gr;
    }
}

bool Synth::Notes(const Words& given)
{
    // "at 0:" is read as "at 0 :".
    Words w;
    for (const std::string& word : given) {
        if (word.size() > 1 && word.back() == ':') {
            w.push_back(word.substr(0, word.size() - 1));
            w.push_back(":");
        } else {
            w.push_back(word);
        }
    }
    // notes INSTRUMENT at BEAT [repeat N every BEATS] : TOKEN ...   TOKEN = PITCH/BEATS[@VELOCITY]
    const auto found = instruments_.find(w.size() > 1 ? w[1] : "");
    if (found == instruments_.end())
        return Fail("notes need a known instrument");
    double at = 0, every = 0;
    int repeat = 1;
    size_t i = 2;
    for (; i < w.size() && w[i] != ":"; i += 2) {
        if (i + 1 >= w.size())
            return Fail("notes options come in pairs");
        if (w[i] == "at")
            at = Num(w[i + 1]);
        else if (w[i] == "repeat")
            repeat = static_cast<int>(Num(w[i + 1]));
        else if (w[i] == "every")
            every = Num(w[i + 1]);
        else
            return Fail("unknown notes option " + w[i]);
    }
    if (i >= w.size())
        return Fail("notes need a ':' before the notes");
    const double beat = 60.0 / tempo_;
    for (int r = 0; r < repeat; ++r) {
        double pos = at + r * every;
        for (size_t k = i + 1; k < w.size(); ++k) {
            const std::string& token = w[k];
            const size_t slash = token.find('/');
            if (slash == std::string::npos)
                return Fail("a note needs /BEATS: " + token);
            const size_t atSign = token.find('@');
            const double beats = Num(token.substr(
                slash + 1, atSign == std::string::npos ? std::string::npos : atSign - slash - 1));
            const double velocity = atSign == std::string::npos ? 1.0 : Num(token.substr(atSign + 1));
            std::string pitches = token.substr(0, slash);
            if (pitches != "r") {
                if (pitches.front() == '[' && pitches.back() == ']')
                    pitches = pitches.substr(1, pitches.size() - 2);
                size_t from = 0;
                while (from <= pitches.size()) {
                    const size_t comma = pitches.find(',', from);
                    const std::string name = pitches.substr(from, comma - from);
                    double freq;
                    if (!NotePitch(name, freq))
                        return Fail("not a note: " + name);
                    Render(found->second, pos * beat, beats * beat, freq, velocity);
                    if (comma == std::string::npos)
                        break;
                    from = comma + 1;
                }
            }
            pos += beats;
        }
    }
    return error_.empty();
}

void Synth::Reverb(double mix, double size)
{
    // A small room of parallel feedback echoes and two diffusers per side. A looping sound runs
    // twice and keeps the second pass, so the echoes of its end sound at its start.
    const int combs[2][4] = {{1116, 1188, 1277, 1356}, {1139, 1211, 1300, 1379}};
    const int passes[2][2] = {{556, 441}, {579, 464}};
    const size_t n = left_.size();
    for (int side = 0; side < 2; ++side) {
        std::vector<double>& channel = side == 0 ? left_ : right_;
        const std::vector<double> dry = channel;
        std::vector<std::vector<double>> lines;
        std::vector<size_t> heads(6, 0);
        for (int c = 0; c < 4; ++c)
            lines.emplace_back(static_cast<size_t>(combs[side][c] * 0.5), 0.0);
        for (int a = 0; a < 2; ++a)
            lines.emplace_back(static_cast<size_t>(passes[side][a] * 0.5), 0.0);
        std::vector<double> damp(4, 0.0);
        const double feedback = 0.7 + 0.28 * std::clamp(size, 0.0, 1.0);
        const int runs = header_.loop ? 2 : 1;
        for (int run = 0; run < runs; ++run)
            for (size_t i = 0; i < n; ++i) {
                const double in = dry[i] * 0.2;
                double out = 0;
                for (int c = 0; c < 4; ++c) {
                    std::vector<double>& line = lines[static_cast<size_t>(c)];
                    size_t& head = heads[static_cast<size_t>(c)];
                    const double y = line[head];
                    damp[static_cast<size_t>(c)] = y * 0.6 + damp[static_cast<size_t>(c)] * 0.4;
                    line[head] = in + damp[static_cast<size_t>(c)] * feedback;
                    head = (head + 1) % line.size();
                    out += y;
                }
                for (int a = 4; a < 6; ++a) {
                    std::vector<double>& line = lines[static_cast<size_t>(a)];
                    size_t& head = heads[static_cast<size_t>(a)];
                    const double buffered = line[head];
                    line[head] = out + buffered * 0.5;
                    out = buffered - out;
                    head = (head + 1) % line.size();
                }
                if (run == runs - 1)
                    channel[i] = dry[i] + out * mix;
            }
    }
}

bool Synth::Line(const RecipeLine& line)
{
    where_ = line.where;
    const Words& w = line.words;
    const std::string& op = w[0];
    if (op == "channels") {
        header_.channels = w.size() > 1 ? static_cast<int>(Num(w[1])) : 0;
        return header_.channels == 1 || header_.channels == 2 || Fail("channels is 1 or 2");
    }
    if (op == "length") {
        header_.lengthMs = w.size() > 1 ? Num(w[1]) : 0;
        return (header_.lengthMs > 0 && header_.lengthMs <= 120000) || Fail("length is 1 to 120,000 ms");
    }
    if (op == "loop") {
        header_.loop = true;
        return true;
    }
    if (op == "tempo") {
        tempo_ = w.size() > 1 ? Num(w[1]) : 0;
        return tempo_ > 0 || Fail("tempo must be above 0");
    }
    if (op == "normalise") {
        normalise_ = w.size() > 1 ? Num(w[1]) : 0;
        return error_.empty();
    }
    if (op == "fadeout") {
        // The last milliseconds fall away to silence, so a one-shot sound never ends on a click.
        fadeOutMs_ = w.size() > 1 ? Num(w[1]) : 0;
        return error_.empty();
    }
    if (op == "instrument") {
        if (w.size() < 2)
            return Fail("instrument needs a name");
        Voice v;
        v.seed = static_cast<uint32_t>(instruments_.size() + 1);
        if (!Options(w, 2, v, nullptr, nullptr, nullptr))
            return false;
        instruments_[w[1]] = v;
        return true;
    }
    if (!Ensure())
        return false;
    if (op == "tone" || op == "noise") {
        // tone at MS dur MS freq HZ [to HZ] [voice options]; noise the same without a pitch
        Voice v;
        if (op == "noise")
            v.wave = "noise";
        v.sustain = 1;
        v.decay = 1;
        v.release = 1;
        double at = 0, dur = 0, freq = 440;
        if (!Options(w, 1, v, &at, &dur, &freq))
            return false;
        if (dur <= 0)
            return Fail("dur must be above 0");
        Render(v, at / 1000, dur / 1000, freq, 1);
        return error_.empty();
    }
    if (op == "notes")
        return Notes(w);
    if (op == "speak") {
        // speak VOICE SPEED PITCH GAIN text...: words spoken from the start of the sound.
        if (w.size() < 6)
            return Fail("speak needs a voice, a speed, a pitch, a gain and the words");
        std::string text;
        for (size_t i = 5; i < w.size(); ++i)
            text += (i > 5 ? " " : "") + w[i];
        std::vector<double> spoken;
        std::string why;
        if (!Speak(w[1], static_cast<int>(Num(w[2])), static_cast<int>(Num(w[3])), text, spoken, why))
            return Fail(why);
        if (spoken.size() > left_.size())
            return Fail("the words run past the sound's length");
        const double gain = Num(w[4]);
        for (size_t i = 0; i < spoken.size(); ++i) {
            left_[i] += spoken[i] * gain;
            right_[i] += spoken[i] * gain;
        }
        return error_.empty();
    }
    if (op == "reverb") {
        double mix = 0.2, size = 0.5;
        for (size_t i = 1; i + 1 < w.size(); i += 2) {
            if (w[i] == "mix")
                mix = Num(w[i + 1]);
            else if (w[i] == "size")
                size = Num(w[i + 1]);
            else
                return Fail("unknown reverb option " + w[i]);
        }
        Reverb(mix, size);
        return error_.empty();
    }
    return Fail("unknown sound step " + op);
}

bool Synth::Run(std::vector<int16_t>& samples, std::string& error)
{
    for (const RecipeLine& line : recipe_.lines)
        if (!Line(line)) {
            error = error_;
            return false;
        }
    // A sound that never came to a voice is told at the recipe's start.
    where_ = RecipeStart(recipe_);
    if (!Ensure()) {
        error = error_;
        return false;
    }
    // Mixed down first, so that the level is set on what is written.
    std::vector<double> mixed;
    for (size_t i = 0; i < left_.size(); ++i) {
        double fade = 1;
        const double fromEnd = static_cast<double>(left_.size() - i) * 1000.0 / kSynthRate;
        if (fadeOutMs_ > 0 && fromEnd < fadeOutMs_)
            fade = fromEnd / fadeOutMs_;
        if (header_.channels == 1) {
            mixed.push_back((left_[i] + right_[i]) * std::sqrt(0.5) * fade);
        } else {
            mixed.push_back(left_[i] * fade);
            mixed.push_back(right_[i] * fade);
        }
    }
    double peak = 0;
    for (double v : mixed)
        peak = std::max(peak, std::fabs(v));
    const double gain = normalise_ > 0 && peak > 0 ? normalise_ / peak : 1.0;
    samples.clear();
    for (double v : mixed)
        samples.push_back(static_cast<int16_t>(std::clamp(std::lround(v * gain * 32767), -32767L, 32767L)));
    return true;
}

} // namespace

bool SynthesiseSound(const Recipe& recipe, SoundHeader& header, std::vector<int16_t>& samples,
                     std::string& error)
{
    Synth synth(recipe, header);
    return synth.Run(samples, error);
}
