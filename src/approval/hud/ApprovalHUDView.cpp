/*
 * Shows one approval request as a card with its command, details, countdown and answer buttons,
 * and swaps it for an outcome card once the request is resolved. build() creates the widgets; from
 * then on the model's changed signal drives refresh(), which copies the model's state into them.
 * showItem() runs inside refresh() just when a different request is displayed, so per-request work
 * stays apart from the updates that follow. Clicks, keys and hovering travel the other way, as
 * calls on the model, and their effect comes back through the next refresh().
 */
#include "approval/hud/ApprovalHUDView.h"

#include "approval/hud/AppStateHudHost.h"
#include "approval/hud/ApprovalHUDModel.h"
#include "approval/hud/HudText.h"
#include "core/AppState.h"
#include "platform/AccessibilitySettings.h"
#include "platform/Symbols.h"
#include "ui/foundation/AnimatedValue.h"
#include "ui/foundation/BrandLogos.h"
#include "ui/foundation/Buttons.h"
#include "ui/foundation/GantrixMotion.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixLabel.h"
#include "ui/foundation/GantrixType.h"
#include "ui/foundation/Keycap.h"
#include "ui/foundation/Painting.h"
#include "ui/foundation/SoftBadge.h"
#include "ui/foundation/StrokeCheckmark.h"
#include "ui/foundation/SymbolLabel.h"
#include "ui/foundation/TextRowLayout.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace gantrix {

namespace hudview {

// A rounded panel painted with theme tokens: the card, the command block, the error line.
class Frame : public QWidget
{
public:
    // A missing stroke means no border is drawn. The colours are kept as theme tokens and resolved
    // at each paint, so a change of appearance needs a repaint and no new frame.
    Frame(double radius, DynamicColor fill, std::optional<DynamicColor> stroke, bool shadow, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
        , m_shadow(shadow)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        // The shadow goes first, so that the fill covers the part of it under the panel, and the
        // border goes last, so that the fill does not cover it.
        if (m_shadow)
            Paint::shadow(&p, r, m_radius, GantrixTheme::cardShadow().resolve(this), 2, {0, 1});
        Paint::fill(&p, Paint::rounded(r, m_radius), m_fill.resolve(this));
        if (m_stroke)
            Paint::strokeInside(&p, r, m_radius, m_stroke->resolve(this), 0.5);
    }

private:
    double m_radius;
    DynamicColor m_fill;
    std::optional<DynamicColor> m_stroke;
    bool m_shadow;
};

// The copy button beside the command: a symbol on a hover tint.
class CopyButton : public QAbstractButton
{
public:
    explicit CopyButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFixedSize(22, 22);
        // Without a focus policy the button does not take the keyboard when clicked, and Esc and
        // Return keep reaching the view.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; the underMouse() test in
        // paintEvent() relies on that.
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("Copy command"));
        setAccessibleName(QStringLiteral("Copy command"));
    }
    // Switches the symbol and nothing more. The timed return to the copy symbol belongs to
    // copyCommand(), and showItem() clears the mark for a new request.
    void setCopied(bool copied)
    {
        m_copied = copied;
        update();
    }
    bool copied() const { return m_copied; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            Paint::fill(&p, Paint::rounded(QRectF(rect()), 5), GantrixTheme::hoverBg().resolve(this));
        p.setOpacity(isDown() ? 0.7 : 1.0);
        const QColor c
            = m_copied ? toneColors(SoftTone::success).ink.resolve(this) : GantrixTheme::muted().resolve(this);
        Symbols::paint(
            &p, QRectF(rect()), m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), c, 11);
    }

private:
    bool m_copied = false;
};

// The "Always allow <pattern> in <project>" row: one click target with its box.
class AllowRow : public QWidget
{
public:
    // A click does not flip m_on here. It calls the toggle, which changes the model, and the new
    // value arrives through set() on the next refresh, so the box shows what the model holds.
    AllowRow(std::function<void()> toggle, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_toggle(std::move(toggle))
    {
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(24);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(24, 4, 0, 3); // the 16-pt box and its 8-pt gap; 1 pt lower
        row->setSpacing(5);
        m_lead = new GantrixLabel(systemFont(11.5), GantrixTheme::ink(), this);
        m_lead->setText(QStringLiteral("Always allow"));
        m_lead->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_chip = new Frame(4.5, GantrixTheme::recessedBg(), GantrixTheme::border(), false, this);
        auto *chipRow = new QHBoxLayout(m_chip);
        chipRow->setContentsMargins(6, 1, 6, 1);
        m_pattern = new GantrixLabel(monoFont(11.5, QFont::Medium), GantrixTheme::ink(), m_chip);
        m_pattern->setMaxLines(1);
        m_pattern->setElideMode(Qt::ElideMiddle);
        chipRow->addWidget(m_pattern);
        m_chip->setMaximumWidth(205);
        m_project = new GantrixLabel(systemFont(11.5), GantrixTheme::ink(), this);
        m_project->setMaxLines(1);
        m_project->setElideMode(Qt::ElideMiddle);
        m_project->setMinimumWidth(56);
        row->addWidget(m_lead);
        row->addWidget(m_chip, 1);
        row->addWidget(m_project, 0);
        row->addStretch(0);
        // Presses on the texts and the chip fall through to the row, which is what makes the whole
        // row one click target.
        for (QWidget *w : {static_cast<QWidget *>(m_lead), static_cast<QWidget *>(m_chip),
                 static_cast<QWidget *>(m_pattern), static_cast<QWidget *>(m_project)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(const QString &pattern, const QString &project, bool on, bool enabled)
    {
        m_pattern->setText(pattern);
        m_chip->setToolTip(plainToolTip(pattern));
        m_project->setText(QStringLiteral("in ") + project);
        m_project->setToolTip(plainToolTip(project));
        const QFontMetricsF fm(m_pattern->font());
        // The minimum leaves room for an ellipsis and 40 more. The maximum is the pattern's own
        // width plus 13, the chip's two 6-pt side margins and 1 to spare: a pattern 100.2 wide
        // allows 101 + 13 = 114, while one 300 wide stops at 205 and is elided in the middle.
        m_chip->setMinimumWidth(std::min(205, int(std::ceil(fm.horizontalAdvance(QStringLiteral("…")))) + 40));
        m_chip->setMaximumWidth(std::min(205, int(std::ceil(fm.horizontalAdvance(pattern))) + 13));
        m_on = on;
        setEnabled(enabled);
        update();
    }
    bool isOn() const { return m_on; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isEnabled())
            m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row cancels the click. The pressed flag is read and then cleared
        // before the callback runs, so a repaint caused by the callback draws the box at full size
        // again.
        const bool click = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        update();
        if (click && isEnabled() && m_toggle)
            m_toggle();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double scale = m_pressed ? 0.92 : 1.0;
        // In a row 24 high the box starts at y = (24 - 16) / 2 + 0.5 = 4.5.
        const QRectF box(0, (height() - 16) / 2.0 + 0.5, 16, 16);
        p.save();
        // Moving the origin to the box's centre and back makes the pressed box shrink around its
        // own middle instead of sliding towards the row's top left corner.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        if (!isEnabled())
            p.setOpacity(0.45);
        Paint::fill(&p, Paint::rounded(box, 5),
            m_on ? GantrixTheme::primary().resolve(this) : GantrixTheme::surface().resolve(this));
        // The checked colour wins over the hover colour, which wins over the resting one.
        const DynamicColor &edge = m_on ? GantrixTheme::primary()
            : underMouse()              ? GantrixTheme::borderStrong()
                                        : GantrixTheme::border();
        Paint::strokeInside(&p, box, 5, edge.resolve(this), 1);
        if (m_on)
            Symbols::paint(&p, box, QStringLiteral("checkmark"), GantrixTheme::onPrimary().resolve(this), 9.5);
        p.restore();
    }

private:
    std::function<void()> m_toggle;
    GantrixLabel *m_lead;
    Frame *m_chip;
    GantrixLabel *m_pattern;
    GantrixLabel *m_project;
    bool m_on = false;
    bool m_pressed = false;
};

// "Paused" or "Touch ID" in a capsule; it keeps its place in the row when hidden, and grows
// from 0.94 while it fades in (fades only, under Reduce Motion).
class PausePill : public QWidget
{
public:
    explicit PausePill(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_shown(new AnimatedValue(this))
    {
        setFixedHeight(18);
    }
    void set(bool visible, bool touchId, bool reduceMotion)
    {
        m_touchId = touchId;
        m_reduceMotion = reduceMotion;
        // refresh() calls this on each model change, also while a fade is running. Comparing with
        // the target, not with the current value, lets a fade already heading the right way carry
        // on instead of being started again.
        if (m_shown->target() != (visible ? 1.0 : 0.0))
            m_shown->animateTo(
                visible ? 1.0 : 0.0, GantrixMotion::choose(GantrixMotion::hover(), GantrixMotion::Reduced::Fade));
        update();
    }
    bool isShown() const { return m_shown->target() > 0; }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(systemFont(10.5, QFont::Medium));
        // Takes the wider of the two labels, so changing from one to the other does not move the
        // rest of the footer. Widths of 38.2 for "Paused" and 60.4 for "Touch ID" with its symbol
        // give 61 + 12 = 73, the 12 being 6 of padding at each end.
        const double text = std::max(fm.horizontalAdvance(QStringLiteral("Paused")),
            fm.horizontalAdvance(QStringLiteral("Touch ID")) + Symbols::boxSize(9.5) + 3.5);
        return {int(std::ceil(text)) + 12, 18};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double shown = m_shown->value();
        // A faded-out pill paints nothing, yet the widget itself is not hidden, so the layout goes
        // on reserving its width.
        if (shown <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(shown);
        const QFont font = systemFont(10.5, QFont::Medium);
        const QFontMetricsF fm(font);
        const QString label = m_touchId ? QStringLiteral("Touch ID") : QStringLiteral("Paused");
        const double symbol = m_touchId ? Symbols::boxSize(9.5) + 3.5 : 0;
        // The capsule is measured for the label in use, with the same padding as sizeHint(), and
        // drawn from the left edge, so the shorter label leaves its spare width on the right.
        const double w = fm.horizontalAdvance(label) + symbol + 12;
        const QRectF pill(0, 0, w, 18);
        // Size follows the fade: 0.97 when half shown, 1 at the end. Under Reduce Motion it stays
        // at 1 and the opacity alone changes.
        const double scale = m_reduceMotion ? 1.0 : 0.94 + 0.06 * shown;
        p.translate(pill.center());
        p.scale(scale, scale);
        p.translate(-pill.center());
        Paint::fill(&p, Paint::capsule(pill),
            m_touchId ? toneColors(SoftTone::info).fill.resolve(this) : GantrixTheme::hoverBg().resolve(this));
        const QColor ink
            = m_touchId ? toneColors(SoftTone::info).ink.resolve(this) : GantrixTheme::muted().resolve(this);
        double x = 6;
        if (m_touchId) {
            Symbols::paint(&p, QRectF(x, 0, Symbols::boxSize(9.5), 18), QStringLiteral("touchid"), ink, 9.5);
            x += symbol;
        }
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(x, 0, w - x, 18), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

private:
    AnimatedValue *m_shown;
    bool m_touchId = false;
    bool m_reduceMotion = false;
};

namespace {

// There is no default label, so a compiler that checks switches over enums can point at a newly
// added kind. A value not handled here falls out of the switch and gets the timeout glyph.
StrokeCheckmark::Kind glyphKind(ResolvedOutcome::Kind kind)
{
    switch (kind) {
    case ResolvedOutcome::Kind::approved:
        return StrokeCheckmark::Kind::checkmark;
    case ResolvedOutcome::Kind::blocked:
        return StrokeCheckmark::Kind::cross;
    case ResolvedOutcome::Kind::lockedReadOnly:
        return StrokeCheckmark::Kind::lock;
    case ResolvedOutcome::Kind::timedOut:
        break;
    }
    return StrokeCheckmark::Kind::timeout;
}

// Pairs with glyphKind(): a new outcome kind needs a case in both. Blocked and timed out share the
// danger tone and are told apart by the glyph.
SoftTone glyphTone(ResolvedOutcome::Kind kind)
{
    switch (kind) {
    case ResolvedOutcome::Kind::approved:
        return SoftTone::success;
    case ResolvedOutcome::Kind::lockedReadOnly:
        return SoftTone::info;
    case ResolvedOutcome::Kind::blocked:
    case ResolvedOutcome::Kind::timedOut:
        break;
    }
    return SoftTone::danger;
}

} // namespace

// The command, selectable, wrapped anywhere, in the theme's ink; a long one scrolls inside
// 44 to 74 pt with a slim indicator.
class CommandView : public QTextEdit
{
public:
    explicit CommandView(QWidget *parent = nullptr)
        : QTextEdit(parent)
    {
        setReadOnly(true);
        setAcceptRichText(false);
        setUndoRedoEnabled(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Text can be selected with the mouse without the view losing the keyboard to this widget.
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Both scroll bars are hidden but still keep range and value: the wheel scrolls through
        // them, and paintEvent() reads the vertical one to place its indicator.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(gantrixFont(GantrixType::mono));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // refresh() sizes the widget from the document's height, so a document margin would show
        // up as extra space around the command.
        document()->setDocumentMargin(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The indicator is painted on the viewport at a place worked out from the bar's value.
        // Redrawing just the newly exposed lines after a scroll would leave it at its old place.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    }

    void setCommand(const QString &text, bool scrolls)
    {
        // An invalid colour differs from the resolved ink, so the next paint colours the new text
        // even when the appearance has not changed.
        m_inked = QColor();
        setPlainText(text);
        m_scrolls = scrolls;
    }
    bool scrolls() const { return m_scrolls; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The ink follows the appearance this view is drawn in, which can change between paints.
        const QColor ink = GantrixTheme::ink().resolve(this);
        // Recolouring comes before the base class paints, so the text has the right ink in the
        // same pass. Changing the format asks for a further repaint; remembering the ink in
        // m_inked keeps that from going round without end.
        if (ink != m_inked) {
            m_inked = ink;
            QTextCursor all(document());
            all.select(QTextCursor::Document);
            QTextCharFormat format;
            format.setForeground(ink);
            all.mergeCharFormat(format);
        }
        QTextEdit::paintEvent(event);
        QScrollBar *bar = verticalScrollBar();
        // A maximum of 0 means the text fits. Returning here also keeps the division by the
        // maximum below from meeting a zero.
        if (!m_scrolls || bar->maximum() <= 0)
            return;
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const double h = viewport()->height();
        // The bar's maximum is the height that lies out of view, so adding the viewport gives the
        // whole text. With 74 visible and a maximum of 74 the total is 148 and the indicator 74 *
        // 74 / 148 = 37 long; at value 37 its top is (74 - 37) * 37 / 74 = 18.5. Very long text
        // stops shrinking it at 12.
        const double total = h + bar->maximum();
        const double length = std::max(12.0, h * h / total);
        const double top = (h - length) * bar->value() / bar->maximum();
        Paint::fill(&p, Paint::capsule(QRectF(viewport()->width() - 3, top, 3, length)),
            GantrixTheme::borderStrong().resolve(this));
    }

private:
    QColor m_inked;
    bool m_scrolls = false;
};

// The outcome card: the glyph, what was decided, the request, "just now". A click continues.
class OutcomeCard : public QAbstractButton
{
public:
    OutcomeCard(bool animateGlyph, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(52);
        setToolTip(QStringLiteral("Click or press Esc to continue immediately"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(11);
        m_glyph = new StrokeCheckmark(22, SoftTone::success, animateGlyph, StrokeCheckmark::Kind::checkmark, this);
        row->addWidget(m_glyph, 0, Qt::AlignVCenter);
        auto *col = new QVBoxLayout;
        col->setSpacing(1);
        m_title = new GantrixLabel(gantrixFont(GantrixType::bodyMedium), GantrixTheme::ink(), this);
        m_title->setMaxLines(1);
        m_title->setElideMode(Qt::ElideRight);
        m_detail = new GantrixLabel(monoFont(11.5), GantrixTheme::muted(), this);
        m_detail->setMaxLines(1);
        m_detail->setElideMode(Qt::ElideRight);
        col->addStretch(1);
        col->addWidget(m_title);
        col->addWidget(m_detail);
        col->addStretch(1);
        row->addLayout(col, 1);
        row->addSpacing(8);
        m_when = new GantrixLabel(systemFont(11, QFont::Normal, 0, true), GantrixTheme::placeholder(), this);
        m_when->setText(QStringLiteral("just now"));
        m_when->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(m_when, 0, Qt::AlignVCenter);
        // A click on the glyph or a text has to land on the button itself. findChildren() sees
        // only widgets that exist already, so this loop must stay after the last child is created.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Runs on each refresh while the request is resolved, so it may be called repeatedly with the
    // same outcome and does no more than set values.
    void set(const ResolvedOutcome &outcome, const ApprovalRequest &request)
    {
        m_glyph->setTone(glyphTone(outcome.kind));
        m_glyph->setKind(glyphKind(outcome.kind));
        m_title->setText(outcome.title());
        // The command is converted without LineFeeds::Keep, unlike in the command block, because
        // this label has a single line.
        m_detail->setText(HudText::visible(request.client) + QStringLiteral(" · ") + HudText::visible(request.cmd));
        setAccessibleName(outcome.title());
    }
    QString title() const { return m_title->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isDown() ? 0.7 : 1.0);
        const QRectF r(rect());
        Paint::shadow(&p, r, 14, GantrixTheme::cardShadow().resolve(this), 2, {0, 1});
        Paint::fill(&p, Paint::rounded(r, 14), GantrixTheme::surface().resolve(this));
        Paint::strokeInside(&p, r, 14, GantrixTheme::cardStroke().resolve(this), 0.5);
    }

private:
    StrokeCheckmark *m_glyph;
    GantrixLabel *m_title;
    GantrixLabel *m_detail;
    GantrixLabel *m_when;
};

} // namespace hudview

using namespace hudview;

namespace {

// Adding the value label to the row's layout makes the row its parent, whatever parent it was
// created with. Hiding or deleting the returned row therefore takes the label with it. The fixed
// 76-pt name column lines up the values of successive rows.
QWidget *detailRow(const QString &label, GantrixLabel *value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *name = new GantrixLabel(systemFont(11.5, QFont::Medium), GantrixTheme::muted(), row);
    name->setText(label);
    name->setMaxLines(1);
    name->setElideMode(Qt::ElideRight);
    name->setFixedWidth(76);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(value, 1);
    return row;
}

} // namespace

// The order of the members matters. They are destroyed from last to first, so the model goes
// before the host it was given, and the host before the clock it was given.
struct ApprovalHUDView::Owned
{
    std::shared_ptr<HudClock> clock;
    std::unique_ptr<AppStateHudHost> host;
    std::unique_ptr<ApprovalHUDModel> model;
};

// The view keeps a reference to this model and does not own it, so the model has to outlive the
// view. m_copyText holds the clipboard write as a replaceable function.
ApprovalHUDView::ApprovalHUDView(ApprovalHUDModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_copyText([](const QString &text) { QGuiApplication::clipboard()->setText(text); })
{
    build();
}

// Builds a clock, host and model of its own around the store and passes them to the owning
// constructor. They are made inside the lambda because the model has to exist before the delegated
// constructor binds its reference and build() reads from it.
ApprovalHUDView::ApprovalHUDView(AppState &store, bool skipEntranceAnimation, QWidget *parent)
    : ApprovalHUDView(
        [&store, skipEntranceAnimation] {
            auto owned = std::make_unique<Owned>();
            owned->clock = systemHudClock();
            owned->host = std::make_unique<AppStateHudHost>(store, *owned->clock);
            ApprovalHUDModel::Options options;
            options.skipEntranceAnimation = skipEntranceAnimation;
            options.staticPreview = GantrixTheme::isStaticPreview();
            options.reduceMotion = AccessibilitySettings::reduceMotion();
            // No device-owner check: outside the panel a guarded approval fails like a refused one.
            owned->model = std::make_unique<ApprovalHUDModel>(*owned->host, nullptr, owned->clock, options);
            return owned;
        }(),
        parent)
{
    // A new active approval goes through sync(). A change in the queue alone is forwarded from
    // signal to signal, which makes refresh() read queuedCount() again without a sync.
    connect(&store, &AppState::activeApprovalChanged, &m_model, &ApprovalHUDModel::sync);
    connect(&store, &AppState::approvalQueueChanged, &m_model, &ApprovalHUDModel::changed);
    // The home folder is set before the first sync() because showItem() uses it for the directory
    // line and does not run twice for the same request. The explicit sync() picks up an approval
    // that was active before the signals were connected.
    m_home = store.homeDirectory();
    m_model.sync();
}

// m_model is bound through m_owned, which requires m_owned to be declared before m_model in the
// class: members are initialised in order of declaration, not in the order written here.
ApprovalHUDView::ApprovalHUDView(std::unique_ptr<Owned> owned, QWidget *parent)
    : QWidget(parent)
    , m_owned(std::move(owned))
    , m_model(*m_owned->model)
    , m_copyText([](const QString &text) { QGuiApplication::clipboard()->setText(text); })
{
    build();
}

void ApprovalHUDView::build()
{
    setFixedWidth(kTrayWidth);
    // The view is the widget that takes the keyboard; the buttons and the command text inside it
    // decline focus.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *tray = new QVBoxLayout(this);
    tray->setContentsMargins(4, 4, 4, 4);
    tray->setSpacing(0);
    buildPending();
    buildOutcome();
    tray->addWidget(m_pending);
    tray->addWidget(m_outcome);
    // The first refresh() comes last because it touches widgets from both build functions. It also
    // gives the view a consistent state before the model has signalled anything.
    connect(&m_model, &ApprovalHUDModel::changed, this, &ApprovalHUDView::refresh);
    refresh();
}

// Defined here, where Owned is a complete type; std::unique_ptr cannot delete an incomplete one.
ApprovalHUDView::~ApprovalHUDView() = default;

void ApprovalHUDView::setHomeDirectory(const QString &home)
{
    m_home = home;
    // The request has not changed, so refresh() would skip showItem() and leave the old directory
    // text. An empty key matches no request and forces the item to be filled in again.
    m_shownKey.clear();
    refresh();
}

void ApprovalHUDView::buildPending()
{
    m_pending = new QWidget(this);
    auto *pending = new QVBoxLayout(m_pending);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(0);

    m_card = new Frame(14, GantrixTheme::surface(), GantrixTheme::cardStroke(), true, m_pending);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(13, 13, 13, 13);
    card->setSpacing(12);

    // Header: who asks, where, how many wait, how risky.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    // Kept because showItem() swaps the agent badge inside this layout for each new request. The
    // badge made next is a placeholder with an empty name that holds the position until then.
    m_header = header;
    m_agent = new AgentLogoBadge(QString(), true, 30, m_card);
    header->addWidget(m_agent, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QFont titleFont = gantrixFont(GantrixType::cardTitle);
    titleFont.setWeight(QFont::DemiBold);
    m_title = new GantrixLabel(titleFont, GantrixTheme::ink(), m_card);
    m_title->setMaxLines(1);
    m_title->setElideMode(Qt::ElideRight);
    titles->addWidget(m_title);
    auto *projectRow = new TextRowLayout;
    projectRow->setSpacing(5);
    m_project = new GantrixLabel(gantrixFont(GantrixType::detail), defaultColor(GantrixType::detail), m_card);
    m_project->setMaxLines(1);
    m_project->setElideMode(Qt::ElideMiddle);
    m_queueDot = new GantrixLabel(gantrixFont(GantrixType::detail), defaultColor(GantrixType::detail), m_card);
    m_queueDot->setText(QStringLiteral("·"));
    m_queueDot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_queued = new GantrixLabel(systemFont(11.5, QFont::Medium, 0, true), toneColors(SoftTone::warning).ink, m_card);
    m_queued->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    projectRow->addWidget(m_project, 0);
    projectRow->addWidget(m_queueDot);
    projectRow->addWidget(m_queued);
    projectRow->addStretch(1);
    titles->addLayout(projectRow);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    m_badge = new SoftBadge(QString(), SoftTone::neutral, {.leadingDot = true}, m_card);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    card->addLayout(header);

    // The command block.
    m_commandBlock = new Frame(10, GantrixTheme::recessedBg(), GantrixTheme::border(), false, m_card);
    auto *block = new QVBoxLayout(m_commandBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    auto *commandRow = new QHBoxLayout;
    commandRow->setContentsMargins(12, 10, 12, 10);
    commandRow->setSpacing(8);
    auto *prompt = new GantrixLabel(monoFont(12, QFont::DemiBold), GantrixTheme::placeholder(), m_commandBlock);
    prompt->setText(QStringLiteral("$"));
    prompt->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    prompt->setContentsMargins(0, 1, 0, 0);
    commandRow->addWidget(prompt, 0, Qt::AlignTop);
    m_command = new CommandView(m_commandBlock);
    commandRow->addWidget(m_command, 1, Qt::AlignTop);
    m_copy = new CopyButton(m_commandBlock);
    connect(m_copy, &QAbstractButton::clicked, this, &ApprovalHUDView::copyCommand);
    commandRow->addWidget(m_copy, 0, Qt::AlignTop);
    block->addLayout(commandRow);
    auto *divider = new Frame(0, GantrixTheme::borderSubtle(), std::nullopt, false, m_commandBlock);
    divider->setFixedHeight(1);
    block->addWidget(divider);
    auto *details = new QVBoxLayout;
    details->setContentsMargins(12, 9, 12, 9);
    details->setSpacing(6);
    m_directory = new GantrixLabel(monoFont(11.5), GantrixTheme::ink(), m_commandBlock);
    m_directory->setMaxLines(1);
    m_directory->setElideMode(Qt::ElideMiddle);
    details->addWidget(detailRow(QStringLiteral("Directory"), m_directory, m_commandBlock));
    m_reasons = new GantrixLabel(systemFont(11.5), GantrixTheme::ink(), m_commandBlock);
    m_reasons->setMaxLines(2);
    // The row is kept, not just its label, so that the "Why flagged" caption disappears too when a
    // request carries no reasons.
    m_reasonsRow = detailRow(QStringLiteral("Why flagged"), m_reasons, m_commandBlock);
    details->addWidget(m_reasonsRow);
    block->addLayout(details);
    card->addWidget(m_commandBlock);

    // The new value is the opposite of what the model holds, not of what the row shows, so a click
    // cannot act on an outdated box.
    m_allow = new AllowRow([this] { m_model.setAlwaysAllow(!m_model.alwaysAllow()); }, m_card);
    card->addWidget(m_allow);

    m_errorLine = new Frame(7, toneColors(SoftTone::danger).fill, std::nullopt, false, m_card);
    auto *error = new QHBoxLayout(m_errorLine);
    error->setContentsMargins(9, 5, 9, 5);
    error->setSpacing(6);
    error->addWidget(new SymbolLabel(QStringLiteral("touchid"), 11, toneColors(SoftTone::danger).ink), 0);
    m_errorText = new GantrixLabel(systemFont(11.5, QFont::Medium), toneColors(SoftTone::danger).ink, m_errorLine);
    m_errorText->setMaxLines(1);
    m_errorText->setElideMode(Qt::ElideRight);
    error->addWidget(m_errorText, 1);
    card->addWidget(m_errorLine);
    pending->addWidget(m_card);

    // Footer: the countdown, then Lock Read-Only, Block and Approve.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 8, 4, 4);
    footer->setSpacing(6);
    auto *countdown = new QHBoxLayout;
    countdown->setSpacing(5);
    // Has no parent yet. It gets one when the footer, with this layout nested in it, is added to
    // the layout of m_pending at the end of this function.
    m_clockIcon = new SymbolLabel(QStringLiteral("clock"), 13, GantrixTheme::muted(), 14);
    countdown->addWidget(m_clockIcon, 0, Qt::AlignVCenter);
    m_countdown = new GantrixLabel(systemFont(11.5, QFont::Normal, 0, true), GantrixTheme::muted(), m_pending);
    m_countdown->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    countdown->addWidget(m_countdown, 0, Qt::AlignVCenter);
    m_pill = new PausePill(m_pending);
    countdown->addWidget(m_pill, 0, Qt::AlignVCenter);
    footer->addLayout(countdown);
    footer->addStretch(1);
    footer->addSpacing(8);

    QuietSecondaryButtonStyle lockStyle;
    lockStyle.controlHeight = 27;
    lockStyle.cornerRadius = 8;
    lockStyle.iconOnly = true;
    m_lock = new QuietSecondaryButton(QString(), lockStyle, m_pending);
    m_lock->setSymbol(QStringLiteral("lock"));
    m_lock->setToolTip(QStringLiteral("Deny and switch corvantix to Read-Only mode"));
    m_lock->setAccessibleName(QStringLiteral("Lock Read-Only"));
    // The three answer buttons just forward to the model. The card changes when the model signals
    // the result, not as a direct effect of the click.
    connect(m_lock, &QAbstractButton::clicked, this, [this] { m_model.lockReadOnly(); });
    footer->addWidget(m_lock);

    QuietSecondaryButtonStyle blockStyle;
    blockStyle.controlHeight = 27;
    blockStyle.cornerRadius = 8;
    blockStyle.leadingPadding = 11;
    blockStyle.trailingPadding = 6;
    m_block = new QuietSecondaryButton(QStringLiteral("Block"), blockStyle, m_pending);
    m_block->setKeycap(QStringLiteral("Esc"));
    connect(m_block, &QAbstractButton::clicked, this, [this] { m_model.block(); });
    footer->addWidget(m_block);

    BeveledPrimaryButtonStyle approveStyle;
    approveStyle.controlHeight = 27;
    approveStyle.cornerRadius = 8;
    approveStyle.leadingPadding = 11;
    approveStyle.trailingPadding = 6;
    m_approve = new BeveledPrimaryButton(QString(), approveStyle, m_pending);
    auto *approveContent = new QWidget;
    auto *approveRow = new QHBoxLayout(approveContent);
    approveRow->setContentsMargins(0, 0, 0, 0);
    approveRow->setSpacing(6);
    // Belongs to the button's content but is shown only when approving needs a presence check;
    // refreshFooter() switches it together with the spacing around it.
    m_approveSymbol = new SymbolLabel(QStringLiteral("touchid"), 12, GantrixTheme::onPrimary());
    approveRow->addWidget(m_approveSymbol, 0, Qt::AlignVCenter);
    auto *approveText = new GantrixLabel(systemFont(12, QFont::Medium, -0.08), GantrixTheme::onPrimary());
    approveText->setText(QStringLiteral("Approve"));
    approveText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    approveRow->addWidget(approveText, 0, Qt::AlignVCenter);
    approveRow->addWidget(new Keycap(QStringLiteral("⌘↵"), true), 0, Qt::AlignVCenter);
    m_approve->setContentWidget(approveContent);
    m_approve->setAccessibleName(QStringLiteral("Approve"));
    connect(m_approve, &QAbstractButton::clicked, this, [this] { m_model.approve(); });
    footer->addWidget(m_approve);
    // A clicked button must not keep the keyboard: Return and Esc should go through handleKey()
    // and mean the same whichever button was used last.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(m_lock), static_cast<QAbstractButton *>(m_block),
             static_cast<QAbstractButton *>(m_approve)})
        b->setFocusPolicy(Qt::NoFocus);
    pending->addLayout(footer);
}

void ApprovalHUDView::buildOutcome()
{
    // The glyph's animation is settled here, once, from the option the model has when the view is
    // built.
    m_outcome = new OutcomeCard(!m_model.options().skipEntranceAnimation, this);
    connect(m_outcome, &QAbstractButton::clicked, this, [this] { m_model.continueNow(); });
}

QWidget *ApprovalHUDView::approveButton() const
{
    return m_approve;
}
QWidget *ApprovalHUDView::blockButton() const
{
    return m_block;
}
QWidget *ApprovalHUDView::lockButton() const
{
    return m_lock;
}
QWidget *ApprovalHUDView::outcomeCard() const
{
    return m_outcome;
}
QWidget *ApprovalHUDView::allowRow() const
{
    return m_allow;
}

// Fills in what stays the same for the life of one request. The caller must have checked that an
// item is displayed, because it is dereferenced without a test; refresh() does so.
void ApprovalHUDView::showItem()
{
    const HudItem &item = *m_model.displayedItem();
    const ApprovalRequest &r = item.request;
    const QString client = HudText::visible(r.client);
    const QString project = HudText::visible(r.project);

    // The badge draws one agent's mark for its life: a new request gets a new one.
    auto *agent = new AgentLogoBadge(r.client, true, 30, m_card);
    // replaceWidget() puts the new badge in the old one's place and returns the layout item that
    // held the old one. That item now belongs to the caller and is separate from the widget, so
    // both are deleted.
    delete m_header->replaceWidget(m_agent, agent);
    delete m_agent;
    m_agent = agent;
    m_title->setText(client + QStringLiteral(" wants to run a command"));
    m_title->setToolTip(plainToolTip(m_title->text()));
    m_project->setText(project);
    m_project->setToolTip(plainToolTip(project));
    // One normalised risk word drives both the label and the tone.
    m_badge->setText(HudText::visible(item.risk.badgeLabel()));
    m_badge->setTone(GantrixTheme::toneForRisk(item.risk.normalized()));

    const QString shown = HudText::visible(r.cmd, HudText::LineFeeds::Keep);
    // Line feeds are kept, so a command of several lines is shown as several lines. Whether it
    // counts as long is judged on this converted text, the same text refresh() measures.
    static_cast<CommandView *>(m_command)->setCommand(shown, HudText::isLongCommand(shown));
    // The check mark stands for the previous request's command and must not carry over to this
    // one.
    m_copy->setCopied(false);

    // The label may shorten the path with the help of the home folder; the tooltip starts from the
    // full one.
    m_directory->setText(HudText::visible(HudText::displayedDirectory(r.cwd, m_home)));
    m_directory->setToolTip(plainToolTip(HudText::visible(r.cwd)));
    m_reasonsRow->setVisible(!r.reasons.isEmpty());
    QStringList reasons;
    for (const QString &reason : r.reasons)
        reasons << HudText::visible(reason);
    // The label holds two lines at most, so the tooltip lists the reasons in full, one to a line.
    m_reasons->setText(HudText::joinedReasons(reasons));
    m_reasons->setToolTip(plainToolTip(reasons.join(QLatin1Char('\n'))));
}

// Brings the widgets in line with the model and may be called at any time. With no item it stops
// after setting visibility and leaves the old contents in place.
void ApprovalHUDView::refresh()
{
    const auto &item = m_model.displayedItem();
    // An embedded view hides itself when there is nothing to show. One without a parent stays
    // visible even then.
    setVisible(item.has_value() || !parentWidget());
    if (!item)
        return;
    // The serial tells apart two requests that reuse one id: "a1" received again changes the key
    // from "a1#7" to "a1#8". While the key stays the same, showItem() is skipped, so countdown
    // updates do not disturb a text selection, the scroll position or the copy mark.
    const QString key = item->request.id + QLatin1Char('#') + QString::number(item->serial);
    if (key != m_shownKey) {
        m_shownKey = key;
        showItem();
    }
    const ApprovalRequest &r = item->request;

    const bool resolved = m_model.isResolved();
    m_pending->setVisible(!resolved);
    m_outcome->setVisible(resolved);
    // The outcome is dereferenced, so it is read only once the model reports the request as
    // resolved.
    if (resolved)
        m_outcome->set(*m_model.resolvedOutcome(), r);

    m_queueDot->setVisible(m_model.queuedCount() > 0);
    m_queued->setVisible(m_model.queuedCount() > 0);
    m_queued->setText(QStringLiteral("+") + QString::number(m_model.queuedCount()) + QStringLiteral(" queued"));

    // Without a suggested pattern there is nothing to allow for good, so the row goes away.
    // Otherwise it is locked while a presence check runs and after the decision, when the choice
    // may no longer change.
    m_allow->setVisible(!r.suggestedPattern.isEmpty());
    m_allow->set(HudText::visible(r.suggestedPattern), HudText::visible(r.project), m_model.alwaysAllow(),
        !resolved && !m_model.isAuthenticating());

    m_errorLine->setVisible(m_model.authErrorMessage().has_value());
    m_errorText->setText(m_model.authErrorMessage().value_or(QString()));

    refreshFooter();

    // The command's height: its text for a short command, 44 to 74 pt of scroll for a long one.
    const QString shown = m_command->toPlainText();
    // What the layouts leave for the text: the tray's margins (8), the card's (26), the command
    // row's (24), then the prompt (8), a gap (8), the copy button (22) and another gap (8), 104 in
    // all. A tray 400 wide would leave 296. Changing a margin in buildPending() means changing it
    // here as well.
    const int textWidth = std::max(40, kTrayWidth - 8 - 26 - 24 - 8 - 8 - 22 - 8);
    // The height depends on where lines wrap, and the layout may not have given the widget its
    // final width yet, so the document is wrapped at the computed width before it is measured.
    m_command->document()->setTextWidth(textWidth);
    const int natural = int(std::ceil(m_command->document()->size().height()));
    // For a long command an ideal height of 30 becomes 44, 60 stays 60 and 200 becomes 74, with
    // the rest reached by scrolling. A short command gets its wrapped height, but at least one
    // line, so an empty one does not collapse the block.
    m_command->setFixedHeight(HudText::isLongCommand(shown)
            ? std::clamp(HudText::idealCommandScrollHeight(shown), 44, 74)
            : std::max(natural, QFontMetrics(m_command->font()).height()));
    update();
}

void ApprovalHUDView::refreshFooter()
{
    const bool authenticating = m_model.isAuthenticating();
    const bool hovering = m_model.isHovering();
    const DynamicColor countdownColor
        = m_model.countdownWarning() ? toneColors(SoftTone::warning).ink : GantrixTheme::muted();
    // A running presence check takes precedence over hovering, and hovering over the plain clock.
    // The icon turns to the info colour during the check, while the countdown text keeps its own
    // normal or warning colour.
    m_clockIcon->setName(authenticating ? QStringLiteral("touchid")
            : hovering                  ? QStringLiteral("pause.circle")
                                        : QStringLiteral("clock"));
    m_clockIcon->setColor(authenticating ? toneColors(SoftTone::info).ink : countdownColor);
    m_countdown->setText(QStringLiteral("Expires in ") + QString::number(m_model.secondsLeft()) + QStringLiteral("s"));
    m_countdown->setColor(countdownColor);
    m_pill->set(m_model.isPaused(), authenticating, m_model.options().reduceMotion);

    const bool needsCheck = m_model.needsPresenceCheck();
    // isVisibleTo() tells whether the symbol would show if the button did. isVisible() would be
    // false whenever the panel is hidden and would misjudge the state. Comparing first means the
    // padding and style are set only when the need for a check changes.
    if (m_approveSymbol->isVisibleTo(m_approve) != needsCheck) {
        m_approveSymbol->setVisible(needsCheck);
        static_cast<QHBoxLayout *>(m_approveSymbol->parentWidget()->layout())->setSpacing(needsCheck ? 5 : 6);
        BeveledPrimaryButtonStyle style = m_approve->buttonStyle();
        style.leadingPadding = needsCheck ? 9 : 11;
        m_approve->setButtonStyle(style);
    }
    m_approve->setToolTip(
        needsCheck ? QStringLiteral("Verify with Touch ID before approving") : QStringLiteral("Approve command"));
    // Approving has a condition of its own, apart from the one shared by Block and Lock. These
    // flags govern clicks; handleKey() calls the model directly.
    m_approve->setEnabled(m_model.canApprove());
    m_block->setEnabled(m_model.canDecide());
    m_lock->setEnabled(m_model.canDecide());
}

void ApprovalHUDView::copyCommand()
{
    const auto &item = m_model.displayedItem();
    if (!item)
        return;
    // Copies the command exactly as the request holds it, not the converted text on display, so
    // what is pasted can differ from what the card shows.
    if (m_copyText)
        m_copyText(item->request.cmd);
    m_copy->setCopied(true);
    // Each press restarts the 1.2 s before the check mark goes back.
    static const char *kResetProperty = "gantrixCopyGeneration";
    // A press at 0 ms stores 1 and one at 800 ms stores 2. The first timer fires at 1200 ms, finds
    // 2 instead of 1 and does nothing; the second clears the mark at 2000 ms. With the button as
    // the timer's context, a pending call is dropped if the button is destroyed.
    const int generation = m_copy->property(kResetProperty).toInt() + 1;
    m_copy->setProperty(kResetProperty, generation);
    QTimer::singleShot(1200, m_copy, [copy = m_copy, generation] {
        if (copy->property(kResetProperty).toInt() == generation)
            copy->setCopied(false);
    });
}

// Returns true when the key was used, so that the caller can accept the event, and false to let it
// travel on.
bool ApprovalHUDView::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The Enter key on the number pad arrives with the keypad modifier, which would otherwise make
    // it fail the comparisons below.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        m_model.escape();
        return true;
    }
    // Return counts plain or with Control; with Shift, for instance, it is not handled. Approval
    // by key has its own entry point in the model, separate from the button's approve().
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        m_model.approveFromKeyboard();
        return true;
    }
    return false;
}

void ApprovalHUDView::keyPressEvent(QKeyEvent *event)
{
    // Repeats from a held key are not taken as answers: a Return still down when the next request
    // appears must not decide that one too.
    if (!event->isAutoRepeat() && handleKey(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void ApprovalHUDView::enterEvent(QEnterEvent *event)
{
    // Moving onto a button or label inside the view does not count as leaving it, so the flag
    // holds for as long as the pointer is anywhere over the tray. refreshFooter() shows its effect
    // in the icon and the pill.
    m_model.setHovering(true);
    QWidget::enterEvent(event);
}

void ApprovalHUDView::leaveEvent(QEvent *event)
{
    m_model.setHovering(false);
    QWidget::leaveEvent(event);
}

void ApprovalHUDView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // The radius of 18 is the card's 14 plus the 4-pt tray margin, which keeps the two rounded
    // corners concentric.
    Paint::fill(&p, Paint::rounded(r, 18), GantrixTheme::trayBg().resolve(this));
    Paint::strokeInside(&p, r, 18, GantrixTheme::border().resolve(this), 0.5);
}

} // namespace gantrix
