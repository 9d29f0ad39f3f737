#include "platform/ui/PathGeometry.h"

#include <QtMath>
#include <cmath>
#include <optional>

namespace Tessary::Platform::Ui::PathGeometry {
namespace {

class Reader {
public:
    explicit Reader(QStringView data) : m_data(data) {}

    void SkipSeparators()
    {
        while (m_at < m_data.size() && (m_data[m_at].isSpace() || m_data[m_at] == u','))
            ++m_at;
    }
    bool AtEnd() { SkipSeparators(); return m_at >= m_data.size(); }
    QChar Peek() { SkipSeparators(); return m_at < m_data.size() ? m_data[m_at] : QChar(); }
    bool PeekIsNumber()
    {
        const QChar c = Peek();
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    QChar TakeChar() { SkipSeparators(); return m_data[m_at++]; }

    std::optional<double> Number()
    {
        SkipSeparators();
        const qsizetype start = m_at;
        auto digits = [&] { while (m_at < m_data.size() && m_data[m_at].isDigit()) ++m_at; };
        if (m_at < m_data.size() && (m_data[m_at] == u'-' || m_data[m_at] == u'+'))
            ++m_at;
        digits();
        if (m_at < m_data.size() && m_data[m_at] == u'.') {
            ++m_at;
            digits();
        }
        if (m_at < m_data.size() && (m_data[m_at] == u'e' || m_data[m_at] == u'E')) {
            ++m_at;
            if (m_at < m_data.size() && (m_data[m_at] == u'-' || m_data[m_at] == u'+'))
                ++m_at;
            digits();
        }
        bool ok = false;
        const double value = m_data.mid(start, m_at - start).toDouble(&ok);
        if (!ok) {
            m_at = start;
            return std::nullopt;
        }
        return value;
    }

private:
    QStringView m_data;
    qsizetype m_at = 0;
};

double Angle(double ux, double uy, double vx, double vy)
{
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// The elliptical arc from the current point, as cubic Béziers of at most a quarter turn each.
void ArcTo(QPainterPath& path, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, QPointF end)
{
    const QPointF start = path.currentPosition();
    if (start == end)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(end);
        return;
    }
    const double phi = qDegreesToRadians(rotationDeg);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx2 = (start.x() - end.x()) / 2, dy2 = (start.y() - end.y()) / 2;
    const double x1p = cosPhi * dx2 + sinPhi * dy2, y1p = -sinPhi * dx2 + cosPhi * dy2;
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (start.x() + end.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (start.y() + end.y()) / 2;
    const double theta1 = Angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = Angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;

    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    const double step = delta / segments;
    const double alpha = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        return QPointF(cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
                       cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi);
    };
    auto tangent = [&](double t) {
        return QPointF(-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
                       -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi);
    };
    for (int i = 0; i < segments; ++i) {
        const double t1 = theta1 + i * step, t2 = t1 + step;
        const QPointF to = i == segments - 1 ? end : point(t2);
        path.cubicTo(point(t1) + alpha * tangent(t1), to - alpha * tangent(t2), to);
    }
}

} // namespace

QPainterPath Parse(QStringView data)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    Reader in(data);
    if (in.Peek() == u'F') {
        in.TakeChar();
        const auto rule = in.Number();
        if (rule && *rule == 1)
            path.setFillRule(Qt::WindingFill);
    }
    QChar command;
    while (!in.AtEnd()) {
        if (!in.PeekIsNumber())
            command = in.TakeChar();
        else if (command.isNull())
            return path;
        const bool relative = command.isLower();
        const QPointF origin = relative ? path.currentPosition() : QPointF();
        auto pointArg = [&]() -> std::optional<QPointF> {
            const auto x = in.Number();
            const auto y = x ? in.Number() : std::nullopt;
            if (!y)
                return std::nullopt;
            return origin + QPointF(*x, *y);
        };
        switch (command.toUpper().unicode()) {
        case 'M': {
            const auto p = pointArg();
            if (!p)
                return path;
            path.moveTo(*p);
            command = relative ? QChar(u'l') : QChar(u'L'); // further pairs draw lines
            break;
        }
        case 'L': {
            const auto p = pointArg();
            if (!p)
                return path;
            path.lineTo(*p);
            break;
        }
        case 'H': {
            const auto x = in.Number();
            if (!x)
                return path;
            path.lineTo((relative ? origin.x() : 0) + *x, path.currentPosition().y());
            break;
        }
        case 'V': {
            const auto y = in.Number();
            if (!y)
                return path;
            path.lineTo(path.currentPosition().x(), (relative ? origin.y() : 0) + *y);
            break;
        }
        case 'C': {
            const auto c1 = pointArg();
            const auto c2 = c1 ? pointArg() : std::nullopt;
            const auto p = c2 ? pointArg() : std::nullopt;
            if (!p)
                return path;
            path.cubicTo(*c1, *c2, *p);
            break;
        }
        case 'A': {
            const auto rx = in.Number();
            const auto ry = rx ? in.Number() : std::nullopt;
            const auto rotation = ry ? in.Number() : std::nullopt;
            const auto large = rotation ? in.Number() : std::nullopt;
            const auto sweep = large ? in.Number() : std::nullopt;
            const auto p = sweep ? pointArg() : std::nullopt;
            if (!p)
                return path;
            ArcTo(path, *rx, *ry, *rotation, *large != 0, *sweep != 0, *p);
            break;
        }
        case 'Z':
            path.closeSubpath();
            command = QChar();
            break;
        default:
            return path;
        }
    }
    return path;
}

} // namespace Tessary::Platform::Ui::PathGeometry
