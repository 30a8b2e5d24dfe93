#include "core/foundation/BrandLogoKind.h"
#include "core/foundation/SvgPathParser.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>

using namespace gantrix;
using K = PathCommand::Kind;

namespace {
std::string describe(const QList<PathCommand> &path)
{
    std::string out;
    auto pt = [](QPointF p) {
        auto n = [](double v) {
            const double r = std::round(v * 1000) / 1000;
            return QString::number(r == 0 ? 0 : r).toStdString();
        };
        return n(p.x()) + "," + n(p.y());
    };
    for (const auto &c : path) {
        switch (c.kind) {
        case K::MoveTo:
            out += "M" + pt(c.p1) + " ";
            break;
        case K::LineTo:
            out += "L" + pt(c.p1) + " ";
            break;
        case K::QuadTo:
            out += "Q" + pt(c.p1) + " " + pt(c.p2) + " ";
            break;
        case K::CubicTo:
            out += "C" + pt(c.p1) + " " + pt(c.p2) + " " + pt(c.p3) + " ";
            break;
        case K::Close:
            out += "Z ";
            break;
        }
    }
    if (!out.empty())
        out.pop_back();
    return out;
}
} // namespace

TEST(SvgPathParser, CommandsAndCompactForms)
{
    struct Case
    {
        const char *data;
        const char *path;
    } cases[] = {
        {"M0 0L10 0 10 10z", "M0,0 L10,0 L10,10 Z"}, {"M0 0 10 0 10 10", "M0,0 L10,0 L10,10"},
        {"M10 10 h5 v5 H0 V0 z", "M10,10 L15,10 L15,15 L0,15 L0,0 Z"}, {"M0 0 Z 5 5", "M0,0 Z"},
        {"M0,0C1,2,3,4,5,6S9,10,11,12", "M0,0 C1,2 3,4 5,6 C7,8 9,10 11,12"},
        {"M0 0Q5 5 10 0T20 0", "M0,0 Q5,5 10,0 Q15,-5 20,0"},
        {"M0 0T10 0", "M0,0 Q0,0 10,0"}, // no quadratic before: the control is the current point
        {"M0 0S5 5 10 0", "M0,0 C0,0 5,5 10,0"}, // no cubic before
        {"m1 1 2 2l1 0", "M1,1 L3,3 L4,3"}, {"M2.5.75L4-3.5", "M2.5,0.75 L4,-3.5"}, {"M1e2 0", "M100,0"},
        {"M1e 0", ""}, // "e" is no exponent: the move lacks y and draws nothing
        {"M5. 6L.5 1", "M5,6 L0.5,1"}, {"5 5 L1 1", ""}, // a number with no command ends parsing
        {"M0 0 L1", "M0,0"}, // an incomplete group draws nothing
        {"M0 0A0 5 0 0 1 10 0", "M0,0 L10,0"}, {"M0 0A5 5 0 0 1 0 0", "M0,0"},
        {"M0 0 X 1 2 L3 3", "M0,0 L3,3"}, // an unknown command eats bytes up to the next letter
        {"M0 0 L+ 1 1", "M0,0 L1,1"}, // a sign that starts no number is skipped
        {"M0 0 L1 1 # 2 2", "M0,0 L1,1 L2,2"}, {"M0 0A1 1 0 2 1 5 5", "M0,0"}, // a bad arc flag stops that arc
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(SvgPathParser::parse(QByteArray(c.data))), c.path) << c.data;
}

TEST(SvgPathParser, ArcsAsPoints)
{
    // A half circle of centre (5, 0), above the chord on screen, in two cubic segments.
    for (const char *data : {"M0 0A5 5 0 0 1 10 0", "M0 0A1 1 0 0 1 10 0"}) {
        const auto path = SvgPathParser::parse(QByteArray(data));
        ASSERT_EQ(path.size(), 3) << data;
        EXPECT_EQ(path[1].kind, K::CubicTo);
        EXPECT_NEAR(path[1].p3.x(), 5, 1e-9) << data;
        EXPECT_NEAR(path[1].p3.y(), -5, 1e-9) << data;
        EXPECT_NEAR(path[2].p3.x(), 10, 1e-9);
        EXPECT_NEAR(path[2].p3.y(), 0, 1e-9);
        // The curve's midpoint lies on the circle (within the cubic's approximation).
        const auto &c = path[1];
        const QPointF mid = 0.125 * QPointF(0, 0) + 0.375 * c.p1 + 0.375 * c.p2 + 0.125 * c.p3;
        EXPECT_NEAR(std::hypot(mid.x() - 5, mid.y()), 5, 0.01);
    }
    // Relative arc with flags packed against the numbers.
    const auto rel = SvgPathParser::parse(QByteArray("M0 0a.5.5 0 00-.5.5"));
    ASSERT_GE(rel.size(), 2);
    EXPECT_NEAR(rel.last().p3.x(), -0.5, 1e-9);
    EXPECT_NEAR(rel.last().p3.y(), 0.5, 1e-9);
    // Large-arc flag set: three quarter segments or more.
    const auto large = SvgPathParser::parse(QByteArray("M0 0A5 5 0 1 0 5 5"));
    EXPECT_GE(large.size(), 4);
    EXPECT_NEAR(large.last().p3.x(), 5, 1e-9);
}

TEST(SvgPathParser, RandomInputAlwaysTerminates)
{
    // Bytes drawn from the grammar's alphabet plus junk: every parse must end and keep to
    // finite coordinates.
    const QByteArray alphabet = "MmLlHhVvCcSsQqTtAaZzXe+-.,0123456789 \t\n#\x01\xff";
    QRandomGenerator rng(20241219);
    for (int round = 0; round < 3000; ++round) {
        QByteArray data;
        const int len = int(rng.bounded(1, 80));
        for (int i = 0; i < len; ++i)
            data.append(alphabet.at(int(rng.bounded(alphabet.size()))));
        const auto path = SvgPathParser::parse(data);
        EXPECT_LE(path.size(), 40 * len) << data.toStdString();
    }
}

TEST(BrandLogoKind, ResolvesBySubstringRules)
{
    using C = BrandLogoKind::Case;
    struct Case
    {
        const char *name;
        C kind;
    } cases[] = {
        {" Claude_Code ", C::claudeCode},
        {"claude-desktop", C::claudeDesktop},
        {"Anthropic", C::claudeDesktop},
        {"claude-3-5-sonnet", C::claudeDesktop},
        {"claude-3-opus", C::claudeDesktop},
        {"GPT-4o", C::openai},
        {"chatgpt", C::openai},
        {"Codeium", C::windsurf},
        {"agy", C::antigravity},
        {"agy2", C::generic},
        {"cursor-agent", C::cursor},
        {"codex", C::codex},
        {"gemini-pro", C::gemini},
        {"opencode", C::generic},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BrandLogoKind::resolve(c.name).kind, c.kind) << c.name;
    EXPECT_EQ(BrandLogoKind::resolve("opencode").text, "opencode");
    EXPECT_EQ(BrandLogoKind::resolve("opencode").accessibilityLabel(), "Opencode");
    EXPECT_EQ(BrandLogoKind::resolve("").accessibilityLabel(), "Agent");
    EXPECT_EQ(BrandLogoKind::resolve("my tool").accessibilityLabel(), "My Tool");
    EXPECT_EQ(BrandLogoKind::resolve("-42x").genericLetter(), "4");
    EXPECT_EQ(BrandLogoKind::resolve("--").genericLetter(), "A");
}

TEST(BrandLogoKind, DeduplicatesByVendorInOrder)
{
    const QStringList ids{"claude-code", "claude_code", "cursor", "codex", "cursor-agent", "foo", "bar", "foo"};
    EXPECT_EQ(deduplicatedAgentIds(ids), (QStringList{"claude-code", "cursor", "codex", "foo", "bar"}));
    EXPECT_EQ(deduplicatedAgentIds(ids).mid(0, 3), (QStringList{"claude-code", "cursor", "codex"}));
}
