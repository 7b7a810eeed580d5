// PNG files written through a temporary file beside the target, renamed over it when complete.
#pragma once

#include <QImage>
#include <string>

// False with a readable reason when the picture could not be encoded or written; an
// existing file at the path is then left as it was.
bool WritePngFile(const QImage& image, const std::string& path, std::string& error);
