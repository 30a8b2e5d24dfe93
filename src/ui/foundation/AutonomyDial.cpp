/*
 * Builds the protection mode card: a header, the mode switch and two groups of action rows, each
 * group with a count and each guarded action with a pin. State flows down and requests flow up.
 * setMode and setPolicy store a changed value and call refresh, which updates the header and
 * rebuilds the rows; clicks on a pin or the switch are passed to the owner's callbacks. The card's
 * own mode and policy stay as they were until the owner answers through those setters, and a row's
 * pin state is fixed when the row is built.
 */
#include "ui/foundation/AutonomyDial.h"

#include "ui/platform/Symbols.h"
#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "core/foundation/ModePresentation.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

namespace {

constexpr struct
{
    // An action row: its icon, texts, risk badge and pin on one line of a fixed height.
    int actionRowHeight = 42;
    int actionRowPaddingX = 12;
    int actionRowSpacing = 10;
    int actionTextSpacing = 1;
    int pinButtonSide = 28;
    int emptyGroupHeight = 36;
    // The card: the titles and the badge over the mode pills.
    int cardPadding = 16;
    int cardSpacing = 12;
    int headerSpacing = 8;
    int titleSpacing = 2;
    int badgeGap = 8;
    // The footer's two groups of action rows.
    int groupsTopPadding = 12;
    int groupsBottomPadding = 6;
    int groupsSpacing = 14;
    int groupSpacing = 6;
    int groupHeadInset = 8;
    int groupHeadSpacing = 6;
    int groupRowSpacing = 4;
} kMetrics;

constexpr TextStyle kCountText{11, QFont::Medium, 0, true};
constexpr TextStyle kActionTitleText{12, QFont::Medium, -0.08};
constexpr TextStyle kActionDetailText{11.5};
constexpr TextStyle kEmptyGroupText{11.5};
constexpr TextStyle kGroupTitleText{11.5, QFont::Medium};

} // namespace

// ---- RollingCountPill

RollingCountPill::RollingCountPill(qsizetype count, SoftTone tone, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_previous(count)
    , m_tone(tone)
    , m_roll(new AnimatedValue(this, 1))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Keeps the old count so that paintEvent can roll it out as the new one rolls in. A change during
// a roll starts over from the count then coming in: 3 to 4 to 5 shows 4 leaving.
void RollingCountPill::setCount(qsizetype count, bool animated)
{
    if (count == m_count)
        return;
    m_previous = m_count;
    m_count = count;
    // The width depends on the digits, so the layout has to ask for it again.
    updateGeometry();
    const auto preset = GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::Fade);
    if (animated && preset && !GantrixMotion::reduceMotion()) {
        // The roll rests at 1, which is also its target; without the drop to 0 animateTo would see
        // nothing to do.
        m_roll->setImmediately(0);
        m_roll->animateTo(1, preset);
    } else {
        m_roll->setImmediately(1);
    }
    update();
}

void RollingCountPill::setTone(SoftTone tone)
{
    m_tone = tone;
    update();
}

QSize RollingCountPill::sizeHint() const
{
    const QFontMetricsF fm(gantrixFont(kCountText));
    // The 18 px floor keeps a narrow digit's pill as wide as it is high: a 5 px digit needs 17 and
    // gets 18, a 20 px number gets 32.
    const double w = std::max(18.0, fm.horizontalAdvance(QString::number(m_count)) + 12);
    return QSize(int(std::ceil(w)), 18);
}

void RollingCountPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const SoftToneColors &tc = toneColors(m_tone);
    Paint::fill(&p, Paint::capsule(r), tc.fill.resolve(this));
    if (m_tone == SoftTone::neutral)
        Paint::strokeInside(&p, r, r.height() / 2, GantrixTheme::borderSubtle().resolve(this), 0.5);
    p.setFont(gantrixFont(kCountText));
    const QColor ink = tc.ink.resolve(this);
    const double t = m_roll->value();
    // Digits on their way in or out must not show beyond the pill's bounds.
    p.setClipRect(r);
    if (t >= 1) {
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, QString::number(m_count));
        return;
    }
    // Counting up rolls the new digits in from below, counting down from above.
    const double dir = m_count >= m_previous ? 1 : -1;
    // Old and new digits move one pill height together and cross-fade. Going from 3 to 4 in an 18
    // px pill, at t = 0.25 the 3 is 4.5 px up at 75 % ink and the 4 is 13.5 px below centre at 25
    // %.
    QColor old = ink, neu = ink;
    old.setAlphaF(float((1 - t) * ink.alphaF()));
    neu.setAlphaF(float(t * ink.alphaF()));
    p.setPen(old);
    p.drawText(r.translated(0, -dir * r.height() * t), Qt::AlignCenter, QString::number(m_previous));
    p.setPen(neu);
    p.drawText(r.translated(0, dir * r.height() * (1 - t)), Qt::AlignCenter, QString::number(m_count));
}

// ---- pin button

namespace {
// The lock at the end of an action row. It draws itself from three things: whether it is pinned,
// whether it may be edited, and whether the pointer is over it or its row. The first two are fixed
// at construction, since the card replaces the rows on a change.
class PinButton : public TactilePressButton
{
public:
    PinButton(bool pinned, bool editable, const QString &tooltip, QWidget *row)
        : TactilePressButton(row)
        , m_pinned(pinned)
        , m_editable(editable)
        , m_row(row)
    {
        setFixedSize(kMetrics.pinButtonSide, kMetrics.pinButtonSide);
        setToolTip(tooltip);
        setEnabled(editable);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }
    bool pinHovered() const { return m_pinHovered; }

protected:
    void enterEvent(QEnterEvent *e) override
    {
        TactilePressButton::enterEvent(e);
        m_pinHovered = true;
        update();
    }
    void leaveEvent(QEvent *e) override
    {
        TactilePressButton::leaveEvent(e);
        m_pinHovered = false;
        update();
    }
    bool event(QEvent *e) override
    {
        // A disabled button still tracks the pointer for its look.
        if (e->type() == QEvent::HoverEnter)
            m_pinHovered = true;
        else if (e->type() == QEvent::HoverLeave)
            m_pinHovered = false;
        return TactilePressButton::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        // The cast is unchecked: a PinButton must be given the AutonomyActionRow it sits in, as
        // that row's constructor does.
        auto *row = static_cast<AutonomyActionRow *>(m_row);
        const bool rowHovered = row->isHovered();
        if (!m_pinned && !rowHovered)
            return; // keeps its place, drawn invisible
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(pressOpacity());
        const QRectF r(rect());
        // Only an editable pin lights up under the pointer; one that is not editable still shows
        // its lock when its row is hovered, without a background.
        const bool hot = m_pinHovered && m_editable;
        if (hot)
            Paint::fill(&p, Paint::rounded(r, 7), GantrixTheme::hoverBg().resolve(this));
        else if (rowHovered && m_editable)
            Paint::fill(&p, Paint::rounded(r, 7), GantrixTheme::traySubtle().resolve(this));
        if (hot)
            Paint::strokeInside(&p, r, 7, GantrixTheme::borderSubtle().resolve(this), 0.5);
        // hot implies editable, so the muted colour is left for a pinned lock that can't be
        // changed; an unpinned lock that isn't hot uses the placeholder colour.
        const DynamicColor &color = (m_pinned || hot) ? (m_editable ? GantrixTheme::ink() : GantrixTheme::muted())
                                                      : GantrixTheme::placeholder();
        Symbols::paint(
            &p, r, m_pinned ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"), color.resolve(this), 11);
    }

private:
    bool m_pinned;
    bool m_editable;
    QWidget *m_row;
    bool m_pinHovered = false;
};
} // namespace

// ---- AutonomyActionRow

AutonomyActionRow::AutonomyActionRow(
    AutonomyActionItem item, ProtectionMode mode, bool isPinned, TogglePin onTogglePin, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_mode(mode)
    , m_pinned(isPinned)
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kMetrics.actionRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kMetrics.actionRowPaddingX, 0, kMetrics.actionRowPaddingX, 0);
    row->setSpacing(kMetrics.actionRowSpacing);
    row->addWidget(new SymbolLabel(m_item.icon, symbols::kRowIcon, GantrixTheme::muted()), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.actionTextSpacing);
    auto *title = new GantrixLabel(m_item.title, GantrixType::bodyMedium);
    title->setFont(gantrixFont(kActionTitleText));
    title->setElideMode(Qt::ElideRight);
    auto *detail = new GantrixLabel(m_item.detail, GantrixType::body, GantrixTheme::muted());
    detail->setFont(gantrixFont(kActionDetailText));
    detail->setElideMode(Qt::ElideRight);
    // Ignored drops the texts' own widths from the layout, so a long title can't widen the row;
    // the labels take what is left and elide.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(detail);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    // A risk label without a tone, or a tone without a label, gives no badge.
    if (m_item.riskLabel && m_item.riskTone)
        row->addWidget(new SoftBadge(*m_item.riskLabel, *m_item.riskTone, badges::kSmall), 0, Qt::AlignVCenter);
    if (m_item.guardKind) {
        const bool editable = pinEditable(m_item, mode);
        auto *pin = new PinButton(isPinned, editable, pinTooltip(m_item, mode, isPinned), this);
        const AutonomyGuard guard = *m_item.guardKind;
        // The lambda holds copies of the state this row was built with, so a click asks for the
        // opposite of that and leaves the row as it is. The new look arrives with the row that
        // refresh builds once the policy has changed.
        connect(pin, &QAbstractButton::clicked, this, [onTogglePin, guard, isPinned, editable] {
            if (editable && onTogglePin)
                onTogglePin(guard, !isPinned);
        });
        m_pin = pin;
        row->addWidget(pin, 0, Qt::AlignVCenter);
    }
}

QSize AutonomyActionRow::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), 42);
}

void AutonomyActionRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
    // The pin's look depends on the row's hover, so it is repainted along with it; rows without a
    // guard have no pin.
    if (m_pin)
        m_pin->update();
}

void AutonomyActionRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
    if (m_pin)
        m_pin->update();
}

void AutonomyActionRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card stops 1 px short of the bottom, which leaves its shadow a little room within the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -1);
    Paint::shadow(&p, r, 10, GantrixTheme::cardShadow().resolve(this), 1.5, QPointF(0, 0.75));
    Paint::fill(&p, Paint::rounded(r, 10), GantrixTheme::surface().resolve(this));
    Paint::strokeInside(
        &p, r, 10, (m_hovered ? GantrixTheme::border() : GantrixTheme::cardStroke()).resolve(this), 0.5);
}

// ---- mode pills

namespace {
SegmentedStyle pillMetrics()
{
    SegmentedStyle m;
    m.trayPadding = 3;
    m.spacing = 3;
    m.trayRadius = 10;
    m.pillRadius = 7;
    m.segmentHeight = 30;
    m.horizontalPadding = 0;
    m.fontSize = 11.5;
    m.equalWidth = true;
    m.dots = true;
    m.dotSize = 6;
    m.dotSpacing = 5;
    m.pillShadowBlur = 2;
    m.pillShadowY = 1;
    return m;
}

// The mode switch in the card's own style, which may narrow past its labels.
class ModePills : public ModeSegmentedControl
{
public:
    explicit ModePills(ProtectionMode selected)
        : ModeSegmentedControl(selected, pillMetrics())
    { }
    QSize minimumSizeHint() const override { return QSize(120, sizeHint().height()); }
};

// Empties a row layout. takeAt hands the item over to the caller, so it is deleted here, while its
// widget is only scheduled for deletion.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater waits for the event loop; until then an old row would still be drawn
            // where the new ones go.
            w->hide();
            w->deleteLater(); // a pin's own click may be what got us here
        }
        delete item;
    }
}

// The dashed box shown in place of rows when a group has no actions. Not being an
// AutonomyActionRow, it is passed over by AutonomyDialCard::rows().
class EmptyGroupBox : public QWidget
{
public:
    explicit EmptyGroupBox(const QString &text)
        : m_text(text)
    {
        setFixedHeight(kMetrics.emptyGroupHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::strokeInsideDashed(&p, QRectF(rect()), 10, GantrixTheme::borderSubtle().resolve(this), 0.75, 3, 3);
        p.setFont(gantrixFont(kEmptyGroupText));
        p.setPen(GantrixTheme::placeholder().resolve(this));
        const QRectF text = QRectF(rect()).adjusted(12, 0, -12, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(p.font()).elidedText(m_text, Qt::ElideRight, text.width()));
    }

private:
    QString m_text;
};
} // namespace

// ---- AutonomyDialCard

AutonomyDialCard::AutonomyDialCard(ProtectionMode mode, PolicyConfig policy,
    std::function<void(ProtectionMode)> onSelectMode, std::function<void(AutonomyGuard, bool)> onToggleGuard,
    QWidget *parent)
    : TrayCard(cards::kForm, parent)
    , m_mode(mode)
    , m_policy(std::move(policy))
    , m_onSelectMode(std::move(onSelectMode))
    , m_onToggleGuard(std::move(onToggleGuard))
{
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(kMetrics.cardPadding, kMetrics.cardPadding, kMetrics.cardPadding, kMetrics.cardPadding);
    col->setSpacing(kMetrics.cardSpacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(kMetrics.headerSpacing);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(kMetrics.titleSpacing);
    titles->addWidget(new GantrixLabel(QStringLiteral("Protection Mode"), GantrixType::panelTitle));
    m_description = new GantrixLabel(QString(), GantrixType::detail);
    m_description->setWordWrap(true);
    titles->addWidget(m_description);
    header->addLayout(titles, 1);
    header->addSpacing(kMetrics.badgeGap);
    m_badge = new SoftBadge(QString(), SoftTone::success, badges::kSmallDot);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    col->addLayout(header);

    auto *pills = new ModePills(mode);
    m_pills = pills;
    // A selection is only passed on; m_mode changes when the owner calls setMode.
    connect(pills, &ModeSegmentedControl::modeSelected, this, [this](ProtectionMode m) {
        if (m_onSelectMode)
            m_onSelectMode(m);
    });
    col->addWidget(pills);
    setContent(content);

    auto *footer = new QWidget;
    auto *groups = new QVBoxLayout(footer);
    groups->setContentsMargins(0, kMetrics.groupsTopPadding, 0, kMetrics.groupsBottomPadding);
    groups->setSpacing(kMetrics.groupsSpacing);
    // Adds one group to the footer, a head with title and count over an empty column for rows, and
    // returns that column. The column is a layout of its own so that clearLayout can empty it
    // without touching the head. titleLabel is null for a title that stays the same.
    auto makeGroup = [&](const QString &title, RollingCountPill **pill, GantrixLabel **titleLabel) {
        auto *group = new QVBoxLayout;
        group->setSpacing(kMetrics.groupSpacing);
        auto *head = new QHBoxLayout;
        head->setContentsMargins(kMetrics.groupHeadInset, 0, kMetrics.groupHeadInset, 0);
        head->setSpacing(kMetrics.groupHeadSpacing);
        auto *label = new GantrixLabel(title, GantrixType::bodyMedium, GantrixTheme::muted());
        label->setFont(gantrixFont(kGroupTitleText));
        head->addWidget(label);
        *pill = new RollingCountPill(0, SoftTone::neutral);
        head->addWidget(*pill);
        head->addStretch(1);
        group->addLayout(head);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(kMetrics.groupRowSpacing);
        group->addLayout(rows);
        groups->addLayout(group);
        if (titleLabel)
            *titleLabel = label;
        return rows;
    };
    m_ownRows = makeGroup(QStringLiteral("Runs on its own"), &m_ownCount, nullptr);
    m_gatedRows = makeGroup(QString(), &m_gatedCount, &m_gatedTitle);
    setFooter(footer);
    // Comes last because refresh writes to the labels, badge, switch, counts and row columns made
    // above, and fills in the texts left empty until now.
    refresh();
}

void AutonomyDialCard::setMode(ProtectionMode mode)
{
    // The rows are rebuilt on a change; a poll that changed nothing keeps them and their hover.
    if (mode == m_mode)
        return;
    m_mode = mode;
    refresh();
}

void AutonomyDialCard::setPolicy(const PolicyConfig &policy)
{
    if (policy == m_policy)
        return;
    m_policy = policy;
    refresh();
}

// Reads the rows off the layouts, own group first, so the result holds the current ones;
// clearLayout has already taken out those awaiting deletion. The pointers are good only until the
// next refresh.
QList<AutonomyActionRow *> AutonomyDialCard::rows() const
{
    QList<AutonomyActionRow *> out;
    for (QVBoxLayout *layout : {m_ownRows, m_gatedRows})
        for (int i = 0; i < layout->count(); ++i)
            if (auto *row = qobject_cast<AutonomyActionRow *>(layout->itemAt(i)->widget()))
                out.append(row);
    return out;
}

void AutonomyDialCard::fillGroup(QVBoxLayout *rows, const QList<AutonomyActionItem> &items, const QString &emptyText)
{
    clearLayout(rows);
    if (items.isEmpty()) {
        rows->addWidget(new EmptyGroupBox(emptyText));
        return;
    }
    for (const AutonomyActionItem &item : items) {
        const bool pinned = item.guardKind ? guardFlag(m_policy, *item.guardKind) : false;
        // The callback captures the card, which outlives its rows because they are widgets inside
        // it.
        rows->addWidget(new AutonomyActionRow(item, m_mode, pinned, [this](AutonomyGuard g, bool v) {
            if (m_onToggleGuard)
                m_onToggleGuard(g, v);
        }));
    }
}

// Brings the header, switch, counts and rows in line with m_mode and m_policy. It may run inside a
// pin's click, when the owner's callback sets the policy at once, so old rows must survive the
// call, as clearLayout lets them.
void AutonomyDialCard::refresh()
{
    m_description->setText(modeDescription(m_mode));
    m_badge->setText(modeLabel(m_mode));
    m_badge->setTone(modeTone(m_mode));
    m_badge->setLivePulse(m_mode == ProtectionMode::active);
    static_cast<ModePills *>(m_pills)->setSelected(m_mode);

    // Counts and rows come from the same lists, so they agree: three items show 3 over three rows,
    // none show 0 over the empty box.
    const auto own = autonomousItems();
    const auto gated = gatedItems();
    m_gatedTitle->setText(gatedGroupTitle(m_mode));
    m_ownCount->setCount(own.size());
    m_ownCount->setTone(SoftTone::neutral);
    m_gatedCount->setCount(gated.size());
    m_gatedCount->setTone(gatedCountTone(m_mode, gated.size()));
    fillGroup(m_ownRows, own, autonomousEmptyText());
    fillGroup(m_gatedRows, gated, gatedEmptyText(m_mode));
}

} // namespace gantrix
