#include "platform/screen/surface_widget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include "platform/draw/box_region.h"
#include "platform/screen/presentation_log.h"
#include "platform/screen/x11/direct_surface.h"

namespace dedurovaz {

namespace {

// Rows of the surface copied to the screen at a time.
constexpr int kBandRows = 32;

// A repaint of the widgets over the surface that takes longer than this
// waits out that many frames before the next.
constexpr std::chrono::microseconds kOverRepaintBudget(2000);
constexpr int kOverFramesSkipped = 3;
// When a repaint waits out frames that do not come.
constexpr std::chrono::milliseconds kOverRepaintLate(100);

Colour toColour(const QColor &colour) { return rgb(colour.red(), colour.green(), colour.blue()); }

} // namespace

SurfaceWidget::SurfaceWidget(QWidget *parent)
    : QWidget(parent), canvas_(QSize(1, 1), toColour(backColor_), devicePixelRatioF())
{
    // The image covers every pixel, so Qt need not fill the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    canvas_.resize(size());
    overTimer_.setSingleShot(true);
    overTimer_.setInterval(kOverRepaintLate);
    connect(&overTimer_, &QTimer::timeout, this, [this] {
        const std::vector<QWidget *> over = widgetsOver();
        if (presentsDirectly() && allHaveWindows(over))
            repaintOver(over);
    });
}

SurfaceWidget::~SurfaceWidget() = default;

void SurfaceWidget::setBackColor(const QColor &colour)
{
    backColor_ = colour;
    canvas_.setBackColor(toColour(colour));
    canvas_.clear();
    update();
}

void SurfaceWidget::cls()
{
    canvas_.clear();
    textPosition_ = QPoint(0, 0);
    update();
}

void SurfaceWidget::print(const QString &line)
{
    // The image only lends the metrics its resolution here.
    const QFontMetrics metrics(font(), &canvas_.imageWithin(QRect()));
    // Only the text's band of rows need be up to date in the image; a
    // glyph may reach a little beyond the line's box.
    const int height = metrics.height();
    QImage &image = canvas_.imageWithin(
        QRect(0, textPosition_.y() - height, canvas_.size().width(), 3 * height));
    {
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(foreColor_);
        painter.drawText(textPosition_.x(), textPosition_.y() + metrics.ascent(), line);
    }
    update(QRect(textPosition_, QSize(metrics.horizontalAdvance(line) + metrics.height(), metrics.height())));
    textPosition_ = QPoint(0, textPosition_.y() + metrics.height());
}

void SurfaceWidget::present(const QRegion &changed)
{
    if (!presentDirectly(changed))
        repaint(changed);
}

void SurfaceWidget::keepShownOver(QWidget &widget)
{
    if (!direct_)
        return;
    // The widget alone: by default Qt would give each of its siblings a
    // window too, the surface among them.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    widget.setAttribute(Qt::WA_NativeWindow);
}

bool SurfaceWidget::presentsDirectly() const
{
    return direct_ && direct_->shown();
}

bool SurfaceWidget::presentDirectly(const QRegion &changed)
{
    if (!direct_) {
        if (directTried_ || !isVisible())
            return false;
        directTried_ = true;
        if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr) {
            notePresentation(QStringLiteral("the window's surface"),
                             QStringLiteral("the backing store, because Qt's platform is not X11"));
            return false;
        }
        direct_ = DirectSurface::open(std::uint32_t(window()->winId()), canvas_, [this] { update(); });
        if (!direct_)
            return false;
    }
    if (direct_->failed()) {
        dropDirect();
        return false;
    }
    const std::vector<QWidget *> over = widgetsOver();
    if (!allHaveWindows(over)) {
        hideDirect();
        return false;
    }
    followDevicePixelRatio();
    const QRect drawn(QPoint(0, 0), canvas_.size());
    if (!direct_->show(deviceRegion(changed & drawn), deviceGeometry())) {
        dropDirect();
        return false;
    }
    // A widget over the surface shows what lies under it as the backing
    // store has it, which the frame went past. Where a repaint of them
    // costs much (on a large screen Qt's flush of them waits for the
    // server, which is still copying the frame), they follow the picture
    // a few frames at a time.
    const QPoint at = mapTo(window(), QPoint(0, 0));
    for (QWidget *widget : over)
        overDue_ += changed & QRect(widget->mapTo(window(), QPoint(0, 0)) - at, widget->size());
    if (overDue_.isEmpty())
        return true;
    if (overFramesToWait_ > 0) {
        --overFramesToWait_;
        // Should no frame come to do it, the repaint comes all the same.
        if (!overTimer_.isActive())
            overTimer_.start();
        return true;
    }
    repaintOver(over);
    return true;
}

void SurfaceWidget::repaintOver(const std::vector<QWidget *> &over)
{
    overTimer_.stop();
    const auto start = std::chrono::steady_clock::now();
    const QPoint at = mapTo(window(), QPoint(0, 0));
    repaintingOver_ = true;
    for (QWidget *widget : over) {
        const QPoint origin = widget->mapTo(window(), QPoint(0, 0));
        const QRegion under = (overDue_ & QRect(origin - at, widget->size())).translated(at - origin);
        if (!under.isEmpty())
            widget->repaint(under);
    }
    repaintingOver_ = false;
    overDue_ = QRegion();
    overFramesToWait_ = std::chrono::steady_clock::now() - start > kOverRepaintBudget ? kOverFramesSkipped : 0;
}

std::vector<QWidget *> SurfaceWidget::widgetsOver() const
{
    std::vector<QWidget *> over;
    const QWidget *top = window();
    const QRect place(mapTo(top, QPoint(0, 0)), size());
    // The siblings after a widget lie over it, at every level up to the
    // window.
    for (const QWidget *level = this; level != top && level->parentWidget() != nullptr;
         level = level->parentWidget()) {
        const QObjectList &siblings = level->parentWidget()->children();
        for (auto sibling = siblings.begin() + siblings.indexOf(level) + 1; sibling != siblings.end(); ++sibling) {
            auto *widget = qobject_cast<QWidget *>(*sibling);
            if (widget == nullptr || widget->isWindow() || !widget->isVisible())
                continue;
            if (QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()).intersects(place))
                over.push_back(widget);
        }
    }
    return over;
}

bool SurfaceWidget::allHaveWindows(const std::vector<QWidget *> &widgets)
{
    return std::all_of(widgets.begin(), widgets.end(), [](const QWidget *widget) { return widget->internalWinId() != 0; });
}

QRegion SurfaceWidget::deviceRegion(const QRegion &region) const
{
    return dedurovaz::deviceRegion(region, canvas_.devicePixelRatio());
}

QRect SurfaceWidget::deviceGeometry() const
{
    return deviceArea(QRect(mapTo(window(), QPoint(0, 0)), size()), canvas_.devicePixelRatio());
}

void SurfaceWidget::hideDirect()
{
    if (!presentsDirectly())
        return;
    direct_->hide();
    // The backing store missed the frames.
    update();
    overDue_ = QRegion();
    overFramesToWait_ = 0;
    overTimer_.stop();
}

void SurfaceWidget::dropDirect()
{
    direct_.reset();
    update();
    overDue_ = QRegion();
    overFramesToWait_ = 0;
    overTimer_.stop();
}

void SurfaceWidget::hideEvent(QHideEvent *event)
{
    hideDirect();
    QWidget::hideEvent(event);
}

void SurfaceWidget::paintEvent(QPaintEvent *event)
{
    followDevicePixelRatio();
    const QRect drawn(QPoint(0, 0), canvas_.size());
    const QRegion region = event->region() & drawn;
    if (direct_ && direct_->failed()) {
        dropDirect();
    } else if (presentsDirectly() && !repaintingOver_) {
        // A widget without a window of its own over the surface would not
        // show; else the frames' window shows what is painted here too.
        if (!allHaveWindows(widgetsOver()))
            hideDirect();
        else if (!direct_->show(deviceRegion(region), deviceGeometry()))
            dropDirect();
    }
    QPainter painter(this);
    if (!showDirectly(painter, region)) {
        const double ratio = canvas_.devicePixelRatio();
        for (const QRect &rect : region) {
            // In bands of a few rows, so that the composed pixels are still
            // in the cache when they are copied.
            for (int top = rect.top(); top <= rect.bottom(); top += kBandRows) {
                const QRect part(rect.left(), top, rect.width(), std::min(kBandRows, rect.bottom() + 1 - top));
                // Device pixels of the image onto the same device pixels of
                // the window: one to one at any ratio.
                const QRect device = deviceArea(part, ratio);
                const QRectF source(part.x() * ratio - device.x(), part.y() * ratio - device.y(),
                                    part.width() * ratio, part.height() * ratio);
                if (band_.width() < device.width() || band_.height() < device.height()) {
                    band_ = QImage(device.size().expandedTo(band_.size()), QImage::Format_RGB32);
                    if (band_.isNull())
                        return;
                }
                band_.setDevicePixelRatio(ratio);
                canvas_.show(QRegion(device), reinterpret_cast<QRgb *>(band_.bits()),
                             band_.bytesPerLine() / qsizetype(sizeof(QRgb)), -device.topLeft());
                painter.drawImage(QRectF(part), band_, source);
            }
        }
    }
    // Beyond the bounded surface the window shows the background.
    for (const QRect &rect : event->region() - QRegion(drawn))
        painter.fillRect(rect, backColor_);
}

bool SurfaceWidget::showDirectly(QPainter &painter, const QRegion &region)
{
    // The painter must draw on an image of 32-bit pixels (the backing store
    // of a window, as a rule), at the canvas's ratio, moved by whole device
    // pixels: then the picture's device pixels are the image's.
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *target = static_cast<QImage *>(device);
    const QImage::Format format = target->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied
        && format != QImage::Format_ARGB32)
        return false;
    // Writing into an image that shares its pixels would copy them first,
    // away from the painter.
    if (!target->isDetached())
        return false;
    const double ratio = canvas_.devicePixelRatio();
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != ratio || transform.m22() != ratio
        || transform.dx() != std::floor(transform.dx()) || transform.dy() != std::floor(transform.dy()))
        return false;
    const QPoint at(int(transform.dx()), int(transform.dy()));
    QRegion shown;
    for (const QRect &rect : region)
        shown += deviceArea(rect, ratio);
    // Only where the painter may draw: other widgets may lie over parts of
    // the surface.
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty())
        shown &= clip.translated(-at);
    shown &= QRect(-at, target->size());
    canvas_.show(shown, reinterpret_cast<QRgb *>(target->bits()), target->bytesPerLine() / qsizetype(sizeof(QRgb)),
                 at);
    return true;
}

void SurfaceWidget::resizeEvent(QResizeEvent *event)
{
    // The next frame shows the window again at the new size.
    hideDirect();
    canvas_.resize(event->size());
    followDevicePixelRatio();
    QWidget::resizeEvent(event);
}

void SurfaceWidget::followDevicePixelRatio()
{
    const double ratio = devicePixelRatioF();
    if (ratio != canvas_.devicePixelRatio())
        canvas_.setDevicePixelRatio(ratio);
}

} // namespace dedurovaz
