#include "Platform/UI/Sound.h"

#include <QApplication>

namespace Platform {

namespace SoundDetail {

quint64& beepCount()
{
    static quint64 count = 0;
    return count;
}

} // namespace SoundDetail

void beep()
{
    ++SoundDetail::beepCount();
    QApplication::beep();
}

quint64 beepCountForTesting()
{
    return SoundDetail::beepCount();
}

} // namespace Platform
