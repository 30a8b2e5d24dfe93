#pragma once

#include <QString>

namespace gantrix::PreviewRenderer {

// Draws every image of the preview run into `directory` (created with its parents when
// missing): each main view in dark and light from the demo data, the narrow, compact and
// protection images in dark, then the stress and empty images. It starts no engine, opens no
// socket and writes no preference; files it cannot write are left out silently.
void renderAll(const QString &directory);

} // namespace gantrix::PreviewRenderer
