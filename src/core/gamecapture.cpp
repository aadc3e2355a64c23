#include "gamecapture.h"

void GameCapture::set(NesCapture capture)
{
    capture_ = std::move(capture);
    emit changed();
}

void GameCapture::clear()
{
    if (!capture_)
        return;
    capture_.reset();
    emit changed();
}
