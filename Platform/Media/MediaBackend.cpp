#include "Platform/Media/MediaBackend.h"

#include <QtGlobal>

namespace Platform::MediaBackend {

void prepare()
{
    // The backend is chosen once, when Qt Multimedia is first used.
    static const bool prepared = [] {
        if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    Q_UNUSED(prepared);
}

} // namespace Platform::MediaBackend
