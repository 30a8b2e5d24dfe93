/*
 * Turns a preset id and a list of live tools into a dropdown whose trigger shows one tool's icon,
 * name and rate. The constructor resolves the id to an option, then gives the base class the menu
 * entries, the resolved id, the style and a function that builds the trigger for its open or
 * closed state. The option is resolved at construction and no method here updates it after a pick,
 * which is handed to the `onSelect` callback.
 */
#include "ui/foundation/PricingModelPicker.h"

#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/SymbolLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>

#include <cmath>

namespace gantrix {

namespace {
constexpr SymbolStyle kModelSymbol{.pointSize = 11, .box = 13};
constexpr BrandGlyphStyle kModelGlyph{.size = 13};
constexpr TextStyle kNameText{11.5, QFont::Medium, -0.08};
constexpr TextStyle kDotText{11.5};
constexpr TextStyle kRateText{11.5, QFont::Normal, 0, true};
// Measures the longest built-in label: the name's weight and tracking, with tabular digits.
constexpr TextStyle kSizingText{11.5, QFont::Medium, -0.08, true};

constexpr struct
{
    int iconSpacing = 6; // between the icon, the text and the chevron
    int textSpacing = 4; // between the name, the dot and the rate
} kMetrics;

// The menu lists every tool with its rate, so it is wider than the trigger, and it opens from
// the trigger's trailing edge.
DropdownPickerStyle pickerStyle(const PricingPickerStyle &style)
{
    // Starts from the shared picker style, so whatever is not overridden here follows `kPicker`
    // when that changes.
    DropdownPickerStyle s = dropdowns::kPicker;
    s.controlHeight = style.controlHeight;
    s.menuMinWidth = 236;
    s.alignment = DropdownHorizontalAlignment::trailing;
    return s;
}
} // namespace

// The base class is built before `m_selected`, so the label function must not read that member: it
// captures its own resolved copy, and `triggerLabel` is static for the same reason. `liveTools` is
// read again for `m_selected`, so it must not be moved into the base call.
PricingModelPicker::PricingModelPicker(const QString &selectedPreset, QList<ToolPricingEntry> liveTools,
    const PricingPickerStyle &style, std::function<void(const QString &)> onSelect, QWidget *parent)
    : AffectDropdownPicker(
        PricingModelOption::dropdownOptions(liveTools), PricingModelOption::resolve(selectedPreset, liveTools).id,
        pickerStyle(style), std::move(onSelect),
        [selected = PricingModelOption::resolve(selectedPreset, liveTools), compactTrigger = style.compactTrigger](
            bool open) { return triggerLabel(selected, compactTrigger, open); },
        parent)
    , m_selected(PricingModelOption::resolve(selectedPreset, liveTools))
{
    // Uses the full name even when the compact trigger shows the short one.
    setAccessibleName(
        QStringLiteral("Token pricing tool: ") + m_selected.name + QLatin1Char(' ') + m_selected.rateLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Builds a new widget without a parent on each call, so the caller has to take ownership. `open`
// changes nothing but the chevron's colour.
QWidget *PricingModelPicker::triggerLabel(const PricingModelOption &selected, bool compact, bool open)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kMetrics.iconSpacing);
    // An icon of another kind adds no widget, and the row then begins with the text.
    if (selected.icon.kind == DropdownLeadingIcon::Kind::brandLogo) {
        row->addWidget(
            new BrandLogoGlyph(BrandLogoKind::resolve(selected.icon.text), kModelGlyph), 0, Qt::AlignVCenter);
    } else if (selected.icon.kind == DropdownLeadingIcon::Kind::systemImage) {
        row->addWidget(new SymbolLabel(selected.icon.text, kModelSymbol, GantrixTheme::inkSoft()), 0, Qt::AlignVCenter);
    }

    // The text keeps the width of the longest built-in label, so switching tools never
    // moves the trigger's neighbours.
    auto *text = new QWidget;
    auto *textRow = new QHBoxLayout(text);
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->setSpacing(kMetrics.textSpacing);
    auto *name = new GantrixLabel(compact ? selected.shortName : selected.name, GantrixType::bodyMedium);
    name->setFont(gantrixFont(kNameText));
    auto *dot = new GantrixLabel(QStringLiteral("·"), GantrixType::body, GantrixTheme::placeholder());
    dot->setFont(gantrixFont(kDotText));
    auto *rate = new GantrixLabel(selected.rateLabel, GantrixType::body, GantrixTheme::muted());
    rate->setFont(gantrixFont(kRateText));
    textRow->addWidget(name);
    textRow->addWidget(dot);
    textRow->addWidget(rate);
    textRow->addStretch(1);
    const QString sizing
        = compact ? QStringLiteral("Claude Code · $3.00/M") : QStringLiteral("Claude Desktop · $3.00/M");
    const double sizingWidth = QFontMetricsF(gantrixFont(kSizingText)).horizontalAdvance(sizing);
    // A minimum, not a fixed width: a longer live name or rate can still widen the trigger.
    // Rounding up keeps a fraction from being cut, so 131.2 becomes 132.
    text->setMinimumWidth(int(std::ceil(sizingWidth)));
    row->addWidget(text, 1);

    row->addWidget(new SymbolLabel(QStringLiteral("chevron.up.chevron.down"), symbols::kPopUpChevron,
                       open ? GantrixTheme::ink() : GantrixTheme::muted()),
        0, Qt::AlignVCenter);
    return w;
}

} // namespace gantrix
