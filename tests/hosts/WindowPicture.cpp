/*
 * Captures a window's on-screen pixels through Xlib into packed 8-bit RGB, writes them as a PNG
 * with libpng's simplified API, and sums up colour ranges over rectangles. capture puts in its own
 * X error handler only for the read, so a window that goes away mid-read gives an empty picture
 * rather than Xlib's default error path. writePng and range then work only on the width, height
 * and rgb bytes that capture filled in.
 */
#include "WindowPicture.h"

#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>

namespace
{
// A plain global with no lock: noteError sets it and each capture clears it first.
bool readFailed = false;

int noteError (Display*, XErrorEvent*)
{
    readFailed = true;
    return 0;
}

// One colour of a true-colour pixel, by its mask, as 0 ... 255.
int channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit, so the search below would never end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    // Scales the field to 0 ... 255. For example, mask 0xF800 gives shift 11 and top 31, so a
    // field value of 16 gives 16 * 255 / 31 = 131.
    return (int) (((pixel & mask) >> shift) * 255 / top);
}
} // namespace

WindowPicture WindowPicture::capture (Display* display, Window window)
{
    WindowPicture picture;
    readFailed = false;
    // X errors arrive later, not as return values. Until the old handler is put back, any error
    // just sets readFailed.
    const auto previous = XSetErrorHandler (noteError);
    XWindowAttributes attributes {};
    XImage* image = nullptr;

    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
        && attributes.visual->c_class == TrueColor)
        image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

    // The round trip makes any error from the requests above reach noteError before the previous
    // handler returns.
    XSync (display, False);
    XSetErrorHandler (previous);

    if (image == nullptr || readFailed)
    {
        // An image can come back even though an error was noted. It is dropped, and the picture
        // stays empty.
        if (image != nullptr)
            XDestroyImage (image);
        return picture;
    }

    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.reserve ((size_t) picture.width * (size_t) picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
    {
        for (int x = 0; x < picture.width; ++x)
        {
            const unsigned long pixel = XGetPixel (image, x, y);
            // The bytes go red, green, blue for each pixel, the order PNG_FORMAT_RGB in writePng
            // expects.
            for (const auto mask : { image->red_mask, image->green_mask, image->blue_mask })
                picture.rgb.push_back ((unsigned char) channel (pixel, mask));
        }
    }

    XDestroyImage (image);
    return picture;
}

bool WindowPicture::writePng (const char* path) const
{
    if (rgb.empty())
        return false;

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32) width;
    image.height = (png_uint_32) height;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng work it out from the width and the format.
    const bool written = png_image_write_to_file (&image, path, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free (&image);
    return written;
}

WindowPicture::Range WindowPicture::range (int x, int y, int w, int h) const
{
    Range result;
    // Clamped to the picture; a negative w or h counts as 0, so the loops below cover no pixels.
    const int left = std::max (x, 0), right = std::min (x + std::max (w, 0), width);
    const int top = std::max (y, 0), bottom = std::min (y + std::max (h, 0), height);

    for (int row = top; row < bottom; ++row)
    {
        for (int column = left; column < right; ++column)
        {
            const auto* pixel = &rgb[((size_t) row * (size_t) width + (size_t) column) * 3];
            for (int c = 0; c < 3; ++c)
            {
                result.min[(size_t) c] = std::min (result.min[(size_t) c], (int) pixel[c]);
                result.max[(size_t) c] = std::max (result.max[(size_t) c], (int) pixel[c]);
            }
            // With no pixel counted, min stays at 255 and max at 0; callers check pixels first.
            ++result.pixels;
        }
    }

    return result;
}
