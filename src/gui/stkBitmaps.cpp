/*
 * Decodes the PNG bytes embedded in the program into the global button and About pictures and into
 * the icon bundle. InitButtonBitmaps picks one of three button sets by display scale; each set
 * goes through LoadButtonSet to Store, which decodes a picture and puts it behind its global
 * pointer. The About pictures take the same way through Store, while the icons share only the
 * decoding. A loader may run again: the bitmap object stays and only its content changes.
 */
#include "stkBitmaps.h"

#include <cstddef>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mstream.h>

// The PNG files of src/gui/images, embedded by the build.
#define STK_IMAGE(name)                          \
    extern const unsigned char kImage_##name[]; \
    extern const std::size_t kImage_##name##Size;
// Each entry declares two symbols that the build must define: cancel_12 gives kImage_cancel_12 and
// kImage_cancel_12Size.
STK_IMAGE(cancel_12)
STK_IMAGE(pause_12)
STK_IMAGE(resume_12)
STK_IMAGE(cancel_18)
STK_IMAGE(pause_18)
STK_IMAGE(resume_18)
STK_IMAGE(cancel_24)
STK_IMAGE(pause_24)
STK_IMAGE(resume_24)
STK_IMAGE(about_logo)
STK_IMAGE(about_credits)
STK_IMAGE(icon_16)
STK_IMAGE(icon_32)
STK_IMAGE(icon_48)
STK_IMAGE(icon_128)
#undef STK_IMAGE

wxBitmap* g_bitmapCancel = nullptr;
wxBitmap* g_bitmapPause = nullptr;
wxBitmap* g_bitmapResume = nullptr;
wxBitmap* g_bitmapAboutLogo = nullptr;
wxBitmap* g_bitmapAboutCredits = nullptr;

namespace {

// An image that cannot be decoded gives an invalid image, shown as empty.
wxImage Decode(const unsigned char* data, std::size_t size) {
    wxMemoryInputStream stream(data, size);
    // The format is looked for among the registered image handlers, so the PNG handler must be
    // registered before the first load.
    return wxImage(stream, wxBITMAP_TYPE_ANY);
}

// Owned by nobody: the pictures live until the process ends.
void Store(wxBitmap*& target, const unsigned char* data, std::size_t size) {
    const wxImage image = Decode(data, size);
    // A bitmap must not be built from an invalid image, so a failed decode stores an empty bitmap
    // and the pointer is still set.
    wxBitmap bitmap = image.IsOk() ? wxBitmap(image) : wxBitmap();
    if (target) {
        *target = bitmap;
    } else {
        target = new wxBitmap(bitmap);
    }
}

}  // namespace

// At 120 pixels per inch the scale is 1.25 and still takes the small set; 144 gives 1.5 and the
// medium set, 192 gives 2 and the large one.
void InitButtonBitmaps(double scale) {
    if (scale <= 1.25) {
        LoadButtonBitmapsSmall();
    } else if (scale <= 1.75) {
        LoadButtonBitmapsMedium();
    } else {
        LoadButtonBitmapsLarge();
    }
    LoadAboutBitmaps();
}

namespace {

// Borrowed pointers to the embedded data. The arrays are declared without a bound, so each size
// has to travel beside its pointer.
struct ButtonSet {
    const unsigned char* cancel;
    std::size_t cancelSize;
    const unsigned char* pause;
    std::size_t pauseSize;
    const unsigned char* resume;
    std::size_t resumeSize;
};

void LoadButtonSet(const ButtonSet& set) {
    Store(g_bitmapCancel, set.cancel, set.cancelSize);
    Store(g_bitmapPause, set.pause, set.pauseSize);
    Store(g_bitmapResume, set.resume, set.resumeSize);
}

}  // namespace

void LoadButtonBitmapsSmall() {
    LoadButtonSet({kImage_cancel_12, kImage_cancel_12Size, kImage_pause_12, kImage_pause_12Size, kImage_resume_12,
                   kImage_resume_12Size});
}

void LoadButtonBitmapsMedium() {
    LoadButtonSet({kImage_cancel_18, kImage_cancel_18Size, kImage_pause_18, kImage_pause_18Size, kImage_resume_18,
                   kImage_resume_18Size});
}

void LoadButtonBitmapsLarge() {
    LoadButtonSet({kImage_cancel_24, kImage_cancel_24Size, kImage_pause_24, kImage_pause_24Size, kImage_resume_24,
                   kImage_resume_24Size});
}

void LoadAboutBitmaps() {
    Store(g_bitmapAboutLogo, kImage_about_logo, kImage_about_logoSize);
    Store(g_bitmapAboutCredits, kImage_about_credits, kImage_about_creditsSize);
}

wxIconBundle GetApplicationIcons() {
    wxIconBundle icons;
    const struct {
        const unsigned char* data;
        std::size_t size;
    } sizes[] = {{kImage_icon_16, kImage_icon_16Size},
                 {kImage_icon_32, kImage_icon_32Size},
                 {kImage_icon_48, kImage_icon_48Size},
                 {kImage_icon_128, kImage_icon_128Size}};
    for (const auto& entry : sizes) {
        const wxImage image = Decode(entry.data, entry.size);
        // A size that does not decode is left out; if none decodes, the bundle comes back empty.
        if (!image.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}
