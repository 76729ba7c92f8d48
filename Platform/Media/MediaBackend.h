#pragma once

namespace Platform::MediaBackend {

// Called before the first player, recorder or capture session is made: picks
// the FFmpeg backend of Qt Multimedia unless QT_MEDIA_BACKEND names another.
// The GStreamer backend (Qt's default on Linux) decodes only with plug-in
// packages the machine may lack; the FFmpeg one brings its codecs along.
void prepare();

} // namespace Platform::MediaBackend
