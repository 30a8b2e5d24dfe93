#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace gantrix {

// What the command line asks of this launch. Flags are matched exactly, anywhere.
struct LaunchOptions
{
    // False when "--render-previews" appears anywhere: the store runs without services.
    bool servicesEnabled = true;
    // The directory after "--render-previews" (not another option): render there and quit.
    std::optional<QString> previewDirectory;
    // "--background": the Command Center does not open by itself at launch.
    bool background = false;

    // arguments includes the program name first, as QCoreApplication::arguments() gives it.
    static LaunchOptions parse(const QStringList &arguments);
};

} // namespace gantrix
