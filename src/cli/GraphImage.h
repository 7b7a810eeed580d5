// The graph as a picture file: `--image`, `--image-size` and `--view` of the batch program.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CTesselDoc;

struct CGraphImageOptions {
  std::string path;  // .png or .bmp
  int width = 1200;
  int height = 800;
  std::vector<std::pair<std::string, bool>> views;  // flag name, on
};

// The names --view accepts, in the order the help lists them.
const std::vector<std::string>& ViewFlagNames();
// "WxH" into a size; false when it is not two whole numbers within the limits.
bool ParseImageSize(const std::string& text, int& width, int& height);
// "legend,no-map,..." into flags; false (with the offending part in `bad`) for an unknown name.
bool ParseViewFlags(const std::string& text, std::vector<std::pair<std::string, bool>>& views, std::string& bad);
// True for a name ending in .png or .bmp (any case).
bool IsImageFileName(const std::string& path);

// Sets the view flags, paints the graph at the size and writes it through a temporary
// file beside the target. False with `error` set when it could not be written.
// A picture too small for the legend above the logo, or less than three logos wide, gets
// them as they are; `note` then says so and names the size at which they fit.
bool WriteGraphImage(CTesselDoc& doc, const CGraphImageOptions& options, std::string& error,
                     std::string* note = nullptr);
