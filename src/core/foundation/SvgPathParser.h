#pragma once

#include <QList>
#include <QPointF>
#include <QString>

namespace gantrix {

// One element of a parsed outline, in view-box coordinates. Arcs arrive as cubic curves.
struct PathCommand
{
    enum class Kind { MoveTo, LineTo, QuadTo, CubicTo, Close };
    Kind kind;
    QPointF p1; // the end point (MoveTo, LineTo), else the first control point
    QPointF p2; // QuadTo: the end point; CubicTo: the second control point
    QPointF p3; // CubicTo: the end point

    bool operator==(const PathCommand &) const = default;
};

// SVG 1.1 path data into a list of path commands. It never fails and never loops: bad data
// ends parsing or is skipped a byte at a time, and the path built so far is returned.
namespace SvgPathParser {

QList<PathCommand> parse(const QByteArray &data);
inline QList<PathCommand> parse(const QString &data)
{
    return parse(data.toUtf8());
}

// The endpoint arc of SVG 1.1 (F.6.5/F.6.6) from `from` to `to`, as cubic segments of at
// most 90 degrees (a line when a radius is zero, nothing when the ends coincide).
void addArc(QList<PathCommand> &path, QPointF from, QPointF to, double rx, double ry, double xAxisRotationDeg,
    bool largeArc, bool sweep);

} // namespace SvgPathParser
} // namespace gantrix
