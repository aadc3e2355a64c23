#pragma once

#include <QString>

class QImage;
class UserPrompts;

// Where Save Image proposes to write: beside the ROM, the ROM's name without
// its last extension followed by suffix ("hello-screen.png").
QString proposedImagePath(const QString& romPath, const QString& suffix);

// Save Image: asks where, proposing proposed, and writes image there as a
// PNG file whole or not at all. Success is silent; a failure is told.
void saveImage(UserPrompts& prompts, const QImage& image, const QString& proposed);
