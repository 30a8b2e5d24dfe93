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

// How much longer every wait below may take: GANTRIX_TEST_TIME_SCALE (a positive number,
// default 1). A slow or heavily loaded machine raises it; no test needs it to pass.
double timeScale();
std::chrono::milliseconds scaled(std::chrono::milliseconds span);

// Runs the event loop until `done` holds; false when `limit` (scaled) passes first. The limit
// only bounds a failing test: a passing one returns as soon as `done` holds.
bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the event loop for `span` (scaled), to show that something does NOT happen. Never use it
// to wait for something that should happen: wait for that with pumpUntil.
void pumpFor(std::chrono::milliseconds span);

} // namespace gantrix::test
