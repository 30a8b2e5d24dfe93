/*
 * Turns SVG path text into absolute move, line, curve and close commands. parse() walks the bytes
 * with a Reader, which cuts out numbers and arc flags, and keeps the pen position, subpath start,
 * current command and last control point in a State. Arcs are handed to addArc(), which appends
 * cubic segments to the same list.
 */
#include "core/foundation/SvgPathParser.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace gantrix::SvgPathParser {

namespace {
bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}
bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool startsNumber(char c)
{
    return isDigit(c) || c == '+' || c == '-' || c == '.';
}

// A cursor over bytes it doesn't own: the QByteArray must outlive it and stay unmodified. peek()
// and advance() don't check bounds, so callers test atEnd() first.
class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : m_d(data.constData())
        , m_n(data.size())
    { }

    qsizetype pos() const { return m_i; }
    bool atEnd() const { return m_i >= m_n; }
    char peek() const { return m_d[m_i]; }
    void advance() { ++m_i; }
    void skipSeparators()
    {
        while (m_i < m_n && isSeparator(m_d[m_i]))
            ++m_i;
    }
    bool nextStartsNumber()
    {
        skipSeparators();
        return !atEnd() && startsNumber(peek());
    }

    // Scans the extent of one number by hand, then converts it. Numbers need no separator between
    // them: "10-5" reads as 10 and -5, and "1.5.5" as 1.5 and .5. On failure the cursor stays at
    // the offending byte, past any separators.
    std::optional<double> readNumber()
    {
        skipSeparators();
        if (atEnd())
            return std::nullopt;
        const qsizetype start = m_i;
        qsizetype i = m_i;
        if (m_d[i] == '+' || m_d[i] == '-')
            ++i;
        const qsizetype mantissa = i;
        while (i < m_n && isDigit(m_d[i]))
            ++i;
        // Digits may be followed by a bare point ("3."), but a number that starts with a point
        // needs a digit after it.
        if (i > mantissa) {
            if (i < m_n && m_d[i] == '.') {
                ++i;
                while (i < m_n && isDigit(m_d[i]))
                    ++i;
            }
        } else if (i < m_n && m_d[i] == '.' && i + 1 < m_n && isDigit(m_d[i + 1])) {
            ++i;
            while (i < m_n && isDigit(m_d[i]))
                ++i;
        } else {
            m_i = start;
            return std::nullopt;
        }
        if (i < m_n && (m_d[i] == 'e' || m_d[i] == 'E')) {
            qsizetype e = i + 1;
            if (e < m_n && (m_d[e] == '+' || m_d[e] == '-'))
                ++e;
            // The exponent is taken only if it has digits; otherwise the "e" is left in the input
            // as the next letter.
            if (e < m_n && isDigit(m_d[e])) {
                while (e < m_n && isDigit(m_d[e]))
                    ++e;
                i = e;
            }
        }
        // from_chars takes no leading "+" and ignores the process locale.
        const char *first = m_d + start + (m_d[start] == '+' ? 1 : 0);
        double value = 0;
        const auto res = std::from_chars(first, m_d + i, value);
        // An out-of-range number such as 1e999 still counts as read, with from_chars leaving the
        // initial 0 in place, so the rest of its group stays aligned.
        if (res.ec != std::errc() && res.ec != std::errc::result_out_of_range) {
            m_i = start;
            return std::nullopt;
        }
        m_i = i;
        return value;
    }

    // Takes a single character, because arc flags may be packed against what follows: "0150" is
    // flag 0, flag 1, then the number 50. readNumber() would swallow it whole.
    std::optional<bool> readFlag()
    {
        skipSeparators();
        if (atEnd() || (peek() != '0' && peek() != '1'))
            return std::nullopt;
        const bool v = peek() == '1';
        advance();
        return v;
    }

private:
    const char *m_d;
    qsizetype m_n;
    qsizetype m_i = 0;
};

// Signed angle from u to v in radians, within -pi to pi: from (1, 0) to (0, 1) it is pi/2, to (0,
// -1) it is -pi/2. The lower bound on the length avoids dividing by zero, and the clamp keeps
// rounding errors out of acos, which would return NaN.
double vectorAngle(double ux, double uy, double vx, double vy)
{
    const double dot = ux * vx + uy * vy;
    const double len = std::max(std::hypot(ux, uy) * std::hypot(vx, vy), 1e-12);
    const double a = std::acos(std::clamp(dot / len, -1.0, 1.0));
    return (ux * vy < uy * vx) ? -a : a;
}

// What carries over from one command to the next. lastCubic and lastQuad mean something only while
// their flag is set, and a command of 0 means that a letter must come next.
struct State
{
    QList<PathCommand> path;
    QPointF current{0, 0};
    QPointF subpathStart{0, 0};
    char command = 0;
    QPointF lastCubic;
    bool wasCubic = false;
    QPointF lastQuad;
    bool wasQuad = false;

    void clearFlags()
    {
        wasCubic = false;
        wasQuad = false;
    }
};
} // namespace

void addArc(QList<PathCommand> &path, QPointF from, QPointF to, double rx, double ry, double xAxisRotationDeg,
    bool largeArc, bool sweep)
{
    const double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
    if (std::fabs(x1 - x2) < 1e-7 && std::fabs(y1 - y2) < 1e-7)
        return;
    if (std::fabs(rx) < 1e-7 || std::fabs(ry) < 1e-7) {
        path.append({PathCommand::Kind::LineTo, to, {}, {}});
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double phi = xAxisRotationDeg * M_PI / 180.0;
    const double cphi = std::cos(phi), sphi = std::sin(phi);
    // Half the chord, rotated into the ellipse's own axes, so the rest of the solution can treat
    // the ellipse as unrotated.
    const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    const double x1p = cphi * dx + sphi * dy;
    const double y1p = -sphi * dx + cphi * dy;
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // The radii are too small to span the two ends, so both grow by the same factor. For (0, 0) to
    // (10, 0) with radius 1, lambda is 25 and the radii become 5, just enough for a half circle.
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double d = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // After such scaling the numerator is zero in theory and may round to below zero, hence the
    // max. A coefficient of 0 puts the centre midway between the ends.
    double coef = d > 1e-12 ? std::sqrt(std::max(0.0, rx * rx * ry * ry - d) / d) : 0.0;
    // Two ellipses pass through both ends; the sign picks the centre that fits the two flags.
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cphi * cxp - sphi * cyp + (x1 + x2) / 2;
    const double cy = sphi * cxp + cphi * cyp + (y1 + y2) / 2;
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double theta1 = vectorAngle(1, 0, ux, uy);
    double delta = vectorAngle(ux, uy, vx, vy);
    // vectorAngle() gives the short way round. A full turn is added or taken off when that runs
    // against the sweep direction, so -pi/2 with sweep set becomes 3pi/2.
    if (sweep && delta < 0)
        delta += 2 * M_PI;
    else if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    // Stops non-finite input before the conversion to int below, which is undefined for NaN.
    if (!std::isfinite(delta) || !std::isfinite(theta1))
        return;
    const int n = std::max(1, int(std::ceil(std::fabs(delta) / (M_PI / 2))));
    const double step = delta / n;
    // Handle length that makes a cubic follow an arc of this step; for a quarter turn it is about
    // 0.552 of the radius.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto E = [&](double a) {
        return QPointF(cx + rx * cphi * std::cos(a) - ry * sphi * std::sin(a),
            cy + rx * sphi * std::cos(a) + ry * cphi * std::sin(a));
    };
    // The derivative of E, that is, the tangent along which the control points are placed.
    auto D = [&](double a) {
        return QPointF(
            -rx * cphi * std::sin(a) - ry * sphi * std::cos(a), -rx * sphi * std::sin(a) + ry * cphi * std::cos(a));
    };
    for (int i = 0; i < n; ++i) {
        const double a1 = theta1 + i * step;
        const double a2 = a1 + step;
        path.append({PathCommand::Kind::CubicTo, E(a1) + k * D(a1), E(a2) - k * D(a2), E(a2)});
    }
}

QList<PathCommand> parse(const QByteArray &data)
{
    Reader r(data);
    State s;
    using K = PathCommand::Kind;

    // Reads `count` numbers into `out`; false (and nothing drawn) when one is missing.
    auto readGroup = [&](double *out, int count) {
        // Numbers read before a missing one stay consumed. In "L5 # 6 7" the 5 is dropped, the "#"
        // is skipped later, and 6 7 becomes the next point.
        for (int i = 0; i < count; ++i) {
            const auto v = r.readNumber();
            if (!v)
                return false;
            out[i] = *v;
        }
        return true;
    };

    while (true) {
        r.skipSeparators();
        if (r.atEnd())
            break;
        // Taken after the separators and before the letter, so the check at the end of the pass
        // sees whether anything of substance was consumed.
        const qsizetype before = r.pos();
        const char b = r.peek();
        if (isLetter(b)) {
            // The letter stays in force for later passes, so numbers without a new letter repeat
            // the last command.
            s.command = b;
            r.advance();
        } else if (!s.command) {
            break; // a number with no command, or right after Z
        }
        const char cmd = s.command;
        const bool rel = cmd >= 'a' && cmd <= 'z';
        const char up = char(rel ? cmd - 32 : cmd);
        const QPointF base = rel ? s.current : QPointF(0, 0);
        double v[7];
        switch (up) {
        case 'M': {
            if (!readGroup(v, 2))
                break;
            const QPointF p = base + QPointF(v[0], v[1]);
            s.path.append({K::MoveTo, p, {}, {}});
            s.current = p;
            s.subpathStart = p;
            // Further pairs after a move are lines: "M0 0 10 0" moves to (0, 0) and draws to (10,
            // 0). The case of the letter keeps them relative or absolute.
            s.command = rel ? 'l' : 'L';
            s.clearFlags();
            break;
        }
        case 'L':
        case 'H':
        case 'V': {
            const int count = up == 'L' ? 2 : 1;
            do {
                // Fetched again for each group, since relative coordinates count from the end of
                // the previous segment.
                const QPointF origin = rel ? s.current : QPointF(0, 0);
                if (!readGroup(v, count))
                    break;
                QPointF p;
                if (up == 'L')
                    p = origin + QPointF(v[0], v[1]);
                else if (up == 'H')
                    p = QPointF((rel ? s.current.x() : 0) + v[0], s.current.y());
                else
                    p = QPointF(s.current.x(), (rel ? s.current.y() : 0) + v[0]);
                s.path.append({K::LineTo, p, {}, {}});
                s.current = p;
            } while (r.nextStartsNumber());
            s.clearFlags();
            break;
        }
        case 'C':
        case 'S': {
            do {
                const QPointF origin = rel ? s.current : QPointF(0, 0);
                QPointF c1, c2, p;
                if (up == 'C') {
                    if (!readGroup(v, 6))
                        break;
                    c1 = origin + QPointF(v[0], v[1]);
                    c2 = origin + QPointF(v[2], v[3]);
                    p = origin + QPointF(v[4], v[5]);
                } else {
                    if (!readGroup(v, 4))
                        break;
                    // A smooth curve mirrors the last control point about the pen: at (10, 0)
                    // after a control point (10, 10), the new one is (10, -10). Without a
                    // preceding cubic it's the pen position itself.
                    c1 = s.wasCubic ? 2 * s.current - s.lastCubic : s.current;
                    c2 = origin + QPointF(v[0], v[1]);
                    p = origin + QPointF(v[2], v[3]);
                }
                s.path.append({K::CubicTo, c1, c2, p});
                s.lastCubic = c2;
                s.wasCubic = true;
                s.wasQuad = false;
                s.current = p;
            } while (r.nextStartsNumber());
            break;
        }
        case 'Q':
        case 'T': {
            do {
                const QPointF origin = rel ? s.current : QPointF(0, 0);
                QPointF c, p;
                if (up == 'Q') {
                    if (!readGroup(v, 4))
                        break;
                    c = origin + QPointF(v[0], v[1]);
                    p = origin + QPointF(v[2], v[3]);
                } else {
                    if (!readGroup(v, 2))
                        break;
                    c = s.wasQuad ? 2 * s.current - s.lastQuad : s.current;
                    p = origin + QPointF(v[0], v[1]);
                }
                s.path.append({K::QuadTo, c, p, {}});
                // Keeps the mirrored point too, so a chain of T segments goes on reflecting from
                // its predecessor. After "M0 0 Q5 10 10 0", "T20 0" uses (15, -10).
                s.lastQuad = c;
                s.wasQuad = true;
                s.wasCubic = false;
                s.current = p;
            } while (r.nextStartsNumber());
            break;
        }
        case 'A': {
            do {
                const QPointF origin = rel ? s.current : QPointF(0, 0);
                if (!readGroup(v, 3))
                    break;
                const auto large = r.readFlag();
                if (!large)
                    break;
                const auto sweep = r.readFlag();
                if (!sweep)
                    break;
                // The end point goes behind the radii and rotation already held in v[0] to v[2].
                if (!readGroup(v + 3, 2))
                    break;
                const QPointF p = origin + QPointF(v[3], v[4]);
                addArc(s.path, s.current, p, v[0], v[1], v[2], *large, *sweep);
                // Takes the end point as written, so rounding in the arc's computed end doesn't
                // carry into later relative commands.
                s.current = p;
            } while (r.nextStartsNumber());
            s.clearFlags();
            break;
        }
        case 'Z':
            s.path.append({K::Close, {}, {}, {}});
            // Commands after a close start from the subpath's first point, even without a new
            // move.
            s.current = s.subpathStart;
            s.command = 0;
            s.clearFlags();
            break;
        default:
            // An unknown command eats one byte per pass until a letter comes again.
            if (!r.atEnd())
                r.advance();
            break;
        }
        // A pass that consumed nothing (a stray "+", ".", "#" where numbers were due, or a bad
        // arc flag) skips one byte so parsing always moves on.
        if (r.pos() == before)
            r.advance();
    }
    return s.path;
}

} // namespace gantrix::SvgPathParser
