#pragma once

// What a widget really draws as text: it is rendered, children included, onto a paint device
// whose engine keeps every text item handed to it (after eliding, wrapping and any escaping the
// view did) and draws nothing else.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

namespace gantrix::test {

class DrawnTextDevice : public QPaintDevice
{
public:
    explicit DrawnTextDevice(QSize size)
        : m_engine(this)
        , m_size(size)
    { }

    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&m_engine); }
    const QStringList &texts() const { return m_texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(DrawnTextDevice *device)
            : QPaintEngine(AllFeatures)
            , m_device(device)
        { }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawPath(const QPainterPath &) override { }
        void drawTextItem(const QPointF &, const QTextItem &item) override { m_device->m_texts.append(item.text()); }
        Type type() const override { return User; }

    private:
        DrawnTextDevice *m_device;
    };

    Engine m_engine;
    QSize m_size;
    QStringList m_texts;
};

// Every text item `widget` and its children draw, in paint order.
inline QStringList drawnTexts(QWidget &widget)
{
    widget.ensurePolished();
    DrawnTextDevice device(widget.size());
    {
        QPainter p(&device);
        widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return device.texts();
}

} // namespace gantrix::test
