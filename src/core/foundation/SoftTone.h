#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace gantrix {

// The six semantic tones. Their colours (ink, fill, dot, vivid) live in GantrixTheme.h:
// toneColors(tone).ink and so on.
enum class SoftTone { neutral, info, success, warning, danger, purple };

inline constexpr std::array<SoftTone, 6> kAllSoftTones{
    SoftTone::neutral, SoftTone::info, SoftTone::success, SoftTone::warning, SoftTone::danger, SoftTone::purple};

QString rawValue(SoftTone tone);

inline size_t qHash(SoftTone tone, size_t seed = 0)
{
    return ::qHash(static_cast<int>(tone), seed);
}

} // namespace gantrix
