// Writes the default NTSC palette (nes.pal) that ships beside Chromawick.

#include "ntsc_palette.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_PATH\n", argc > 0 ? argv[0] : "nespalgen");
        return 2;
    }

    const char* path = argv[1];
    const auto palette = ntsc::generateNtscPalette();

    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "nespalgen: cannot open %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    const std::size_t written = std::fwrite(palette.data(), 1, palette.size(), file);
    const int writeError = written != palette.size() ? errno : 0;
    // fclose flushes, so a full disk may only show up here.
    if (std::fclose(file) != 0 || written != palette.size()) {
        std::fprintf(stderr, "nespalgen: cannot write %s: %s\n", path,
                     std::strerror(writeError != 0 ? writeError : errno));
        return 1;
    }
    return 0;
}
