/*
 * Shows two cards under a segmented switch, one for workspace checkpoints and one for MCP tool
 * calls, with one card visible at a time. Signals from AppState start the refresh methods, which
 * read the current status, pass the record ids to a KeyedRowList and let a callback apply the
 * matching record to its row. A row rebuilds its main widgets when its record differs from the one
 * it holds; otherwise it updates what can change under the same record, such as the time. Which
 * diffs are open and which failed is kept in the tab view rather than in the rows, so a Diff click
 * goes to the view, which updates that state and refreshes the list. The cards and the switch must
 * exist before the first refresh, which the constructor's order ensures.
 */
#include "ui/commandcenter/KeyedRowList.h"
#include "ui/commandcenter/TabParts.h"
#include "ui/commandcenter/tools/RewindMcpTabView.h"

#include "ui/commandcenter/tools/ToolWidgets.h"
#include "core/store/AppState.h"
#include "ui/platform/FileDialogs.h"
#include "ui/platform/Symbols.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "core/foundation/GantrixFormat.h"
#include "core/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/ProgressSpinner.h"
#include "ui/foundation/SegmentedControls.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TactileRow.h"
#include "ui/foundation/TrayCard.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace gantrix {

namespace {

// Layout numbers for the header, both cards and their rows. The names ending in Priority, Cap and
// MinWidth are handed to MetaLine, which shares one line's width among its items; the others are
// plain spacings, insets and sizes.
constexpr struct
{
    // The content pane's column: the header, the sub-tab switch and the card.
    int elementSpacing = 12;
    // Header: the button beside the title block when both fit with an 8 pt spacer between
    // them, else under it.
    int headerSpacingWide = 12;
    int headerSpacingStacked = 10;
    int headerSpacerMin = 8;
    // A card's body while it has nothing to list.
    int emptyInset = 12;
    int emptySpacing = 12;
    int emptyTextSpacing = 3;
    int proxyButtonLabelSpacing = 4;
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
    // MCP event row.
    int eventColumnSpacing = 12;
    int eventLineSpacing = 4;
    int titlePriority = 0;
    double clientNameCap = 96;
    int clientNamePriority = 2;
    double reasonMinWidth = 64;
    int reasonPriority = 0;
} kMetrics;

// The MCP row's status column. A word may reach this far into the gap before the title ("Rate
// Limited" is a little wider than the column in this font); a longer one is shortened.
constexpr int kStatusColumn = 86;
constexpr int kStatusReach = kStatusColumn + 6;

constexpr TextStyle kProxyButtonText = {11.5, QFont::Medium};
constexpr TextStyle kCheckpointDetailText = {11, QFont::Normal, 0, true};
constexpr TextStyle kProjectText = {11.5, QFont::Medium};
constexpr TextStyle kDiffLabelText = {11.5, QFont::Medium};
constexpr TextStyle kDiffSymbolText = {11, QFont::DemiBold, 0, false, true};
constexpr TextStyle kServerText = {11.5, QFont::DemiBold, -0.08};
constexpr TextStyle kTitleDotText = {11.5};
constexpr TextStyle kToolText = {11.5, QFont::Medium, 0, false, true};
constexpr TextStyle kClientText = {11.5, QFont::Medium};

// Default titles for the two empty states. They are not set directly on refresh:
// refreshEmptyNotes() passes them through tabparts::listNote() together with the state.
const QString kCheckpointsEmptyNote = u"No workspace checkpoints yet"_s;
const QString kMcpTrafficEmptyNote = u"No proxied MCP traffic recorded yet"_s;
// The files were captured as copy-on-write (reflink) clones, this platform's word for them.
const ToolBadge kCloneBadge{u"Reflink"_s, SoftTone::info};

// Wall-clock milliseconds since the Unix epoch, to match the ts values of the records. It is not
// monotonic, so a change of the system clock shifts the relative times shown.
quint64 nowMs()
{
    return quint64(QDateTime::currentMSecsSinceEpoch());
}

// Hands out a reference into the entry that toneColors() returns, so that entry has to outlive the
// caller's use of it.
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
        // Rounded up to whole pixels, so that a fractional symbol size never gets a box smaller
        // than itself.
        const int box = int(std::ceil(Symbols::boxSize(kMetrics.chevronSize)));
        setFixedSize(box, box);
        // The chevron lies inside the Diff button's content, so it must not take the mouse itself;
        // a click on it has to count as a click on the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpen(bool open)
    {
        // CheckpointRow::apply() calls this on each refresh, so an unchanged state skips the
        // repaint.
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
        // Moving the origin to the centre and back makes the half turn pivot on the middle of the
        // box. Rotating about the default origin, the top left corner, would throw the symbol out
        // of the widget.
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
    // Whether it slides is fixed for the life of the effect. Progress starts at 0, so a caller
    // that begins from the open state must set it to 1 before installing the effect, as
    // setBoxOpen() does.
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
        // NoPad keeps the pixmap to the size of the source, and offset receives where its top left
        // corner belongs in logical coordinates.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        // The lifted pixmap reaches above its own place, where the row's main line is; the clip
        // keeps it from painting over that line.
        painter->setClipRect(sourceBoundingRect(Qt::LogicalCoordinates));
        // Multiplied into the painter's present opacity, so that a fade already applied from
        // outside is kept.
        painter->setOpacity(painter->opacity() * m_progress);
        // The lift is measured in logical pixels, hence the device independent size. For a box 80
        // high at progress 0.25 it is 0.75 * 80 = 60, so just the bottom 20 pixels show, at the
        // top of the box's place and at a quarter of full opacity. At progress 1 the lift is 0.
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
        : RecessedBox(8, GantrixTheme::border(), parent)
        , m_column(new QVBoxLayout(this))
    {
        // This outer layout carries the padding and lasts as long as the box; showContent() swaps
        // the body inside it.
        m_column->setContentsMargins(
            kMetrics.diffBoxPaddingX, kMetrics.diffBoxPaddingY, kMetrics.diffBoxPaddingX, kMetrics.diffBoxPaddingY);
        m_column->setSpacing(kMetrics.diffBoxSpacing);
    }

    // Rebuilt only when what it shows changed.
    void showContent(const DiffBoxContent &content)
    {
        // m_body goes in to be replaced: it is null before the first call, and further down it is
        // the new widget that gets added and shown.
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
        // Both states begin with the same summary line of badges, with the unchanged count pushed
        // to the right. A match then adds one sentence and leaves the switch; a listing goes on to
        // the changed files.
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
                // With no minimum width and an ignored size hint, a long path takes the width that
                // is left and is shortened in the middle. Otherwise its full text width would push
                // the row, and the card with it, wider.
                path->setMinimumWidth(0);
                path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                row->addWidget(path, 1);
                lines->addLayout(row);
            }
            // An optional last line below the listed paths. Its left margin is 10 + 7 = 17, the
            // symbol column plus its gap, which is where the path text starts.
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
        // A child added to a parent that is already on screen does not appear by itself, so each
        // new body is shown explicitly.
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
    CheckpointRow(RewindMcpTabView *tab, AppState &state, QWidget *parent = nullptr)
        : TactileRow(12, 8, false, parent)
        , m_tab(tab)
        , m_state(state)
    {
        // The row's own layout holds one column: the main line, then the diff box.
        auto *holder = new QWidget(this);
        layout()->addWidget(holder);
        m_column = new QVBoxLayout(holder);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(kMetrics.checkpointBoxSpacing);
    }

    // Brings the row up to date and is called on each refresh, changed record or not. The rebuild
    // has to come first, because it creates the time label, the buttons and the chevron that the
    // rest of the method uses. The diff box is separate from the main line, so a rebuild leaves an
    // open box in place.
    void apply(const CheckpointRecord &record, bool expanded, const std::optional<CheckpointDiff> &diff, bool failed)
    {
        if (!m_main || !(record == m_record))
            rebuild(record);
        // One reading serves both the time text and the rewind rule, so the two cannot disagree
        // within a refresh.
        const quint64 now = nowMs();
        m_time->setText(checkpointTimeItem(record.ts, now));
        // The result depends on the checkpoint being rewound at the moment as well as on this
        // record, which is why the tab refreshes the rows when rewindingCheckpointId changes.
        const RewindControlState control = rewindControlState(record, m_state.rewindingCheckpointId(), now);
        // After a rebuild exactly one of m_rewind and m_rewound is set: the button for a record
        // not yet restored, the badge for a restored one.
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
            // The box is made the first time the row is expanded and then kept, so rows never
            // opened carry no box at all.
            if (!m_box) {
                m_box = new DiffBox(this);
                m_boxHolder = new QWidget(m_column->parentWidget());
                // Hidden explicitly, so that adding it to the layout does not bring it up before
                // setBoxOpen() has decided between a transition and a plain show.
                m_boxHolder->hide();
                auto *pad = new QHBoxLayout(m_boxHolder);
                pad->setContentsMargins(kMetrics.diffBoxIndent, 0, 0, 0);
                pad->addWidget(m_box);
                m_column->addWidget(m_boxHolder);
                // Moving a widget to a new parent hides it. This marks the box as shown inside its
                // holder; it reaches the screen when the holder itself is shown.
                m_box->show();
                m_boxShown.reset();
            }
            // Rebuilt only when what it shows changed, so a poll leaves an open box alone.
            const std::pair<std::optional<CheckpointDiff>, bool> key{diff, failed};
            if (m_boxShown != key) {
                m_boxShown = key;
                m_box->showContent(diffBoxContent(diff, failed));
            }
        }
        // This also runs when the row is collapsed. The content is not touched in that case, so
        // the box slides out with what it last showed.
        if (m_boxHolder)
            setBoxOpen(expanded);
    }

private:
    // Shows or hides the box with its transition; a reversal mid-way runs back from where it is.
    void setBoxOpen(bool open)
    {
        // m_boxOpen is the state being headed for, so a refresh in the middle of a transition
        // returns here instead of starting it again.
        if (open == m_boxOpen)
            return;
        m_boxOpen = open;
        const auto motion = GantrixMotion::choose(GantrixMotion::calm(), GantrixMotion::Reduced::Fade);
        // Without a motion to play, or while the row is not on screen, the box goes straight to
        // its end state. A row that is filled before it is first shown thus gets its open box at
        // once, with no entrance. Any transition still running is stopped first so that it cannot
        // write to the effect that is removed next.
        if (!motion || !isVisible()) {
            m_boxTransition.stop();
            m_boxHolder->setGraphicsEffect(nullptr);
            m_boxHolder->setVisible(open);
            return;
        }
        // An effect still installed means a transition was cut short, and its progress is the
        // place to continue from. Closing a box that has opened to 0.4 runs from 0.4 to 0 rather
        // than jumping to 1 first, over the full duration.
        auto *effect = dynamic_cast<SlideFadeEffect *>(m_boxHolder->graphicsEffect());
        if (!effect) {
            effect = new SlideFadeEffect(!GantrixMotion::reduceMotion(), m_boxHolder);
            // A new effect starts at the end it is leaving: 0 when opening, 1 when closing. The
            // start value below is read from it.
            effect->setProgress(open ? 0.0 : 1.0);
            m_boxHolder->setGraphicsEffect(effect);
        }
        // The holder takes its full height in the layout from the start, and only the painting
        // moves. On closing, it gives that height back when it is hidden at the end.
        m_boxHolder->show();
        m_boxTransition.stop();
        // The animation is reused, so the handlers of the previous run must go. An old finished
        // handler would still hold the opposite value of open and would set the wrong visibility
        // at the end of this run. Calling stop() does not emit finished, so stopping early does
        // not trigger it either.
        m_boxTransition.disconnect();
        m_boxTransition.setStartValue(effect->progress());
        m_boxTransition.setEndValue(open ? 1.0 : 0.0);
        m_boxTransition.setDuration(motion->durationMs());
        m_boxTransition.setEasingCurve(motion->easing());
        QObject::connect(&m_boxTransition, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant &v) { effect->setProgress(v.toDouble()); });
        QObject::connect(&m_boxTransition, &QVariantAnimation::finished, m_boxHolder, [this, open] {
            // Removing the effect deletes it and lets the box paint directly again instead of
            // through a pixmap. The valueChanged connection goes with it, since the effect is its
            // context object.
            m_boxHolder->setGraphicsEffect(nullptr);
            m_boxHolder->setVisible(open);
        });
        m_boxTransition.start();
    }

public:
    // Null for a restored checkpoint. A rebuild replaces both buttons, so callers should ask again
    // after a refresh rather than keep the pointer.
    QAbstractButton *rewindButton() const { return m_rewind; }
    QAbstractButton *diffButton() const { return m_diffButton; }

private:
    // Replaces the main line and everything on it for a new or changed record. Values that change
    // while the record stays the same are left blank or provisional here, and apply() fills them
    // in straight afterwards.
    void rebuild(const CheckpointRecord &record)
    {
        m_record = record;
        if (m_main) {
            m_main->hide();
            // A rebuild can be reached from a click on one of these very buttons, by way of
            // pressDiff() and the refresh it starts. Deleting later lets that click finish before
            // its sender is destroyed; hiding now takes the old line out of view and out of the
            // layout's spacing at once.
            m_main->deleteLater();
        }
        m_main = new QWidget(m_column->parentWidget());
        auto *row = new QHBoxLayout(m_main);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kMetrics.checkpointColumnSpacing);
        row->addWidget(new AgentLogoBadge(record.client, !record.restored, 25));

        auto *text = new QVBoxLayout;
        text->setSpacing(kMetrics.checkpointLineSpacing);
        auto *cmd = ToolWidgets::line(record.cmd, gantrixFont(GantrixType::mono), GantrixTheme::ink(), Qt::ElideMiddle);
        cmd->setToolTip(plainToolTip(checkpointCommandHelp(record)));
        cmd->setMinimumWidth(0);
        cmd->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(cmd);

        auto *detail = new MetaLine(6);
        const QFont small = gantrixFont(kCheckpointDetailText);
        auto *project
            = ToolWidgets::line(record.project, gantrixFont(kProjectText), GantrixTheme::muted(), Qt::ElideMiddle);
        // The line shows the project's name, shortened if needed, and the hover help gives the
        // whole working directory.
        project->setToolTip(plainToolTip(record.cwd));
        detail->addCapped(project, kMetrics.projectNameCap, kMetrics.projectNamePriority);
        detail->addFixed(ToolWidgets::line(checkpointFilesItem(record.fileCount), small, GantrixTheme::placeholder()));
        // The size is optional: when checkpointSizeItem() returns nothing, the item is left out
        // instead of showing an empty entry.
        if (const auto size = checkpointSizeItem(record.totalBytes))
            detail->addHideIfNarrow(ToolWidgets::line(*size, small, GantrixTheme::placeholder()), kMetrics.sizeMinWidth,
                kMetrics.sizePriority);
        if (record.apfsCloned)
            detail->addFixed(ToolWidgets::badge(kCloneBadge));
        // Created empty because its text ages while the record does not; apply() sets it on each
        // refresh without a rebuild.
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
        const QString id = record.id;
        // The handler keeps its own copy of the id. pressDiff() refreshes the rows while it runs,
        // which may replace m_record, so a reference into the row would not be reliable.
        QObject::connect(m_diffButton, &QAbstractButton::clicked, m_tab, [tab = m_tab, id] { tab->pressDiff(id); });
        actions->addWidget(m_diffButton);

        // Cleared before the branch so that the pointer not set below cannot keep pointing at a
        // widget of the old main line, which is about to be deleted.
        m_rewind = nullptr;
        m_rewound = nullptr;
        if (record.restored) {
            m_rewound = ToolWidgets::badge({u"Rewound"_s, SoftTone::success, true});
            actions->addWidget(m_rewound);
        } else {
            auto *button = new BeveledPrimaryButton(u"Working"_s, buttons::kPrimaryTall);
            // The wider word reserves the width, so the button keeps its size when it turns.
            button->setMinimumWidth(button->sizeHint().width());
            ToolWidgets::setPrimaryText(button, u"Rewind"_s);
            AppState *state = &m_state;
            // The record is captured by value, since the parameter refers to the store's list,
            // which the next status may replace. If the record changes, the rebuild makes a new
            // button with a new copy.
            QObject::connect(
                button, &QAbstractButton::clicked, m_tab, [state, record] { state->rewindCheckpoint(record); });
            m_rewind = button;
            actions->addWidget(button);
        }
        row->addLayout(actions);
        // Always at index 0, so the rebuilt line stays above a diff box that is already in the
        // column.
        m_column->insertWidget(0, m_main);
        m_main->show();
    }

    RewindMcpTabView *m_tab;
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
    // The target state, set when a transition starts, not when it ends; during a closing run it is
    // false while the box can still be seen.
    bool m_boxOpen = false;
    // One animation serves both directions, so an opening and a closing run can never drive the
    // box at the same time.
    QVariantAnimation m_boxTransition;
    // The outer optional is empty until something has been drawn. That tells a new box apart from
    // one drawn with no diff and no failure, whose key is {nullopt, false}; with a plain pair, a
    // first opening before the diff arrives would look unchanged and leave the box blank.
    std::optional<std::pair<std::optional<CheckpointDiff>, bool>> m_boxShown;
};

// ---- One MCP event row

// The status word at its size in the fixed column, which every row shares so the titles line
// up. A word longer than the column's reach (an action the engine adds later) is shortened at
// its end, whole in its hover help, rather than widening the column or running into the title.
SoftBadge *statusBadge(const StatusWord &word)
{
    SoftBadge *pill = ToolWidgets::badge({word.label, word.tone, true});
    if (pill->sizeHint().width() <= kStatusReach)
        return pill;
    pill->setToolTip(plainToolTip(word.label));
    // Holds the letters without the ellipsis, so each pass drops a letter and not the ellipsis
    // added by the pass before.
    QString text = word.label;
    // Takes off one character at a time and measures the badge again, as letter widths vary, and
    // stops at one letter even if that is still too wide. Trimming avoids a gap before the
    // ellipsis: when "Rate L" loses its last letter, the result is "Rate" with the ellipsis
    // directly after it.
    while (text.size() > 1 && pill->sizeHint().width() > kStatusReach) {
        text.chop(1);
        pill->setText(text.trimmed() + u"\u2026"_s);
    }
    return pill;
}

class McpEventRow : public TactileRow
{
public:
    explicit McpEventRow(QWidget *parent = nullptr)
        : TactileRow(12, 8, false, parent)
    {
        // The cast is unchecked, so it relies on TactileRow having installed a QHBoxLayout as its
        // layout.
        m_row = static_cast<QHBoxLayout *>(layout());
    }

    // An event already shown costs just a new time text; the body is rebuilt when there is none
    // yet or when the event differs.
    void apply(const McpTrafficEvent &event)
    {
        if (!m_body || !(event == m_event))
            rebuild(event);
        m_time->setText(GantrixFormat::safeRelativeTimeMs(event.ts, nowMs()));
    }

private:
    void rebuild(const McpTrafficEvent &e)
    {
        m_event = e;
        auto *row = new QHBoxLayout(ToolWidgets::freshBody(m_body, this));
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kMetrics.eventColumnSpacing);

        const StatusWord word = mcpStatus(e.action);
        auto *statusFrame = new QWidget;
        // The column and its reach; the title still starts 12 pt after the 86 pt column.
        statusFrame->setFixedWidth(kStatusReach);
        auto *statusBox = new QHBoxLayout(statusFrame);
        statusBox->setContentsMargins(0, 0, 0, 0);
        statusBox->addWidget(statusBadge(word), 0, Qt::AlignLeft);
        auto *lead = new QHBoxLayout;
        // The status frame is 92 wide, 6 more than its column, so the gap shrinks from 12 to 6.
        // The title then starts at 92 + 6 = 98, the same as 86 + 12.
        lead->setSpacing(kMetrics.eventColumnSpacing - (kStatusReach - kStatusColumn));
        lead->addWidget(statusFrame, 0, Qt::AlignTop);
        row->addLayout(lead, 1);

        auto *col = new QVBoxLayout;
        col->setSpacing(kMetrics.eventLineSpacing);
        auto *title = new MetaLine(6);
        auto *server = ToolWidgets::line(e.server, gantrixFont(kServerText), GantrixTheme::ink(), Qt::ElideRight, true);
        // Server and tool have no claim on the row before each other: they share it.
        title->addFlexible(server, kMetrics.titlePriority);
        title->addFixed(ToolWidgets::line(u"\u00B7"_s, gantrixFont(kTitleDotText), GantrixTheme::placeholder()));
        auto *tool = ToolWidgets::line(e.tool, gantrixFont(kToolText), GantrixTheme::ink(), Qt::ElideMiddle);
        tool->setToolTip(plainToolTip(mcpToolHelp(e)));
        title->addFlexible(tool, kMetrics.titlePriority);
        col->addWidget(title);
        // The arguments get a line of their own only when there are some, so a row without a
        // preview has two lines instead of three with a blank one.
        if (!e.argsPreview.isEmpty()) {
            auto *args = ToolWidgets::line(
                e.argsPreview, gantrixFont(GantrixType::monoSmall), GantrixTheme::muted(), Qt::ElideMiddle, true);
            args->setMinimumWidth(0);
            args->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            col->addWidget(args);
        }
        auto *meta = new MetaLine(6);
        meta->addFixed(new BrandLogoGlyph(BrandLogoKind::resolve(e.client), brandglyphs::kInline));
        meta->addCapped(
            ToolWidgets::line(e.client, gantrixFont(kClientText), GantrixTheme::muted(), Qt::ElideRight, true),
            kMetrics.clientNameCap, kMetrics.clientNamePriority);
        meta->addFixed(ToolWidgets::line(
            mcpLatencyText(e.latencyMs), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder()));
        // This badge and the next are optional: when the helper returns nothing for the event's
        // byte counts or scrubbed secrets, no item is added.
        if (const auto trim = mcpTrimBadge(e.rawBytes, e.sentBytes))
            meta->addFixed(ToolWidgets::badge(*trim));
        if (const auto scrub = mcpScrubBadge(e.secretsScrubbed))
            meta->addFixed(ToolWidgets::badge(*scrub));
        // A missing reason and an empty one are treated alike; without this test an empty one
        // would leave a lone dot at the end of the line.
        if (e.reason && !e.reason->isEmpty()) {
            auto *reason = ToolWidgets::line(u"\u00B7 "_s + *e.reason, gantrixFont(GantrixType::detail),
                GantrixTheme::placeholder(), Qt::ElideRight);
            reason->setToolTip(plainToolTip(*e.reason));
            meta->addHideIfNarrow(reason, kMetrics.reasonMinWidth, kMetrics.reasonPriority);
        }
        col->addWidget(meta);
        lead->addLayout(col, 1);

        m_time = ToolWidgets::line(QString(), gantrixFont(GantrixType::monoSmall), GantrixTheme::placeholder());
        row->addWidget(m_time, 0, Qt::AlignTop);
        m_row->addWidget(m_body);
        m_body->show();
    }

    McpTrafficEvent m_event;
    QHBoxLayout *m_row;
    QWidget *m_body = nullptr;
    GantrixLabel *m_time = nullptr;
};

} // namespace

// The order matters. Both cards and the switch are built before the signals are connected and
// before refreshFromStore() writes to them, and setSubTab() comes last of these because it shows
// one card and hides the other.
RewindMcpTabView::RewindMcpTabView(AppState &state, QWidget *parent)
    : CommandTabView(parent)
    , m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMetrics.elementSpacing);
    buildHeader(column);
    column->addWidget(new tabparts::EngineNotice(m_state));

    // Starts without segments, because their labels carry counts; refreshCheckpoints() supplies
    // them. A value that does not name a known sub-tab is ignored, which leaves the current card
    // in place.
    m_subTabs = new TraySegmentedControl({}, rawValue(m_subTab), segmented::kSubTabs, [this](const QString &value) {
        if (const auto tab = rewindSubTabFromRawValue(value))
            setSubTab(*tab);
    });
    column->addWidget(m_subTabs, 0, Qt::AlignLeft);

    buildCheckpointCard();
    buildMcpCard();
    column->addWidget(m_checkpointCard);
    column->addWidget(m_mcpCard);
    column->addStretch(1);

    // A new status can change all of the tab, so it refreshes everything. The signals below touch
    // one part each: the empty titles, or the checkpoint rows with their buttons and diff boxes.
    connect(&m_state, &AppState::statusChanged, this, &RewindMcpTabView::refreshFromStore);
    connect(&m_state, &AppState::statusUnavailableChanged, this, &RewindMcpTabView::refreshEmptyNotes);
    connect(&m_state, &AppState::rewindingCheckpointIdChanged, this, &RewindMcpTabView::refreshCheckpoints);
    connect(&m_state, &AppState::checkpointDiffsChanged, this, &RewindMcpTabView::refreshCheckpoints);
    connect(&m_state, &AppState::checkpointDiffFailed, this, [this](const QString &id) {
        // A failure is remembered by checkpoint id, so it survives later refreshes. It is cleared
        // when a press of Diff starts another load.
        m_failedDiffs.insert(id);
        refreshCheckpoints();
    });
    refreshFromStore();
    setSubTab(RewindSubTab::rewind);
    // Called once by hand so that the header has its direction and spacing before any width change
    // is reported.
    contentWidthDidChange(contentWidth());
}

void RewindMcpTabView::buildHeader(QVBoxLayout *column)
{
    auto *header = new QWidget;
    // A plain QBoxLayout rather than a horizontal one, because contentWidthDidChange() switches
    // its direction while the tab is in use.
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_titleBlock = ToolWidgets::titleBlock(u"Rewind & MCP"_s,
        u"Instant workspace checkpoints you can rewind, and a live view of the traffic of every proxied MCP server."_s);
    m_snapshotButton = new QuietSecondaryButton(u"Snapshot Folder..."_s, buttons::kQuiet);
    connect(m_snapshotButton, &QAbstractButton::clicked, this, &RewindMcpTabView::pickFolderForCheckpoint);
    m_headerLayout->addWidget(m_titleBlock, 1);
    m_headerLayout->addWidget(m_snapshotButton, 0, Qt::AlignBottom | Qt::AlignLeft);
    column->addWidget(header);
}

void RewindMcpTabView::contentWidthDidChange(qreal width)
{
    // Side by side only when the title block fits at its ideal size (the subtitle on one line)
    // beside the button, with the row's spacing on both sides of the spacer between them;
    // otherwise the button goes under it.
    int titleIdeal = 0;
    // Measures each label's whole text as a single line, even where it wraps at present, and keeps
    // the widest. The present width of the block would not do, as it depends on the very
    // arrangement being chosen here.
    for (GantrixLabel *label : m_titleBlock->findChildren<GantrixLabel *>()) {
        const QFontMetricsF fm(label->font());
        titleIdeal = std::max(titleIdeal, int(std::ceil(fm.horizontalAdvance(label->text()))));
    }
    // For example, a widest label of 600 and a button of 130 need 600 + 12 + 8 + 12 + 130 = 762.
    // At a width of 762 they stand side by side, and at 761 the button goes below.
    const bool wide = titleIdeal + kMetrics.headerSpacingWide + kMetrics.headerSpacerMin + kMetrics.headerSpacingWide
            + m_snapshotButton->sizeHint().width()
        <= width;
    m_headerLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_headerLayout->setSpacing(wide ? kMetrics.headerSpacingWide : kMetrics.headerSpacingStacked);
}

// The card's body holds both the empty note and the list; refreshCheckpoints() shows one of them
// and hides the other, so neither is created or destroyed as checkpoints come and go.
void RewindMcpTabView::buildCheckpointCard()
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *row = nullptr;
    QWidget *header = tabparts::cardHeader(u"Workspace Checkpoints"_s, &row);
    m_checkpointCount = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
    row->addWidget(m_checkpointCount);
    row->addStretch(1);
    // The value true is provisional. The first refresh replaces it with the policy's
    // autoCheckpoint setting.
    m_snapshotMode = ToolWidgets::badge(snapshotModeBadge(true));
    row->addWidget(m_snapshotMode);
    card->setHeader(header);

    m_checkpointEmpty = new QWidget;
    auto *empty = new QHBoxLayout(m_checkpointEmpty);
    empty->setContentsMargins(kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset);
    empty->setSpacing(kMetrics.emptySpacing);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.emptyTextSpacing);
    m_checkpointEmptyTitle = new GantrixLabel(kCheckpointsEmptyNote, GantrixType::bodyMedium);
    texts->addWidget(m_checkpointEmptyTitle);
    texts->addWidget(ToolWidgets::wrapping(
        u"corvantix takes zero-copy snapshots automatically before mutating commands, or click Snapshot Folder to capture one manually."_s,
        GantrixType::detail));
    empty->addLayout(texts, 1);
    auto *emptyButton = new QuietSecondaryButton(u"Snapshot Folder..."_s, buttons::kQuietEmptyState);
    connect(emptyButton, &QAbstractButton::clicked, this, &RewindMcpTabView::pickFolderForCheckpoint);
    empty->addWidget(emptyButton);
    card->contentLayout()->addWidget(m_checkpointEmpty);

    m_checkpointList = new KeyedRowList(dividers::kPastRowIcon);
    card->contentLayout()->addWidget(m_checkpointList);
    card->setFooter(tabparts::cardFooter(
        u"Rewinding restores workspace files atomically and saves a safety checkpoint first so you can always step forward again."_s));
    m_checkpointCard = card;
}

void RewindMcpTabView::buildMcpCard()
{
    auto *card = new TrayCard(cards::kTab);
    QHBoxLayout *row = nullptr;
    QWidget *header = tabparts::cardHeader(u"MCP Tool Traffic"_s, &row);
    m_mcpCount = new SoftBadge(QString(), SoftTone::neutral, badges::kSmallCount);
    row->addWidget(m_mcpCount);
    row->addStretch(1);
    // Made with no text of its own, because its content is a label followed by an arrow.
    // refreshMcp() changes the label directly when the number of proxied servers changes.
    m_mcpHeaderButton = new QuietSecondaryButton(QString(), buttons::kQuietRowGhost);
    auto *label = new QWidget;
    auto *labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(kMetrics.proxyButtonLabelSpacing);
    m_mcpHeaderButtonText
        = ToolWidgets::line(mcpProxyButtonText(0), gantrixFont(kProxyButtonText), GantrixTheme::ink());
    labelRow->addWidget(m_mcpHeaderButtonText);
    labelRow->addWidget(new SymbolLabel(u"arrow.right"_s, symbols::kLinkArrow, GantrixTheme::ink()));
    m_mcpHeaderButton->setContentWidget(label);
    connect(m_mcpHeaderButton, &QAbstractButton::clicked, this, &RewindMcpTabView::openAgents);
    row->addWidget(m_mcpHeaderButton);
    card->setHeader(header);

    m_mcpEmpty = new QWidget;
    auto *empty = new QHBoxLayout(m_mcpEmpty);
    empty->setContentsMargins(kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset, kMetrics.emptyInset);
    empty->setSpacing(kMetrics.emptySpacing);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kMetrics.emptyTextSpacing);
    m_mcpEmptyTitle = ToolWidgets::wrapping(kMcpTrafficEmptyNote, GantrixType::bodyMedium);
    texts->addWidget(m_mcpEmptyTitle);
    texts->addWidget(ToolWidgets::wrapping(
        u"Toggle corvantix Proxy on any third-party MCP server in the Agents tab to inspect tool calls, block risky operations, and scrub leaked secrets."_s,
        GantrixType::detail));
    empty->addLayout(texts, 1);
    auto *open = new QuietSecondaryButton(u"Open Agents"_s, buttons::kQuietEmptyState);
    connect(open, &QAbstractButton::clicked, this, &RewindMcpTabView::openAgents);
    empty->addWidget(open);
    card->contentLayout()->addWidget(m_mcpEmpty);

    m_mcpList = new KeyedRowList(dividers::kCardInset);
    card->contentLayout()->addWidget(m_mcpList);
    card->setFooter(tabparts::cardFooter(
        u"Inspects JSON-RPC tools/call payloads across every corvantix-wrapped MCP server without changing client workflows."_s));
    m_mcpCard = card;
}

// Both cards stay alive and keep being refreshed while hidden, so switching only changes
// visibility and needs no new data.
void RewindMcpTabView::setSubTab(RewindSubTab tab)
{
    m_subTab = tab;
    m_subTabs->setSelection(rawValue(tab));
    m_checkpointCard->setVisible(tab == RewindSubTab::rewind);
    m_mcpCard->setVisible(tab == RewindSubTab::mcpInspector);
}

bool RewindMcpTabView::isDiffExpanded(const QString &id) const
{
    // The namespace is spelled out because this method has the same name as the free function and
    // would hide it. The answer draws on the user's own toggles, on whether this is a static
    // preview and on whether a diff is already loaded.
    return gantrix::isDiffExpanded(
        m_userToggledDiffs, id, GantrixTheme::isStaticPreview(), m_state.checkpointDiffs().contains(id));
}

void RewindMcpTabView::pressDiff(const QString &id)
{
    // The press is judged from what the user sees now, open or closed, and from whether a diff is
    // loaded; the result says what to show and whether to load.
    const DiffPress press = diffButtonPress(isDiffExpanded(id), m_state.checkpointDiffs().contains(id));
    // A closed state is stored as well as an open one, so a deliberate close is on record even
    // when the checkpoint has a loaded diff.
    m_userToggledDiffs.insert(id, press.open);
    if (press.load) {
        // Forgets the earlier failure before the load begins. Done afterwards, it could wipe out a
        // new failure reported during the call, and left out, the row would go on passing the old
        // failure to its box.
        m_failedDiffs.remove(id);
        m_state.loadCheckpointDiff(id);
    }
    // Opening or closing without a load changes only the view's own map, which raises no store
    // signal, so the rows are refreshed here.
    refreshCheckpoints();
}

void RewindMcpTabView::pickFolderForCheckpoint()
{
    const auto folder = platform::FileDialogs::current().chooseFolder(
        this, u"Choose a folder to snapshot"_s, u"Create Snapshot"_s, QString());
    // Nothing is created when the dialog returns no folder.
    if (folder)
        m_state.createManualCheckpoint(*folder);
}

void RewindMcpTabView::openAgents()
{
    m_state.visit(CommandTab::Agents);
}

void RewindMcpTabView::refreshEmptyNotes()
{
    m_checkpointEmptyTitle->setText(tabparts::listNote(m_state, kCheckpointsEmptyNote));
    m_mcpEmptyTitle->setText(tabparts::listNote(m_state, kMcpTrafficEmptyNote));
}

void RewindMcpTabView::refreshFromStore()
{
    refreshEmptyNotes();
    refreshCheckpoints();
    refreshMcp();
}

void RewindMcpTabView::refreshCheckpoints()
{
    // Stands in for the list while there is no status. Being static, it can be bound to the
    // reference below just like the real list, so neither case copies the records.
    static const QList<CheckpointRecord> none;
    const auto &status = m_state.status();
    const QList<CheckpointRecord> &checkpoints = status ? status->checkpoints : none;
    // The switch shows counts for both sub-tabs and is filled here alone, so the number of MCP
    // events is needed too.
    const qsizetype mcpCount = status ? status->mcpEvents.size() : 0;

    const QList<ToolOption> options = rewindSubTabOptions(checkpoints.size(), mcpCount);
    QList<TraySegmentedOption> segments;
    for (const ToolOption &o : options)
        segments.append({o.value, o.label});
    m_subTabs->setOptions(segments);
    // Applied again after the options are set, so that the highlighted segment matches m_subTab
    // whatever the new options did to the selection.
    m_subTabs->setSelection(rawValue(m_subTab));

    // Capped at 2^30, which fits an int, because a list size can be wider than the int that
    // setCount() is given.
    m_checkpointCount->setCount(int(std::min<qsizetype>(checkpoints.size(), 1 << 30)));
    ToolWidgets::applyBadge(m_snapshotMode, snapshotModeBadge(m_state.policy().autoCheckpoint));
    m_checkpointEmpty->setVisible(checkpoints.isEmpty());
    m_checkpointList->setVisible(!checkpoints.isEmpty());

    const auto &diffs = m_state.checkpointDiffs();
    // Rows are matched by checkpoint id, and i is the position in the same list the ids came from.
    // The last callback captures local variables by reference, so it has to run within this call
    // and must not be stored for later.
    m_checkpointList->setRowsOf<CheckpointRow>(
        ToolWidgets::idsOf(checkpoints, [](const CheckpointRecord &c) { return c.id; }),
        [this] { return new CheckpointRow(this, m_state); },
        [&](CheckpointRow *row, qsizetype i) {
            const CheckpointRecord &c = checkpoints[i];
            const auto it = diffs.constFind(c.id);
            // Empty when no diff has been loaded for this checkpoint. Together with the failure
            // flag it decides what an open box shows.
            const std::optional<CheckpointDiff> diff = it == diffs.constEnd() ? std::nullopt : std::optional(*it);
            row->apply(c, isDiffExpanded(c.id), diff, m_failedDiffs.contains(c.id));
        });
}

void RewindMcpTabView::refreshMcp()
{
    static const QList<McpTrafficEvent> none;
    const auto &status = m_state.status();
    const QList<McpTrafficEvent> &events = status ? status->mcpEvents : none;
    // Counts the servers marked as proxied, not all those discovered; it stays 0 while there is no
    // status.
    qsizetype proxied = 0;
    if (status) {
        for (const DiscoveredMcpServer &s : status->mcpServers)
            proxied += s.proxied ? 1 : 0;
    }
    m_mcpHeaderButtonText->setText(mcpProxyButtonText(proxied));
    // The text changed in a label inside the button's content, so the button tells its layout to
    // ask for its size again; otherwise a longer count could be cut off.
    m_mcpHeaderButton->updateGeometry();
    m_mcpCount->setCount(int(std::min<qsizetype>(events.size(), 1 << 30)));
    m_mcpEmpty->setVisible(events.isEmpty());
    m_mcpList->setVisible(!events.isEmpty());
    // Works like the checkpoint list, with rows matched by event id, but needs no view state: an
    // event row depends on its event and the current time alone.
    m_mcpList->setRowsOf<McpEventRow>(
        ToolWidgets::idsOf(events, [](const McpTrafficEvent &e) { return e.id; }), [] { return new McpEventRow; },
        [&](McpEventRow *row, qsizetype i) { row->apply(events[i]); });
}

} // namespace gantrix
