#include "support/DemoStatus.h"

#include "core/engine/EngineBridge.h"
#include "support/TestSupport.h"

#include <QFile>

namespace gantrix::test {

const GantrixStatusPayload &demoStatus()
{
    static const GantrixStatusPayload status = [] {
        qputenv("GANTRIX_STANDIN_STATE", QFile::encodeName(makeTempDir("render") + "/standin-state.json"));
        EngineBridge bridge(standinPath());
        auto future = bridge.fetchStatus(QStringLiteral("all"));
        future.waitForFinished();
        // Unset only after the run has finished, so later engine runs don't inherit this path.
        qunsetenv("GANTRIX_STANDIN_STATE");
        return future.result();
    }();
    return status;
}

} // namespace gantrix::test
