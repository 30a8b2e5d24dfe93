/*
 * Turns the argument list into launch settings by looking for two exact flags; the program name is
 * skipped and other arguments are ignored.
 */
#include "app/LaunchOptions.h"

namespace gantrix {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions options;
    const QStringList args = arguments.mid(1);
    const qsizetype preview = args.indexOf(QStringLiteral("--render-previews"));
    if (preview >= 0) {
        options.servicesEnabled = false;
        if (preview + 1 < args.size())
            options.previewDirectory = args.at(preview + 1);
    }
    options.background = args.contains(QStringLiteral("--background"));
    return options;
}

} // namespace gantrix
