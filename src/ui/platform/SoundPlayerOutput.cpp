// The audio half of SoundPlayer, built as a module of its own: QtMultimedia and the audio stack
// it brings (PulseAudio, codec libraries, a media backend) load when the first chime plays,
// not with the app. SoundPlayer resolves these functions by name.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

extern "C" {

Q_DECL_EXPORT bool gantrixSoundHasOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

// An effect for the WAV file at `path`, owned by `parent`.
Q_DECL_EXPORT QObject *gantrixSoundEffect(const QString &path, QObject *parent)
{
    auto *effect = new QSoundEffect(parent);
    effect->setSource(QUrl::fromLocalFile(path));
    effect->setVolume(0.6f);
    return effect;
}

Q_DECL_EXPORT void gantrixSoundPlay(QObject *effect)
{
    static_cast<QSoundEffect *>(effect)->play();
}
}
