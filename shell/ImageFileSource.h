#pragma once
// A view that shows an image file: its frame titles itself with the file's name.
#include <string>

namespace rvk {

class ImageFileSource {
public:
    virtual ~ImageFileSource() = default;
    // The image file's name without its folder (empty while none is open).
    virtual std::string GetImageFileName() const = 0;
};

} // namespace rvk
