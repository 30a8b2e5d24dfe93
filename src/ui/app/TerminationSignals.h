#pragma once

#include <QObject>

class QSocketNotifier;

namespace gantrix {

// Turns SIGTERM and SIGINT (what a session sends at logout, and Ctrl-C) into a signal on
// the main thread. The handler only writes one byte to a pipe; everything else happens
// when the event loop reads it.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Installs the handlers; false when the pipe cannot be made.
    bool install();

signals:
    void terminationRequested(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace gantrix
