#pragma once

#include <QJsonObject>
#include <QString>

namespace standin {

// Snapshots are plain copies of a folder's regular files under the state's side directory,
// with a manifest of sizes and content hashes. Symbolic links are neither captured nor
// followed, and a rewind never writes through one.
struct SnapshotRequest
{
    QString id;
    QString cwd;
    QString cmd;
    QString client;
    quint64 ts = 0;
};

// Copies the folder and returns its CheckpointRecord; fails (and leaves nothing behind) when
// the folder cannot be read or copied.
QJsonObject takeSnapshot(const SnapshotRequest &request);

// The CheckpointDiff of the folder against the snapshot.
QJsonObject diffAgainstSnapshot(const QJsonObject &record);

struct RewindCounts
{
    qint64 restoredFiles = 0;
    qint64 deletedNewFiles = 0;
};
// Puts the folder back as the snapshot holds it.
RewindCounts restoreSnapshot(const QJsonObject &record);

QString newCheckpointId(quint64 nowMs);

} // namespace standin
