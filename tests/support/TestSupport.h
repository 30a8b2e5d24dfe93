#pragma once

#include <QString>

namespace gantrix::test {

// The stand-in engine built beside the tests.
QString standinPath();

// The temporary HOME this test process runs under (created by the test main).
QString testHome();

// A fresh empty directory under the test HOME.
QString makeTempDir(const QString &prefix = QStringLiteral("t"));

// Where tests write images and other artefacts for people to look at.
QString artefactDir(const QString &sub);

} // namespace gantrix::test
