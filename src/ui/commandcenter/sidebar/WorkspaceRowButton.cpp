/*
 * Builds one clickable workspace row and keeps its texts current. The constructor lays out the
 * fixed parts once inside a TactileRow that fills the button, then passes the first record to
 * setRow, the same call a later refresh uses. A click runs the stored callback. The text getters
 * read the labels back instead of formatting the record again, so they report what the row
 * displays.
 */
#include "ui/commandcenter/sidebar/WorkspaceRowButton.h"

#include "core/commandcenter/sidebar/WorkspaceBrowserRules.h"
#include "core/foundation/GantrixFormat.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int folderTileSide = 26;
    double folderTileRadius = 7;
    int lineSpacing = 9;
    int textSpacing = 2;
} kMetrics{};

constexpr TextStyle kBytesText{12, QFont::DemiBold, 0, true};
// Tighter at the sides than a card's list row.
constexpr TactileRowStyle kRowStyle = [] {
    // A compile-time copy of the shared list style with one field changed, so the other fields
    // keep following kListRow.
    TactileRowStyle s = tactilerows::kListRow;
    s.horizontalPadding = 4;
    return s;
}();
// The box equals folderTileSide (26), so the symbol's area covers the tile exactly; change the two
// together.
constexpr SymbolStyle kFolderSymbol{.pointSize = 13, .box = 26};
constexpr SymbolStyle kChevronSymbol{.pointSize = 10.5};

// The folder symbol on a faint rounded tile.
class FolderTile : public QWidget
{
public:
    explicit FolderTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kMetrics.folderTileSide, kMetrics.folderTileSide);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new SymbolLabel(QStringLiteral("folder"), kFolderSymbol, toneColors(SoftTone::info).ink, this), 0,
            Qt::AlignCenter);
        // Qt applies this to a widget's children as well, so the symbol inside the tile cannot
        // catch the press either.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved during each paint, so the tile stores none that could go stale.
        Paint::fill(
            &p, Paint::rounded(QRectF(rect()), kMetrics.folderTileRadius), GantrixTheme::hoverBg().resolve(this));
    }
};

} // namespace

// The historical flag is fixed for the button's life and must be set before the closing setRow,
// which reads it to choose the title. Switching a row between the two kinds needs a new button.
WorkspaceRowButton::WorkspaceRowButton(
    const ProjectRow &row, bool historical, std::function<void()> action, QWidget *parent)
    : TactilePressButton(parent)
    , m_row(row)
    , m_historical(historical)
    , m_action(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_content = new TactileRow(kRowStyle, true, this);
    outer->addWidget(m_content);
    // The parts are added to TactileRow's own layout. The cast is unchecked and relies on that
    // layout being a QHBoxLayout.
    auto *line = static_cast<QHBoxLayout *>(m_content->layout());
    line->setSpacing(kMetrics.lineSpacing);

    line->addWidget(new FolderTile(m_content), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kMetrics.textSpacing);
    m_title = new GantrixLabel(GantrixType::bodyMedium, m_content);
    m_title->setElideMode(Qt::ElideRight);
    m_subtitle = new GantrixLabel(GantrixType::detail, m_content);
    m_subtitle->setElideMode(Qt::ElideRight);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    line->addLayout(texts, 1);

    m_bytes = new GantrixLabel(GantrixType::body, m_content);
    m_bytes->setFont(gantrixFont(kBytesText));
    // The figure keeps its full width, so when space is short the title and subtitle give way.
    m_bytes->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(m_bytes, 0, Qt::AlignVCenter);

    line->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), kChevronSymbol, GantrixTheme::muted(), m_content),
        0, Qt::AlignVCenter);

    // The labels pass the pointer on to the row (hover) and the button (press).
    for (QWidget *child : m_content->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The check matters because calling an empty std::function throws; without an action, a click
    // does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    setRow(row);
}

void WorkspaceRowButton::setRow(const ProjectRow &row)
{
    m_row = row;
    m_title->setText(WorkspaceBrowserRules::rowTitle(row, m_historical));
    m_subtitle->setText(WorkspaceBrowserRules::rowSubtitle(row));
    m_bytes->setText(Formatters::compactBytes(row.bytesSaved));
    setToolTip(plainToolTip(WorkspaceBrowserRules::rowHelp(row)));
    // The texts live in child labels, so the button itself needs a name for screen readers.
    setAccessibleName(m_title->text());
    updateGeometry();
}

QString WorkspaceRowButton::titleText() const
{
    return m_title->text();
}

QString WorkspaceRowButton::subtitleText() const
{
    return m_subtitle->text();
}

QString WorkspaceRowButton::bytesText() const
{
    return m_bytes->text();
}

bool WorkspaceRowButton::isHovered() const
{
    return m_content->isHovered();
}

// Both size hints come from the layout, so they follow the labels' current texts and fonts.
QSize WorkspaceRowButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize WorkspaceRowButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

} // namespace gantrix
