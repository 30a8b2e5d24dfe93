/*
 * Defines the colours of the interface as light and dark pairs, so callers hold one value and the
 * appearance picks the side when it is resolved. Six tones form a table that toneColors indexes,
 * and the GantrixTheme accessors either state their own pair or take one from that table or from
 * another accessor. Each colour is a function-local static, built on first use, so a derived
 * colour can call its source without depending on initialization order, and the returned
 * references stay valid while the program runs. A derived colour is copied once, so editing its
 * source in the code changes it too. toastAccentColor maps toast accents onto these same colours.
 */
#include "ui/foundation/GantrixTheme.h"

namespace gantrix {

namespace {
// Light colour and alpha come first, then dark. Colours are 0xRRGGBB without an alpha byte; alpha
// runs from 0 (transparent) to 1 (opaque).
DynamicColor pair(quint32 light, double lightAlpha, quint32 dark, double darkAlpha)
{
    return {DynamicColor::fromRgb(light, lightAlpha), DynamicColor::fromRgb(dark, darkAlpha)};
}

// The four pairs fill SoftToneColors by position, and all have the same type, so swapping two
// would still compile and only show on screen.
SoftToneColors makeTone(SoftTone tone)
{
    switch (tone) {
    case SoftTone::neutral:
        return {pair(0x616161, 1, 0xA1A1A6, 1), pair(0x000000, 0.065, 0xFFFFFF, 0.095), pair(0xA3A3A3, 1, 0x6B6B72, 1),
            pair(0x000000, 0.14, 0xFFFFFF, 0.2)};
    case SoftTone::info:
        return {pair(0x0070D6, 1, 0x4FB0FE, 1), pair(0x0190FE, 0.1, 0x4FB0FE, 0.14), pair(0x0190FE, 1, 0x4FB0FE, 1),
            pair(0x0190FE, 1, 0x2F9BFF, 1)};
    case SoftTone::success:
        return {pair(0x1E8A4F, 1, 0x7DCF9F, 1), pair(0x5FC88A, 0.14, 0x7DCF9F, 0.14), pair(0x1E8A4F, 1, 0x7DCF9F, 1),
            pair(0x5FC88A, 1, 0x7DCF9F, 1)};
    case SoftTone::warning:
        return {pair(0xB25E00, 1, 0xFFB35C, 1), pair(0xF28A2E, 0.12, 0xF2A15C, 0.14), pair(0xF28A2E, 1, 0xFFB35C, 1),
            pair(0xF28A2E, 1, 0xF2A15C, 1)};
    case SoftTone::danger:
        return {pair(0xC4320A, 1, 0xFF8A7A, 1), pair(0xF04438, 0.1, 0xFF6B5F, 0.14), pair(0xF04438, 1, 0xFF6B5F, 1),
            pair(0xF04438, 1, 0xFF6B5F, 1)};
    case SoftTone::purple:
        // An opaque tint, unlike the five translucent fills.
        return {pair(0x8A35D6, 1, 0xC9A2F5, 1), pair(0xF4EBFD, 1, 0x2A1C3D, 1), pair(0xA651F0, 1, 0xC9A2F5, 1),
            pair(0xA651F0, 1, 0xB98AF0, 1)};
    }
    // Reached only for a value outside the enumerators. The nested call ends at once, since
    // neutral has its own case.
    return makeTone(SoftTone::neutral);
}
} // namespace

const SoftToneColors &toneColors(SoftTone tone)
{
    // The entries must follow the numeric order of the SoftTone enumerators, because the tone
    // itself is the index. A new tone needs an entry here, the array size and the bound below
    // raised, and a case in makeTone.
    static const SoftToneColors all[6]
        = {makeTone(SoftTone::neutral), makeTone(SoftTone::info), makeTone(SoftTone::success),
            makeTone(SoftTone::warning), makeTone(SoftTone::danger), makeTone(SoftTone::purple)};
    const int i = int(tone);
    // Out-of-range values take the neutral entry: -1 and 6 both give index 0.
    return all[(i >= 0 && i < 6) ? i : 0];
}

namespace GantrixTheme {

const DynamicColor &windowBg()
{
    static const DynamicColor c = pair(0xF5F5F5, 1, 0x0C0C0D, 1);
    return c;
}
const DynamicColor &sidebarBg()
{
    static const DynamicColor c = pair(0xFCFCFC, 1, 0x121213, 1);
    return c;
}
const DynamicColor &trayBg()
{
    static const DynamicColor c = pair(0xF0F0F0, 1, 0x141416, 1);
    return c;
}
const DynamicColor &traySubtle()
{
    // Translucent, so it tints whatever lies beneath, while trayBg covers it.
    static const DynamicColor c = pair(0x000000, 0.03, 0xFFFFFF, 0.04);
    return c;
}
const DynamicColor &surface()
{
    static const DynamicColor c = pair(0xFFFFFF, 1, 0x1C1C1E, 1);
    return c;
}
const DynamicColor &overlay()
{
    // In light mode this is the same white as surface, so an overlay there needs a shadow or
    // stroke to stand out; in dark mode it is slightly brighter.
    static const DynamicColor c = pair(0xFFFFFF, 1, 0x1F1F22, 1);
    return c;
}
const DynamicColor &recessedBg()
{
    // Slightly darker than surface in light mode but slightly brighter in dark mode, so the
    // contrast changes direction.
    static const DynamicColor c = pair(0xFAFAFA, 1, 0x1F1F21, 1);
    return c;
}
const DynamicColor &hoverBg()
{
    // Black darkens light backgrounds and white brightens dark ones, so one colour works over
    // several. Over the white surface 5% black gives about 242 per channel; over a dark channel of
    // 28, 7% white gives about 44.
    static const DynamicColor c = pair(0x000000, 0.05, 0xFFFFFF, 0.07);
    return c;
}
const DynamicColor &border()
{
    static const DynamicColor c = pair(0x000000, 0.08, 0xFFFFFF, 0.14);
    return c;
}
const DynamicColor &borderSubtle()
{
    // The weakest of three steps: alpha 0.055, 0.08 and 0.13 in light mode, 0.08, 0.14 and 0.2 in
    // dark. Keep that order when tuning one of them.
    static const DynamicColor c = pair(0x000000, 0.055, 0xFFFFFF, 0.08);
    return c;
}
const DynamicColor &borderStrong()
{
    static const DynamicColor c = pair(0x000000, 0.13, 0xFFFFFF, 0.2);
    return c;
}
const DynamicColor &controlBoundary()
{
    static const DynamicColor c = pair(0x000000, 0.45, 0xFFFFFF, 0.42);
    return c;
}
const DynamicColor &link()
{
    // Refers straight into the tone table, which lives as long as a static of its own would.
    return toneColors(SoftTone::info).ink;
}
const DynamicColor &cardStroke()
{
    static const DynamicColor c = pair(0x0A0A0A, 0.055, 0xFFFFFF, 0.1);
    return c;
}
const DynamicColor &panelStroke()
{
    // Opaque, so it looks the same over different backgrounds, unlike the translucent cardStroke.
    static const DynamicColor c = pair(0xECECEC, 1, 0x222224, 1);
    return c;
}
const DynamicColor &ink()
{
    static const DynamicColor c = pair(0x171717, 1, 0xEDEDED, 1);
    return c;
}
const DynamicColor &muted()
{
    static const DynamicColor c = pair(0x737373, 1, 0x8F8F92, 1);
    return c;
}
const DynamicColor &inkSoft()
{
    // Taken from ink, so it follows a change of either side: the same hues at 85%.
    static const DynamicColor c = ink().opacity(0.85);
    return c;
}
const DynamicColor &placeholder()
{
    static const DynamicColor c = pair(0x737378, 1, 0x89898F, 1);
    return c;
}
const DynamicColor &primary()
{
    // Equal to ink today but stated separately, so changing the text colour leaves primary fills
    // alone.
    static const DynamicColor c = pair(0x171717, 1, 0xEDEDED, 1);
    return c;
}
const DynamicColor &onPrimary()
{
    // The contrast to primary flips with the mode: white on near-black in light, near-black on
    // pale grey in dark.
    static const DynamicColor c = pair(0xFFFFFF, 1, 0x161618, 1);
    return c;
}
const DynamicColor &primaryBevelTop()
{
    // The top is lighter than the bottom in both modes (0x32 over 0x20, 0xF4 over 0xE4). The edge
    // colours below go further at both ends, 0x4B and 0x18 in light mode, which keeps the edge
    // visible against the fill.
    static const DynamicColor c = pair(0x323137, 1, 0xF4F4F5, 1);
    return c;
}
const DynamicColor &primaryBevelBottom()
{
    static const DynamicColor c = pair(0x201E25, 1, 0xE4E4E7, 1);
    return c;
}
const DynamicColor &primaryEdgeTop()
{
    static const DynamicColor c = pair(0x4B4951, 1, 0xFFFFFF, 1);
    return c;
}
const DynamicColor &primaryEdgeBottom()
{
    static const DynamicColor c = pair(0x18171B, 1, 0xD4D4D8, 1);
    return c;
}
const DynamicColor &primaryRing()
{
    static const DynamicColor c = pair(0x0D0D0D, 1, 0x000000, 0.6);
    return c;
}
const DynamicColor &primaryKbdBg()
{
    // White in light mode and black in dark, the reverse of quietKbdBg, because the primary fill
    // beneath is itself dark in light mode and pale in dark mode.
    static const DynamicColor c = pair(0xFFFFFF, 0.14, 0x000000, 0.08);
    return c;
}
const DynamicColor &primaryKbdFg()
{
    static const DynamicColor c = pair(0xFFFFFF, 0.72, 0x19191B, 0.6);
    return c;
}
const DynamicColor &quietKbdBg()
{
    static const DynamicColor c = pair(0x000000, 0.055, 0xFFFFFF, 0.07);
    return c;
}
const DynamicColor &cardShadow()
{
    // Black in both modes, but much stronger in dark, where a faint shadow would vanish against a
    // background that is nearly black.
    static const DynamicColor c = pair(0x000000, 0.05, 0x000000, 0.4);
    return c;
}
const DynamicColor &overlayShadow()
{
    static const DynamicColor c = pair(0x000000, 0.14, 0x000000, 0.6);
    return c;
}
const DynamicColor &overlayTightShadow()
{
    static const DynamicColor c = pair(0x000000, 0.06, 0x000000, 0.35);
    return c;
}
const DynamicColor &tickEmpty()
{
    static const DynamicColor c = pair(0x000000, 0.06, 0xFFFFFF, 0.08);
    return c;
}
const DynamicColor &chartBlue()
{
    static const DynamicColor c = toneColors(SoftTone::info).vivid;
    return c;
}
const DynamicColor &chartPurple()
{
    static const DynamicColor c = toneColors(SoftTone::purple).vivid;
    return c;
}
const DynamicColor &chartAmber()
{
    // Its own yellow rather than the warning tone's vivid, so changes to that tone do not reach
    // this chart colour.
    static const DynamicColor c = pair(0xE8B000, 1, 0xE6C24D, 1);
    return c;
}
const DynamicColor &chartGreen()
{
    static const DynamicColor c = toneColors(SoftTone::success).vivid;
    return c;
}
const DynamicColor &chartDanger()
{
    static const DynamicColor c = toneColors(SoftTone::danger).vivid;
    return c;
}
const DynamicColor &accent()
{
    // The success dot. emerald copies this in turn, so one edit in the tone table reaches both.
    static const DynamicColor c = toneColors(SoftTone::success).dot;
    return c;
}
const DynamicColor &info()
{
    static const DynamicColor c = toneColors(SoftTone::info).dot;
    return c;
}
const DynamicColor &warning()
{
    static const DynamicColor c = toneColors(SoftTone::warning).dot;
    return c;
}
const DynamicColor &danger()
{
    static const DynamicColor c = toneColors(SoftTone::danger).dot;
    return c;
}
const DynamicColor &emerald()
{
    static const DynamicColor c = accent();
    return c;
}
const DynamicColor &amber()
{
    static const DynamicColor c = warning();
    return c;
}
const DynamicColor &crimson()
{
    static const DynamicColor c = danger();
    return c;
}
const DynamicColor &slate()
{
    // Follows muted, not the neutral tone, so slate and the neutral dot are different greys.
    static const DynamicColor c = muted();
    return c;
}

const DynamicColor &sidebarProjectLabel()
{
    static const DynamicColor c = pair(0x494949, 1, 0xC9C9C9, 1);
    return c;
}
const DynamicColor &sidebarSurface()
{
    static const DynamicColor c = pair(0xF6F6F6, 1, 0x212121, 1);
    return c;
}
const DynamicColor &sidebarForeground()
{
    static const DynamicColor c = pair(0x333333, 1, 0xD4D4D4, 1);
    return c;
}
const DynamicColor &sidebarSecondary()
{
    static const DynamicColor c = pair(0x707070, 1, 0xA0A0A0, 1);
    return c;
}
const DynamicColor &sidebarSelection()
{
    static const DynamicColor c = pair(0xE5E5E5, 1, 0x323232, 1);
    return c;
}
const DynamicColor &primaryLabel()
{
    // Pure black or white at 85%, so it mixes with its background, whereas ink is an opaque
    // near-black or near-white.
    static const DynamicColor c = pair(0x000000, 0.85, 0xFFFFFF, 0.85);
    return c;
}
const DynamicColor &overlayDimmer()
{
    // The same 16% black in both modes, as dimming has to darken either way.
    static const DynamicColor c = pair(0x000000, 0.16, 0x000000, 0.16);
    return c;
}
const DynamicColor &clear()
{
    static const DynamicColor c = pair(0x000000, 0, 0x000000, 0);
    return c;
}
const DynamicColor &pressShade()
{
    // Fully opaque, so a caller that wants a light shade has to lower the opacity itself.
    static const DynamicColor c = pair(0x000000, 1, 0x000000, 1);
    return c;
}
const DynamicColor &switchKnob()
{
    static const DynamicColor c = pair(0xFFFFFF, 1, 0xFFFFFF, 1);
    return c;
}
const DynamicColor &brandClaude()
{
    // The same on both sides, so this brand colour does not shift with the appearance; the next
    // one is brighter in dark mode.
    static const DynamicColor c = pair(0xD97757, 1, 0xD97757, 1);
    return c;
}
const DynamicColor &brandWindsurf()
{
    static const DynamicColor c = pair(0x09B6A2, 1, 0x2DD4BF, 1);
    return c;
}

} // namespace GantrixTheme

// Returns a copy. Several accents end at the same colour: emerald, accent and successDot are all
// the success dot, amber equals warningDot, and crimson is the danger dot.
DynamicColor toastAccentColor(ToastAccent accent)
{
    switch (accent) {
    case ToastAccent::emerald:
        return GantrixTheme::emerald();
    case ToastAccent::slate:
        return GantrixTheme::slate();
    case ToastAccent::amber:
        return GantrixTheme::amber();
    case ToastAccent::accent:
        return GantrixTheme::accent();
    case ToastAccent::crimson:
        return GantrixTheme::crimson();
    case ToastAccent::successDot:
        return toneColors(SoftTone::success).dot;
    case ToastAccent::infoDot:
        return toneColors(SoftTone::info).dot;
    case ToastAccent::warningDot:
        return toneColors(SoftTone::warning).dot;
    case ToastAccent::neutralDot:
        return toneColors(SoftTone::neutral).dot;
    }
    // A value outside the enumerators gets emerald, so a toast still has a visible accent.
    return GantrixTheme::emerald();
}

} // namespace gantrix
