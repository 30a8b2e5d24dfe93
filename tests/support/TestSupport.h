#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace gantrix::test {

// The stand-in engine built beside the tests.
QString standinPath();

// The temporary HOME this test process runs under (created by the test main).
QString testHome();

// A fresh empty directory under the test HOME.
QString makeTempDir(const QString &prefix = QStringLiteral("t"));

// Where tests write images and other artefacts for people to look at.
QString artefactDir(const QString &sub);

// Runs the event loop until `done` holds; false when `limit` passes first.
bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Runs the event loop for a while (to show that something does NOT happen, or to let timers run).
void pumpFor(std::chrono::milliseconds span);

} // namespace gantrix::test
