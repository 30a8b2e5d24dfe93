// The ghost vault. The stand-in keeps only a salted hash of each value, never the value:
// enough to tell that a secret was set, useless to anyone who reads the state file.
#include "Commands.h"
#include "Faults.h"
#include "State.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace standin {

namespace {

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

QJsonObject publicEntry(QJsonObject entry)
{
    entry.remove(QStringLiteral("salt"));
    entry.remove(QStringLiteral("value_sha256"));
    return entry;
}

} // namespace

void cmdVaultSet(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("vault set");
    const Flags f = parseFlags(cmd, inv.words, {QStringLiteral("--name"), QStringLiteral("--env")},
        {QStringLiteral("--value-stdin"), QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(cmd + QStringLiteral(": the value goes on standard input with --value-stdin, never on the command line"));
    const QString name = requireValue(cmd, f, QStringLiteral("--name"));
    const QString env = requireValue(cmd, f, QStringLiteral("--env"));
    if (name.trimmed().isEmpty() || name.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f]"))))
        usage(cmd + QStringLiteral(": --name needs a name"));
    static const QRegularExpression envName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!envName.match(env).hasMatch())
        usage(cmd + QStringLiteral(": \"") + env + QStringLiteral("\" is not an environment variable name"));
    if (!f.has(QStringLiteral("--value-stdin")))
        usage(cmd + QStringLiteral(": pass the value on standard input with --value-stdin"));
    if (inv.stdinData.isEmpty())
        fail(1, cmd + QStringLiteral(": the value on standard input is empty"));

    const QByteArray salt = randomHex(16);
    const QByteArray hash = QCryptographicHash::hash(salt + inv.stdinData, QCryptographicHash::Sha256).toHex();
    State state(State::Access::Write);
    QJsonArray vault = state.root.value(QStringLiteral("vault")).toArray();
    QJsonObject entry;
    qsizetype index = -1;
    for (qsizetype i = 0; i < vault.size(); ++i) {
        if (vault.at(i).toObject().value(QStringLiteral("name")).toString() == name) {
            index = i;
            entry = vault.at(i).toObject();
        }
    }
    // Replacing a value keeps the handle, so agents that were given it keep working.
    if (index < 0) {
        entry.insert(QStringLiteral("name"), name);
        entry.insert(QStringLiteral("handle"), QStringLiteral("gantrix_ghost_") + QString::fromLatin1(randomHex(8)));
        entry.insert(QStringLiteral("use_count"), 0);
    }
    entry.insert(QStringLiteral("env_var"), env);
    entry.insert(QStringLiteral("created_ms"), u64(nowMs()));
    entry.insert(QStringLiteral("salt"), QString::fromLatin1(salt));
    entry.insert(QStringLiteral("value_sha256"), QString::fromLatin1(hash));
    if (index < 0)
        vault.append(entry);
    else
        vault[index] = entry;
    state.root.insert(QStringLiteral("vault"), vault);
    state.save();
    inv.out = jsonLine(publicEntry(entry));
}

void cmdVaultDelete(Invocation &inv, const Faults &)
{
    const QString cmd = QStringLiteral("vault delete");
    const Flags f = parseFlags(cmd, inv.words, {QStringLiteral("--name")}, {QStringLiteral("--json")});
    if (!f.positional.isEmpty())
        usage(cmd + QStringLiteral(": unexpected argument ") + f.positional.first());
    const QString name = requireValue(cmd, f, QStringLiteral("--name"));
    State state(State::Access::Write);
    QJsonArray vault = state.root.value(QStringLiteral("vault")).toArray();
    bool deleted = false;
    for (qsizetype i = vault.size() - 1; i >= 0; --i) {
        if (vault.at(i).toObject().value(QStringLiteral("name")).toString() == name) {
            vault.removeAt(i);
            deleted = true;
        }
    }
    if (deleted) {
        state.root.insert(QStringLiteral("vault"), vault);
        state.save();
    }
    inv.out = jsonLine({{QStringLiteral("deleted"), deleted}});
}

} // namespace standin
