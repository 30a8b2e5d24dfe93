#pragma once

#include "ui/platform/DynamicColor.h"
#include "core/foundation/GantrixThemeRules.h"
#include "core/foundation/SoftTone.h"

#include "core/store/ToastAccent.h"

namespace gantrix {

// The four colour roles of a tone: text, translucent pill background, indicator dot and
// chart series.
struct SoftToneColors
{
    DynamicColor ink;
    DynamicColor fill;
    DynamicColor dot;
    DynamicColor vivid;
};

// The colours of a tone, light and dark. Use toneColors(SoftTone::danger).ink and so on.
const SoftToneColors &toneColors(SoftTone tone);

// The palette: every colour a view draws with. Each token is a light/dark pair resolved at
// paint time: GantrixTheme::ink().resolve(this). Tones and the static-preview flag are in
// GantrixThemeRules.h (included here).
namespace GantrixTheme {

const DynamicColor &windowBg();
const DynamicColor &sidebarBg();
const DynamicColor &trayBg();
const DynamicColor &traySubtle();
const DynamicColor &surface();
const DynamicColor &overlay();
const DynamicColor &recessedBg();
const DynamicColor &hoverBg();
const DynamicColor &border();
const DynamicColor &borderSubtle();
const DynamicColor &borderStrong();
// The edge of a control that has no fill of its own to show (an off switch): 3:1 on the
// surfaces it sits on.
const DynamicColor &controlBoundary();
// Links (the platform's link style): the info tone's ink.
const DynamicColor &link();
const DynamicColor &cardStroke();
const DynamicColor &panelStroke();
const DynamicColor &ink();
// Ink a step back: a hovered segment's label, a selected menu row's detail, a picker's icon.
const DynamicColor &inkSoft();
const DynamicColor &muted();
const DynamicColor &placeholder();
const DynamicColor &primary();
const DynamicColor &onPrimary();
const DynamicColor &primaryBevelTop();
const DynamicColor &primaryBevelBottom();
const DynamicColor &primaryEdgeTop();
const DynamicColor &primaryEdgeBottom();
const DynamicColor &primaryRing();
const DynamicColor &primaryKbdBg();
const DynamicColor &primaryKbdFg();
const DynamicColor &quietKbdBg();
const DynamicColor &cardShadow();
const DynamicColor &overlayShadow();
const DynamicColor &overlayTightShadow();
const DynamicColor &tickEmpty();
const DynamicColor &chartBlue();
const DynamicColor &chartPurple();
const DynamicColor &chartAmber();
const DynamicColor &chartGreen();
const DynamicColor &chartDanger();
const DynamicColor &accent();
const DynamicColor &info();
const DynamicColor &warning();
const DynamicColor &danger();
const DynamicColor &emerald();
const DynamicColor &amber();
const DynamicColor &crimson();
const DynamicColor &slate();

// The sidebar's greys, each opaque: project titles, the column's background, the text of rows
// that are not selected, headings / icons / links / empty texts, and the selected row.
const DynamicColor &sidebarProjectLabel();
const DynamicColor &sidebarSurface();
const DynamicColor &sidebarForeground();
const DynamicColor &sidebarSecondary();
const DynamicColor &sidebarSelection();
// The desktop's primary label colour: the text of a selected sidebar row, and (faint) its hover tint.
const DynamicColor &primaryLabel();
// The veil over the content pane while the compact layout's overlay sidebar is up.
const DynamicColor &overlayDimmer();
// No colour at all: a face a control leaves undrawn.
const DynamicColor &clear();
// The shade a primary button's face darkens by while pressed (the caller sets its strength).
const DynamicColor &pressShade();
// A switch's knob: white in both appearances, as the platform's switch draws it.
const DynamicColor &switchKnob();
// The brand colours of the Claude tools and of Windsurf, as their logos draw them.
const DynamicColor &brandClaude();
const DynamicColor &brandWindsurf();

} // namespace GantrixTheme

// The colour a toast's accent names: a theme token, or a tone's dot colour.
DynamicColor toastAccentColor(ToastAccent accent);

} // namespace gantrix
