#include "core/app/LaunchOptions.h"

#include "core/foundation/GantrixThemeRules.h"

namespace gantrix {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions options;
    const QStringList args = arguments.mid(1);
    options.servicesEnabled = !args.contains(QStringLiteral("--render-previews"));
    // The same reading as the theme's static-preview switch, so the launch that renders and
    // quits is exactly the one whose animations rest.
    options.previewDirectory = GantrixTheme::previewDirectoryArgument(args);
    options.background = args.contains(QStringLiteral("--background"));
    return options;
}

} // namespace gantrix
