/*
 * Turns a chime name into sound: a table of partials is mixed into samples, wrapped as a WAV file,
 * stored on disk and handed to an audio module loaded at run time. play() drives the whole path,
 * and each stage passes failure on as an empty value. The module and the effect objects are kept
 * after first use, so repeated chimes skip the synthesis and the file check.
 */
#include "ui/platform/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace gantrix::platform {

namespace {

constexpr int kRate = 44100;

// One partial of a chime: frequency (optionally gliding to an end frequency), amplitude,
// start and length in seconds, and the decay rate of its exponential envelope.
struct Partial
{
    double freq;
    double endFreq;
    double amp;
    double start;
    double length;
    // Used as exp(-decay * t): at 38, a partial is down to about half a percent after 0.14 s.
    double decay;
};

// An unknown name gives no partials, which synthesise() turns into an empty array and fileFor()
// into an empty path. A new chime needs a row here and its name in soundNames(), which play()
// checks first.
std::vector<Partial> recipe(const QString &name)
{
    if (name == u"Tink")
        return {{2637, 2637, 0.55, 0, 0.14, 38}, {5274, 5274, 0.12, 0, 0.08, 60}};
    if (name == u"Glass")
        return {{1568, 1568, 0.45, 0, 0.6, 7}, {2093, 2093, 0.3, 0, 0.6, 8}, {4186, 4186, 0.08, 0, 0.3, 14}};
    if (name == u"Ping")
        return {{1760, 1760, 0.55, 0, 0.4, 10}, {3520, 3520, 0.1, 0, 0.2, 20}};
    if (name == u"Pop")
        return {{520, 180, 0.7, 0, 0.09, 30}};
    if (name == u"Hero")
        return {{523.25, 523.25, 0.35, 0.00, 0.5, 6}, {659.25, 659.25, 0.35, 0.09, 0.5, 6},
            {783.99, 783.99, 0.35, 0.18, 0.5, 6}, {1046.5, 1046.5, 0.4, 0.27, 0.6, 5}};
    if (name == u"Submarine")
        return {{233, 233, 0.5, 0, 0.8, 4}, {466, 466, 0.25, 0, 0.8, 5}, {699, 699, 0.08, 0, 0.5, 8}};
    return {};
}

// WAV fields are little-endian, so the bytes are put in that order whatever the host's own is.
void putLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The audio module (SoundPlayerOutput.cpp), loaded at the first chime and kept.
struct AudioModule
{
    bool (*hasOutput)() = nullptr;
    QObject *(*effect)(const QString &path, QObject *parent) = nullptr;
    void (*play)(QObject *effect) = nullptr;
};

// The search runs once and its result is kept, a failure included: without a usable module each
// later call returns null at once.
const AudioModule *audioModule()
{
    static const std::optional<AudioModule> module = []() -> std::optional<AudioModule> {
        // Installed beside the app's own libraries, else where this build left it.
        const QStringList candidates{
            QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/gantrix/libgantrix-sound.so"),
            QStringLiteral(GANTRIX_SOUND_MODULE_PATH)};
        for (const QString &path : candidates) {
            QLibrary library(path);
            // The QLibrary object goes out of scope after each round, but that does not unload the
            // library, so the resolved pointers stay valid.
            if (!QFileInfo::exists(path) || !library.load())
                continue;
            AudioModule m;
            m.hasOutput = reinterpret_cast<bool (*)()>(library.resolve("gantrixSoundHasOutput"));
            m.effect
                = reinterpret_cast<QObject *(*)(const QString &, QObject *)>(library.resolve("gantrixSoundEffect"));
            m.play = reinterpret_cast<void (*)(QObject *)>(library.resolve("gantrixSoundPlay"));
            // A module counts only when all three functions resolve; otherwise the next candidate
            // is tried.
            if (m.hasOutput && m.effect && m.play)
                return m;
        }
        return std::nullopt;
    }();
    return module ? &*module : nullptr;
}

} // namespace

SoundPlayer::SoundPlayer(QString directory, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
{
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/gantrix/sounds");
}

SoundPlayer::~SoundPlayer() = default;

const QStringList &SoundPlayer::soundNames()
{
    static const QStringList names = {QStringLiteral("Tink"), QStringLiteral("Glass"), QStringLiteral("Ping"),
        QStringLiteral("Pop"), QStringLiteral("Hero"), QStringLiteral("Submarine")};
    return names;
}

QByteArray SoundPlayer::synthesise(const QString &name)
{
    const std::vector<Partial> partials = recipe(name);
    if (partials.empty())
        return {};
    // The chime lasts until its latest partial ends, not for the sum of them: the last note of
    // Hero starts at 0.27 s and runs 0.6 s, giving 0.87 s.
    double total = 0;
    for (const Partial &p : partials)
        total = std::max(total, p.start + p.length);
    const int frames = int(total * kRate);
    std::vector<double> mix(size_t(frames), 0.0);
    for (const Partial &p : partials) {
        const int first = int(p.start * kRate);
        // Start and length are truncated to whole frames separately, so the count is capped to
        // stay inside the mix buffer.
        const int count = std::min(frames - first, int(p.length * kRate));
        double phase = 0;
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / kRate;
            const double f = p.freq + (p.endFreq - p.freq) * (t / p.length);
            // Phase is summed step by step, so a gliding frequency bends the wave without jumps.
            // Pop falls from 520 to 180 Hz and passes 350 Hz halfway.
            phase += 2 * std::numbers::pi * f / kRate;
            // A 3 ms attack keeps the onset from clicking; the tail fades to silence.
            const double attack = std::min(1.0, t / 0.003);
            const double release = std::min(1.0, (p.length - t) / 0.01);
            mix[size_t(first + i)] += p.amp * attack * release * std::exp(-p.decay * t) * std::sin(phase);
        }
    }
    QByteArray data;
    data.reserve(frames * 2);
    // Overlapping partials can add up beyond 1, which would overflow 16 bits; after the clamp, the
    // peak is 26000 of 32767.
    for (double s : mix)
        putLe16(data, quint16(qint16(std::clamp(s, -1.0, 1.0) * 26000)));

    QByteArray wav;
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // samples.
    putLe32(wav, quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    putLe32(wav, 16);
    putLe16(wav, 1); // PCM
    putLe16(wav, 1); // mono
    putLe32(wav, kRate);
    // Bytes per second, then bytes per frame (2), then bits per sample (16); all three must change
    // together with the sample format.
    putLe32(wav, kRate * 2);
    putLe16(wav, 2);
    putLe16(wav, 16);
    wav.append("data");
    putLe32(wav, quint32(data.size()));
    wav.append(data);
    return wav;
}

QString SoundPlayer::fileFor(const QString &name)
{
    const QByteArray wav = synthesise(name);
    if (wav.isEmpty())
        return {};
    const QString path = m_directory + u'/' + name.toLower() + QStringLiteral(".wav");
    // Comparing contents rather than mere existence means a changed recipe replaces an older file,
    // while an identical one is not rewritten.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wav)
        return path;
    QDir().mkpath(m_directory);
    // QSaveFile puts the data in place only at commit, so a failed write leaves no half-written
    // chime under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size() || !file.commit())
        return {};
    return path;
}

bool SoundPlayer::play(const QString &name)
{
    m_lastRequested = name;
    ++m_requestCount;
    if (!soundNames().contains(name))
        return false;
    // Emitted before the output is looked up, so listeners hear of a known chime on a silent
    // machine too.
    emit played(name);
    // No output device (or no audio module): nothing to play on, and a sound effect would
    // only pretend.
    const AudioModule *audio = audioModule();
    if (!audio || !audio->hasOutput())
        return true;
    QObject *effect = m_effects.value(name);
    // Nothing is stored when the file could not be written, so the next request tries again.
    if (!effect) {
        const QString path = fileFor(name);
        if (path.isEmpty())
            return false;
        effect = audio->effect(path, this);
        m_effects.insert(name, effect);
    }
    audio->play(effect);
    return true;
}

} // namespace gantrix::platform
