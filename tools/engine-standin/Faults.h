#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace standin {

// The test knobs, read from the environment once per run. They make the stand-in misbehave
// the way a real engine can: slow, hung, failing, or printing something other than one JSON
// document.
struct Faults
{
    bool applies = false; // false when GANTRIX_STANDIN_FAULT_ONLY names other commands
    int delayMs = 0;
    bool hang = false;
    std::optional<int> exitStatus;
    std::optional<QByteArray> stderrText;
    std::optional<QByteArray> stdoutText;
    QByteArray outputMode; // garbage | truncated | logline | empty | trailing
    int statusPad = 0;
    // After its first save of the state file, the command pauses this long before going on:
    // a change caught half-way (a rewind between its safety snapshot and the restore).
    int pauseAfterSaveMs = 0;

    static Faults fromEnvironment(const QStringList &argv);

    // Sleeps, hangs, writes the standard-error text; returns an exit status when the run must
    // end here without acting.
    std::optional<int> beforeActing() const;
    // What actually goes to standard output in place of `normal`.
    QByteArray transformOutput(const QByteArray &normal) const;
};

// The pause after the first state save of this run (set once from the Faults in main).
void setPauseAfterSave(int ms);
void pauseAfterSave();

// Appends {"argv":[...],"stdin":...,"stdin_kind":...} to GANTRIX_STANDIN_LOG, when set.
void writeInvocationLog(const QStringList &argv, const std::optional<QByteArray> &stdinData);

} // namespace standin
