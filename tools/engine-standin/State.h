#pragma once

#include <QJsonObject>
#include <QString>

namespace standin {

// The stand-in's whole world, one JSON file. Reads never lock (the file is replaced by a
// rename, so a reader sees the old or the new file whole); a command that changes the state
// holds an exclusive lock on "<file>.lock" from load to save so two changes never race.
class State
{
public:
    enum class Access { Read, Write };

    explicit State(Access access);
    ~State();
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    QJsonObject root;

    // Writes the state back atomically (temporary file, then rename).
    void save();

    static QString filePath();
    // Folder beside the state file that holds checkpoint snapshots and the demo workspaces.
    static QString sideDirectory();

private:
    void lock();
    int m_lockFd = -1;
};

QJsonObject makeDemoState(quint64 nowMs);

// Demo timestamps follow the clock: once the state is older than a few hours, every
// activity time moves forward by the time passed, so the windows keep showing data.
void rollForward(QJsonObject &root, quint64 nowMs);

} // namespace standin
