#pragma once

#include <QPaintDevice>
#include <QRectF>
#include <QSize>
#include <memory>

class QPainter;

namespace velor::report {

// A picture of something painted, kept as drawing commands so it can be drawn again at any size
// and on any device: a window captured for the report stays sharp on paper and in the PDF.
// Text is kept as the outlines of its shaped glyphs, so right-to-left text comes back exactly as
// it was drawn (Qt's QPicture lays text out again on replay and scrambles Persian).
// Copies share the recorded commands.
class PaintRecording : public QPaintDevice {
public:
    PaintRecording();
    // An empty recording of `size` pixels at `dpi`, ready to be painted on. The dpi should be the
    // one the painted widgets were laid out for, so point-sized fonts keep their size.
    PaintRecording(QSize size, int dpi);
    PaintRecording(const PaintRecording& other);
    PaintRecording& operator=(const PaintRecording& other);
    ~PaintRecording() override;

    QSize size() const;
    // True when nothing has been recorded (also for a default-constructed picture).
    bool isEmpty() const;
    int commandCount() const;

    // Draws the recording into `target`, stretched to fill it; callers keep the aspect ratio.
    void play(QPainter& painter, const QRectF& target) const;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    struct Data;
    class Engine;
    std::shared_ptr<Data> m_data;
};

} // namespace velor::report
