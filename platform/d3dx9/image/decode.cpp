// Picks the decoder by the file's signature.
#include "d3dx9/image/image.h"

#include <cstring>

namespace platform::d3dx9::image
{

// Routes a picture held in memory to the BMP, JPEG or PNG code according to its leading bytes.
// Signatures are tested in detect_format alone; read_image_info and decode_image both switch on
// its answer and pass the same buffer on, so they agree about what a file is. Each length test
// stands before the bytes it guards, so a null or too short buffer ends as Unknown, which both
// callers turn into an error.
FileFormat detect_format(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!bytes)
        return FileFormat::Unknown;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return FileFormat::Bmp;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return FileFormat::Jpeg;
    if (size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0)
        return FileFormat::Png;
    return FileFormat::Unknown;
}

bool read_image_info(const void* data, size_t size, ImageInfo& out, std::string& error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (detect_format(data, size))
    {
    case FileFormat::Bmp:
        return read_bmp_info(bytes, size, out, error);
    case FileFormat::Jpeg:
        return read_jpeg_info(bytes, size, out, error);
    case FileFormat::Png:
        return read_png_info(bytes, size, out, error);
    case FileFormat::Unknown:
        break;
    }
    error = "unknown picture format";
    return false;
}

bool decode_image(const void* data, size_t size, Image& out, std::string& error, uint32_t least_width,
                  uint32_t least_height)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (detect_format(data, size))
    {
    case FileFormat::Bmp:
        return decode_bmp(bytes, size, out, error, least_width, least_height);
    case FileFormat::Jpeg:
        return decode_jpeg(bytes, size, out, error, least_width, least_height);
    case FileFormat::Png:
        // The least size is dropped here because the PNG decoder has no reduced mode; callers must
        // take the real size from out.
        return decode_png(bytes, size, out, error);
    case FileFormat::Unknown:
        break;
    }
    error = "unknown picture format";
    return false;
}

} // namespace platform::d3dx9::image
