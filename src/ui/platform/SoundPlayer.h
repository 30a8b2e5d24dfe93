#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace gantrix::platform {

// Plays the six alert chimes by name ("Tink", "Glass", "Ping", "Pop", "Hero", "Submarine").
// The chimes are synthesised here and written once as small WAV files; an unknown name, a
// file that cannot be written or a machine without an audio output plays nothing.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    // directory: where the WAV files go; empty means the user's cache directory.
    explicit SoundPlayer(QString directory = {}, QObject *parent = nullptr);
    ~SoundPlayer() override;

    static const QStringList &soundNames();

    // True when the name is one of the six and a sound was started (or would have been,
    // were there an audio output).
    bool play(const QString &name);

    // What was last asked for, known or not, and how many requests came in.
    QString lastRequested() const { return m_lastRequested; }
    int requestCount() const { return m_requestCount; }

    // The chime's WAV file, written on first use; empty for an unknown name or a write failure.
    QString fileFor(const QString &name);
    // The chime as a complete WAV file (16-bit mono PCM); empty for an unknown name.
    static QByteArray synthesise(const QString &name);

signals:
    void played(const QString &name);

private:
    QString m_directory;
    QString m_lastRequested;
    int m_requestCount = 0;
    QHash<QString, QObject *> m_effects; // sound effects, made by the audio module
};

} // namespace gantrix::platform
