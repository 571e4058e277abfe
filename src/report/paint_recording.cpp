/*
 * Records what a QPainter draws as a list of commands and draws it again at another size. Painting
 * on a PaintRecording goes to its Engine, which gathers state updates into a current state and
 * adds each drawing call to the shared Data with the index of a state snapshot. play() walks the
 * commands in order and sets the painter up again when that index changes. Shapes stay in the
 * coordinates they were drawn in, with their transform beside them, while clips are stored in
 * recorded pixels; both recording and replay depend on that split.
 */
#include "report/paint_recording.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <climits>
#include <cmath>
#include <variant>
#include <vector>

namespace velor::report {

namespace {

// Everything a drawing command needs of the painter's state, with the clip in device pixels.
struct PaintState {
    QTransform transform;
    QPen pen;
    QBrush brush;
    QPointF brushOrigin;
    QPainter::RenderHints hints;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    qreal opacity = 1.0;
    // Needed beside the path, because an empty path with this flag set means that everything is
    // clipped away, not that there is no clip.
    bool clipped = false;
    QPainterPath clip; // device pixels
};

struct PathCommand {
    QPainterPath path;
};
// The mode decides at replay between an open line and a filled shape, and which fill rule applies.
struct PolygonCommand {
    QPolygonF polygon;
    QPaintEngine::PolygonDrawMode mode;
};
struct PixmapCommand {
    QRectF target;
    QPixmap pixmap;
    QRectF source;
};
struct ImageCommand {
    QRectF target;
    QImage image;
    QRectF source;
};

// The state is held by index because the states vector may reallocate while recording goes on;
// successive commands can share one.
struct Command {
    int state; // index into the recorded states
    std::variant<PathCommand, PolygonCommand, PixmapCommand, ImageCommand> draw;
};

QPainterPath pathOf(const QRegion& region)
{
    QPainterPath path;
    path.addRegion(region);
    return path;
}

} // namespace

// Shared by all copies of a recording. The engine refers back to this object, so it must stay at
// the address it was created at; as the last member, the engine is destroyed first.
struct PaintRecording::Data {
    QSize size;
    int dpi = 96;
    std::vector<PaintState> states;
    std::vector<Command> commands;
    std::unique_ptr<Engine> engine;
};

// Claiming all features keeps QPainter from emulating them, so shapes arrive untransformed and the
// transform comes as state. Lines, rectangles and ellipses have no override here; the base class
// passes them on as paths or polygons.
class PaintRecording::Engine : public QPaintEngine {
public:
    explicit Engine(Data& data) : QPaintEngine(QPaintEngine::AllFeatures), m_data(data) {}

    // Starts from a fresh state but leaves the recorded commands alone, so a second painter adds
    // to the picture. The dirty flag makes its first command store a new snapshot.
    bool begin(QPaintDevice*) override
    {
        m_current = PaintState();
        m_userClip = QPainterPath();
        m_stateDirty = true;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        const QPaintEngine::DirtyFlags f = s.state();
        // The transform must be taken before the clip updates below, since setUserClip() maps
        // through it.
        if (f & DirtyTransform)
            m_current.transform = s.transform();
        if (f & DirtyPen)
            m_current.pen = s.pen();
        if (f & DirtyBrush)
            m_current.brush = s.brush();
        if (f & DirtyBrushOrigin)
            m_current.brushOrigin = s.brushOrigin();
        if (f & DirtyHints)
            m_current.hints = s.renderHints();
        if (f & DirtyCompositionMode)
            m_current.composition = s.compositionMode();
        if (f & DirtyOpacity)
            m_current.opacity = s.opacity();
        if (f & DirtyClipEnabled)
            m_userClipOn = s.isClipEnabled();
        if (f & DirtyClipRegion)
            setUserClip(pathOf(s.clipRegion()), s.clipOperation());
        if (f & DirtyClipPath)
            setUserClip(s.clipPath(), s.clipOperation());
        m_stateDirty = true;
    }

    void drawPath(const QPainterPath& path) override { record(PathCommand{path}); }
    // The points are copied, because Qt's array is only lent for the call.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        record(PolygonCommand{QPolygonF(QList<QPointF>(points, points + count)), mode});
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override { record(PixmapCommand{r, pm, sr}); }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        record(ImageCommand{r, image, sr});
    }
    // Text arrives here shaped; the base class turns its glyphs into outlines and fills them
    // through drawPath, so the recording holds exactly what was drawn.
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override { QPaintEngine::drawTextItem(p, textItem); }

private:
    // Maps the clip to device pixels at once, so later transform changes do not move it: a clip 50
    // wide set under a scale of 2 is kept as 100 wide, even after the scale is reset.
    void setUserClip(const QPainterPath& logical, Qt::ClipOperation operation)
    {
        const QPainterPath device = m_current.transform.map(logical);
        switch (operation) {
        case Qt::NoClip:
            m_userClipOn = false;
            m_userClip = QPainterPath();
            break;
        case Qt::ReplaceClip:
            m_userClipOn = true;
            m_userClip = device;
            break;
        case Qt::IntersectClip:
            // With no clip in force, intersecting amounts to replacing; the old flag must be read
            // before it is set.
            m_userClip = m_userClipOn ? m_userClip.intersected(device) : device;
            m_userClipOn = true;
            break;
        }
    }

    template <typename T> void record(T&& draw)
    {
        // The widget being painted is kept to its own area by the system clip; it changes
        // from widget to widget without a state update, so it is read at every command.
        const QRegion system = systemClip();
        // The two clips are merged in this copy, so m_current never carries a system clip over to
        // the next widget.
        PaintState state = m_current;
        state.clipped = m_userClipOn || !system.isEmpty();
        if (m_userClipOn && !system.isEmpty())
            state.clip = m_userClip.intersected(pathOf(system));
        else if (m_userClipOn)
            state.clip = m_userClip;
        else if (!system.isEmpty())
            state.clip = pathOf(system);
        // A snapshot is stored when something changed since the last one, so three paths drawn
        // with one pen give three commands and one state. The check for an empty list ensures the
        // index below is never -1.
        if (m_stateDirty || system != m_lastSystemClip || m_data.states.empty()) {
            m_data.states.push_back(state);
            m_lastSystemClip = system;
            m_stateDirty = false;
        }
        m_data.commands.push_back(Command{int(m_data.states.size()) - 1, std::forward<T>(draw)});
    }

    Data& m_data;
    PaintState m_current;
    QPainterPath m_userClip;
    bool m_userClipOn = false;
    bool m_stateDirty = true;
    QRegion m_lastSystemClip;
};

PaintRecording::PaintRecording() : PaintRecording(QSize(), 96) {}

PaintRecording::PaintRecording(QSize size, int dpi) : m_data(std::make_shared<Data>())
{
    m_data->size = size;
    // metric() divides by the dpi, so zero or less becomes 96.
    m_data->dpi = dpi > 0 ? dpi : 96;
}

// QPaintDevice cannot be copied, so the base starts anew and the data pointer is shared: painting
// on one copy shows in the others.
PaintRecording::PaintRecording(const PaintRecording& other) : QPaintDevice(), m_data(other.m_data) {}

PaintRecording& PaintRecording::operator=(const PaintRecording& other)
{
    m_data = other.m_data;
    return *this;
}

PaintRecording::~PaintRecording() = default;

QSize PaintRecording::size() const
{
    return m_data->size;
}

bool PaintRecording::isEmpty() const
{
    return m_data->commands.empty() || m_data->size.isEmpty();
}

int PaintRecording::commandCount() const
{
    return int(m_data->commands.size());
}

// The engine is made on first use and kept in the shared Data, so copies paint through the same
// one.
QPaintEngine* PaintRecording::paintEngine() const
{
    if (!m_data->engine)
        m_data->engine = std::make_unique<Engine>(*m_data);
    return m_data->engine.get();
}

int PaintRecording::metric(PaintDeviceMetric metric) const
{
    const QSize s = m_data->size;
    const int dpi = m_data->dpi;
    switch (metric) {
    case PdmWidth:
        return s.width();
    case PdmHeight:
        return s.height();
    case PdmWidthMM:
        // 960 pixels at 96 dpi give 960 * 25.4 / 96 = 254 mm.
        return qRound(s.width() * 25.4 / dpi);
    case PdmHeightMM:
        return qRound(s.height() * 25.4 / dpi);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt divides this value by the same scale, so the ratio comes out as 1.0, matching the
        // case above.
        return int(devicePixelRatioFScale());
    default:
        return 0;
    }
}

void PaintRecording::play(QPainter& painter, const QRectF& target) const
{
    const Data& d = *m_data;
    // An empty size must stop here, as it is a divisor below.
    if (d.commands.empty() || d.size.isEmpty() || target.isEmpty())
        return;
    painter.save();
    // Recorded pixels onto the target rectangle, under whatever the painter already does.
    QTransform place;
    place.translate(target.left(), target.top());
    // Points are scaled first and then moved: for a 400x300 recording on an 800x600 target at
    // (100, 50), pixel (10, 20) lands on (120, 90).
    place.scale(target.width() / d.size.width(), target.height() / d.size.height());
    const QTransform base = place * painter.transform();
    // The caller's clip, held with an identity world transform so it can be set again anywhere.
    const bool outerClip = painter.hasClipping();
    const QPainterPath outer = outerClip ? painter.transform().map(painter.clipPath()) : QPainterPath();

    // Matches no index, so the first command always sets up the painter.
    int shown = -1;
    for (const Command& command : d.commands) {
        const PaintState& s = d.states[size_t(command.state)];
        if (command.state != shown) {
            shown = command.state;
            // The clip is rebuilt from the caller's for each new state, because intersecting could
            // only narrow the one left by the state before.
            painter.setTransform(QTransform());
            if (outerClip)
                painter.setClipPath(outer);
            else
                painter.setClipping(false);
            painter.setTransform(base);
            // The picture never spills out of its own area.
            painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(d.size)), outerClip ? Qt::IntersectClip : Qt::ReplaceClip);
            // Must come before the recorded transform is set, as the stored clip is already in
            // recorded pixels.
            if (s.clipped)
                painter.setClipPath(s.clip, Qt::IntersectClip);
            painter.setTransform(s.transform * base);
            QPen pen = s.pen;
            // A hairline is one screen pixel; on paper it keeps that width instead of vanishing.
            if (pen.isCosmetic()) {
                // Dividing by the recorded scale cancels it out: under a scale of 4 the
                // determinant is 16, the width becomes 1 / 4, and the line is again one recorded
                // pixel wide before the target's scale applies. A transform that flattens
                // everything has scale 0 and is left out of the division.
                const qreal scale = std::sqrt(std::abs(s.transform.determinant()));
                pen.setCosmetic(false);
                pen.setWidthF(qMax<qreal>(1.0, pen.widthF()) / (scale > 0 ? scale : 1.0));
            }
            painter.setPen(pen);
            painter.setBrush(s.brush);
            painter.setBrushOrigin(s.brushOrigin);
            painter.setRenderHints(s.hints | QPainter::SmoothPixmapTransform);
            painter.setCompositionMode(s.composition);
            painter.setOpacity(s.opacity);
        }
        std::visit(
            [&painter](const auto& draw) {
                using T = std::decay_t<decltype(draw)>;
                if constexpr (std::is_same_v<T, PathCommand>) {
                    painter.drawPath(draw.path);
                } else if constexpr (std::is_same_v<T, PolygonCommand>) {
                    switch (draw.mode) {
                    case QPaintEngine::PolylineMode:
                        painter.drawPolyline(draw.polygon);
                        break;
                    case QPaintEngine::WindingMode:
                        painter.drawPolygon(draw.polygon, Qt::WindingFill);
                        break;
                    // Takes convex polygons too, for which both fill rules give the same result.
                    default:
                        painter.drawPolygon(draw.polygon, Qt::OddEvenFill);
                        break;
                    }
                } else if constexpr (std::is_same_v<T, PixmapCommand>) {
                    painter.drawPixmap(draw.target, draw.pixmap, draw.source);
                } else {
                    painter.drawImage(draw.target, draw.image, draw.source);
                }
            },
            command.draw);
    }
    // Gives the caller back its transform, clip, pen and other settings, all of which were
    // replaced above.
    painter.restore();
}

} // namespace velor::report
