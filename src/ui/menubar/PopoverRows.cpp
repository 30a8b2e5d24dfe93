/*
 * Builds the popover's rows for the switches, the agents, the rewind shortcut and the event that
 * needs attention. Each constructor fills the base row's layout once, from the icon on the left to
 * the switch or chevron on the right. Later data comes through the setters, which change the
 * existing labels in place; the agent badge of the attention row is the exception. Wording and
 * highlight rules for agents and rewind come from the menubar functions, so the rows only place
 * and colour the results.
 */
#include "ui/menubar/PopoverRows.h"

#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/TextRowLayout.h"
#include "core/menubar/PopoverRules.h"
#include "ui/foundation/PopoverSwitch.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/GantrixType.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr int switchRowSpacing = 10;
constexpr int linkRowSpacing = 8; // the agents and rewind rows
constexpr int attentionRowSpacing = 9;
constexpr int rewindDetailSpacing = 4;
// Logo and dot share this box: the dot starts at 24 - 6 + 1 = 19 and is 7 wide, so it ends exactly
// at 26. Changing one of these sizes means changing the others, or the dot is clipped by its
// parent.
constexpr int attentionTileBox = 26; // the 24-pt tile and the dot's overhang
constexpr int toneDotOrigin = 24 - 6 + 1; // over the tile's bottom-trailing corner
constexpr int toneDotBox = 7;
constexpr double toneDotDiameter = 6.5;
constexpr double toneDotRingWidth = 1.2; // in the card's surface
// Half the ring's width, so the stroke's outer edge meets the dot's edge and nothing is drawn
// outside it. Of the 6.5 diameter, 6.5 - 2 × 1.2 = 4.1 stays in the tone's colour.
constexpr double toneDotRingInset = 0.6;
constexpr int attentionLineSpacing = 1;

constexpr TextStyle kTitleText{11.5, QFont::Medium, -0.08};
constexpr TextStyle kProtectionText{11.5, QFont::Medium, 0, true};
constexpr TextStyle kRewindProjectText{11.5, QFont::Medium};
constexpr TextStyle kRewindDotText{11.5};
constexpr TextStyle kRewindTimeText{11.5, QFont::Normal, 0, true};
constexpr TextStyle kAttentionSubtitleText{11, QFont::Normal, 0, true};

constexpr AgentLogoStackStyle kAgentLogos{.maxVisible = 3, .tileSize = 17};

QFont titleFont()
{
    return gantrixFont(kTitleText);
}

// The parent owns the returned label; the caller still has to add it to a layout.
SymbolLabel *iconColumn(const QString &symbol, QWidget *parent)
{
    return new SymbolLabel(symbol, symbols::kRowIcon, GantrixTheme::muted(), parent);
}

SymbolLabel *chevron(QWidget *parent)
{
    return new SymbolLabel(QStringLiteral("chevron.right"), symbols::kChevron, GantrixTheme::placeholder(), parent);
}

} // namespace

// The tone dot over the agent tile's bottom-trailing corner, ringed in the card's surface.
class ToneDot : public QWidget
{
public:
    explicit ToneDot(QWidget *parent)
        : QWidget(parent)
    {
        // The dot lies over a clickable row, so the mouse must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setTone(SoftTone tone)
    {
        m_tone = tone;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF dot(0, 0, toneDotDiameter, toneDotDiameter);
        // The fill goes first and the ring over it, since the ring covers the fill's outer band.
        p.setPen(Qt::NoPen);
        p.setBrush(toneColors(m_tone).dot.resolve(this));
        p.drawEllipse(dot);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(GantrixTheme::surface().resolve(this), toneDotRingWidth));
        p.drawEllipse(dot.adjusted(toneDotRingInset, toneDotRingInset, -toneDotRingInset, -toneDotRingInset));
    }

private:
    SoftTone m_tone = SoftTone::danger;
};

// The row itself takes no clicks or focus; the switch inside does, which is why the title is also
// set as the switch's accessible name.
PopoverSwitchRow::PopoverSwitchRow(const QString &symbol, const QString &title, bool singleLine, QWidget *parent)
    : PopoverRow(false, switchRowSpacing, parent)
{
    content()->addWidget(iconColumn(symbol, this));
    auto *label = new GantrixLabel(titleFont(), GantrixTheme::ink(), this);
    label->setText(title);
    if (singleLine)
        label->setElideMode(Qt::ElideRight);
    // The label has the stretch, so it takes the spare width and keeps the switch at the right
    // edge.
    content()->addWidget(label, 1);
    content()->addStretch(0);
    m_switch = new PopoverSwitch(this);
    m_switch->setAccessibleName(title);
    content()->addWidget(m_switch);
}

PopoverAgentsRow::PopoverAgentsRow(QWidget *parent)
    : PopoverRow(true, linkRowSpacing, parent)
{
    setObjectName(QStringLiteral("agentsRow"));
    setAccessibleName(QStringLiteral("AI Agents"));
    content()->addWidget(iconColumn(QStringLiteral("square.grid.3x3"), this));
    auto *title = new GantrixLabel(titleFont(), GantrixTheme::ink(), this);
    title->setText(QStringLiteral("AI Agents"));
    content()->addWidget(title);
    // Takes up the spare width, which pushes the logos, the count and the chevron to the right.
    content()->addStretch(1);
    m_logos = new AgentLogoStack({}, kAgentLogos, this);
    // Hidden until setAgents brings at least one id, so an empty stack takes no room or spacing in
    // the row.
    m_logos->hide();
    content()->addWidget(m_logos);
    m_protection = new GantrixLabel(gantrixFont(kProtectionText), GantrixTheme::muted(), this);
    content()->addWidget(m_protection);
    content()->addWidget(chevron(this));
}

void PopoverAgentsRow::setAgents(const QStringList &configuredIds, qint64 connected, qint64 detected, bool unanswered)
{
    // The logos are set again only when the list differs, and order counts: the same ids in
    // another order are a change. The text and colour below are refreshed on every call.
    if (configuredIds != m_ids) {
        m_ids = configuredIds;
        m_logos->setAgentIds(configuredIds);
    }
    m_logos->setVisible(!configuredIds.isEmpty());
    m_protection->setText(menubar::protectedAgentsText(connected, detected, unanswered));
    // The colour depends on the connected count alone, while the text also takes the detected
    // count and the unanswered flag.
    m_protection->setColor(
        menubar::protectedAgentsHighlighted(connected) ? toneColors(SoftTone::success).ink : GantrixTheme::muted());
}

QString PopoverAgentsRow::protectionText() const
{
    return m_protection->text();
}

PopoverRewindRow::PopoverRewindRow(QWidget *parent)
    : PopoverRow(true, linkRowSpacing, parent)
{
    setObjectName(QStringLiteral("rewindRow"));
    setAccessibleName(QStringLiteral("Rewind"));
    content()->addWidget(iconColumn(QStringLiteral("arrow.counterclockwise.circle"), this));
    auto *title = new GantrixLabel(titleFont(), GantrixTheme::ink(), this);
    title->setText(QStringLiteral("Rewind"));
    content()->addWidget(title);
    content()->addStretch(1);

    // The project gives way first, losing characters in its middle; the dot and the time stay whole.
    auto *detail = new TextRowLayout;
    // Project, dot and time form a group of their own, with a spacing of 4 instead of the row's 8.
    detail->setAnchoredRight(true);
    detail->setSpacing(rewindDetailSpacing);
    m_project = new GantrixLabel(gantrixFont(kRewindProjectText), GantrixTheme::muted(), this);
    m_project->setElideMode(Qt::ElideMiddle);
    auto *dot = new GantrixLabel(gantrixFont(kRewindDotText), GantrixTheme::placeholder(), this);
    dot->setText(QStringLiteral("·"));
    m_time = new GantrixLabel(gantrixFont(kRewindTimeText), GantrixTheme::placeholder(), this);
    detail->addWidget(m_project);
    detail->addWidget(dot);
    detail->addWidget(m_time);
    content()->addLayout(detail);
    content()->addWidget(chevron(this));
}

// The command appears in the tooltip only; the row itself has room for the project and the time.
void PopoverRewindRow::setCheckpoint(const QString &project, const QString &cmd, const QString &time)
{
    m_project->setText(project);
    m_time->setText(time);
    setToolTip(plainToolTip(menubar::rewindTooltip(project, cmd)));
}

PopoverAttentionRow::PopoverAttentionRow(QWidget *parent)
    : PopoverRow(true, attentionRowSpacing, parent)
{
    setObjectName(QStringLiteral("attentionRow"));
    m_tile = new QWidget(this);
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fixed box holds the logo's place in the row, so the text does not shift when the logo is
    // replaced, or before the first event when there is none.
    m_tile->setFixedSize(attentionTileBox, attentionTileBox);
    m_dot = new ToneDot(m_tile);
    m_dot->setGeometry(QRect(toneDotOrigin, toneDotOrigin, toneDotBox, toneDotBox));
    content()->addWidget(m_tile);

    auto *text = new QVBoxLayout;
    text->setSpacing(attentionLineSpacing);
    text->setContentsMargins(0, 0, 0, 0);
    m_title = new GantrixLabel(gantrixFont(GantrixType::mono), GantrixTheme::ink(), this);
    m_title->setElideMode(Qt::ElideRight);
    m_subtitle = new GantrixLabel(gantrixFont(kAttentionSubtitleText), GantrixTheme::muted(), this);
    m_subtitle->setElideMode(Qt::ElideRight);
    text->addWidget(m_title);
    text->addWidget(m_subtitle);
    // The text column takes all the width left by the tile and the chevron, and both lines are cut
    // at their tail when it is too narrow.
    content()->addLayout(text, 1);
    content()->addWidget(chevron(this));
}

void PopoverAttentionRow::setEvent(
    const QString &client, const QString &commandPreview, const QString &subtitle, SoftTone tone)
{
    // The tile is the one child rebuilt, and only when the event's agent changes.
    if (!m_logo || client != m_client) {
        // On the first call there is no logo yet, and deleting null does nothing. That first call
        // has to come in through the null check, because an empty client could equal the initial
        // one and leave the tile blank.
        delete m_logo;
        m_logo = new AgentLogoBadge(client, true, agentlogos::kRow, m_tile);
        m_logo->move(0, 0);
        m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child created under a parent that is already visible stays hidden until it is shown.
        m_logo->show();
        // The new logo is stacked above its older siblings and would cover the dot without this.
        m_dot->raise();
        m_client = client;
    }
    m_title->setText(commandPreview);
    m_subtitle->setText(subtitle);
    m_tone = tone;
    m_dot->setTone(tone);
    // The title may be cut, so the tooltip and the accessible name are given the preview as it was
    // passed in.
    setToolTip(plainToolTip(commandPreview));
    setAccessibleName(commandPreview);
}

QString PopoverAttentionRow::title() const
{
    return m_title->text();
}

QString PopoverAttentionRow::subtitle() const
{
    return m_subtitle->text();
}

} // namespace gantrix
