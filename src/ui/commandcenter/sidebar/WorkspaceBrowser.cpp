/*
 * Shows a sheet that switches between a list of workspaces and the detail of one, and keeps it in
 * step with the application state. The state of its own is small: the mode, the picked row and the
 * filter text. Changes to these and AppState::changed lead to sync(), which derives the title,
 * buttons, texts and visible page afresh. shownRow() decides the page: a row means the detail,
 * none means the list. List rows survive a sync in m_entries, keyed by project, so that updates do
 * not rebuild them.
 */
#include "ui/commandcenter/sidebar/WorkspaceBrowser.h"

#include "core/commandcenter/sidebar/WorkspaceBrowserRules.h"
#include "ui/commandcenter/sidebar/WorkspaceRowButton.h"
#include "core/store/AppState.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/ThemedScrollBar.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/GroupDivider.h"
#include "ui/foundation/LinkButton.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace gantrix {

namespace {

constexpr struct
{
    int sheetWidth = 416;
    int sheetPadding = 18;
    int sheetSpacing = 12;
    int headerSpacing = 10;
    int pinSide = 22;
    double pinSymbolSize = 12;
    double pressedOpacity = 0.7;
    int filterPaddingX = 8;
    int filterPaddingY = 3;
    int filterHeight = 26;
    double filterRadius = 6;
    double filterBorderWidth = 1; // drawn inside the field's edge
    int listSpacing = 12;
    int listHeight = 184;
    int rowsPaddingX = 6;
    int emptyPaddingY = 32;
    int detailSpacing = 12;
    int detailCardPadding = 12;
    int figureSpacing = 10;
    double detailCardRadius = 12;
} kMetrics{};

constexpr TextStyle kFigureValueText{12, QFont::Medium, 0, true};

// The header's back chevron.
constexpr QuietSecondaryButtonStyle kBackButton{.ghost = true, .iconOnly = true};

// Connected / History: two equal segments across the list.
constexpr SegmentedStyle kModeSegments = [] {
    // Works on a copy, so the shared tray style keeps its own widths for other users.
    SegmentedStyle s = segmented::kTray;
    s.equalWidth = true;
    return s;
}();

// The pin toggle: the symbol alone in a 22 x 22 square, the whole square clickable.
class PinButton : public QAbstractButton
{
public:
    explicit PinButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(kMetrics.pinSide, kMetrics.pinSide);
        setCursor(Qt::PointingHandCursor);
    }
    // The label names what a click will do, not the present state: a pinned project reads "Unpin
    // project". sync() calls this whenever a row is shown, which is also how a new button gets its
    // first label.
    void setPinned(bool pinned)
    {
        m_pinned = pinned;
        const QString label = pinned ? QStringLiteral("Unpin project") : QStringLiteral("Pin project");
        setAccessibleName(label);
        setToolTip(label);
        update();
    }
    QString symbol() const { return m_pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            p.setOpacity(kMetrics.pressedOpacity);
        const DynamicColor &color = m_pinned ? GantrixTheme::ink() : GantrixTheme::muted();
        Symbols::paint(&p, QRectF(rect()), symbol(), color.resolve(this), kMetrics.pinSymbolSize);
    }

private:
    bool m_pinned = false;
};

// A line edit in a rounded, bordered field; its colours follow the window's appearance.
class FilterField : public QWidget
{
public:
    explicit FilterField(QWidget *parent)
        : QWidget(parent)
        , m_edit(new QLineEdit(this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(
            kMetrics.filterPaddingX, kMetrics.filterPaddingY, kMetrics.filterPaddingX, kMetrics.filterPaddingY);
        layout->addWidget(m_edit);
        m_edit->setFrame(false);
        m_edit->setFont(gantrixFont(GantrixType::body));
        m_edit->setClearButtonEnabled(false);
        // Focus given to the frame goes on to the line edit inside it.
        setFocusProxy(m_edit);
        // With 3 of padding above and below, 20 of the 26 are left for the line edit.
        setFixedHeight(kMetrics.filterHeight);
    }
    QLineEdit *edit() const { return m_edit; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The palette is refreshed while painting, with the text colour as the mark of a changed
        // appearance. The comparison matters: setting a palette asks for another repaint, so doing
        // it each time would keep the field painting without end. The other colours are renewed
        // only together with the text colour.
        QPalette pal = m_edit->palette();
        const QColor ink = GantrixTheme::ink().resolve(this);
        if (pal.color(QPalette::Text) != ink) {
            pal.setColor(QPalette::Text, ink);
            pal.setColor(QPalette::PlaceholderText, GantrixTheme::placeholder().resolve(this));
            pal.setColor(QPalette::Base, Qt::transparent);
            pal.setColor(QPalette::Window, Qt::transparent);
            pal.setColor(QPalette::Highlight, toneColors(SoftTone::info).fill.resolve(this));
            pal.setColor(QPalette::HighlightedText, ink);
            m_edit->setPalette(pal);
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so half its width would fall outside. With a border of 1
        // and a height of 26 the path runs from 0.5 to 25.5 and the stroke fills 0 to 26 exactly.
        const double inset = kMetrics.filterBorderWidth / 2;
        const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const QPainterPath shape = Paint::rounded(r, kMetrics.filterRadius);
        Paint::fill(&p, shape, GantrixTheme::surface().resolve(this));
        const DynamicColor &stroke = m_edit->hasFocus() ? toneColors(SoftTone::info).dot : GantrixTheme::border();
        p.setPen(QPen(stroke.resolve(this), kMetrics.filterBorderWidth));
        p.drawPath(shape);
    }

private:
    QLineEdit *m_edit;
};

// The detail card's background: the surface in a rounded rectangle.
class DetailCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::fill(
            &p, Paint::rounded(QRectF(rect()), kMetrics.detailCardRadius), GantrixTheme::surface().resolve(this));
    }
};

// The scroll area's viewport and the list column are clear, so the sheet shows through.
void makeClear(QWidget *widget)
{
    widget->setAutoFillBackground(false);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    // Both background roles are cleared, so it does not matter which of them the widget fills
    // itself with.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(pal);
}

} // namespace

// The state is held by reference and must outlive the dialog. openFence may be empty; the link
// then does nothing.
WorkspaceBrowser::WorkspaceBrowser(
    AppState &state, WorkspaceRoute route, std::function<void()> openFence, QWidget *parent)
    : QDialog(parent, Qt::Sheet)
    , m_state(state)
    , m_route(std::move(route))
    , m_openFence(std::move(openFence))
{
    // Chosen before setModal(true), which picks application-wide modality only if no modality is
    // set yet.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Workspaces"));
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        kMetrics.sheetPadding, kMetrics.sheetPadding, kMetrics.sheetPadding, kMetrics.sheetPadding);
    outer->setSpacing(kMetrics.sheetSpacing);
    // The dialog always takes the layout's size hint, so it grows or shrinks when the page changes
    // and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(kMetrics.headerSpacing);
    auto *back = new QuietSecondaryButton(QString(), kBackButton, this);
    back->setSymbol(QStringLiteral("chevron.left"));
    back->setAccessibleName(QStringLiteral("All workspaces"));
    back->setToolTip(QStringLiteral("All workspaces"));
    m_back = back;
    header->addWidget(m_back);
    m_title = new GantrixLabel(GantrixType::panelTitle, this);
    m_title->setElideMode(Qt::ElideMiddle);
    // The title's own width is ignored, so a long project name is elided in the middle instead of
    // widening the sheet.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_title, 1);
    auto *pin = new PinButton(this);
    // Kept as a plain button pointer, but pinSymbol() and sync() cast it back, so it has to stay a
    // PinButton.
    m_pin = pin;
    header->addWidget(m_pin);
    m_window = new SoftBadge(m_state.windowLabel(), SoftTone::neutral, badges::kSmallBordered, this);
    m_window->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(m_window);
    outer->addLayout(header);

    // Body: the detail or the list.
    // Only the page shown takes space, so the sheet's height follows its content.
    m_body = new QWidget(this);
    // 416 - 2 * 18 = 380. Together with the outer margins this fixed width gives the sheet its
    // 416.
    m_body->setFixedWidth(kMetrics.sheetWidth - 2 * kMetrics.sheetPadding);
    auto *pages = new QVBoxLayout(m_body);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);

    auto *listPage = new QWidget(m_body);
    m_listPage = listPage;
    auto *list = new QVBoxLayout(listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(kMetrics.listSpacing);
    m_mode = new TraySegmentedControl({{QStringLiteral("connected"), QStringLiteral("Connected")},
                                          {QStringLiteral("history"), QStringLiteral("History")}},
        QStringLiteral("connected"), kModeSegments, {}, listPage);
    m_mode->setAccessibleName(QStringLiteral("Workspaces"));
    list->addWidget(m_mode);
    auto *filter = new FilterField(listPage);
    // Only the inner line edit is kept; the frame around it belongs to the page.
    m_filter = filter->edit();
    list->addWidget(filter);
    m_scroll = new QScrollArea(listPage);
    // The list scrolls inside a fixed height, so filtering does not make the sheet jump.
    m_scroll->setFixedHeight(kMetrics.listHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBar(new ThemedScrollBar(m_scroll));
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeClear(m_scroll);
    makeClear(m_scroll->viewport());
    // Created without a parent because setWidget() below takes ownership of it.
    auto *column = new QWidget;
    makeClear(column);
    m_rows = new QVBoxLayout(column);
    m_rows->setContentsMargins(kMetrics.rowsPaddingX, 0, kMetrics.rowsPaddingX, 0);
    m_rows->setSpacing(0);
    m_emptyBox = new QWidget(column);
    auto *emptyLayout = new QVBoxLayout(m_emptyBox);
    emptyLayout->setContentsMargins(0, kMetrics.emptyPaddingY, 0, kMetrics.emptyPaddingY);
    m_empty = new GantrixLabel(GantrixType::detail, m_emptyBox);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    emptyLayout->addWidget(m_empty);
    // The empty box and the stretch stay the last two items: syncList() inserts rows in front of
    // them by index. The stretch holds a short list at the top.
    m_rows->addWidget(m_emptyBox);
    m_rows->addStretch(1);
    m_scroll->setWidget(column);
    list->addWidget(m_scroll);
    pages->addWidget(listPage);

    auto *detailPage = new QWidget(m_body);
    m_detailPage = detailPage;
    auto *detail = new QVBoxLayout(detailPage);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(kMetrics.detailSpacing);
    auto *card = new DetailCard(detailPage);
    auto *figures = new QVBoxLayout(card);
    figures->setContentsMargins(
        kMetrics.detailCardPadding, kMetrics.detailCardPadding, kMetrics.detailCardPadding, kMetrics.detailCardPadding);
    figures->setSpacing(kMetrics.figureSpacing);
    // A blank row supplies just the labels and the number of lines. syncDetail() later fills the
    // values by index, so the figures must come in the same order for every row.
    for (const auto &figure : WorkspaceBrowserRules::detailFigures(ProjectRow{})) {
        auto *line = new QHBoxLayout;
        line->addWidget(new GantrixLabel(figure.label, GantrixType::detail, std::nullopt, card));
        line->addStretch(1);
        auto *value = new GantrixLabel(GantrixType::body, card);
        value->setFont(gantrixFont(kFigureValueText));
        line->addWidget(value);
        m_figureValues.append(value);
        figures->addLayout(line);
    }
    detail->addWidget(card);
    auto *note = new GantrixLabel(QStringLiteral("Usage is grouped by the recorded folder name. Check the full path in "
                                                 "Workspace Fence before changing access."),
        GantrixType::detail, std::nullopt, detailPage);
    note->setWordWrap(true);
    detail->addWidget(note);
    detail->addStretch(1);
    pages->addWidget(detailPage);
    outer->addWidget(m_body);

    // Footer.
    auto *footer = new QHBoxLayout;
    // Built without a callback; its click is connected below, as is that of the Done button.
    auto *fence = new LinkButton(QStringLiteral("Manage Workspace Fence"), {}, this);
    fence->setObjectName(QStringLiteral("fenceLink"));
    footer->addWidget(fence);
    footer->addStretch(1);
    m_done = new BeveledPrimaryButton(QStringLiteral("Done"), {}, this);
    footer->addWidget(m_done);
    outer->addLayout(footer);

    connect(m_back, &QAbstractButton::clicked, this, &WorkspaceBrowser::back);
    connect(pin, &QAbstractButton::clicked, this, &WorkspaceBrowser::togglePin);
    connect(m_mode, &TraySegmentedControl::selected, this,
        [this](const QString &value) { setHistorical(value == QLatin1String("history")); });
    connect(m_filter, &QLineEdit::textChanged, this, [this] { sync(); });
    connect(fence, &QAbstractButton::clicked, this, &WorkspaceBrowser::openFence);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(&m_state, &AppState::changed, this, &WorkspaceBrowser::sync);

    // Must come last, because it writes to the widgets created above. It also hides one of the two
    // pages, which until then are both in the layout.
    sync();
}

QString WorkspaceBrowser::query() const
{
    return m_filter->text();
}

QList<ProjectRow> WorkspaceBrowser::baseList() const
{
    // Without a status there is no history yet, and the list is simply empty.
    if (m_historical)
        return m_state.status() ? m_state.status()->snapshot.byProject : QList<ProjectRow>{};
    return m_state.projects();
}

std::optional<ProjectRow> WorkspaceBrowser::shownRow() const
{
    // A project given by the route wins over a picked row, so such a sheet stays on its detail
    // page as long as the rule returns a row for it.
    const std::optional<ProjectRow> base = m_route.project ? m_route.project : m_selection;
    return WorkspaceBrowserRules::shownRow(base, baseList());
}

QString WorkspaceBrowser::titleText() const
{
    return m_title->text();
}

QString WorkspaceBrowser::emptyText() const
{
    return m_empty->text();
}

bool WorkspaceBrowser::isEmptyTextShown() const
{
    // isHidden() reports the explicit flag and so gives a useful answer even before the dialog is
    // shown, when isVisible() would be false. Both flags are needed, since the box keeps its own
    // while the whole list page is hidden.
    return !m_emptyBox->isHidden() && !m_listPage->isHidden();
}

bool WorkspaceBrowser::isBackShown() const
{
    return !m_back->isHidden();
}

bool WorkspaceBrowser::isPinShown() const
{
    return !m_pin->isHidden();
}

QString WorkspaceBrowser::pinSymbol() const
{
    return static_cast<PinButton *>(m_pin)->symbol();
}

QList<WorkspaceRowButton *> WorkspaceBrowser::rowButtons() const
{
    QList<WorkspaceRowButton *> out;
    // Reads the layout instead of m_entries to return the buttons in displayed order. The cast
    // skips dividers and the empty box, and gives null for the stretch, which has no widget.
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *button = qobject_cast<WorkspaceRowButton *>(m_rows->itemAt(i)->widget()))
            out.append(button);
    }
    return out;
}

void WorkspaceBrowser::setHistorical(bool historical)
{
    // Only the list has the switch; any change empties the filter.
    if (shownRow() || historical == m_historical)
        return;
    m_historical = historical;
    // Clearing would otherwise run sync() through textChanged as well; blocked, the change of mode
    // and the empty filter arrive in one pass.
    const QSignalBlocker blocker(m_filter);
    m_filter->clear();
    sync();
}

void WorkspaceBrowser::setQuery(const QString &query)
{
    // Goes through the line edit, so its textChanged signal runs sync() just as typing does.
    m_filter->setText(query);
}

void WorkspaceBrowser::select(const ProjectRow &row)
{
    if (m_route.project)
        return;
    // Copied into the member before sync(), because the caller's row may live in a temporary list.
    m_selection = row;
    // Started before sync(), so the new page first appears at opacity 0 and fades in.
    fadeBody();
    sync();
}

void WorkspaceBrowser::back()
{
    // A sheet opened on a project by its route has no selection and therefore nothing to go back
    // to.
    if (!m_selection)
        return;
    m_selection.reset();
    fadeBody();
    sync();
}

void WorkspaceBrowser::togglePin()
{
    const std::optional<ProjectRow> row = shownRow();
    // Matches sync(), which hides the pin in history mode, and keeps the rule for direct calls
    // too.
    if (!row || m_historical)
        return;
    // The button is not touched here: its symbol follows when the state reports a change and
    // sync() reads the pinned projects again.
    m_state.togglePin(row->project);
}

void WorkspaceBrowser::openFence()
{
    if (m_openFence)
        m_openFence();
}

void WorkspaceBrowser::fadeBody()
{
    const auto preset = GantrixMotion::choose(GantrixMotion::quick(), GantrixMotion::Reduced::None);
    if (!preset) {
        // Without a motion preset the page changes at once. Removing the effect also ends a fade
        // still running from an earlier change, since the animation is a child of its effect.
        m_body->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(m_body);
    // The body takes ownership and deletes its previous effect together with that effect's
    // animation. A quick second change therefore starts a new fade from 0 instead of running two
    // at once.
    m_body->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(preset->durationMs());
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(preset->easing());
    connect(fade, &QPropertyAnimation::finished, m_body, [body = m_body] { body->setGraphicsEffect(nullptr); });
    fade->start();
}

void WorkspaceBrowser::sync()
{
    // Evaluated once, so the title, the buttons and the choice of page all rest on the same row.
    const std::optional<ProjectRow> shown = shownRow();
    m_title->setText(WorkspaceBrowserRules::title(shown, m_historical));
    m_title->setToolTip(plainToolTip(WorkspaceBrowserRules::titleHelp(shown)));
    // Back leads to the list, so it shows only for a row picked there, not for one fixed by the
    // route.
    m_back->setVisible(shown && !m_route.project);
    m_pin->setVisible(shown && !m_historical);
    if (shown)
        static_cast<PinButton *>(m_pin)->setPinned(m_state.pinnedProjects().contains(shown->project));
    m_window->setText(m_state.windowLabel());
    // The control follows m_historical, which is already up to date. Should it report this as a
    // selection, setHistorical() finds no difference and returns.
    m_mode->setSelection(m_historical ? QStringLiteral("history") : QStringLiteral("connected"));
    m_filter->setPlaceholderText(
        m_historical ? QStringLiteral("Filter recorded folders") : QStringLiteral("Filter connected workspaces"));

    // Only the page about to show is filled. The other may hold old content until a later sync()
    // turns to it.
    if (shown) {
        syncDetail(*shown);
    } else {
        syncList(baseList());
    }
    m_listPage->setVisible(!shown);
    m_detailPage->setVisible(shown.has_value());
}

void WorkspaceBrowser::syncDetail(const ProjectRow &row)
{
    const QList<WorkspaceBrowserRules::DetailFigure> figures = WorkspaceBrowserRules::detailFigures(row);
    // The value labels were counted at construction; the double bound keeps a list of another
    // length from running past either end.
    for (qsizetype i = 0; i < figures.size() && i < m_figureValues.size(); ++i)
        m_figureValues.at(i)->setText(figures.at(i).value);
}

void WorkspaceBrowser::syncList(const QList<ProjectRow> &base)
{
    const QList<ProjectRow> rows = WorkspaceBrowserRules::filtered(base, m_filter->text());
    // Passing whether the unfiltered list is empty lets the text tell "nothing to list" from
    // "nothing matches the filter".
    m_empty->setText(WorkspaceBrowserRules::emptyText(m_historical, m_state.workspaceMessage(), base.isEmpty()));
    m_emptyBox->setVisible(rows.isEmpty());

    // Rows are kept by project and updated in place; a switch of mode retitles every row.
    // A row leaves later, never at once: its own click may be what changed the list.
    const auto drop = [this](const ListEntry &entry) {
        for (QWidget *widget : {static_cast<QWidget *>(entry.button), entry.divider.data()}) {
            if (!widget)
                continue;
            // Leaves the layout and the screen now, so rowButtons() and the index checks below no
            // longer count it; only the deletion waits for the event loop.
            m_rows->removeWidget(widget);
            widget->hide();
            widget->deleteLater();
        }
    };
    // A row receives its mode only on construction, so rows built for the other mode cannot be
    // reused and all of them go.
    if (m_entriesHistorical != m_historical) {
        for (const ListEntry &entry : std::as_const(m_entries))
            drop(entry);
        m_entries.clear();
        m_entriesHistorical = m_historical;
    }
    QSet<QString> wanted;
    for (const ProjectRow &row : rows)
        wanted.insert(row.project);
    // erase() already returns the next entry, so the iterator advances by hand only when an entry
    // is kept.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        drop(*it);
        it = m_entries.erase(it);
    }
    QWidget *column = m_scroll->widget();
    // Each row takes two places, its button and then its divider: the first row has 0 and 1, the
    // third 4 and 5.
    int position = 0;
    for (const ProjectRow &row : rows) {
        // For a new project operator[] inserts an entry with a null button, which the next test
        // takes as the sign to build the row.
        ListEntry &entry = m_entries[row.project];
        if (!entry.button) {
            const QString project = row.project;
            entry.button = new WorkspaceRowButton(
                row, m_historical,
                [this, project] {
                    // The click looks its project up again instead of keeping the row it was built
                    // with, so the detail opens with current figures. If the project has left the
                    // list by then, nothing happens.
                    for (const ProjectRow &r : WorkspaceBrowserRules::filtered(baseList(), m_filter->text())) {
                        if (r.project == project) {
                            select(r);
                            return;
                        }
                    }
                },
                column);
            entry.divider = new GroupDivider(dividers::kFull, column);
        } else if (entry.button->row() != row) {
            entry.button->setRow(row);
        }
        // Keep the layout in the list's order, the empty text and the stretch after it.
        if (m_rows->indexOf(entry.button) != position) {
            // Moving one item at a time is enough. When A, B becomes B, A, the button of B goes to
            // 0 and its divider to 1, which pushes A's pair to 2 and 3, where the next pass finds
            // them in place.
            m_rows->removeWidget(entry.button);
            m_rows->insertWidget(position, entry.button);
        }
        if (m_rows->indexOf(entry.divider) != position + 1) {
            m_rows->removeWidget(entry.divider);
            m_rows->insertWidget(position + 1, entry.divider);
        }
        // A child added to a parent that is already on screen stays hidden until it is shown.
        entry.button->show();
        entry.divider->show();
        position += 2;
    }
}

void WorkspaceBrowser::keyPressEvent(QKeyEvent *event)
{
    // "Done" is the default action: Return presses it, from the filter field too.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // Enter on the keypad arrives as Key_Enter with the keypad modifier, which is why that
        // modifier passes the test above. Return with another modifier, such as Shift, is left to
        // QDialog.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_done->click();
            return;
        }
    }
    // Other keys keep their usual meaning in a dialog; Escape, for one, rejects it.
    QDialog::keyPressEvent(event);
}

void WorkspaceBrowser::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Resolved at each paint, so a changed appearance shows with the next repaint. The clear
    // scroll area and list column let this colour through.
    p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
}

} // namespace gantrix
