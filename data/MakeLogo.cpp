// Writes the report logo, drawn by our own code, as the data file "Logo.bmp".
#include <cstdio>

#include "export/BitmapExport.h"
#include "export/HtmlReport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltrano-make-logo OUTPUT.bmp\n");
    return 1;
  }
  if (!SaveBitmapAsBmp(argv[1], DrawReportLogo())) {
    std::fprintf(stderr, "veltrano-make-logo: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
