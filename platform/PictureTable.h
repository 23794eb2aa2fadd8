#pragma once

// A table of pictures compiled into the library by the build (see
// data/pictures/MakeViewPictures.cpp): each entry a key and its PNG bytes.

#include <cstddef>

namespace orvpictures {
struct Picture {
    const char* key;
    const unsigned char* png;
    std::size_t size;
};
}  // namespace orvpictures
