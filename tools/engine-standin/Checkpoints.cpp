/*
 * Copies a folder's regular files into a side directory, compares the folder with such a copy
 * later, and puts it back. A scan turns a folder into sizes and hashes keyed by relative path. The
 * same structure is written to and read from a manifest, so comparing a snapshot with the present
 * is a walk over two maps. The create, diff and rewind commands find a checkpoint's record in the
 * state, and the record's id leads to the copied data. Data is written before the record that
 * names it, and a rewind checks the whole manifest before it changes the folder.
 */
#include "Checkpoints.h"

#include "Commands.h"
#include "Common.h"
#include "Faults.h"
#include "State.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <sys/stat.h>

namespace standin {

namespace {

// A stand-in copies whole folders; past these sizes the folder is not a workspace.
constexpr int kMaxFiles = 20000;
// Both limits are inclusive: 20000 files or a total of exactly 1 GiB still pass, and one file or
// one byte more makes the scan fail.
constexpr quint64 kMaxBytes = 1024ull * 1024 * 1024;

// Two files count as equal when both fields match. The hash is kept as hex text, the form in which
// the manifest stores it, so fresh and stored values compare directly.
struct FileEntry
{
    quint64 size = 0;
    QByteArray sha1;
};

// Describes either a live folder or a stored snapshot, which lets compare() treat both alike.
// Paths are relative to the folder, with no leading slash.
struct FolderScan
{
    QMap<QString, FileEntry> files; // relative path -> entry
    QSet<QString> dirs; // relative paths of real (not linked) folders
    quint64 totalBytes = 0;
};

QString snapshotDirectory(const QString &id)
{
    return State::sideDirectory() + QStringLiteral("/checkpoints/") + id;
}

// Uses lstat, which looks at the link itself and not at its target. A path that does not exist
// counts as no link, so files and folders deleted since the snapshot pass the check in a rewind.
bool isLink(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Hashes through the open device, so the file is not first loaded into one buffer. A file that
// cannot be opened ends the command instead of being left out of the scan.
QByteArray sha1Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(1, QStringLiteral("cannot read ") + path + QStringLiteral(": ") + f.errorString());
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result().toHex();
}

// The folder's regular files, never descending into linked folders, and never into the
// stand-in's own side directory (a snapshot of the home folder must not copy itself).
FolderScan scanFolder(const QString &root)
{
    FolderScan scan;
    // A missing folder gives an empty scan, not an error: a diff then lists the snapshot's files
    // as deleted, and a rewind copies them all back.
    if (!QFileInfo(root).isDir())
        return scan;
    const QString side = State::sideDirectory() + QStringLiteral("/checkpoints");
    const QString stateFile = State::filePath();
    const QDir base(root);
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString abs = it.next();
        const QFileInfo fi = it.fileInfo();
        // Skipping the side directory does not stop the iterator from entering it, so what lies
        // below is filtered by prefix as well. The added slash keeps a sibling such as
        // "checkpoints-old" in the scan. Files named like the state file plus a dot and a suffix
        // are skipped too.
        if (abs == side || abs.startsWith(side + QLatin1Char('/')) || abs == stateFile
            || abs.startsWith(stateFile + QLatin1Char('.')))
            continue;
        // This has to come before isDir() and isFile(), which follow a link and would report the
        // type of its target.
        if (fi.isSymLink())
            continue;
        const QString rel = base.relativeFilePath(abs);
        if (fi.isDir()) {
            scan.dirs.insert(rel);
        } else if (fi.isFile()) {
            // Sizes are checked before any content is read, so a huge folder fails fast.
            scan.totalBytes += quint64(fi.size());
            if (scan.files.size() >= kMaxFiles || scan.totalBytes > kMaxBytes)
                fail(1,
                    QStringLiteral("checkpoint: ") + root
                        + QStringLiteral(" is too large for the stand-in engine's copy snapshots"));
            scan.files.insert(rel, FileEntry{quint64(fi.size()), {}});
        }
    }
    // Hashing waits until the whole tree has passed the size limits. The keys are relative, so the
    // root is put back in front of each.
    for (auto it = scan.files.begin(); it != scan.files.end(); ++it)
        it->sha1 = sha1Of(root + QLatin1Char('/') + it.key());
    return scan;
}

QJsonObject manifestJson(const QString &cwd, const FolderScan &scan)
{
    QJsonArray files;
    for (auto it = scan.files.constBegin(); it != scan.files.constEnd(); ++it) {
        files.append(QJsonObject{{QStringLiteral("path"), it.key()}, {QStringLiteral("size"), u64(it->size)},
            {QStringLiteral("sha1"), QString::fromLatin1(it->sha1)}});
    }
    // A QSet has no fixed order. Sorting, together with the key order of the file map, gives the
    // same manifest for the same folder content.
    QStringList dirs(scan.dirs.begin(), scan.dirs.end());
    dirs.sort();
    return {
        {QStringLiteral("cwd"), cwd}, {QStringLiteral("files"), files}, {QStringLiteral("dirs"), stringArray(dirs)}};
}

// Rebuilds the scan that manifestJson() wrote; the keys and the u64/toU64 pair must stay in step
// between the two. Paths are taken as they stand here, and restoreSnapshot() checks them before
// use.
FolderScan readManifest(const QString &id)
{
    QFile f(snapshotDirectory(id) + QStringLiteral("/manifest.json"));
    if (!f.open(QIODevice::ReadOnly))
        fail(1, QStringLiteral("checkpoint ") + id + QStringLiteral(" has no snapshot data on this machine"));
    const QJsonObject m = QJsonDocument::fromJson(f.readAll()).object();
    FolderScan scan;
    for (const QJsonValue &v : m.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        scan.files.insert(o.value(QStringLiteral("path")).toString(),
            FileEntry{toU64(o.value(QStringLiteral("size"))), o.value(QStringLiteral("sha1")).toString().toLatin1()});
        scan.totalBytes += toU64(o.value(QStringLiteral("size")));
    }
    for (const QString &d : toStringList(m.value(QStringLiteral("dirs"))))
        scan.dirs.insert(d);
    return scan;
}

// A manifest path must stay inside the folder: no absolute paths, no "..".
bool safeRelative(const QString &rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')))
        return false;
    // Empty parts are refused as well, so "a//b" and "a/" fail while "a/b.txt" passes.
    for (const QString &part : rel.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    return true;
}

struct Comparison
{
    QStringList added, modified, deleted;
    qint64 unchanged = 0;
};

// Sorts each path into one group. With a snapshot of a and b, and a folder that now holds a
// changed b and a new c, the result is added c, modified b, deleted a and unchanged 0. The lists
// come out in path order because the maps are sorted.
Comparison compare(const FolderScan &snapshot, const FolderScan &now)
{
    Comparison c;
    for (auto it = now.files.constBegin(); it != now.files.constEnd(); ++it) {
        const auto old = snapshot.files.constFind(it.key());
        if (old == snapshot.files.constEnd())
            c.added << it.key();
        else if (old->size != it->size || old->sha1 != it->sha1)
            c.modified << it.key();
        else
            ++c.unchanged;
    }
    for (auto it = snapshot.files.constBegin(); it != snapshot.files.constEnd(); ++it) {
        if (!now.files.contains(it.key()))
            c.deleted << it.key();
    }
    return c;
}

// The last part of the path, "app" for "/work/app". The root folder has no last part, so its full
// path is used.
QString projectName(const QString &cwd)
{
    const QString name = QFileInfo(cwd).fileName();
    return name.isEmpty() ? cwd : name;
}

// Makes the path absolute against the current directory and tidies it as text: "/work/app/../lib/"
// becomes "/work/lib". Links are not resolved. The record keeps this form, so later commands find
// the folder from any working directory.
QString cleanFolder(const QString &cwd)
{
    return QDir::cleanPath(QFileInfo(cwd).absoluteFilePath());
}

// The index is written only on a match. There is no return after fail() because fail() does not
// come back.
QJsonObject findCheckpoint(const QJsonObject &root, const QString &id, qsizetype *index = nullptr)
{
    const QJsonArray list = root.value(QStringLiteral("checkpoints")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value(QStringLiteral("id")).toString() == id) {
            if (index)
                *index = i;
            return list.at(i).toObject();
        }
    }
    fail(1, QStringLiteral("unknown checkpoint \"") + id + QStringLiteral("\""));
}

QString singleId(const QString &cmd, const QStringList &words)
{
    const Flags f = parseFlags(cmd, words, {}, {QStringLiteral("--json")});
    if (f.positional.size() != 1)
        usage(cmd + QStringLiteral(": expected one checkpoint id"));
    return f.positional.first();
}

} // namespace

// For a time of 36 ms and a random value of 255 the id is "cp_10_00ff". The random bound is
// exclusive, so the value fits in four hex digits; it separates ids made within the same
// millisecond.
QString newCheckpointId(quint64 nowMs)
{
    return QStringLiteral("cp_") + QString::number(nowMs, 36) + QLatin1Char('_')
        + QString::number(QRandomGenerator::global()->bounded(0x10000), 16).rightJustified(4, QLatin1Char('0'));
}

QJsonObject takeSnapshot(const SnapshotRequest &r)
{
    const QString cwd = cleanFolder(r.cwd);
    if (!QFileInfo(cwd).isDir())
        fail(1, QStringLiteral("checkpoint create: ") + r.cwd + QStringLiteral(" is not a folder"));
    const FolderScan scan = scanFolder(cwd);
    const QString dir = snapshotDirectory(r.id);
    // Leftovers under the same id must go first, since QFile::copy refuses to overwrite an
    // existing file.
    QDir(dir).removeRecursively();
    // Cleans up before reporting, because nothing after fail() would run. Failures from here on
    // must go through this and not call fail() directly, or half a snapshot stays on disk.
    const auto abandon = [&](const QString &message) {
        QDir(dir).removeRecursively();
        fail(1, message);
    };
    if (!QDir().mkpath(dir + QStringLiteral("/files")))
        abandon(QStringLiteral("checkpoint create: cannot create ") + dir);
    for (const QString &d : scan.dirs)
        QDir().mkpath(dir + QStringLiteral("/files/") + d);
    for (auto it = scan.files.constBegin(); it != scan.files.constEnd(); ++it) {
        const QString to = dir + QStringLiteral("/files/") + it.key();
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (!QFile::copy(cwd + QLatin1Char('/') + it.key(), to))
            abandon(QStringLiteral("checkpoint create: cannot copy ") + it.key());
    }
    // Written last and committed in one step: a snapshot without a manifest is rejected by
    // readManifest(), so an interrupted copy is not taken for a complete one.
    QSaveFile manifest(dir + QStringLiteral("/manifest.json"));
    if (!manifest.open(QIODevice::WriteOnly))
        abandon(QStringLiteral("checkpoint create: cannot write the snapshot manifest"));
    manifest.write(QJsonDocument(manifestJson(cwd, scan)).toJson(QJsonDocument::Compact));
    if (!manifest.commit())
        abandon(QStringLiteral("checkpoint create: cannot write the snapshot manifest"));
    return {{QStringLiteral("id"), r.id}, {QStringLiteral("ts"), u64(r.ts)}, {QStringLiteral("client"), r.client},
        {QStringLiteral("project"), projectName(cwd)}, {QStringLiteral("cwd"), cwd}, {QStringLiteral("cmd"), r.cmd},
        {QStringLiteral("file_count"), qint64(scan.files.size())},
        {QStringLiteral("total_bytes"), u64(scan.totalBytes)}, {QStringLiteral("apfs_cloned"), false},
        {QStringLiteral("restored"), false}};
}

// Works on the folder named in the record, not on the current directory. It reads and hashes the
// whole folder on each call and changes nothing.
QJsonObject diffAgainstSnapshot(const QJsonObject &record)
{
    const QString id = record.value(QStringLiteral("id")).toString();
    const QString cwd = record.value(QStringLiteral("cwd")).toString();
    const Comparison c = compare(readManifest(id), scanFolder(cwd));
    return {{QStringLiteral("id"), id}, {QStringLiteral("project"), record.value(QStringLiteral("project"))},
        {QStringLiteral("cwd"), cwd}, {QStringLiteral("added"), stringArray(c.added)},
        {QStringLiteral("modified"), stringArray(c.modified)}, {QStringLiteral("deleted"), stringArray(c.deleted)},
        {QStringLiteral("unchanged_count"), c.unchanged}};
}

RewindCounts restoreSnapshot(const QJsonObject &record)
{
    const QString id = record.value(QStringLiteral("id")).toString();
    const QString cwd = record.value(QStringLiteral("cwd")).toString();
    const QString from = snapshotDirectory(id) + QStringLiteral("/files/");
    const FolderScan snapshot = readManifest(id);

    // Check everything before touching anything: a manifest path that leaves the folder, or
    // a folder on the way that has become a symbolic link, would make the restore write
    // somewhere else.
    for (auto it = snapshot.files.constBegin(); it != snapshot.files.constEnd(); ++it) {
        if (!safeRelative(it.key()))
            fail(1, QStringLiteral("checkpoint rewind: the snapshot of ") + id + QStringLiteral(" is damaged"));
        if (!QFileInfo::exists(from + it.key()))
            fail(1,
                QStringLiteral("checkpoint rewind: the snapshot of ") + id + QStringLiteral(" is missing ") + it.key());
        // Checks each step of the path: for "a/b.txt" in "/work" these are "/work/a" and
        // "/work/a/b.txt". The folder itself is not among them and is checked after the loop,
        // which also covers a snapshot with no files.
        QString prefix = cwd;
        for (const QString &part : it.key().split(QLatin1Char('/'))) {
            prefix += QLatin1Char('/') + part;
            if (isLink(prefix))
                fail(1,
                    QStringLiteral("checkpoint rewind: ") + prefix
                        + QStringLiteral(" is now a symbolic link; move it away and rewind again"));
        }
    }
    if (isLink(cwd))
        fail(1, QStringLiteral("checkpoint rewind: ") + cwd + QStringLiteral(" is now a symbolic link"));

    const FolderScan now = scanFolder(cwd);
    const Comparison c = compare(snapshot, now);
    RewindCounts counts;
    // New files go before anything is restored, which clears the way when a name has changed its
    // type. If "a" was a folder and is now a file, it is removed here and the folder can be made
    // again below.
    for (const QString &rel : c.added) {
        if (QFile::remove(cwd + QLatin1Char('/') + rel))
            ++counts.deletedNewFiles;
    }
    // Folders made after the snapshot go once they are empty, deepest first.
    QStringList newDirs;
    for (const QString &d : now.dirs) {
        if (!snapshot.dirs.contains(d))
            newDirs << d;
    }
    // A path inside a folder is longer than the folder's own path, so sorting by length puts
    // "a/b/c" before "a/b" and "a". rmdir removes only empty folders, so one that still holds a
    // skipped link stays.
    std::sort(newDirs.begin(), newDirs.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &d : newDirs)
        QDir(cwd).rmdir(d);
    // The folder itself may have been deleted since the snapshot.
    QDir().mkpath(cwd);
    for (const QString &d : snapshot.dirs) {
        if (safeRelative(d))
            QDir(cwd).mkpath(d);
    }
    for (const QString &rel : c.modified + c.deleted) {
        const QString to = cwd + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy does not replace an existing file, so a modified one has to be removed
        // first.
        if (QFileInfo::exists(to) && !QFile::remove(to))
            fail(1, QStringLiteral("checkpoint rewind: cannot replace ") + to);
        if (!QFile::copy(from + rel, to))
            fail(1, QStringLiteral("checkpoint rewind: cannot restore ") + to);
        ++counts.restoredFiles;
    }
    return counts;
}

void cmdCheckpointCreate(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("checkpoint create");
    const Flags f = parseFlags(cmd, inv.words,
        {QStringLiteral("--cwd"), QStringLiteral("--cmd"), QStringLiteral("--client")}, {QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(cmd + QStringLiteral(": unexpected argument ") + f.positional.first());
    SnapshotRequest r;
    r.cwd = f.values.value(QStringLiteral("--cwd"), QDir::currentPath());
    r.cmd = f.values.value(QStringLiteral("--cmd"), QStringLiteral("Manual snapshot"));
    r.client = f.values.value(QStringLiteral("--client"), QStringLiteral("cli"));
    // An empty --cwd that was given explicitly replaces the default, so it has to be caught here.
    if (r.cwd.trimmed().isEmpty())
        usage(cmd + QStringLiteral(": --cwd needs a folder"));
    State state(State::Access::Write);
    r.ts = nowMs();
    r.id = newCheckpointId(r.ts);
    // A failed snapshot ends the command here, before the list in the state is touched.
    const QJsonObject record = takeSnapshot(r);
    QJsonArray list = state.root.value(QStringLiteral("checkpoints")).toArray();
    list.append(record);
    state.root.insert(QStringLiteral("checkpoints"), list);
    state.save();
    inv.out = jsonLine(record);
}

void cmdCheckpointDiff(Invocation &inv, const Faults &)
{
    const QString id = singleId(QStringLiteral("checkpoint diff"), inv.words);
    State state(State::Access::Read);
    inv.out = jsonLine(diffAgainstSnapshot(findCheckpoint(state.root, id)));
}

void cmdCheckpointRewind(Invocation &inv, const Faults &)
{
    const QString id = singleId(QStringLiteral("checkpoint rewind"), inv.words);
    State state(State::Access::Write);
    qsizetype index = -1;
    QJsonObject record = findCheckpoint(state.root, id, &index);
    readManifest(id); // no snapshot data: fail before the safety snapshot

    // The folder as it is now is kept first, so the rewind itself can be undone.
    SnapshotRequest safety;
    safety.ts = nowMs();
    safety.id = newCheckpointId(safety.ts);
    safety.cwd = record.value(QStringLiteral("cwd")).toString();
    safety.cmd = QStringLiteral("Safety snapshot before rewind to ") + id;
    safety.client = QStringLiteral("gantrix");
    QJsonArray list = state.root.value(QStringLiteral("checkpoints")).toArray();
    QString safetyId;
    // When the folder is gone there is nothing to keep, so the rewind goes ahead without a safety
    // snapshot and the reply has no id for one.
    if (QFileInfo(safety.cwd).isDir()) {
        list.append(takeSnapshot(safety));
        safetyId = safety.id;
        state.root.insert(QStringLiteral("checkpoints"), list);
        // Saved before the restore starts, so the safety snapshot can still be found if the
        // restore fails halfway.
        state.save();
    }

    const RewindCounts counts = restoreSnapshot(record);
    record.insert(QStringLiteral("restored"), true);
    record.insert(QStringLiteral("restored_ts"), u64(nowMs()));
    // The index is still right because the safety record was appended at the end. The record is
    // marked as restored only after restoreSnapshot() has returned.
    list[index] = record;
    state.root.insert(QStringLiteral("checkpoints"), list);
    state.save();

    QJsonObject result{{QStringLiteral("id"), id}, {QStringLiteral("restored_files"), counts.restoredFiles},
        {QStringLiteral("deleted_new_files"), counts.deletedNewFiles}};
    if (!safetyId.isEmpty())
        result.insert(QStringLiteral("safety_checkpoint_id"), safetyId);
    inv.out = jsonLine(result);
}

} // namespace standin
