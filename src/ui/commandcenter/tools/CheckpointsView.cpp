/*
 * Shows the workspace checkpoints as a keyed list of rows and keeps them in step with AppState.
 * State signals lead to refresh or refreshRows, which read the status, the loaded diffs and the
 * view's own sets of toggled and failed diffs, then hand each row its record through apply.
 * Presses go the other way: Diff passes through pressDiff, which notes the user's choice and may
 * start a load, while Rewind calls AppState directly, and results return as further signals. A row
 * rebuilds its main line only when its record changes and its diff box only when the box's content
 * changes, so repeated refreshes leave open boxes and running transitions alone.
 */
#include "ui/commandcenter/tools/CheckpointsView.h"

#include "core/store/AppState.h"
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/ToolWidgets.h"
#include "ui/platform/FileDialogs.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/ProgressSpinner.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"

#include <QDateTime>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

constexpr struct
{
    // Checkpoint row: the main line over the diff box, which is indented under the text.
    int checkpointBoxSpacing = 10;
    int diffBoxIndent = 40;
    int checkpointColumnSpacing = 12;
    int checkpointLineSpacing = 3;
    double projectNameCap = 145;
    int projectNamePriority = 2;
    double sizeMinWidth = 54;
    int sizePriority = 0;
    int actionSpacing = 6;
    int diffLabelSpacing = 4;
    double chevronSize = 9;
    // The diff box.
    int diffBoxPaddingX = 11;
    int diffBoxPaddingY = 7;
    int diffBoxSpacing = 8;
    int comparingSpacing = 8;
    int summarySpacing = 6;
    int diffLineSpacing = 4;
    int diffSymbolWidth = 10;
    int diffSymbolSpacing = 7;
} kMetrics;

constexpr TextStyle kCheckpointDetailText = {11, QFont::Normal, 0, true};
constexpr RecessedBoxStyle kDiffBox{.radius = 8};
// The agent that made the checkpoint, dimmed once it was rewound.
constexpr AgentLogoStyle kAgentLogo{.tileSize = 25};
constexpr TextStyle kProjectText = {11.5, QFont::Medium};
constexpr TextStyle kDiffLabelText = {11.5, QFont::Medium};
constexpr TextStyle kDiffSymbolText = {11, QFont::DemiBold, 0, false, true};

const QString kCheckpointsEmptyNote = u"No workspace checkpoints yet"_s;
// The files were captured as copy-on-write (reflink) clones, this platform's word for them.
const ToolBadge kCloneBadge{u"Reflink"_s, SoftTone::info};

quint64 nowMs()
{
    return quint64(QDateTime::currentMSecsSinceEpoch());
}

const DynamicColor &toneInk(SoftTone tone)
{
    return toneColors(tone).ink;
}

// The Diff button's chevron: it points up while the box is open.
class DiffChevron : public QWidget
{
public:
    DiffChevron()
    {
        // Widget sizes are whole pixels, so the symbol's box is rounded up; rounding down could
        // cut the edge of the glyph.
        const int box = int(std::ceil(Symbols::boxSize(kMetrics.chevronSize)));
        setFixedSize(box, box);
        // Mouse events pass through to what lies beneath, so a click on the chevron still counts
        // as a click on the Diff button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpen(bool open)
    {
        // apply sets this on each refresh, so an unchanged value must not cost a repaint.
        if (open == m_open)
            return;
        m_open = open;
        update();
    }
    bool isOpen() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // QPainter rotates about its origin. Moving the origin to the centre and back turns the
        // glyph in place; without it, 180 degrees would throw the chevron outside the widget.
        p.translate(centre);
        p.rotate(m_open ? 180 : 0);
        p.translate(-centre);
        Symbols::paint(&p, rect(), u"chevron.down"_s, GantrixTheme::muted().resolve(this), kMetrics.chevronSize);
    }

private:
    bool m_open = false;
};

// The diff box's entrance and exit, drawn from one progress (0 out, 1 in place): it slides down
// from above its place while fading in, or only fades under Reduce Motion.
class SlideFadeEffect : public QGraphicsEffect
{
public:
    SlideFadeEffect(bool slide, QObject *parent)
        : QGraphicsEffect(parent)
        , m_slide(slide)
    { }
    double progress() const { return m_progress; }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // NoPad keeps the pixmap to the widget's own area, and offset receives the place where its
        // top left corner belongs.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        // The clip stays at the box's resting place while the pixmap moves, so the part still
        // above it is cut off and not painted over the main line.
        painter->setClipRect(sourceBoundingRect(Qt::LogicalCoordinates));
        painter->setOpacity(painter->opacity() * m_progress);
        // The height is taken in logical pixels, since the painter works in those: a pixmap 160
        // pixels high at device ratio 2 counts as 80. At progress 0.25 the lift is 0.75 * 80 = 60,
        // so the lowest 20 pixels show at the top of the clip, at a quarter of the opacity.
        const double lift = m_slide ? (1.0 - m_progress) * pixmap.deviceIndependentSize().height() : 0.0;
        painter->drawPixmap(QPointF(offset) - QPointF(0, lift), pixmap);
        painter->restore();
    }

private:
    bool m_slide;
    double m_progress = 0;
};

// ---- The diff box under a checkpoint row

class DiffBox : public RecessedBox
{
public:
    explicit DiffBox(QWidget *parent = nullptr)
        : RecessedBox(kDiffBox, GantrixTheme::border(), parent)
        , m_column(new QVBoxLayout(this))
    {
        m_column->setContentsMargins(
            kMetrics.diffBoxPaddingX, kMetrics.diffBoxPaddingY, kMetrics.diffBoxPaddingX, kMetrics.diffBoxPaddingY);
        m_column->setSpacing(kMetrics.diffBoxSpacing);
    }

    // Rebuilt only when what it shows changed.
    void showContent(const DiffBoxContent &content)
    {
        // Each call starts from a new body and fills it below, so no widget of the former state
        // can linger. The outer column with its padding stays for the life of the box.
        auto *col = new QVBoxLayout(ToolWidgets::freshBody(m_body, this));
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(kMetrics.diffBoxSpacing);
        switch (content.state) {
        case DiffBoxContent::State::comparing: {
            auto *row = new QHBoxLayout;
            row->setSpacing(kMetrics.comparingSpacing);
            row->addWidget(new ProgressSpinner(spinners::kRegular, GantrixTheme::muted()));
            row->addWidget(new GantrixLabel(u"Comparing workspace against snapshot..."_s, GantrixType::detail));
            row->addStretch(1);
            col->addLayout(row);
            break;
        }
        case DiffBoxContent::State::failed:
            col->addWidget(
                ToolWidgets::wrapping(u"Could not compare the workspace. Close and open Diff to try again."_s,
                    GantrixType::detail, toneInk(SoftTone::danger)));
            break;
        case DiffBoxContent::State::matching:
        // Both states open with the badges and the unchanged count. A match then ends with one
        // sentence, and only a listing goes on to the file lines.
        case DiffBoxContent::State::listing: {
            auto *summary = new QHBoxLayout;
            summary->setSpacing(kMetrics.summarySpacing);
            for (const ToolBadge &b : content.summary)
                summary->addWidget(ToolWidgets::badge(b));
            summary->addStretch(1);
            summary->addWidget(ToolWidgets::line(
                content.unchangedText, gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder()));
            col->addLayout(summary);
            if (content.state == DiffBoxContent::State::matching) {
                col->addWidget(ToolWidgets::wrapping(
                    u"Workspace matches this snapshot with zero file differences."_s, GantrixType::detail));
                break;
            }
            auto *lines = new QVBoxLayout;
            lines->setSpacing(kMetrics.diffLineSpacing);
            for (const CheckpointDiffLine &l : content.lines) {
                auto *row = new QHBoxLayout;
                row->setSpacing(kMetrics.diffSymbolSpacing);
                auto *symbol = ToolWidgets::line(l.symbol, gantrixFont(kDiffSymbolText), toneInk(l.tone));
                symbol->setFixedWidth(kMetrics.diffSymbolWidth);
                symbol->setAlignment(Qt::AlignCenter);
                row->addWidget(symbol);
                auto *path = ToolWidgets::line(
                    l.path, gantrixFont(GantrixType::monoSmall), GantrixTheme::ink(), Qt::ElideMiddle, true);
                // With no minimum and an ignored size hint the path takes just the width left
                // beside the symbol. A long path is then elided in the middle, keeping its start
                // and file name, and can't force the row wider.
                path->setMinimumWidth(0);
                path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                row->addWidget(path, 1);
                lines->addLayout(row);
            }
            // Present only when there is a further line to show. Its left margin is the symbol
            // column plus the gap, 10 + 7 = 17, which lines it up with the paths.
            if (content.moreLine) {
                auto *more = ToolWidgets::line(
                    *content.moreLine, gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder());
                // Under the paths.
                more->setContentsMargins(kMetrics.diffSymbolWidth + kMetrics.diffSymbolSpacing, 0, 0, 0);
                lines->addWidget(more);
            }
            col->addLayout(lines);
            break;
        }
        }
        m_column->addWidget(m_body);
        // A child created after its parent became visible stays hidden until it is shown, which is
        // the case when an open box changes content.
        m_body->show();
    }

private:
    QVBoxLayout *m_column;
    QWidget *m_body = nullptr;
};

// ---- One checkpoint row

class CheckpointRow : public TactileRow
{
public:
    CheckpointRow(CheckpointsView *view, AppState &state, QWidget *parent = nullptr)
        : TactileRow(tactilerows::kListRow, false, parent)
        , m_view(view)
        , m_state(state)
    {
        // The row's own layout holds one column: the main line, then the diff box.
        auto *holder = new QWidget(this);
        layout()->addWidget(holder);
        m_column = new QVBoxLayout(holder);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(kMetrics.checkpointBoxSpacing);
    }

    // Runs for the row on each refresh. The rebuild has to come first, because it replaces the
    // labels and buttons that the lines after it update. Time, rewind state and tooltips are set
    // on each call, since they can change while the record stays the same.
    void apply(const CheckpointRecord &record, bool expanded, const std::optional<CheckpointDiff> &diff, bool failed)
    {
        // The test of m_main covers the first call: a record equal to the default one would
        // otherwise skip the rebuild and leave the pointers below null.
        if (!m_main || !(record == m_record))
            rebuild(record);
        // One reading serves both the time text and the rewind control, so the two can't disagree
        // about the record's age within a refresh.
        const quint64 now = nowMs();
        m_time->setText(checkpointTimeItem(record.ts, now));
        const RewindControlState control = rewindControlState(record, m_state.rewindingCheckpointId(), now);
        // After a rebuild exactly one of m_rewind and m_rewound is set, depending on whether the
        // record was restored. The same help text goes to whichever exists.
        if (m_rewind) {
            m_rewind->setEnabled(control.enabled);
            ToolWidgets::setPrimaryText(m_rewind, control.label);
            m_rewind->setToolTip(plainToolTip(control.help));
        }
        if (m_rewound)
            m_rewound->setToolTip(plainToolTip(control.help));
        m_diffButton->setToolTip(diffButtonHelp(expanded));
        m_chevron->setOpen(expanded);
        if (expanded) {
            // Made on the first opening, so rows that are never opened carry no box. Afterwards it
            // is kept, and closing only hides it.
            if (!m_box) {
                m_box = new DiffBox(this);
                m_boxHolder = new QWidget(m_column->parentWidget());
                // Hidden explicitly, or the layout would show the new child by itself before
                // setBoxOpen could start the entrance.
                m_boxHolder->hide();
                auto *pad = new QHBoxLayout(m_boxHolder);
                pad->setContentsMargins(kMetrics.diffBoxIndent, 0, 0, 0);
                pad->addWidget(m_box);
                m_column->addWidget(m_boxHolder);
                m_box->show();
                m_boxShown.reset();
            }
            // Rebuilt only when what it shows changed, so a poll leaves an open box alone.
            const std::pair<std::optional<CheckpointDiff>, bool> key{diff, failed};
            // An empty m_boxShown differs from any key, so a new box is filled at once. The
            // failure flag belongs to the key because a failed load leaves the diff as it was:
            // {none, false} turning into {none, true} must still redraw the box.
            if (m_boxShown != key) {
                m_boxShown = key;
                m_box->showContent(diffBoxContent(diff, failed));
            }
        }
        // Called for closing too, after the content is settled, so the box leaves with what it
        // last showed. A row that was never opened has no holder and nothing to close.
        if (m_boxHolder)
            setBoxOpen(expanded);
    }

private:
    // Shows or hides the box with its transition; a reversal mid-way runs back from where it is.
    void setBoxOpen(bool open)
    {
        // Refreshes repeat the same target; without this check each one would restart a running
        // transition.
        if (open == m_boxOpen)
            return;
        m_boxOpen = open;
        const auto motion = GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::Fade);
        // With no motion to play, or while the row itself is not visible, the box jumps to its end
        // state. The running transition is stopped first so that it can't move the box afterwards.
        if (!motion || !isVisible()) {
            m_boxTransition.stop();
            m_boxHolder->setGraphicsEffect(nullptr);
            m_boxHolder->setVisible(open);
            return;
        }
        // An effect still installed means a transition is under way. Reusing it keeps its
        // progress, from which the reversal starts.
        auto *effect = dynamic_cast<SlideFadeEffect *>(m_boxHolder->graphicsEffect());
        if (!effect) {
            effect = new SlideFadeEffect(!GantrixMotion::reduceMotion(), m_boxHolder);
            // A new effect starts at the end opposite to the target: 0 before opening, 1 before
            // closing.
            effect->setProgress(open ? 0.0 : 1.0);
            m_boxHolder->setGraphicsEffect(effect);
        }
        // The holder must be visible in both directions to be drawn. When opening, the effect is
        // already at 0, so nothing flashes up before the first step.
        m_boxHolder->show();
        m_boxTransition.stop();
        // Drops the handlers of the previous run. An older finished handler would otherwise fire
        // as well and apply the visibility of the opposite direction.
        m_boxTransition.disconnect();
        // If Diff is pressed again when the entrance has reached 0.6, the exit runs from 0.6 to 0
        // without a jump. It takes the full duration, not a share of it.
        m_boxTransition.setStartValue(effect->progress());
        m_boxTransition.setEndValue(open ? 1.0 : 0.0);
        m_boxTransition.setDuration(motion->durationMs());
        m_boxTransition.setEasingCurve(motion->easing());
        QObject::connect(&m_boxTransition, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant &v) { effect->setProgress(v.toDouble()); });
        QObject::connect(&m_boxTransition, &QVariantAnimation::finished, m_boxHolder, [this, open] {
            // Removing the effect also deletes it, so a settled box is painted directly and the
            // next transition begins with a fresh effect. A closed box is hidden only here, after
            // the last step has been drawn.
            m_boxHolder->setGraphicsEffect(nullptr);
            m_boxHolder->setVisible(open);
        });
        m_boxTransition.start();
    }

public:
    // Null while the row shows a restored checkpoint. Both buttons are replaced when the record
    // changes, so callers should not hold on to the pointers.
    QAbstractButton *rewindButton() const { return m_rewind; }
    QAbstractButton *diffButton() const { return m_diffButton; }

private:
    // Replaces the main line as a whole and leaves the diff box below untouched, so an open box
    // survives a change of the record.
    void rebuild(const CheckpointRecord &record)
    {
        m_record = record;
        if (m_main) {
            // Hiding removes the old line from the layout at once. Deletion waits for the event
            // loop, because a click on one of its buttons can lead back here while that button is
            // still handling the click.
            m_main->hide();
            m_main->deleteLater();
        }
        m_main = new QWidget(m_column->parentWidget());
        auto *row = new QHBoxLayout(m_main);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kMetrics.checkpointColumnSpacing);
        row->addWidget(new AgentLogoBadge(record.client, !record.restored, kAgentLogo));

        auto *text = new QVBoxLayout;
        text->setSpacing(kMetrics.checkpointLineSpacing);
        auto *cmd = ToolWidgets::line(record.cmd, gantrixFont(GantrixType::mono), GantrixTheme::ink(), Qt::ElideMiddle);
        cmd->setToolTip(plainToolTip(checkpointCommandHelp(record)));
        cmd->setMinimumWidth(0);
        // As with the diff paths, the command yields its width to the actions and is elided in the
        // middle; the tooltip carries the command help.
        cmd->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(cmd);

        auto *detail = new MetaLine;
        const QFont small = gantrixFont(kCheckpointDetailText);
        auto *project
            = ToolWidgets::line(record.project, gantrixFont(kProjectText), GantrixTheme::muted(), Qt::ElideMiddle);
        project->setToolTip(plainToolTip(record.cwd));
        detail->addCapped(project, kMetrics.projectNameCap, kMetrics.projectNamePriority);
        detail->addFixed(ToolWidgets::line(checkpointFilesItem(record.fileCount), small, GantrixTheme::placeholder()));
        // Records for which no size text is given get no item, so no blank gap is left in the
        // line.
        if (const auto size = checkpointSizeItem(record.totalBytes))
            detail->addHideIfNarrow(ToolWidgets::line(*size, small, GantrixTheme::placeholder()), kMetrics.sizeMinWidth,
                kMetrics.sizePriority);
        // Whatever platform the field's name suggests, it is what decides about the Reflink badge
        // here.
        if (record.apfsCloned)
            detail->addFixed(ToolWidgets::badge(kCloneBadge));
        // Left empty, since the text depends on the clock as well as the record; apply fills it
        // right after the rebuild and on later refreshes.
        m_time = ToolWidgets::line(QString(), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder());
        detail->addFixed(m_time);
        text->addWidget(detail);
        row->addLayout(text, 1);

        auto *actions = new QHBoxLayout;
        actions->setSpacing(kMetrics.actionSpacing);
        m_diffButton = new QuietSecondaryButton(QString(), buttons::kQuietTall);
        auto *diffLabel = new QWidget;
        auto *diffRow = new QHBoxLayout(diffLabel);
        diffRow->setContentsMargins(0, 0, 0, 0);
        diffRow->setSpacing(kMetrics.diffLabelSpacing);
        diffRow->addWidget(ToolWidgets::line(u"Diff"_s, gantrixFont(kDiffLabelText), GantrixTheme::ink()));
        m_chevron = new DiffChevron;
        diffRow->addWidget(m_chevron);
        m_diffButton->setContentWidget(diffLabel);
        // The handler keeps its own copy of the id, as the record is a reference into a list that
        // the next status may replace.
        const QString id = record.id;
        QObject::connect(m_diffButton, &QAbstractButton::clicked, m_view, [view = m_view, id] { view->pressDiff(id); });
        actions->addWidget(m_diffButton);

        m_rewind = nullptr;
        m_rewound = nullptr;
        // A checkpoint that was already rewound gets a badge in place of the button, so it can't
        // be rewound again from its row.
        if (record.restored) {
            m_rewound = ToolWidgets::badge({u"Rewound"_s, SoftTone::success, true});
            actions->addWidget(m_rewound);
        } else {
            auto *button = new BeveledPrimaryButton(u"Working"_s, buttons::kPrimaryTall);
            // The wider word reserves the width, so the button keeps its size when it turns.
            button->setMinimumWidth(button->sizeHint().width());
            ToolWidgets::setPrimaryText(button, u"Rewind"_s);
            // The handler captures the state and a copy of the record, not the row. A press
            // therefore rewinds the record this line was built from, and a changed record brings a
            // new button with its own copy.
            AppState *state = &m_state;
            QObject::connect(
                button, &QAbstractButton::clicked, m_view, [state, record] { state->rewindCheckpoint(record); });
            m_rewind = button;
            actions->addWidget(button);
        }
        row->addLayout(actions);
        // The box's holder may already be in the column when the record changes, so the line goes
        // in at index 0; appending would place it under the box.
        m_column->insertWidget(0, m_main);
        m_main->show();
    }

    CheckpointsView *m_view;
    AppState &m_state;
    CheckpointRecord m_record;
    QVBoxLayout *m_column;
    QWidget *m_main = nullptr;
    GantrixLabel *m_time = nullptr;
    QuietSecondaryButton *m_diffButton = nullptr;
    DiffChevron *m_chevron = nullptr;
    BeveledPrimaryButton *m_rewind = nullptr;
    SoftBadge *m_rewound = nullptr;
    QWidget *m_boxHolder = nullptr;
    DiffBox *m_box = nullptr;
    // The state the box is heading for, not what is visible: it is already false while the box is
    // still sliding out.
    bool m_boxOpen = false;
    QVariantAnimation m_boxTransition;
    // The diff and failure flag the box was last filled with. The outer optional is empty until
    // the first filling, which differs from a filled box that has no diff yet.
    std::optional<std::pair<std::optional<CheckpointDiff>, bool>> m_boxShown;
};

} // namespace

CheckpointsView::CheckpointsView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    const ToolWidgets::ListCard card = ToolWidgets::listCard(u"Workspace Checkpoints"_s);
    m_count = card.count;
    // The mode is only a placeholder; the refresh at the end of the constructor sets it from the
    // policy.
    m_snapshotMode = ToolWidgets::badge(snapshotModeBadge(true));
    card.headerRow->addWidget(m_snapshotMode);

    m_emptyTitle = new GantrixLabel(kCheckpointsEmptyNote, GantrixType::bodyMedium);
    auto *emptyButton = new QuietSecondaryButton(u"Snapshot Folder..."_s, buttons::kQuietEmptyState);
    connect(emptyButton, &QAbstractButton::clicked, this, &CheckpointsView::pickFolderForCheckpoint);
    m_empty = ToolWidgets::emptyState(m_emptyTitle,
        u"corvantix takes zero-copy snapshots automatically before mutating commands, or click Snapshot Folder to capture one manually."_s,
        emptyButton);
    m_list = new KeyedRowList(dividers::kPastRowIcon);
    ToolWidgets::fillListCard(card, m_empty, m_list,
        u"Rewinding restores workspace files atomically and saves a safety checkpoint first so you can always step forward again."_s);
    m_card = card.card;
    column->addWidget(m_card);

    connect(&m_state, &AppState::statusChanged, this, &CheckpointsView::refresh);
    connect(&m_state, &AppState::statusUnavailableChanged, this, &CheckpointsView::refreshEmptyNote);
    connect(&m_state, &AppState::rewindingCheckpointIdChanged, this, &CheckpointsView::refreshRows);
    connect(&m_state, &AppState::checkpointDiffsChanged, this, &CheckpointsView::refreshRows);
    // The failure arrives only as a signal, so the view has to remember it. The id is inserted
    // before the rows are refreshed, because they read the set.
    connect(&m_state, &AppState::checkpointDiffFailed, this, [this](const QString &id) {
        m_failedDiffs.insert(id);
        refreshRows();
    });
    refresh();
}

bool CheckpointsView::isDiffExpanded(const QString &id) const
{
    // The qualifier is needed: inside the member function the plain name would find the member
    // itself and not the free function that holds the rule.
    return gantrix::isDiffExpanded(
        m_userToggledDiffs, id, GantrixTheme::isStaticPreview(), m_state.checkpointDiffs().contains(id));
}

void CheckpointsView::pressDiff(const QString &id)
{
    // Worked out before the toggle is stored, since isDiffExpanded reads the same table and must
    // still give the state the user saw when pressing.
    const DiffPress press = diffButtonPress(isDiffExpanded(id), m_state.checkpointDiffs().contains(id));
    m_userToggledDiffs.insert(id, press.open);
    if (press.load) {
        // The old failure is cleared before the load starts. In the reverse order, a load that
        // failed at once would have its new mark wiped.
        m_failedDiffs.remove(id);
        m_state.loadCheckpointDiff(id);
    }
    refreshRows();
}

void CheckpointsView::pickFolderForCheckpoint()
{
    const auto folder = platform::FileDialogs::current().chooseFolder(
        this, u"Choose a folder to snapshot"_s, u"Create Snapshot"_s, QString());
    // Without a chosen folder, as after a cancelled dialog, nothing is created.
    if (folder)
        m_state.createManualCheckpoint(*folder);
}

void CheckpointsView::refreshEmptyNote()
{
    m_emptyTitle->setText(tabparts::listNote(m_state, kCheckpointsEmptyNote));
}

void CheckpointsView::refresh()
{
    refreshEmptyNote();
    refreshRows();
}

void CheckpointsView::refreshRows()
{
    // Stands in while there is no status yet. Being static, it lets the reference below bind to a
    // lasting list in both cases, without copying the checkpoints.
    static const QList<CheckpointRecord> none;
    const auto &status = m_state.status();
    const QList<CheckpointRecord> &checkpoints = status ? status->checkpoints : none;

    // The size is capped at 1 << 30, which is 1073741824, before it is narrowed to int, so a huge
    // count can't turn negative.
    m_count->setCount(int(std::min<qsizetype>(checkpoints.size(), 1 << 30)));
    ToolWidgets::applyBadge(m_snapshotMode, snapshotModeBadge(m_state.policy().autoCheckpoint));
    m_empty->setVisible(checkpoints.isEmpty());
    m_list->setVisible(!checkpoints.isEmpty());

    const auto &diffs = m_state.checkpointDiffs();
    // Rows are keyed by checkpoint id, which ties a row's open box and transition to its
    // checkpoint and not to a position. The update lambda refers to locals of this function, so it
    // may run only during this call.
    m_list->setRowsOf<CheckpointRow>(
        ToolWidgets::idsOf(checkpoints, [](const CheckpointRecord &c) { return c.id; }),
        [this] { return new CheckpointRow(this, m_state); },
        [&](CheckpointRow *row, qsizetype i) {
            const CheckpointRecord &c = checkpoints[i];
            const auto it = diffs.constFind(c.id);
            // A checkpoint whose diff isn't loaded passes no value, which the row must tell apart
            // from a loaded diff that found no differences.
            const std::optional<CheckpointDiff> diff = it == diffs.constEnd() ? std::nullopt : std::optional(*it);
            row->apply(c, isDiffExpanded(c.id), diff, m_failedDiffs.contains(c.id));
        });
}

} // namespace gantrix
