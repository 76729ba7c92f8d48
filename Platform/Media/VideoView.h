#pragma once

#include "Platform/UI/View.h"

#include <QImage>

class QVideoSink;

namespace Platform {

// Shows the frames of a film or a camera: the latest frame fitted into the
// bounds with its proportions kept and centred (bars of the background
// colour, black by default, fill the rest). Players and capture sessions
// deliver into its videoSink(); before the first frame, and after clear(), it
// shows the background only.
class VideoView : public View {
    Q_OBJECT
public:
    explicit VideoView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~VideoView() override;

    QVideoSink* videoSink() const { return sink_; }
    // The latest frame as an image (null before the first frame).
    QImage currentFrame() const { return frame_; }
    // Frames received since the view was made.
    quint64 frameCount() const { return frameCount_; }
    void clear();

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);

    // Where the frame is drawn in the bounds (empty before a frame).
    QRectF frameRect() const;

    void drawRect(const QRectF& dirtyRect) override;
    bool isOpaque() const override { return background_.alpha() == 255; }

signals:
    void frameChanged();

private:
    QVideoSink* sink_ = nullptr; // child
    QImage frame_;
    QColor background_ = Qt::black;
    quint64 frameCount_ = 0;
};

} // namespace Platform
